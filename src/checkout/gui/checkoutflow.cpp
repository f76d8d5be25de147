/*
 * Runs the desk-side conversation for checking out one visit as a chain of modal messages: the
 * stored ID and check-in time are checked, the elapsed minutes are worked out, captureTime asks
 * for the minutes after check-in, the user confirms, and CheckOutVisit closes the visit. Every
 * step that stops the check-out shows its own message and returns Stayed. The exception is a zero
 * from the time capture, which means the user cancelled and returns silently. TimeCaptureOk serves
 * the time capture window's Ok button: it turns TimeCapture::check's verdict into a message, and
 * then either a value to close the dialog with or nullopt to keep it open.
 */
#include "checkout/gui/checkoutflow.h"

#include "checkout/checkoutlist.h"
#include "db/parameter.h"
#include "devices/clock.h"
#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "util/errorcodes.h"

#include <limits>

namespace zelkora {

CheckOutOutcome RunCheckOut(const QVariant& id, const QVariant& checkIn,
                            const CaptureTimeFunction& captureTime) {
    const QDateTime in = db::DateFromStored(checkIn);
    bool idOk = false;
    const qlonglong visit = id.toLongLong(&idOk);
    // The ID must fit qint32 because CheckOutVisit takes one. An ID such as 3000000000, an
    // unparsable ID or an unreadable check-in are all reported as a type mismatch.
    if (!in.isValid() || !idOk || visit < std::numeric_limits<qint32>::min() ||
        visit > std::numeric_limits<qint32>::max()) {
        ShowMessage(CheckoutErrorText({kErrTypeMismatch, QStringLiteral("Type mismatch"), {}}),
                    MsgOk | MsgCritical, {}, true);
        return CheckOutOutcome::Stayed;
    }
    // An empty result means the elapsed time could not be expressed, and it is reported as too
    // long.
    const std::optional<qint16> elapsed = ElapsedMinutes(in, Clock::current().now());
    if (!elapsed) {
        ShowMessage(ElapsedTooLongText(), MsgOk | MsgExclamation, {}, true);
        return CheckOutOutcome::Stayed;
    }
    // A missing captureTime counts as a cancel, because 0 is the value that stops the check-out.
    const qint16 captured = captureTime ? captureTime(*elapsed) : qint16{0};
    if (captured == 0)
        return CheckOutOutcome::Stayed;

    // The time built from check-in and the captured minutes is both what the confirmation shows
    // and what is passed to CheckOutVisit.
    const QDateTime effective = EffectiveTime(in, captured);
    if (ShowMessage(CheckOutConfirmationText(effective), MsgYesNo | MsgQuestion,
                    QStringLiteral("Confirmation Required"), true) != AnswerYes)
        return CheckOutOutcome::Stayed;

    WriteLog(QStringLiteral("About to log out."));
    bool alreadyClosed = false;
    if (StationError e = CheckOutVisit(static_cast<qint32>(visit), effective, &alreadyClosed);
        e.isError()) {
        WriteLog(QStringLiteral("Check out failed: ") + e.description);
        ShowMessage(CheckoutErrorText(e), MsgOk | MsgCritical, {}, true);
        return CheckOutOutcome::Stayed;
    }
    // No error but alreadyClosed set means the visit was closed elsewhere. The caller gets
    // AlreadyClosed so it can read the list again.
    if (alreadyClosed) {
        ShowMessage(AlreadyCheckedOutText(), MsgOk | MsgInformation, {}, true);
        return CheckOutOutcome::AlreadyClosed;
    }
    return CheckOutOutcome::CheckedOut;
}

std::optional<qint16> TimeCaptureOk(const TimeCapture& capture, const QString& hours,
                                    const QString& minutes) {
    const TimeEntryCheck result = capture.check(hours, minutes);
    switch (result.verdict) {
    case TimeEntryVerdict::NotNumbers:
        ShowMessage(QLatin1String(kDataErrorText), MsgOk | MsgCritical,
                    QLatin1String(kDataErrorTitle), true);
        return std::nullopt;
    case TimeEntryVerdict::Overflow:
        ShowMessage(QLatin1String(kInvalidMinutesText), MsgOk | MsgCritical, {}, true);
        return std::nullopt;
    // Both range verdicts share one OK/Cancel message. Cancel returns TimeCapture::Cancel() so the
    // dialog closes without a check-out; OK returns nullopt so the entry can be corrected.
    case TimeEntryVerdict::InTheFuture:
    case TimeEntryVerdict::BeforeCheckIn: {
        const char* text =
            result.verdict == TimeEntryVerdict::InTheFuture ? kFutureText : kBeforeCheckInText;
        if (ShowMessage(QLatin1String(text), MsgOkCancel | MsgInformation, {}, true) ==
            AnswerCancel)
            return TimeCapture::Cancel();
        return std::nullopt;
    }
    case TimeEntryVerdict::Accepted:
        break;
    }
    // Only an accepted entry reaches this point, so SetCapturedMinutes never sees a refused value.
    SetCapturedMinutes(result.total);
    return result.total;
}

} // namespace zelkora
