#pragma once

#include "db/migration.h"
#include "util/error.h"
#include "util/errorcodes.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace zelkora::maintenance {

// Restoring a backup (a folder made by Backup Data or the scheduled backup: "orvsecuritybe.mdb"
// and "photos") over the station's data, in two steps: PrepareRestore copies the backup beside
// the station's data and checks the copy, without changing anything the station uses; after the
// administrator confirmed, CommitRestore puts it in place. A damaged or foreign backup never gets
// past the first step. On a server desk the backup replaces the site's data on the server, for
// every desk at once; the staged copy is a local SQLite file on either engine.

// What a checked backup holds, and where its staged copy waits.
struct BackupContents {
    QString folder;       // the backup folder chosen
    QString staged;       // the checked copy of its database, in the station folder
    QString stagedPhotos; // its pictures, copied into the station folder
    QDateTime madeAt;     // when its database file was written
    double version = 0;   // its schema version (0, 0.5 or 1)
    qint64 visits = 0;
    qint64 openVisits = 0;
    qint64 cards = 0;
    int pictures = 0;          // the pictures of its visits, copied from its "photos" folder
    int leftOut = 0;           // entries of its "photos" folder that are no files (links, folders)
    int picturesOfNoVisit = 0; // files of its "photos" folder named for no visit of the backup
    // What its database holds beyond the station's data, left out: the tables, views, triggers
    // and indexes the station's schema does not have, and the columns its tables do not have.
    int foreignTables = 0;
    int foreignViews = 0;
    int foreignTriggers = 0;
    int foreignIndexes = 0;
    int foreignColumns = 0;
    qint64 currentVisits = 0; // visits of the database it would replace
    QString server;           // the server it would replace the data of; empty on the file
};

// What a restore kept of the data it replaced, in the station folder (on the file), or what it
// copied to the server.
struct RestoreOutcome {
    QString keptDatabase; // "orvsecuritybe-replaced-YYYY-MM-DD-HHMMSS.mdb"
    QString keptPhotos;   // "photos-replaced-YYYY-MM-DD-HHMMSS", empty when there were none
    // On a server: the tables and pictures copied and compared, and the pictures left out.
    db::MigrationReport server;
};

// Error numbers of a refused backup (util/errorcodes.h).
using zelkora::kErrDamagedBackup;
using zelkora::kErrNewerBackup;
using zelkora::kErrNotABackup;
using zelkora::kErrRestoreBusy;

// Builds the backup in `folder` into the station folder under staging names. The backup is never
// adopted: its database is opened read-only and immutable (a journal beside it is never rolled
// into it; a database with one beside it is refused, its file alone may hold half a change), its
// schema trusted to run nothing, and checked (the engine's integrity check, the visits' columns,
// a schema version this station can open). The staged database is a new station file of the
// current schema (db::BuildSqliteStationFile) into which only the rows of the station's tables
// and their known columns are copied; the backup's other tables, views, triggers, indexes and
// columns are counted in `contents` and left out. Of its "photos" folder only regular files named
// for a visit of the backup, by its ID and name, are copied, never through a link; the others
// are counted. A refused backup is returned with its reason (kErrNotABackup, kErrDamagedBackup,
// kErrNewerBackup) and leaves nothing behind. Runs on a worker; `cancelled` is asked while the
// rows and the pictures are copied.
StationError PrepareRestore(const QString& folder, BackupContents* contents,
                            const std::function<bool()>& cancelled = {});

// Removes what PrepareRestore staged (the administrator said no).
void DiscardRestore(const BackupContents& contents);

// The confirmation question for a prepared restore; on a server it names the server and says
// that every desk of the site is affected.
QString RestoreQuestion(const BackupContents& contents);

// Puts the prepared backup in place at `now`, on the thread whose connection the station uses
// (the user-interface thread). Refused with kErrLifecycleBusy, nothing changed, while other
// data-lifecycle work holds DataLifecycleMutex(); otherwise holds it itself, releases this thread's
// connection, brings the current database into one self-contained file (which fails with
// kErrRestoreBusy while another connection or program has it open, and nothing changes), keeps
// it beside the new one as a dated copy, numbers the staged copy's new rows past every ID the
// replaced database issued (so no badge ID is given twice), renames the staged copy into place,
// moves the current "photos" aside the same way and the staged pictures into "photos", and brings
// the restored database to the current schema version. The next data-layer call opens the restored
// database.
//
// On a server desk (the engine in force when the backup was prepared) it runs on any thread,
// under the same lock, and nothing local is replaced or kept: the server's visits, cards, label
// types and pictures are replaced in one transaction (db::ReplaceServerData: the server's own
// Settings rows stay, the ID sequences move past every ID handed out before), which `control`
// may follow and cancel; a failure or a cancel leaves the server as it was. Every desk reads the
// restored data at its next call. Refused, nothing changed, when the station was switched to
// another database since the backup was prepared.
StationError CommitRestore(const BackupContents& contents, const QDateTime& now,
                           RestoreOutcome* outcome = nullptr,
                           const db::MigrationControl& control = {});

} // namespace zelkora::maintenance
