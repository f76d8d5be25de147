#pragma once

#include "checkin/checkincommit.h"

namespace zelkora {

// What the failure message of a stored visit's badge adds: the choices of its buttons.
inline constexpr char kBadgeFailureChoices[] =
    "\n\nRetry prints the badge again, Check in without a badge lets the visitor in, Abort goes "
    "back to the entry.";
// The caption of the Ignore button of that message.
inline constexpr char kCheckInWithoutBadge[] = "Check in without a badge";

// Check In and Check Out as the entry window runs them: the commit, then the message of a refused
// entry (exclamation) or of a failure (critical, "An error occurred while printing."). When only
// the badge of a stored visit failed, the message offers Retry (the commit runs again) and
// Ignore ("Check in without a badge": the outcome is Done); Abort keeps it Failed.
CheckInCommit::Outcome RunCheckIn(CheckInCommit& commit, bool checkOut, const EntryValues& entry,
                                  const EntryPictures& pictures);

} // namespace zelkora
