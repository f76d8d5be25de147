#pragma once

#include <QString>
#include <QStringList>

namespace zelkora {

// What one run of the rights test found.
struct RightsTestResult {
    bool passed = false;
    // Why it failed, when the store named a cause (a file it cannot read or write, its owner and
    // the system's reason); empty otherwise. Also logged.
    QString problem;
    // The messages left for the desk, in order (a key that could not be created:
    // KeyCreationFailureText).
    QStringList notices;
};

// The start-up rights test: writes the current time stamp as "launchdate" under
// HKEY_CLASSES_ROOT "BrakkenholSecurity\" of the machine-wide store (creating the key when
// needed) and reads it back. Passed when the value read back is the same date and time; failed,
// with one log line naming the failed check, otherwise. The value stays in the store.
RightsTestResult AttemptRegistryWrite();

} // namespace zelkora
