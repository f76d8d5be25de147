#pragma once

#include "util/error.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace zelkora::maintenance {

// What the backup, the restore and the erasure do to whole SQLite files beside the data layer's
// own connections: open them with a connection of their own, copy them with the engine's online
// backup, check them, and put them in place. Window-free; errors are returned.

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
using SqliteFile = std::unique_ptr<sqlite3, SqliteCloser>;

// Opens the database file at `path` with SQLite's open flags (SQLITE_OPEN_*); a file that cannot
// be opened gives none and the reason in `error` (named after `source`).
SqliteFile OpenSqliteFile(const QString& path, int flags, StationError* error,
                          const QString& source);

// Runs `sql` on `db`; false with `error` on failure.
bool ExecSqlite(sqlite3* db, const char* sql, StationError* error, const QString& what,
                const QString& source);

// The engine's own integrity check of `db`: true for "ok", else false with `error` saying what
// the check found. The `quick` check leaves out the comparison of each index with its table.
bool IntegrityOk(sqlite3* db, StationError* error, const QString& source, bool quick = false);

// Creates an empty file at `path` readable and writable by the owner only, whatever the umask;
// SQLite then opens it as a new database and gives its journals the same mode. A file already at
// `path` is an error.
bool CreatePrivateFile(const QString& path, StationError* error, const QString& source);

// Removes a database file and its journals ("-journal", "-wal", "-shm").
void RemoveWithCompanions(const QString& path);

// Flushes the file or folder at `path` to disk; false when that fails.
bool SyncToDisk(const QString& path);

// Puts the finished, checked database `partial` in place as `target` in one step (an older
// file's journals removed first, so they are never taken for the new file's), and flushes the
// folder. A failure removes `partial` and leaves `target` as it was.
StationError PublishDatabaseFile(const QString& partial, const QString& target,
                                 const QString& errorSource);

// How the online backup copies: this many pages per step, with a pause between steps, while one
// read transaction of its own keeps the copy at one committed state of the source. Writers of
// other connections are never locked out: the station's database is in WAL mode.
struct OnlineCopyPace {
    int pagesPerStep = 256; // 0 or less: every page in one step
    int pauseMs = 2;
};

// Copies the database `source` into a new file `target` (owner-only) with the online backup, as
// one committed state even while other connections write; the copy is a single self-contained
// file (rollback journal), checked for integrity and flushed to disk. `cancelled`, when given,
// is asked between steps. A failed or cancelled copy leaves no file at `target`.
StationError OnlineCopy(const QString& source, const QString& target, const QString& errorSource,
                        const OnlineCopyPace& pace = {},
                        const std::function<bool()>& cancelled = {});

} // namespace zelkora::maintenance
