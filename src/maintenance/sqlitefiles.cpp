/*
 * Helpers for making and publishing a SQLite copy: opening connections owned by SqliteFile,
 * running statements, integrity checks, exclusive creation of a 0600 target, and publishing by
 * rename. OnlineCopy ties them together. It creates the target and opens both files, then holds
 * one read transaction on the source while sqlite3_backup copies pages in paced steps. It then
 * switches the copy to a rollback journal, checks it and flushes it to disk. On any error or
 * cancel it removes the copy with its companion files. The bool helpers write the caller's
 * StationError only when they fail.
 */
#include "maintenance/sqlitefiles.h"

#include "db/accessdatabase.h"
#include "util/errorcodes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace zelkora::maintenance {

namespace {

// The connection's message is used when there is a handle. Without one, only the generic text for
// the code is available.
StationError sqliteError(sqlite3* db, int code, const QString& what, const QString& source) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return {code, what + QStringLiteral(": ") + message, source};
}

} // namespace

void SqliteCloser::operator()(sqlite3* db) const {
    // close_v2 defers the real close until outstanding statements and backup objects are finished.
    sqlite3_close_v2(db);
}

SqliteFile OpenSqliteFile(const QString& path, int flags, StationError* error,
                          const QString& source) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    // Wrapped before rc is checked, because sqlite3_open_v2 can hand back a handle even when it
    // fails. The message is read from that handle before the return closes it.
    SqliteFile handle(raw);
    if (rc != SQLITE_OK) {
        *error = sqliteError(raw, rc, path, source);
        return {};
    }
    // Primary result codes only, so callers can compare directly against SQLITE_BUSY,
    // SQLITE_LOCKED and the like.
    sqlite3_extended_result_codes(raw, 0);
    // A locked database is waited on for the station's busy timeout instead of failing at once.
    sqlite3_busy_timeout(raw, db::BusyTimeout());
    return handle;
}

bool ExecSqlite(sqlite3* db, const char* sql, StationError* error, const QString& what,
                const QString& source) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    *error = sqliteError(db, rc, what, source);
    return false;
}

bool IntegrityOk(sqlite3* db, StationError* error, const QString& source, bool quick) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", -1,
                                &raw, nullptr);
    // The statement is finalized on every return path.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        *error = sqliteError(db, rc, QStringLiteral("Integrity check"), source);
        return false;
    }
    rc = sqlite3_step(raw);
    const QString verdict =
        rc == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)))
            : QString::fromUtf8(sqlite3_errmsg(db));
    // Only a first row of exactly "ok" passes. Otherwise the first reported problem becomes the
    // error text.
    if (verdict == QLatin1String("ok"))
        return true;
    *error = {SQLITE_CORRUPT,
              QStringLiteral("The copy of the database failed its integrity check: ") + verdict,
              source};
    return false;
}

bool CreatePrivateFile(const QString& path, StationError* error, const QString& source) {
    // O_EXCL fails if anything already exists at the path, and O_NOFOLLOW refuses a symlink there.
    // The copy therefore starts as a new, owner-only file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = {kErrFileAccess,
                  QStringLiteral("Path/File access error: %1 cannot be created (%2)")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                  source};
        return false;
    }
    ::close(fd);
    return true;
}

void RemoveWithCompanions(const QString& path) {
    // The empty suffix removes the file itself, followed by its rollback journal and WAL files.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

StationError PublishDatabaseFile(const QString& partial, const QString& target,
                                 const QString& errorSource) {
    // A stale journal or WAL beside the target could otherwise be taken by SQLite as belonging to
    // the new file.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    // On POSIX, rename replaces the target in one step within a file system, so readers see either
    // the old file or the new one.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        RemoveWithCompanions(partial);
        return {kErrFileAccess,
                QStringLiteral("Path/File access error: %1 cannot be replaced").arg(target),
                errorSource};
    }
    // Flushing the directory makes the new directory entry itself durable.
    SyncToDisk(QFileInfo(target).path());
    return {};
}

bool SyncToDisk(const QString& path) {
    // Opened read-only, which is enough for fsync and also works on a directory, as
    // PublishDatabaseFile needs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

StationError OnlineCopy(const QString& source, const QString& target, const QString& errorSource,
                        const OnlineCopyPace& pace, const std::function<bool()>& cancelled) {
    // Leftovers of an earlier run are cleared first; otherwise the exclusive create below would
    // fail.
    RemoveWithCompanions(target);
    StationError error;
    if (!CreatePrivateFile(target, &error, errorSource))
        return error;
    {
        SqliteFile from = OpenSqliteFile(source, SQLITE_OPEN_READWRITE, &error, errorSource);
        // The target is opened only if the source opened. Any failure leaves `error` set, and the
        // later steps are skipped.
        SqliteFile to = from ? OpenSqliteFile(target, SQLITE_OPEN_READWRITE, &error, errorSource)
                             : SqliteFile();
        // The copy is written without waiting for the disk at every step (a crash leaves a file
        // that is removed anyway); it is flushed once, whole, below.
        if (to)
            ExecSqlite(to.get(), "PRAGMA synchronous=OFF", &error, target, errorSource);
        // One read transaction over every step: the copy is one committed state of the source,
        // and no write of another connection makes the backup start over. In WAL mode the
        // reader locks no writer out.
        if (from && to && !error.isError() &&
            ExecSqlite(from.get(), "BEGIN", &error, source, errorSource) &&
            ExecSqlite(from.get(), "SELECT COUNT(*) FROM sqlite_master", &error, source,
                       errorSource)) {
            // The copy's pages go to the disk as they come, not in one flush at the end that
            // would hold up the station's own commits behind it.
            const int writeback =
                ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
            // BEGIN is deferred, so the SELECT on sqlite_master just above is what starts the
            // snapshot every step copies from. On failure, backup_init returns null and leaves the
            // reason on the destination connection.
            sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
            if (!backup) {
                error = sqliteError(to.get(), sqlite3_errcode(to.get()), target, errorSource);
            } else {
                int rc = SQLITE_OK;
                int busy = 0;
                for (;;) {
                    // Cancel is checked before each step, so a cancel raised during a step is seen
                    // once that step returns.
                    if (cancelled && cancelled()) {
                        error = {kErrCancelled, QStringLiteral("The backup was cancelled."),
                                 errorSource};
                        break;
                    }
                    // A non-positive pagesPerStep becomes -1, which copies everything remaining in
                    // one step. With 100 pages per step, a 1,000-page database takes 10 steps,
                    // each followed by a pause of pace.pauseMs.
                    rc =
                        sqlite3_backup_step(backup, pace.pagesPerStep > 0 ? pace.pagesPerStep : -1);
                    if (rc == SQLITE_DONE)
                        break;
                    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                        // Busy or locked steps are retried every 50 ms. The counter is never
                        // reset, so the 201st busy result overall ends the loop with that code,
                        // after about ten seconds of waiting.
                        if (++busy > 200)
                            break;
                        sqlite3_sleep(50);
                        continue;
                    }
                    if (rc != SQLITE_OK)
                        break;
                    // Offset and length 0 start writeback of the whole file without waiting. If
                    // the descriptor failed to open, this is skipped and the file is still flushed
                    // at the end.
                    if (writeback >= 0)
                        ::sync_file_range(writeback, 0, 0, SYNC_FILE_RANGE_WRITE);
                    if (pace.pauseMs > 0)
                        sqlite3_sleep(pace.pauseMs);
                }
                // Finish releases the backup object whatever happened. The loop's last code, not
                // finish's, decides the error.
                sqlite3_backup_finish(backup);
                if (!error.isError() && rc != SQLITE_DONE)
                    error = sqliteError(to.get(), rc, QStringLiteral("Backup of ") + source,
                                        errorSource);
            }
            if (writeback >= 0)
                ::close(writeback);
            StationError ignored;
            // Ends the read snapshot. Its own failure does not change the result.
            ExecSqlite(from.get(), "ROLLBACK", &ignored, source, errorSource);
        }
        // The source connection is closed before the copy is reconfigured and checked.
        from.reset();
        // A single self-contained file, whatever journal the station uses; checked as it is.
        if (!error.isError())
            ExecSqlite(to.get(), "PRAGMA synchronous=FULL", &error, target, errorSource);
        if (!error.isError())
            ExecSqlite(to.get(), "PRAGMA journal_mode=DELETE", &error, target, errorSource);
        if (!error.isError())
            IntegrityOk(to.get(), &error, errorSource);
    }
    // The single full flush of the copy, made only after it has passed its check.
    if (!error.isError() && !SyncToDisk(target))
        error = {kErrFileAccess,
                 QStringLiteral("Path/File access error: %1 cannot be written to disk (%2)")
                     .arg(target, QString::fromLocal8Bit(std::strerror(errno))),
                 errorSource};
    // Any failure, including a failed check or a cancel, leaves no copy behind.
    if (error.isError())
        RemoveWithCompanions(target);
    return error;
}

} // namespace zelkora::maintenance
