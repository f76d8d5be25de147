#pragma once

#include "checkout/timecapture.h"

#include <QDateTime>
#include <QVariant>
#include <functional>
#include <optional>

namespace zelkora {

// The check-out's conversation with the person at the desk: the questions and messages around
// the check-out list's and the time capture's rules.

// Asks the user for the minutes after check-in (the time capture window): 0 means cancelled.
using CaptureTimeFunction = std::function<qint16(qint16 elapsed)>;

// How a check-out on one row ended.
enum class CheckOutOutcome {
    Stayed,        // cancelled, declined, refused or failed: the visit is as it was
    CheckedOut,    // the visit is closed: the window closes
    AlreadyClosed, // the visit was closed elsewhere: the list should be read again
};

// The Check Out button on the row with visit `id` and stored check-in `checkIn`: the elapsed
// minutes until now, the time capture, the confirmation (code 36, "Confirmation Required"),
// "About to log out." and qLogOut. Every refusal and error is shown with a message.
CheckOutOutcome RunCheckOut(const QVariant& id, const QVariant& checkIn,
                            const CaptureTimeFunction& captureTime);

// The time capture's Ok button: checks the entry of `capture` and shows the message of a refused
// one ("Data Error", the invalid minutes, or the future and before-check-in messages with OK and
// Cancel, code 65). Returns the minutes to close the dialog with, setting CapturedMinutes (0 after
// Cancel in a range message), or nullopt to keep the dialog open for correction.
std::optional<qint16> TimeCaptureOk(const TimeCapture& capture, const QString& hours,
                                    const QString& minutes);

} // namespace zelkora
