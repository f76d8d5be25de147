#pragma once

#include "checkin/label/qrcode.h"
#include "printing/report.h"
#include "printing/reportprint.h"
#include "util/error.h"

#include <QDateTime>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <optional>

namespace zelkora {

// One person on site: an open visit.
struct EvacuationVisit {
    qint64 id = 0;
    QString name;
    QDateTime checkIn;
    // The answers the check-in kept for display at check-out (Field9, Field10).
    QString info1;
    QString info2;
    // The visit came by card swipe (the card number is kept with it).
    bool cardHolder = false;
    // When the automatic logout closed it; invalid for a visit still open.
    QDateTime checkOut;
};

// The open visits of one label type, in check-in order.
struct EvacuationGroup {
    int typeId = 0;
    QString title;
    QList<EvacuationVisit> visits;
};

// Everyone on site at `takenAt`, by label type in button order.
struct EvacuationList {
    QString stationName;
    QDateTime takenAt;
    QList<EvacuationGroup> groups;
    // The visits the automatic logout closed today, by label type: listed apart, because their
    // people may still be on site.
    QList<EvacuationGroup> autoClosed;
    // The roll call's link for the marshals' phones, printed with its QR code; empty for none.
    QString rollCallLink;

    // The people on site (the automatically closed visits are not counted).
    qint64 total() const;
};

// The heading of the visits the automatic logout closed today, on the list and the phone page.
QString AutoClosedTitle();

// The label type's title for a TypeID; the seven buttons' titles from the settings.
QString EvacuationTypeTitle(const QStringList& titles, int typeId);

// Reads every open visit of the database (all stations sharing it), grouped by label type and
// titled from `titles` (index = TypeID), taken now (Clock::current()).
StationError LoadEvacuationList(const QString& stationName, const QStringList& titles,
                                EvacuationList* list);

// The evacuation list on portrait Letter pages: the station, the time taken and the total in
// the header of each page; per label type a heading with its count, then one line per person
// (name, check-in time, the two answers, card holder); the total at the end; then the visits the
// automatic logout closed today under their own heading; "Page N of M". A roll call's link
// is printed with its QR code in the header of every page.
class EvacuationReport final : public printing::Report {
public:
    explicit EvacuationReport(EvacuationList list);

    // The preview's and print job's title.
    static QString caption();

    const EvacuationList& list() const { return m_list; }

    QPageLayout pageLayout() const override;
    StationError start(QPaintDevice& device) override;
    bool paintPage(int index, QPainter& painter, StationError* error) override;
    std::optional<int> pageCount() const override;

private:
    // One line of the body: a group heading (again, marked continued, after a page break), a
    // person, or the closing total.
    struct Line {
        enum Kind { Heading, Person, Total, Section } kind;
        int group = -1;
        int visit = -1;
        bool continued = false;
    };
    // Twips; every line of a kind is as high as any other, so pages are known up front.
    static double lineHeight(Line::Kind kind);
    void layOut();
    void paintHeader(QPainter& painter) const;
    void paintLine(QPainter& painter, const Line& line) const;
    // The group of a line: an index into the groups, then on into the closed visits' groups.
    const EvacuationGroup& group(int index) const;
    void paintFooter(QPainter& painter, int index) const;

    EvacuationList m_list;
    QList<QList<Line>> m_pages;
    label::QrCode m_qr;
};

// What the evacuation list reads from the settings: the station name (CompanyName), the label
// types' titles and the report printer.
struct EvacuationSettings {
    QString stationName;
    QStringList titles;
    QString reportPrinter;
};
StationError LoadEvacuationSettings(EvacuationSettings* settings);

// The folder the lists are kept in: the station folder's "evacuation".
QString EvacuationFolder();
// The file of a list taken at `when` in `folder`: "evacuation-2026-12-13-0931.pdf", with "-2",
// "-3"... when a list of the same minute is already there.
QString EvacuationFilePath(const QString& folder, const QDateTime& when);
// The same for any file of the folder named `prefix` followed by the minute.
QString DatedPdfPath(const QString& folder, const QString& prefix, const QDateTime& when);

// A list taken: what it holds and where its PDF is.
struct EvacuationTaken {
    EvacuationList list;
    QString pdfPath;
    EvacuationSettings settings;
};

// The action behind the key: reads the settings and every open visit, saves the list as a PDF
// in EvacuationFolder() and writes "Evacuation list taken: N on site" to the diagnostic log.
// Printing and showing it are the caller's. A failure is logged and returned.
StationError TakeEvacuationList(EvacuationTaken* taken);
// As above with the settings already read: the part that may run on a worker thread.
StationError TakeEvacuationList(const EvacuationSettings& settings, EvacuationTaken* taken);

// Saves `taken->list` as a PDF in EvacuationFolder() (its path into `taken->pdfPath`) and logs
// it as TakeEvacuationList does: for a list that was read another way (a roll call's snapshot).
StationError SaveEvacuationList(EvacuationTaken* taken);

// Prints the list on the report printer (the CUPS default queue when none is set).
StationError PrintEvacuationList(EvacuationReport& report, const QString& reportPrinter);

} // namespace zelkora
