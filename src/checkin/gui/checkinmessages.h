#pragma once

#include "checkin/checkincommit.h"

namespace zelkora {

// Check In and Check Out as the entry window runs them: the commit, then the message of a refused
// entry (exclamation) or of a failure (critical, "An error occurred while printing.").
CheckInCommit::Outcome RunCheckIn(CheckInCommit& commit, bool checkOut, const EntryValues& entry,
                                  const EntryPictures& pictures);

} // namespace zelkora
