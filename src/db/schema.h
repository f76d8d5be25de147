#pragma once

#include "db/accessdatabase.h"
#include "util/error.h"

#include <QString>
#include <QStringList>

namespace zelkora::db {

// The required schema version.
inline constexpr double kRequiredDatabaseVersion = 1;

// Provisioning step of the station folder: creates the delivered database "orvsecuritybe.mdb"
// (tables Labels and LabelTypes with its seven default titles, the stored queries, their
// indexes; mode 0600, WAL journal) if the folder has none. The file is built under another name
// and renamed when complete, so an interrupted provisioning never leaves half a database; an
// existing database is kept as it is.
bool CreateDeliveredDatabase(const QString& stationPath, QStringList* created, QString* error);

// A table of the station's data as a copy of it carries the rows: its name, key column and every
// column. In the order a copy fills them: the label types and settings before the visits.
struct StationTable {
    QString name;
    QString key;
    QStringList columns;
};
const QList<StationTable>& StationTables();

// Builds a new SQLite station database at `path` (which must not exist; owner-only, WAL journal)
// with the schema of the current version, whichever engine is in force: the delivered schema, the
// tables and indexes of the upgrade and the version row. A failure leaves no file at `path`.
StationError BuildSqliteStationFile(const QString& path);

struct VersionCheck {
    DbOutcome outcome = DbOutcome::Ok;
    StationError error; // set when outcome is Failed
};

// Start-up step: the schema upgrade to version 1, logging "DBRequiredVer=1" and "DBVer=<found
// version>". The upgrade runs in one transaction, which reads the version again under its write
// lock. Then the indexes made after version 1 that the database lacks are added (they keep the
// version). Any outcome but Ok carries the error for start-up to tell before it ends.
VersionCheck CheckDatabaseVersion();

} // namespace zelkora::db
