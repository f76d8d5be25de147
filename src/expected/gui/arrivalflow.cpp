/*
 * Turns a scanned visit code into an arrival. RunExpectedArrival checks the code against the clock
 * and the arrival margin read from settings. A failed check or a refused code is reported in a
 * message box, and a refusal is also logged. A welcome is logged and opens the entry window
 * through the caller's `openEntry`, filled by PrefillFor.
 */
#include "expected/gui/arrivalflow.h"

#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/message.h"

namespace zelkora {

namespace {

constexpr char kArrivalTitle[] = "Expected Visitor";

} // namespace

EntryPrefill PrefillFor(const db::ExpectedVisit& visit) {
    EntryPrefill prefill;
    prefill.name = visit.fullName();
    prefill.answers = {visit.answer1, visit.answer2};
    prefill.hostId = visit.hostId;
    prefill.hostName = visit.hostName;
    // Carries the visit's id into the entry, along with the planned name, answers and host.
    prefill.expectedVisitId = visit.id;
    prefill.commitAtOnce = true;
    return prefill;
}

expected::ArrivalCheck::Outcome RunExpectedArrival(QWidget* owner, const QString& code,
                                                   const ArrivalEntry& openEntry) {
    using Outcome = expected::ArrivalCheck::Outcome;
    const expected::ArrivalCheck check = expected::CheckArrivalCode(
        code, Clock::current().now(), expected::ArrivalMarginFromSettings());
    // Three paths: Failed shows the error, Welcome goes on to the entry window, and every other
    // outcome shows the check's own message and stops.
    switch (check.outcome) {
    case Outcome::Failed:
        ShowFailure(QStringLiteral("The visitor's code could not be checked."), check.error,
                    QLatin1String(kArrivalTitle));
        return check.outcome;
    case Outcome::Welcome:
        break;
    default:
        WriteLog(QStringLiteral("A visit code was refused: ") + check.message());
        ShowMessage(check.message(), MsgOk | MsgExclamation, QLatin1String(kArrivalTitle), true);
        return check.outcome;
    }
    WriteLog(QStringLiteral("Expected visit %1 arrives.").arg(check.visit.id));
    // With no callback the arrival is only logged; the outcome is still Welcome.
    if (openEntry) {
        if (const StationError e =
                openEntry(owner, check.visit.labelIndex, PrefillFor(check.visit));
            e.isError())
            ShowFailure(QStringLiteral("The entry window could not be opened."), e,
                        QLatin1String(kArrivalTitle));
    }
    // Welcome is returned even when the entry window failed to open.
    return check.outcome;
}

} // namespace zelkora
