#pragma once

#include <QString>
#include <QStringList>

namespace zelkora {

// The start-up rights test: writes the current time stamp as "launchdate" under
// HKEY_CLASSES_ROOT "BrakkenholSecurity\" of the machine-wide store (creating the key when
// needed) and reads it back. True when the value read back is the same date and time; false,
// with one log line naming the failed check, otherwise. The value stays in the store.
bool AttemptRegistryWrite();

// Why the last AttemptRegistryWrite of this thread failed, when the store named a cause (a file
// it cannot read or write, its owner and the system's reason); empty otherwise. Also logged.
QString RightsTestProblem();

// The messages the last AttemptRegistryWrite of this thread leaves for the desk, in order (a key
// that could not be created: KeyCreationFailureText).
QStringList RightsTestNotices();

} // namespace zelkora
