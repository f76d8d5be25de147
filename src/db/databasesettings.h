#pragma once

#include "db/engine.h"

namespace zelkora::db {

// The station's database as its settings name it (keys "DatabaseHost", "DatabasePort",
// "DatabaseName", "DatabaseUser", "DatabasePassword", "DatabaseTLS"; settingtable::kDatabase).
// An empty host is the embedded SQLite file. The password: the setting's; when the key is absent,
// ~/.pgpass (PGPASSFILE) if there is one, else GetDatabasePassword(); an empty setting leaves it
// to ~/.pgpass.
ServerConfig DatabaseSettings();

// Puts the engine the settings name in force (UseServer or UseEmbedded) and returns it. Start-up
// calls it before the database is first used, the Default Settings dialog after saving.
ServerConfig LoadDatabaseSettings();

} // namespace zelkora::db
