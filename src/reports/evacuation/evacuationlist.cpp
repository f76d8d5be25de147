/*
 * Collects the visits that have no logout time, grouped by label type, and lays them out as a
 * paged evacuation report that is saved as a PDF and can be printed. LoadEvacuationList() fills an
 * EvacuationList from one ordered query. EvacuationReport's constructor encodes the roll call link
 * as a QR code, when there is one, and calls layOut(), which splits the list into pages of
 * fixed-height lines before anything is painted. paintPage() then draws the header, the lines and
 * the footer of one page. TakeEvacuationList() loads the settings and the list, then
 * SaveEvacuationList() writes the PDF into a private folder and logs the result.
 */
#include "reports/evacuation/evacuationlist.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "printing/changeprinter.h"
#include "reports/summary/reportdrawing.h"
#include "settings/vraxsettings.h"
#include "util/dates.h"
#include "util/safefile.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace zelkora {

namespace {

using reportdrawing::drawField;
using reportdrawing::font;
using reportdrawing::Scale;

// The summary reports' page: a 10620-twip wide design.
using reportdrawing::kPageHeight;
// Every x position and width below is in twips of this width.
constexpr double kDesignWidth = 10620;

// Lines start below this height on every page. The column headings band at kHeadingsTop (1080 to
// 1410) lies inside it.
constexpr double kHeaderHeight = 1500;
constexpr double kHeadingsTop = 1080;
constexpr double kPersonHeight = 300;
constexpr double kHeadingHeight = 420;
constexpr double kTotalHeight = 480;
constexpr double kFooterHeight = 360;
// Lines may fill the page only down to here.
constexpr double kFooterTop = kPageHeight - kFooterHeight;
constexpr double kQrSide =
    1060; // about 19 mm with its quiet zone: a phone reads it at arm's length

// The columns: left edge and width, in twips.
struct Column {
    double left;
    double width;
};
// Each column starts 100 twips after the one before it ends: 60 + 2600 + 100 = 2760. The card
// column ends at 10560, 60 short of kDesignWidth.
constexpr Column kName{60, 2600};
constexpr Column kCheckIn{2760, 2300}; // room for "12/31/2026 12:59:59 PM"
constexpr Column kInfo1{5160, 2000};
constexpr Column kInfo2{7260, 2300};
constexpr Column kCard{9660, 900};

const QColor kInk(0x1a, 0x1a, 0x1a);
const QColor kRule(0x8a, 0x8f, 0x98);
const QColor kBand(0xe8, 0xec, 0xf2);

const QString kSource = QStringLiteral("Evacuation list");

// 3 gives "3 on site".
QString onSiteText(qint64 count) {
    return QString::number(count) + QStringLiteral(" on site");
}

} // namespace

// Counts only `groups`. Visits in `autoClosed` are not part of the total.
qint64 EvacuationList::total() const {
    qint64 count = 0;
    for (const EvacuationGroup& group : groups)
        count += group.visits.size();
    return count;
}

QString AutoClosedTitle() {
    return QStringLiteral("Signed out automatically today — may still be on site");
}

QString EvacuationTypeTitle(const QStringList& titles, int typeId) {
    // `typeId` is a 0-based index into `titles`. A blank or missing title gives "Label type N"
    // with N = typeId + 1, so type 2 gives "Label type 3". A negative id, from a null TypeID,
    // gives "No label type".
    const QString title = typeId >= 0 ? titles.value(typeId).trimmed() : QString();
    if (!title.isEmpty())
        return title;
    return typeId >= 0 ? QStringLiteral("Label type %1").arg(typeId + 1)
                       : QStringLiteral("No label type");
}

StationError LoadEvacuationList(const QString& stationName, const QStringList& titles,
                                EvacuationList* list) {
    // takenAt is read before the query. `autoClosed` and `rollCallLink` are not touched here.
    list->stationName = stationName;
    list->takenAt = Clock::current().now();
    list->groups.clear();
    // The partial index on open visits by type gives this order without a sort, however long
    // the history.
    db::RecordSet open;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral(
                "SELECT ID, TypeID, Name, LogInTime, Field9, Field10, Field4 FROM Labels "
                "WHERE LogOutTime IS NULL ORDER BY TypeID, LogInTime, ID"),
            &open, {});
        e.isError())
        return e;
    // The rows come sorted by TypeID, so a new group starts whenever a row's type differs from the
    // last group's.
    for (int r = 0; r < open.rowCount(); ++r) {
        const QVariant type = open.value(r, 1);
        const int typeId = type.isNull() ? -1 : type.toInt();
        if (list->groups.isEmpty() || list->groups.last().typeId != typeId)
            list->groups.append({typeId, EvacuationTypeTitle(titles, typeId), {}});
        EvacuationVisit visit;
        visit.id = open.value(r, 0).toLongLong();
        visit.name = open.value(r, 2).toString();
        visit.checkIn = db::DateFromStored(open.value(r, 3));
        visit.info1 = open.value(r, 4).toString();
        visit.info2 = open.value(r, 5).toString();
        // Only a card swipe keeps the card number with the visit.
        visit.cardHolder = !open.value(r, 6).toString().isEmpty();
        list->groups.last().visits.append(visit);
    }
    return {};
}

// ---- EvacuationReport

EvacuationReport::EvacuationReport(EvacuationList list)
    : m_list(std::move(list)) {
    // A link that cannot be encoded is still printed as text.
    if (!m_list.rollCallLink.isEmpty())
        (void)label::EncodeQrCode(m_list.rollCallLink, &m_qr);
    layOut();
}

// Indices past the end of `groups` address `autoClosed`: index = groups.size() + g, as layOut()
// numbers them.
const EvacuationGroup& EvacuationReport::group(int index) const {
    return index < m_list.groups.size() ? m_list.groups.at(index)
                                        : m_list.autoClosed.at(index - m_list.groups.size());
}

QString EvacuationReport::caption() {
    return QStringLiteral("Evacuation List");
}

QPageLayout EvacuationReport::pageLayout() const {
    return reportdrawing::letterPageLayout();
}

StationError EvacuationReport::start(QPaintDevice& device) {
    Q_UNUSED(device);
    // Fonts are substituted before the first page is painted.
    reportdrawing::installFontSubstitutes();
    return {};
}

double EvacuationReport::lineHeight(Line::Kind kind) {
    switch (kind) {
    case Line::Heading:
        return kHeadingHeight;
    case Line::Person:
        return kPersonHeight;
    case Line::Total:
    case Line::Section:
        return kTotalHeight;
    }
    // Reached only with a value outside the enum.
    return kPersonHeight;
}

void EvacuationReport::layOut() {
    // The lines do not depend on the device: the design is in twips and every line has a fixed
    // height, so the pages are known before the first is painted.
    QList<Line> lines;
    // The line order is: each group's heading followed by its persons, then a Total line that is
    // always present. After it come a Section line and the `autoClosed` groups, but only when
    // there are any.
    for (int g = 0; g < m_list.groups.size(); ++g) {
        lines.append(Line{Line::Heading, g});
        for (int v = 0; v < m_list.groups.at(g).visits.size(); ++v)
            lines.append({Line::Person, g, v});
    }
    lines.append(Line{Line::Total});
    if (!m_list.autoClosed.isEmpty()) {
        lines.append(Line{Line::Section});
        for (int g = 0; g < m_list.autoClosed.size(); ++g) {
            const int index = static_cast<int>(m_list.groups.size()) + g;
            lines.append(Line{Line::Heading, index});
            for (int v = 0; v < m_list.autoClosed.at(g).visits.size(); ++v)
                lines.append({Line::Person, index, v});
        }
    }

    // The list starts with one empty page, so an empty list still gives a single page that holds
    // the Total line.
    m_pages = {QList<Line>{}};
    double top = kHeaderHeight;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines.at(i);
        // A heading must leave room for the line after it as well: 420 + 300 = 720 twips above
        // kFooterTop, or it moves to the next page.
        double needed = lineHeight(line.kind);
        // A heading keeps its first person on its page.
        if (line.kind == Line::Heading && i + 1 < lines.size())
            needed += kPersonHeight;
        // A page break happens only on a page that already has lines, so a line taller than the
        // page cannot break pages forever.
        if (top + needed > kFooterTop && !m_pages.last().isEmpty()) {
            m_pages.append(QList<Line>{});
            top = kHeaderHeight;
            // A group that goes on over the page break is named again, marked as continued.
            if (line.kind == Line::Person) {
                // The repeated heading carries visit -1 and adds its height before the person that
                // follows it.
                m_pages.last().append({Line::Heading, line.group, -1, true});
                top += kHeadingHeight;
            }
        }
        m_pages.last().append(line);
        top += lineHeight(line.kind);
    }
}

std::optional<int> EvacuationReport::pageCount() const {
    return static_cast<int>(m_pages.size());
}

bool EvacuationReport::paintPage(int index, QPainter& painter, StationError* error) {
    Q_UNUSED(error);
    // An index out of range paints nothing and returns false.
    if (index < 0 || index >= m_pages.size())
        return false;
    reportdrawing::paintLinePage(
        painter, m_pages.at(index), kHeaderHeight, [&] { paintHeader(painter); },
        [&](const Line& line) { paintLine(painter, line); },
        [&](const Line& line) { return lineHeight(line.kind); },
        [&] { paintFooter(painter, index); });
    return true;
}

void EvacuationReport::paintHeader(QPainter& painter) const {
    const Scale s(*painter.device());
    painter.setPen(kInk);
    // With a roll call its QR code takes the top right corner, beside the time and total.
    const bool link = !m_list.rollCallLink.isEmpty();
    // With a roll call link, the text on the right stops 120 twips short of the QR code.
    const double right = link ? kDesignWidth - kQrSide - 120 : kDesignWidth;
    drawField(painter, s, 0, 0, 6000, 480, caption(), font(16, true));
    drawField(painter, s, 0, 480, 6600, 360, m_list.stationName, font(12, true));
    drawField(painter, s, 6000, 60, right - 6000, 270,
              QStringLiteral("Taken: ") + generalDate(m_list.takenAt), font(9),
              Qt::AlignRight | Qt::AlignTop);
    drawField(painter, s, 6000, 360, right - 6000, 360,
              QStringLiteral("Total: ") + onSiteText(m_list.total()), font(12, true),
              Qt::AlignRight | Qt::AlignTop);
    if (link) {
        drawField(painter, s, 0, 820, right, 250,
                  QStringLiteral("Roll call on phones: ") + m_list.rollCallLink, font(8.5, true));
        // The QR code takes a kQrSide square at the top right corner.
        label::PaintQrCode(m_qr, s.rect(kDesignWidth - kQrSide, 0, kQrSide, kQrSide), painter);
    }

    painter.fillRect(s.rect(0, kHeadingsTop, kDesignWidth, 330), kBand);
    QPen rule(kInk);
    // A rule is always at least one device pixel wide, even at low resolution.
    rule.setWidthF(std::max(1.0, 15 * s.y));
    painter.setPen(rule);
    reportdrawing::hline(painter, s, kHeadingsTop, 0, kDesignWidth);
    reportdrawing::hline(painter, s, kHeadingsTop + 330, 0, kDesignWidth);
    painter.setPen(kInk);
    const QFont heading = font(8.5, true);
    const double y = kHeadingsTop + 45;
    drawField(painter, s, kName.left, y, kName.width, 255, QStringLiteral("Name"), heading);
    drawField(painter, s, kCheckIn.left, y, kCheckIn.width, 255, QStringLiteral("Checked In"),
              heading);
    drawField(painter, s, kInfo1.left, y, kInfo1.width, 255, QStringLiteral("Information 1"),
              heading);
    drawField(painter, s, kInfo2.left, y, kInfo2.width, 255, QStringLiteral("Information 2"),
              heading);
    drawField(painter, s, kCard.left, y, kCard.width, 255, QStringLiteral("Card"), heading);
}

void EvacuationReport::paintLine(QPainter& painter, const Line& line) const {
    const Scale s(*painter.device());
    switch (line.kind) {
    case Line::Heading: {
        const EvacuationGroup& heading = group(line.group);
        // A group from `autoClosed` is counted as signed out, not on site.
        const bool closed = line.group >= m_list.groups.size();
        QString text = heading.title + QStringLiteral(": ") +
                       (closed ? QString::number(heading.visits.size()) +
                                     QStringLiteral(" signed out automatically")
                               : onSiteText(heading.visits.size()));
        if (line.continued)
            text += QStringLiteral(" (continued)");
        painter.setPen(kInk);
        drawField(painter, s, 0, 120, kDesignWidth, 285, text, font(10, true));
        QPen rule(kInk);
        rule.setWidthF(std::max(1.0, 8 * s.y));
        painter.setPen(rule);
        reportdrawing::hline(painter, s, kHeadingHeight - 15, 0, kDesignWidth);
        break;
    }
    case Line::Person: {
        const EvacuationVisit& visit = group(line.group).visits.at(line.visit);
        painter.setPen(kInk);
        const QFont detail = font(9);
        const double y = 30;
        drawField(painter, s, kName.left, y, kName.width, 255, visit.name, detail);
        drawField(painter, s, kCheckIn.left, y, kCheckIn.width, 255, generalDate(visit.checkIn),
                  detail);
        drawField(painter, s, kInfo1.left, y, kInfo1.width, 255, visit.info1, detail);
        // A closed visit shows when the automatic logout closed it in place of its second answer.
        drawField(painter, s, kInfo2.left, y, kInfo2.width, 255,
                  visit.checkOut.isValid() ? QStringLiteral("Out ") + generalDate(visit.checkOut)
                                           : visit.info2,
                  detail);
        // The card column stays blank for visits without a card.
        if (visit.cardHolder)
            drawField(painter, s, kCard.left, y, kCard.width, 255, QStringLiteral("Card"),
                      font(9, true));
        QPen rule(kRule);
        rule.setWidthF(std::max(1.0, 5 * s.y));
        painter.setPen(rule);
        reportdrawing::hline(painter, s, kPersonHeight - 5, 0, kDesignWidth);
        break;
    }
    case Line::Total: {
        QPen rule(kInk);
        rule.setWidthF(std::max(1.0, 15 * s.y));
        painter.setPen(rule);
        reportdrawing::hline(painter, s, 60, 0, kDesignWidth);
        painter.setPen(kInk);
        drawField(painter, s, 0, 150, kDesignWidth, 300,
                  QStringLiteral("Total: ") + onSiteText(m_list.total()), font(11, true));
        break;
    }
    case Line::Section: {
        painter.fillRect(s.rect(0, 90, kDesignWidth, 360), kBand);
        painter.setPen(kInk);
        drawField(painter, s, 60, 135, kDesignWidth - 120, 300, AutoClosedTitle(), font(11, true));
        break;
    }
    }
}

void EvacuationReport::paintFooter(QPainter& painter, int index) const {
    const Scale s(*painter.device());
    // Coordinates are translated to kFooterTop; save() and restore() keep that translation out of
    // later painting.
    painter.save();
    painter.translate(0, kFooterTop * s.y);
    QPen rule(kRule);
    rule.setWidthF(std::max(1.0, 8 * s.y));
    painter.setPen(rule);
    reportdrawing::hline(painter, s, 0, 0, kDesignWidth);
    painter.setPen(kInk);
    // For example, the second of five pages reads "Page 2 of 5".
    drawField(painter, s, 60, 90, 4770, 255,
              QStringLiteral("Page %1 of %2").arg(index + 1).arg(m_pages.size()), font(8));
    drawField(painter, s, 5535, 90, kDesignWidth - 5535, 255,
              m_list.stationName.isEmpty() ? caption()
                                           : caption() + QStringLiteral(" - ") + m_list.stationName,
              font(8), Qt::AlignRight | Qt::AlignTop);
    painter.restore();
}

// ---- Taking the list

StationError LoadEvacuationSettings(EvacuationSettings* settings) {
    cVRAXSettings stored;
    // On a load failure, `settings` is left untouched.
    if (StationError e = stored.LoadValues(); e.isError())
        return e;
    settings->stationName = stored.CompanyName();
    settings->reportPrinter = stored.ReportPrinter();
    settings->titles.clear();
    // titles[0] holds the title of label 1, which matches the 0-based typeId in
    // EvacuationTypeTitle().
    for (int label = 1; label <= cVRAXSettings::kLabelTypeCount; ++label)
        settings->titles << stored.LabelTitle(label);
    return {};
}

QString EvacuationFolder() {
    return GetAppPath() + QStringLiteral("evacuation/");
}

QString EvacuationFilePath(const QString& folder, const QDateTime& when) {
    return DatedPdfPath(folder, QStringLiteral("evacuation-"), when);
}

QString DatedPdfPath(const QString& folder, const QString& prefix, const QDateTime& when) {
    // The time is formatted with the C locale, so the file name has ASCII digits whatever the
    // system locale is.
    const QString stem = QDir(folder).filePath(
        prefix + QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd-HHmm")));
    QString path = stem + QStringLiteral(".pdf");
    // Two lists of the same minute are both kept: the later one may name someone who left.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
    return path;
}

namespace {

// The error is logged and returned unchanged.
StationError failed(const StationError& e) {
    WriteLog(QStringLiteral("Evacuation list failed: ") + QString::number(e.number) +
             QLatin1Char(' ') + e.description + QLatin1Char(' ') + e.source);
    return e;
}

} // namespace

StationError TakeEvacuationList(EvacuationTaken* taken) {
    EvacuationSettings settings;
    if (StationError e = LoadEvacuationSettings(&settings); e.isError())
        return failed(e);
    return TakeEvacuationList(settings, taken);
}

StationError TakeEvacuationList(const EvacuationSettings& settings, EvacuationTaken* taken) {
    // The settings are stored first, so the caller has them even when loading the list fails.
    taken->settings = settings;
    if (StationError e = LoadEvacuationList(settings.stationName, settings.titles, &taken->list);
        e.isError())
        return failed(e);
    return SaveEvacuationList(taken);
}

StationError SaveEvacuationList(EvacuationTaken* taken) {
    const QString folder = EvacuationFolder();
    // The list names everyone on site: a folder only the station's user can read.
    if (QString why; !MakePrivateFolders(folder, &why))
        return failed(StationError{printing::kErrFileAccess,
                                   QStringLiteral("The folder %1 cannot be created (%2).")
                                       .arg(QDir::toNativeSeparators(folder), why),
                                   kSource});
    // The file name is built from takenAt, so it matches the time printed in the header.
    taken->pdfPath = EvacuationFilePath(folder, taken->list.takenAt);
    EvacuationReport report(taken->list);
    // The file is laid out on the report's own page: asking a printer for its paper could wait
    // on a print server at the worst moment.
    if (StationError e = printing::SaveReportAsPdf(report, printing::PrinterSettings{},
                                                   taken->pdfPath, EvacuationReport::caption());
        e.isError())
        return failed(e);
    // A success is logged with the count and the path of the file.
    WriteLog(QStringLiteral("Evacuation list taken: ") + onSiteText(taken->list.total()) +
             QStringLiteral(", ") + QDir::toNativeSeparators(taken->pdfPath));
    return {};
}

StationError PrintEvacuationList(EvacuationReport& report, const QString& reportPrinter) {
    printing::PrinterSettings settings;
    settings.deviceName = reportPrinter;
    // The report prints on the printer named in the settings.
    return printing::PrintReport(report, settings, EvacuationReport::caption());
}

} // namespace zelkora
