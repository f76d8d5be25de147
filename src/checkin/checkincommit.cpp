#include "checkin/checkincommit.h"

#include "capture/picturefiles.h"
#include "db/accessdatabase.h"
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
            fillReportInfo(entry, when, 0, validation.quantity);
            if (StationError e = print(); e.isError())
                return fail(e, Step::Printing);
            return Outcome::Done;
        }

        WriteLog(QStringLiteral("About the insert Data."));
        qint32 badgeId = 0;
        if (StationError e = storeVisit(checkOut, entry, when, &badgeId); e.isError())
            return fail(e, Step::Storing);
        WriteLog(QStringLiteral("Badge ID is ") + QString::number(badgeId) + QStringLiteral("."));
        m_visit = StoredVisit{when, badgeId, checkOut, entry, pictures, validation.quantity};
    }

    StoredVisit& visit = *m_visit;
    if (StationError e = savePictures(visit); e.isError())
        return fail(e, Step::Pictures);
    if (!m_settings.PrintLabel)
        return Outcome::Done;
    fillReportInfo(visit.entry, visit.commitTime, visit.badgeId, visit.quantity);
    if (StationError e = print(); e.isError())
        return fail(e, Step::Printing);
    return Outcome::Done;
}

StationError CheckInCommit::storeVisit(bool checkOut, const EntryValues& entry,
                                       const QDateTime& when, qint32* badgeId) {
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
            if (!checkOut)
                return {};
            return db::CloseVisit(*badgeId, when);
        },
        db::WriteScope::newRows());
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

void CheckInCommit::fillReportInfo(const EntryValues& entry, const QDateTime& when, qint32 badgeId,
                                   qint32 quantity) {
    clsReportInfo info;
    info.BadgeName = entry.badgeName;
    info.PersonsName = entry.noName ? QString() : entry.name;
    info.CompanyName = m_settings.CompanyName;
    info.PrintDate = when;
    info.BadgeID = badgeId;
    info.StyleID = 0;
    info.BadgeCount = quantity;
    info.TypeID = m_settings.labelIndex;
    info.ForceUppercase = m_settings.ForceCase;
    info.PrintBarcode = m_settings.PrintBarcode;
    info.ImagePath = imagePath();
    info.PrintedInfo1 = m_settings.questions[0].Printed ? entry.answers[0] : QString();
    info.PrintedInfo2 = m_settings.questions[1].Printed ? entry.answers[1] : QString();
    m_info = info;
}

QString CheckInCommit::imagePath() const {
    if (m_settings.IncludeGraphic) {
        const QString stem = GetAppPath() + QString::number(m_settings.labelNumber);
        for (const char* extension : {".jpg", ".jpeg", ".bmp"}) {
            const QString candidate = stem + QLatin1String(extension);
            if (FileExists(candidate))
                return candidate;
        }
        // Not checked: the report prints without a picture when it is missing.
        return stem + QStringLiteral(".wmf");
    }
    if (m_settings.UseWebcamImage)
        return m_photoPath;
    return {};
}

StationError CheckInCommit::print() {
    m_printerProblem.reset();
    m_printedOn.clear();
    if (!m_printer)
        return {kErrPrinter, QStringLiteral("Printer error"), QStringLiteral("CheckInCommit")};
    printing::PrinterSettings printer;
    printer.deviceName = m_settings.Printer;
    if (m_health) {
        const printing::BadgeQueue queue =
            printing::ChooseBadgeQueue(m_settings.Printer, m_settings.FallbackPrinter, m_health);
        if (queue.useFallback) {
            WriteLog(QStringLiteral("Badge goes to the fallback: ") + queue.notice() +
                     QLatin1Char('.'));
            printer.deviceName = queue.fallbackQueue;
        } else if (!queue.first.ok() && queue.first.problem != printing::PrinterProblem::NotFound) {
            // A job sent now would come out late, after a retry printed it again, or never: the
            // desk learns why instead. A missing queue is left to the print's own error.
            m_printerProblem = queue.first;
            return {kErrPrinter, printing::PrinterProblemText(queue.first),
                    QStringLiteral("CheckInCommit")};
        }
    }
    m_printedOn = printer.deviceName;
    if (m_paper) {
        if (StationError e =
                m_paper(m_settings.PrinterPaperRoll, m_settings.PrinterPaperSize, printer);
            e.isError())
            return e;
    }
    const bool preview = GetSetting(QLatin1String(kShowLabelReportSetting), QStringLiteral("0")) !=
                         QLatin1String("0");
    StationError error = m_printer->printBadge(m_info, printer, preview);
    if (error.isError() && m_health) {
        // The scheduler may know why the job was refused (it went down, the queue vanished).
        printing::PrinterHealth health = m_health(printer.deviceName);
        if (!health.ok() && health.problem != printing::PrinterProblem::NotFound)
            m_printerProblem = std::move(health);
    }
    return error;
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
    if (m_failedStep == Step::Printing && m_printerProblem)
        return {QStringLiteral("The badge was not printed: ") +
                    printing::PrinterProblemText(*m_printerProblem) + QLatin1Char('.'),
                QLatin1String(kPrintFailureTitle)};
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
