#pragma once

#include "db/migration.h"

namespace zelkora::maintenance {

// Moves the station's file at `sqlitePath` to `server` (db::MigrateToServer), unless a backup, a
// restore or the removal of old data is working on the station's data: then it refuses at once
// and changes nothing, rather than wait behind them.
db::MigrationReport MoveStationToServer(const QString& sqlitePath, const db::ServerConfig& server,
                                        const db::MigrationControl& control = {});

} // namespace zelkora::maintenance
