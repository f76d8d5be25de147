#pragma once

#include "db/engine.h"
#include "util/error.h"

#include <QString>
#include <QStringList>

namespace zelkora::db {

struct MigrationReport {
    StationError error;   // set when the copy failed or was refused
    bool refused = false; // the server already holds visits, or the copy was made before
    QStringList lines;    // per table: rows and checksum on both sides
};

// Moves a station to the server: copies the visits, cards, label types and settings rows of the
// SQLite database at `sqlitePath` to `server` with their IDs (creating the schema there when it
// has none), moves the ID sequences past them, then compares the row count and a checksum of
// every table on both sides. Refuses a server that already holds visits or a copy made before
// (the Settings row "MigratedFrom"). The whole copy is one transaction: a failure leaves the
// server as it was. Leaves the server in force (UseServer).
MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server);

} // namespace zelkora::db
