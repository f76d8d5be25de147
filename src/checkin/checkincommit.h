#pragma once

#include "checkin/entryform.h"
#include "checkin/label/reportinfo.h"
#include "checkin/labeldatasettings.h"
#include "printing/printerhealth.h"
#include "printing/report.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace zelkora {

// Sets the paper bin and paper size of a label type's printer from its roll and size choices
// (the list positions of the Default Settings dialog). `printer.deviceName` is already set; a
// choice the printer does not offer leaves its default. An error stops the print.
using PaperSelector = std::function<StationError(qint16 paperRoll, qint16 paperSize,
                                                 printing::PrinterSettings& printer)>;

// The settings store key that switches the label preview on (any value but "0").
inline constexpr char kShowLabelReportSetting[] = "ShowLabelReport";

// The pictures of the entry window at the time of the commit.
struct EntryPictures {
    bool pictureTaken = false; // a web-cam picture is frozen
    QImage photo;
    bool idScanned = false; // an ID card image arrived
    QImage idCard;
};

// The badge record of a visit as Check In prints it: the label type's company, case, barcode and
// printed answers, the graphic the label type names (or the visit's photo at `photoPath` for a
// web-cam label type).
clsReportInfo MakeBadgeInfo(const LabelDataSettings& settings, const EntryValues& entry,
                            const QDateTime& when, qint32 badgeId, qint32 quantity,
                            const QString& photoPath);

// What one badge print found out beyond its error.
struct BadgePrintResult {
    // The problem of the label type's queue that stopped it, when one was known.
    std::optional<printing::PrinterHealth> problem;
    // The queue the badge went to (the fallback when it took over).
    QString printedOn;
};

// Prints `info` on the label type's printer as Check In does: with `health`, a stopped, offline
// or empty queue sends it to the fallback queue when that is well, and any other known problem
// fails it without a job (the problem in `result`).
StationError PrintBadgeFor(const LabelDataSettings& settings, const clsReportInfo& info,
                           BadgePrinter* printer, const PaperSelector& paper,
                           const printing::HealthReader& health, BadgePrintResult* result);

// What the desk is told of a failed badge print: the printer and its problem when known, else
// the printer text (kPrintFailure).
QString BadgeFailureText(const BadgePrintResult& result);

// The commit of Check In and Check Out: validates the entry, stores the visit with qAddLabel
// (and closes it at once for Check Out), saves its pictures where the site keeps them,
// and prints the security label. One instance serves one entry window.
//
// Once the visit is stored it stays this commit's visit: a later run after a failure (pictures,
// printer) finishes the same visit and prints the same badge instead of storing another.
class CheckInCommit {
public:
    enum class Outcome {
        Invalid, // the entry is refused (invalidMessage() says why); nothing was done
        Failed,  // printing or storing failed (logged); what was done before it stays done
        Done,    // stored and printed as configured: the window closes
    };

    // `printer` may be null (nothing to print with: printing fails) and must outlive the commit;
    // an empty `paper` leaves the printer's default paper. With `health` the label type's queue
    // is asked before each print: a stopped, offline or empty one sends the badge to the
    // fallback queue when that is well, and any other problem fails the print without a job.
    CheckInCommit(LabelDataSettings settings, BadgePrinter* printer, PaperSelector paper,
                  printing::HealthReader health = {});

    // Check In of an expected visitor: the visit is stored and expected visit `id` marked
    // arrived in one transaction, and a code already taken stores nothing.
    void setExpectedVisit(qint32 id) { m_expectedVisitId = id; }
    // The host the expected visit names (0: none): the visit's host when the form picked none.
    void setExpectedHost(qint32 hostId) { m_expectedHostId = hostId; }

    // Runs the commit for Check In (`checkOut` false) or Check Out with what the window holds.
    Outcome run(bool checkOut, const EntryValues& entry, const EntryPictures& pictures);

    // Why the last run refused the entry (Outcome::Invalid).
    const QString& invalidMessage() const { return m_invalidMessage; }
    // What the desk is told of the last failed run (Outcome::Failed): the printer's hint when
    // printing failed, or the database's own words (naming the server, or saying that the visit
    // may be stored) when the visit or its pictures could not be stored.
    struct FailureText {
        QString text;
        QString title;
    };
    FailureText failureText() const;

    // Whether the last run failed at printing the badge of a stored visit: the desk may try the
    // print again or let the visitor in without a badge.
    bool badgeFailed() const { return m_visit && m_failedStep == Step::Printing; }
    // The printer problem that stopped the last print, when one was known.
    const std::optional<printing::PrinterHealth>& printerProblem() const {
        return m_printed.problem;
    }
    // The queue the last badge went to (the fallback queue when it took over).
    const QString& printedOn() const { return m_printed.printedOn; }

    // True once the visit is stored: the entry may no longer change.
    bool visitStored() const { return m_visit.has_value(); }
    // The stored visit's badge ID; 0 before it is stored and for nameless labels.
    qint32 badgeId() const { return m_visit ? m_visit->badgeId : 0; }
    // Whether the stored visit was made by Check Out.
    bool storedByCheckOut() const { return m_visit && m_visit->checkOut; }
    // A file holding the saved web-cam photo (on a server, its copy in the picture cache); empty
    // when none was saved.
    const QString& photoPath() const { return m_photoPath; }
    // The record of the last print (or print attempt).
    const clsReportInfo& reportInfo() const { return m_info; }

private:
    struct StoredVisit {
        QDateTime commitTime;
        qint32 badgeId = 0;
        bool checkOut = false;
        EntryValues entry;
        EntryPictures pictures;
        qint32 quantity = 1;
        bool photoDone = false;
        bool idDone = false;
    };

    // What a run was doing when it failed.
    enum class Step { Storing, Pictures, Printing };

    StationError storeVisit(bool checkOut, const EntryValues& entry, const EntryPictures& pictures,
                            const QDateTime& when, qint32* badgeId);
    StationError savePictures(StoredVisit& visit);
    StationError print();
    Outcome fail(const StationError& error, Step step);

    LabelDataSettings m_settings;
    BadgePrinter* m_printer;
    PaperSelector m_paper;
    printing::HealthReader m_health;
    BadgePrintResult m_printed;
    std::optional<StoredVisit> m_visit;
    QString m_photoPath;
    QString m_photoName;
    clsReportInfo m_info;
    QString m_invalidMessage;
    StationError m_failure;
    Step m_failedStep = Step::Printing;
    // The key of a visit whose COMMIT went unanswered and whose fate is not known yet.
    QString m_unansweredKey;
    qint32 m_expectedVisitId = 0;
    qint32 m_expectedHostId = 0;
};

// What the desk is told when a run failed (Outcome::Failed): the cause is in the log.
inline constexpr char kPrintFailure[] =
    "Please make sure you have a printer selected in the Default Settings screen.";
inline constexpr char kPrintFailureTitle[] = "An error occurred while printing.";

} // namespace zelkora
