#pragma once

#include "db/engine.h"
#include "util/error.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::db {

// One table compared: its rows and checksum (MD5 of the rows as text, in key order) on the file
// and on the server.
struct MigrationCheck {
    QString table;
    qint64 fileRows = 0;
    QByteArray fileChecksum; // hexadecimal
    qint64 serverRows = 0;
    QByteArray serverChecksum;
    bool same() const { return fileRows == serverRows && fileChecksum == serverChecksum; }
};

struct MigrationReport {
    StationError error;           // set when the copy failed, was refused or was cancelled
    bool refused = false;         // the server holds visits or cards, or the copy was made before
    bool cancelled = false;       // stopped on request; the server is as it was
    QList<MigrationCheck> checks; // the tables compared
    QStringList lines;            // the same as text, a line per table
};

// How far a copy is: the table being copied or compared and its rows, and the rows of all tables
// (each row counts twice: copied, then read back).
struct MigrationProgress {
    QString table;
    qint64 tableDone = 0;
    qint64 tableRows = 0;
    qint64 done = 0;
    qint64 total = 0;
    bool comparing = false; // reading the copy back from the server
};

// What the caller of MigrateToServer hears and says while it works; both are called on the
// migrating thread, and either may be empty.
struct MigrationControl {
    // At the start and end of each table and every few hundred rows.
    std::function<void(const MigrationProgress&)> progress;
    // Checked before every row: true stops the copy and rolls it back.
    std::function<bool()> cancelled;
};

// What a station's own SQLite file holds, for the person deciding to move it.
struct StationFileCounts {
    qint64 visits = 0;
    qint64 openVisits = 0; // checked in, not yet out
    qint64 cards = 0;      // the card list's entries (PredefinedList)
};

// Counts the visits and cards of the SQLite database at `sqlitePath`, whichever engine is in
// force.
StationError CountStationFile(const QString& sqlitePath, StationFileCounts* counts);

// Moves a station to the server: copies the visits, cards, label types and settings rows of the
// SQLite database at `sqlitePath` to `server` with their IDs (creating the schema there when it
// has none), compares the row count and a checksum of every table on both sides, and moves the
// ID sequences past the copied IDs. Refuses a server that already holds visits or cards, and a
// copy made before (the Settings row "MigratedFrom"). The copy and its comparison are one
// transaction: a failure, a difference or a cancel leaves the server's rows as they were. On
// success the server is in force (UseServer); otherwise the engine in force before stays.
MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server,
                                const MigrationControl& control = {});

} // namespace zelkora::db
