#include "checkin/checkincommit.h"

#include "capture/picturefiles.h"
#include "checkin/checkinnotice.h"
#include "db/accessdatabase.h"
#include "db/expectedvisits.h"
#include "db/hosts.h"
#include "db/visitpictures.h"
#include "db/visitwrites.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

namespace zelkora {

CheckInCommit::CheckInCommit(LabelDataSettings settings, BadgePrinter* printer, PaperSelector paper,
                             printing::HealthReader health)
    : m_settings(std::move(settings))
    , m_printer(printer)
    , m_paper(std::move(paper))
    , m_health(std::move(health)) {}

CheckInCommit::Outcome CheckInCommit::run(bool checkOut, const EntryValues& entry,
                                          const EntryPictures& pictures) {
    if (!m_visit) {
        const EntryValidation validation = ValidateEntry(m_settings, entry);
        if (!validation.ok()) {
            m_invalidMessage = validation.message;
            return Outcome::Invalid;
        }
        // One time for the log-in, the log-out and the printed date.
        const QDateTime when = Clock::current().now();

        if (entry.noName) {
            // A nameless label is only printed: nothing is stored, no picture saved.
            if (!m_settings.PrintLabel)
                return Outcome::Done;
            m_info = MakeBadgeInfo(m_settings, entry, when, 0, validation.quantity, m_photoPath);
            if (StationError e = print(); e.isError())
                return fail(e, Step::Printing);
            return Outcome::Done;
        }

        WriteLog(QStringLiteral("About the insert Data."));
        qint32 badgeId = 0;
        if (StationError e = storeVisit(checkOut, entry, pictures, when, &badgeId); e.isError())
            return fail(e, Step::Storing);
        WriteLog(QStringLiteral("Badge ID is ") + QString::number(badgeId) + QStringLiteral("."));
        m_visit = StoredVisit{when, badgeId, checkOut, entry, pictures, validation.quantity};
    }

    StoredVisit& visit = *m_visit;
    if (StationError e = savePictures(visit); e.isError())
        return fail(e, Step::Pictures);
    if (!m_settings.PrintLabel)
        return Outcome::Done;
    m_info = MakeBadgeInfo(m_settings, visit.entry, visit.commitTime, visit.badgeId, visit.quantity,
                           m_photoPath);
    if (StationError e = print(); e.isError())
        return fail(e, Step::Printing);
    return Outcome::Done;
}

StationError CheckInCommit::storeVisit(bool checkOut, const EntryValues& entry,
                                       const EntryPictures& pictures, const QDateTime& when,
                                       qint32* badgeId) {
    // A try before this one went unanswered: the visit it sent may be stored already, and a
    // second one would be a doubled visit.
    if (!m_unansweredKey.isEmpty()) {
        StationError error;
        switch (db::FindAddedVisit(m_unansweredKey, badgeId, &error)) {
        case db::WriteOutcome::Stored:
            WriteLog(
                QStringLiteral("The visit of the unanswered try is stored, ID %1.").arg(*badgeId));
            m_unansweredKey.clear();
            return {};
        case db::WriteOutcome::NotStored:
            m_unansweredKey.clear();
            break;
        case db::WriteOutcome::Unknown:
            return {kErrInDoubt,
                    QStringLiteral("Whether the visit was stored is still not known: ") +
                        error.description,
                    QStringLiteral("CheckInCommit")};
        }
    }
    // A name picked from the day's expected visitors is that visitor's arrival, when exactly one
    // of that name is still awaited; a code's visit was set by the arrival itself.
    qint32 expectedId = m_expectedVisitId;
    qint32 expectedHost = m_expectedHostId;
    bool byName = false;
    if (expectedId == 0 && !checkOut) {
        std::optional<db::ExpectedVisit> named;
        if (StationError e =
                db::AwaitedExpectedByName(m_settings.labelIndex, when.date(), entry.name, &named);
            e.isError())
            return e;
        if (named) {
            expectedId = named->id;
            expectedHost = named->hostId.isValid() ? named->hostId.toInt() : 0;
            byName = true;
        }
    }
    db::NewVisit visit;
    visit.typeId = m_settings.labelIndex;
    visit.badgeName = entry.badgeName;
    visit.name = entry.name;
    visit.logInTime = when;
    visit.info1 = entry.answers[0];
    visit.info2 = entry.answers[1];
    if (m_settings.questions[0].DisplayAtCheckout)
        visit.info1AtCheckout = entry.answers[0];
    if (m_settings.questions[1].DisplayAtCheckout)
        visit.info2AtCheckout = entry.answers[1];
    // The visit and its check-out are one step: a Check Out never leaves an open visit behind.
    // It changes no row but its own, so on a server other stations' check-ins run beside it.
    QString writeKey;
    const StationError error = db::RunInTransaction(
        [&]() -> StationError {
            const db::AddedVisit added = db::AddVisit(visit);
            if (added.error.isError())
                return added.error;
            *badgeId = added.id;
            writeKey = added.writeKey;
            // The visit keeps its host's key, stored with it or not at all.
            const qint32 hostId = entry.hostId > 0 && m_settings.hostQuestion >= 0
                                      ? entry.hostId
                                      : (expectedId > 0 ? expectedHost : 0);
            if (hostId > 0) {
                if (StationError e = db::LinkVisitHost(*badgeId, hostId); e.isError())
                    return e;
            }
            if (expectedId > 0) {
                // Another desk may have checked the named visitor in meanwhile: this visit is
                // then a visit of its own. A code taken twice stores nothing.
                if (StationError e = db::MarkExpectedArrived(expectedId, *badgeId, when);
                    e.isError() && !(byName && e.number == kErrExpectedTaken))
                    return e;
            }
            // The host's notices are stored with the visit, or neither is.
            if (!checkOut)
                return QueueCheckInNotices(m_settings, *badgeId, entry, pictures, when);
            return db::CloseVisit(*badgeId, when);
        },
        // Marking the expected visit changes a row other than the new ones.
        expectedId > 0 ? db::WriteScope::everything() : db::WriteScope::newRows());
    if (error.number != kErrInDoubt)
        return error;
    // The COMMIT went out and its answer was lost: the server knows whether the visit (and a
    // Check Out's close, in the same transaction) is stored.
    StationError asked;
    switch (db::FindAddedVisit(writeKey, badgeId, &asked)) {
    case db::WriteOutcome::Stored:
        WriteLog(QStringLiteral("The COMMIT went unanswered, but the visit is stored, ID %1.")
                     .arg(*badgeId));
        return {};
    case db::WriteOutcome::NotStored:
        return db::NotStoredAfterAll(error);
    case db::WriteOutcome::Unknown:
        break;
    }
    m_unansweredKey = writeKey;
    return error;
}

StationError CheckInCommit::savePictures(StoredVisit& visit) {
    // The visit's pictures go where the site keeps them: the station's "photos" folder on the
    // file, the server's table on a server (db/visitpictures.h).
    const QString stem =
        QString::number(visit.badgeId) + QLatin1Char('_') + StripFileNameChars(visit.entry.name);
    if (visit.pictures.pictureTaken && !visit.photoDone) {
        if (visit.pictures.photo.isNull()) {
            // A frozen picture of a camera that never delivered a frame: nothing to keep.
            WriteLog(QStringLiteral("No web-cam frame to save."));
        } else {
            const QString name = stem + QStringLiteral(".jpg");
            QByteArray jpeg;
            if (StationError e = capture::EncodeJpeg(visit.pictures.photo, &jpeg, name);
                e.isError())
                return e;
            QString path;
            if (StationError e = db::StorePicture(visit.badgeId, name, jpeg, &path); e.isError())
                return e;
            m_photoPath = path;
            m_photoName = name;
        }
        visit.photoDone = true;
    }
    if (visit.pictures.idScanned && !visit.idDone) {
        QString name;
        if (!m_photoName.isEmpty()) {
            name = m_photoName;
            name.replace(QStringLiteral(".jpg"), QStringLiteral("_ID.jpg"));
        } else {
            name = stem + QStringLiteral("_ID.jpg");
        }
        QByteArray jpeg;
        if (StationError e = capture::EncodeJpeg(visit.pictures.idCard, &jpeg, name); e.isError())
            return e;
        if (StationError e = db::StorePicture(visit.badgeId, name, jpeg); e.isError())
            return e;
        visit.idDone = true;
    }
    return {};
}

clsReportInfo MakeBadgeInfo(const LabelDataSettings& settings, const EntryValues& entry,
                            const QDateTime& when, qint32 badgeId, qint32 quantity,
                            const QString& photoPath) {
    clsReportInfo info;
    info.BadgeName = entry.badgeName;
    info.PersonsName = entry.noName ? QString() : entry.name;
    info.CompanyName = settings.CompanyName;
    info.PrintDate = when;
    info.BadgeID = badgeId;
    info.StyleID = 0;
    info.BadgeCount = quantity;
    info.TypeID = settings.labelIndex;
    info.ForceUppercase = settings.ForceCase;
    info.PrintBarcode = settings.PrintBarcode;
    if (settings.IncludeGraphic) {
        const QString stem = GetAppPath() + QString::number(settings.labelNumber);
        for (const char* extension : {".jpg", ".jpeg", ".bmp"}) {
            const QString candidate = stem + QLatin1String(extension);
            if (FileExists(candidate)) {
                info.ImagePath = candidate;
                break;
            }
        }
        // Not checked: the report prints without a picture when it is missing.
        if (info.ImagePath.isEmpty())
            info.ImagePath = stem + QStringLiteral(".wmf");
    } else if (settings.UseWebcamImage) {
        info.ImagePath = photoPath;
    }
    info.PrintedInfo1 = settings.questions[0].Printed ? entry.answers[0] : QString();
    info.PrintedInfo2 = settings.questions[1].Printed ? entry.answers[1] : QString();
    return info;
}

StationError PrintBadgeFor(const LabelDataSettings& settings, const clsReportInfo& info,
                           BadgePrinter* printer, const PaperSelector& paper,
                           const printing::HealthReader& health, BadgePrintResult* result) {
    *result = {};
    if (!printer)
        return {kErrPrinter, QStringLiteral("Printer error"), QStringLiteral("CheckInCommit")};
    printing::PrinterSettings target;
    target.deviceName = settings.Printer;
    if (health) {
        const printing::BadgeQueue queue =
            printing::ChooseBadgeQueue(settings.Printer, settings.FallbackPrinter, health);
        if (queue.useFallback) {
            WriteLog(QStringLiteral("Badge goes to the fallback: ") + queue.notice() +
                     QLatin1Char('.'));
            target.deviceName = queue.fallbackQueue;
        } else if (!queue.first.ok() && queue.first.problem != printing::PrinterProblem::NotFound) {
            // A job sent now would come out late, after a retry printed it again, or never: the
            // desk learns why instead. A missing queue is left to the print's own error.
            result->problem = queue.first;
            return {kErrPrinter, printing::PrinterProblemText(queue.first),
                    QStringLiteral("CheckInCommit")};
        }
    }
    result->printedOn = target.deviceName;
    if (paper) {
        if (StationError e = paper(settings.PrinterPaperRoll, settings.PrinterPaperSize, target);
            e.isError())
            return e;
    }
    const bool preview = GetSetting(QLatin1String(kShowLabelReportSetting), QStringLiteral("0")) !=
                         QLatin1String("0");
    StationError error = printer->printBadge(info, target, preview);
    if (error.isError() && health) {
        // The scheduler may know why the job was refused (it went down, the queue vanished).
        printing::PrinterHealth after = health(target.deviceName);
        if (!after.ok() && after.problem != printing::PrinterProblem::NotFound)
            result->problem = std::move(after);
    }
    return error;
}

QString BadgeFailureText(const BadgePrintResult& result) {
    if (!result.problem)
        return QLatin1String(kPrintFailure);
    return QStringLiteral("The badge was not printed: ") +
           printing::PrinterProblemText(*result.problem) + QLatin1Char('.');
}

StationError CheckInCommit::print() {
    return PrintBadgeFor(m_settings, m_info, m_printer, m_paper, m_health, &m_printed);
}

CheckInCommit::FailureText CheckInCommit::failureText() const {
    const long n = m_failure.number;
    const bool serverCause =
        n == kErrServerDown || n == kErrServerRefused || n == kErrServerTls || n == kErrInDoubt;
    // A visit the server may hold is told so: trying again blindly would store it twice.
    if (m_failedStep == Step::Storing && n == kErrInDoubt)
        return {m_failure.description, QStringLiteral("The visit may be stored.")};
    if (m_failedStep == Step::Storing && serverCause)
        return {m_failure.description, QStringLiteral("The visit was not stored.")};
    if (m_failedStep == Step::Printing)
        return {BadgeFailureText(m_printed), QLatin1String(kPrintFailureTitle)};
    if (m_failedStep == Step::Pictures && serverCause)
        return {QStringLiteral("The visit is stored, but its pictures are not: ") +
                    m_failure.description,
                QStringLiteral("The pictures were not stored.")};
    // Anything else is told as it always was; the cause is in the log.
    return {QLatin1String(kPrintFailure), QLatin1String(kPrintFailureTitle)};
}

CheckInCommit::Outcome CheckInCommit::fail(const StationError& error, Step step) {
    m_failure = error;
    m_failedStep = step;
    // The cause stays in the log for support staff.
    WriteLog(QStringLiteral("Check-in failed: ") + QString::number(error.number) +
             QStringLiteral(" ") + error.description + QStringLiteral(" (") + error.source +
             QLatin1Char(')'));
    return Outcome::Failed;
}

} // namespace zelkora
