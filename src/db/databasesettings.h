#pragma once

#include "db/engine.h"
#include "util/error.h"

namespace zelkora::db {

// The station's database as its settings name it (keys "DatabaseHost", "DatabasePort",
// "DatabaseName", "DatabaseUser", "DatabasePassword", "DatabaseTLS"; settingtable::kDatabase).
// An empty host is the embedded SQLite file; a primary and its standbys are listed
// with commas ("db1,db2"), their ports too when they differ ("5432,5433"). The password: the
// setting's; without one, none is sent (~/.pgpass, PGPASSFILE, or the server's own sign-in decide).
// TLS "require" unless the settings say otherwise, "verify-full" when a CA file ("DatabaseCAFile")
// is given.
ServerConfig DatabaseSettings();

// The TLS mode the connection uses for the mode `chosen` in the settings and a CA file: "require"
// when none is chosen, "verify-full" for "require" (or "prefer") when a CA file is given.
QString EffectiveTlsMode(const QString& chosen, const QString& caFile);

// Puts the engine the settings name in force (UseServer or UseEmbedded) and returns it. Start-up
// calls it before the database is first used, and again (then ReadyDatabase) when the Default
// Settings dialog changed them: connections of every thread follow at their next call.
ServerConfig LoadDatabaseSettings();

// True when the settings name another engine or server (or the same server with other
// credentials) than the one in force.
bool DatabaseSettingsChanged();

// Whether the database in force answers: one statement on this thread's connection. No error
// when it does; kErrServerDown when its server cannot be reached.
StationError ProbeDatabase();

// On a server whose database has no schema yet, creates the delivered one (several stations at
// once create it once); nothing on SQLite, whose file is made when the station folder is.
StationError ReadyServerSchema();

// Makes the database in force ready for the station after a switch: ReadyServerSchema, then the
// schema brought to its version (CheckDatabaseVersion). A missing SQLite file stays missing
// (kErrCannotOpen). With kErrServerDown the engine stays in force and calls fail with that error
// until the server answers; run this again then.
StationError ReadyDatabase();

} // namespace zelkora::db
