#pragma once

#include "util/error.h"

#include <QString>

namespace zelkora {

// The station's own administrator password. Until a site sets one, the built-in password opens
// the gate (the first day); once set, only the site's password does. It is kept as a libsodium
// Argon2id string (salt and cost included, never the password itself) in the file
// "admin-password" of the machine-wide store's folder (MachinePath()), readable by the station's
// user alone. Removing that file (zelkora --reset-admin-password) returns to the first day.

// The file that holds the hash.
QString AdminPasswordFile();

// True when the site has set a password of its own (the file exists, whatever it holds).
bool SiteAdminPasswordSet();

// Stores `password` hashed; the built-in password stops working. Refuses an empty password.
StationError SetAdminPassword(const QString& password);

// Forgets the site's password: the built-in one works again until a new one is set.
StationError ClearAdminPassword();

// Two entries of a new password, as typed twice: the password to store, or the reason it is
// refused (empty, or the two differ), in *problem.
bool NewAdminPasswordAccepted(const QString& first, const QString& second, QString* problem);

// True when `entered` opens the gate: the site's password once it is set (a file that cannot be
// read or holds no valid hash opens nothing), else the built-in password.
bool VerifyAdminPassword(const QString& entered);

} // namespace zelkora
