/*
 * Backs up the station's SQLite database and its photos folder into a chosen folder, deletes all
 * label rows and photo files, and builds and sorts name lists held as one string of CR LF
 * separated lines. BackupData runs copyDatabase first and copies photos only when the database
 * copy succeeded. copyDatabase snapshots through the SQLite online backup into a ".partial" file,
 * checks it, and renames it over the target. Failures come back as a StationError rather than an
 * exception. ImportNames produces the CR LF form that SortNames splits on.
 */
#include "settings/datamaintenance.h"

#include "db/accessdatabase.h"
#include "foundation/log.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "util/copyfile.h"
#include "util/stringsort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace zelkora::maintenance {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr long kPathFileAccessError = 75;
constexpr long kPathNotFound = 76;
constexpr char kPhotos[] = "photos";
constexpr char kSource[] = "BackupData";

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// Prefers the connection's own message; without a connection, as when opening allocated none, it
// falls back to the generic text for the result code. The description starts with what, such as
// the file path.
StationError sqliteError(sqlite3* db, int code, const QString& what) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return {code, what + QStringLiteral(": ") + message, QLatin1String(kSource)};
}

// Returns an empty handle and fills error on failure. The raw pointer is wrapped before rc is
// checked because sqlite3_open_v2 can hand back a connection even when it fails, and that
// connection must still be closed.
SqliteHandle openDatabase(const QString& path, int flags, StationError* error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    SqliteHandle handle(raw);
    if (rc != SQLITE_OK) {
        *error = sqliteError(raw, rc, path);
        return {};
    }
    // Primary result codes only, so the error numbers shown to the user are the basic SQLite
    // codes. The busy timeout lets statements wait for another connection's lock.
    sqlite3_extended_result_codes(raw, 0);
    sqlite3_busy_timeout(raw, db::BusyTimeout());
    return handle;
}

bool execute(sqlite3* db, const char* sql, StationError* error, const QString& what) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    *error = sqliteError(db, rc, what);
    return false;
}

// "ok" from the engine's own integrity check of the copy.
bool integrityOk(sqlite3* db, StationError* error) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        *error = sqliteError(db, rc, QStringLiteral("Integrity check"));
        return false;
    }
    // Only the first row is read. A sound database yields the single row "ok"; otherwise that
    // first problem line goes into the message. No row at all gives an empty verdict, which also
    // fails.
    rc = sqlite3_step(raw);
    const QString verdict =
        rc == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)))
            : QString();
    if (verdict == QLatin1String("ok"))
        return true;
    *error = {SQLITE_CORRUPT,
              QStringLiteral("The copy of the database failed its integrity check: ") + verdict,
              QLatin1String(kSource)};
    return false;
}

void removeWithCompanions(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The online backup of the station's database into `target`: a consistent snapshot even while
// another connection writes, built under a temporary name, checked, then renamed into place.
StationError copyDatabase(const QString& source, const QString& target) {
    const QString partial = target + QStringLiteral(".partial");
    // Clears leftovers of an earlier failed run so the backup starts from an empty file.
    removeWithCompanions(partial);
    StationError error;
    {
        // The enclosing braces close both connections before the cleanup and rename below, so the
        // partial file is no longer held open when it is moved or deleted.
        SqliteHandle from = openDatabase(source, SQLITE_OPEN_READWRITE, &error);
        if (!from)
            return error;
        SqliteHandle to = openDatabase(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error);
        if (!to) {
            removeWithCompanions(partial);
            return error;
        }
        sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
        if (!backup) {
            error = sqliteError(to.get(), sqlite3_errcode(to.get()), partial);
        } else {
            int rc = SQLITE_OK;
            // All pages in one step: one read transaction on the source, so the copy is one
            // committed state of it. A writer holding the lock only delays the step.
            for (int attempt = 0; attempt < 100; ++attempt) {
                // Up to 100 tries 50 ms apart, about five seconds of sleeping in all. Any result
                // other than busy or locked ends the loop, and only SQLITE_DONE counts as a
                // finished copy.
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(50);
            }
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                error = sqliteError(to.get(), rc, QStringLiteral("Backup of ") + source);
        }
        // The copy is one self-contained file, whatever journal the station uses.
        if (!error.isError())
            execute(to.get(), "PRAGMA journal_mode=DELETE", &error, partial);
        if (!error.isError())
            integrityOk(to.get(), &error);
    }
    if (error.isError()) {
        removeWithCompanions(partial);
        return error;
    }
    // An older copy's journals must not be taken for the new file's.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    // The target is replaced only after the copy passed its integrity check. If the rename fails,
    // the partial copy is removed and error 75 is returned.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        removeWithCompanions(partial);
        return {kPathFileAccessError,
                QStringLiteral("Path/File access error: %1 cannot be replaced").arg(target),
                QLatin1String(kSource)};
    }
    return {};
}

StationError copyPhotos(const QString& folder) {
    // mkpath also succeeds when the folder already exists; failing to create it is reported as
    // error 76.
    QString target = folder + QLatin1Char('/') + QLatin1String(kPhotos);
    if (!QDir().mkpath(target))
        return {kPathNotFound, QStringLiteral("Path not found: %1 cannot be created").arg(target),
                QLatin1String(kSource)};
    QString source = GetAppPath() + QLatin1String(kPhotos);
    CopyFilesReport report;
    CopyFiles(source, target, QStringLiteral("*.*"), &report);
    // Success is judged only by the report saying the target exists, not by which files were
    // copied.
    if (!report.targetExists)
        return {kPathNotFound, QStringLiteral("Path not found: %1").arg(target),
                QLatin1String(kSource)};
    return {};
}

} // namespace

// Drops one trailing slash, so "D:/backup/" becomes "D:/backup" and the names appended later get
// exactly one separator.
QString BackupFolder(const QString& chosen) {
    return chosen.endsWith(QLatin1Char('/')) ? chosen.chopped(1) : chosen;
}

StationError BackupData(const QString& chosen) {
    const QString folder = BackupFolder(chosen);
    WriteLog(QStringLiteral("About to back up the data to ") + folder);
    const QString target = folder + QLatin1Char('/') + QLatin1String(db::kDatabaseFileName);
    // A photo failure is returned after the new database copy is already in place.
    if (StationError error = copyDatabase(db::GetDatabasePath(), target); error.isError())
        return error;
    return copyPhotos(folder);
}

QString BackupFailureText(const StationError& error) {
    return QStringLiteral("An error occured while backing up your data.  Please make sure") +
           kCrLf +
           QStringLiteral("that there is enough disk space available on your destination drive.") +
           kCrLf + kCrLf + QStringLiteral("Error: ") + QString::number(error.number) + kCrLf +
           QStringLiteral("Description: ") + error.description;
}

bool IsEraseConfirmation(const std::optional<QString>& answer) {
    // Only an answer that exists and is exactly "erase", case included, confirms.
    return answer && *answer == QLatin1String("erase");
}

StationError ClearAllData() {
    // If deleting the rows fails, the photos are left untouched and the error is returned.
    const StationError error =
        db::RunInTransaction([] { return db::RunSQL(QStringLiteral("DELETE FROM Labels")); });
    if (error.isError())
        return error;
    const QString photos = GetAppPath() + QLatin1String(kPhotos) + QLatin1Char('/');
    const QStringList files =
        QDir(photos).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Hidden and system files are listed too. Each name matching "*.*" is removed, and success is
    // reported once the rows were deleted.
    for (const QString& name : files) {
        if (matchesFilePattern(name, QStringLiteral("*.*")))
            RemoveFile(photos + name);
    }
    return {};
}

QString ImportQuestion(const QString& path) {
    return QStringLiteral("Are you sure you want to append the contents of ") + path +
           QStringLiteral(" to this list?");
}

std::optional<QString> ImportNames(const QString& list, const QString& path, StationError* error) {
    std::optional<QString> text = ReadTextFile(path, error);
    if (!text)
        return std::nullopt;
    // A file written on this system ends its lines in LF alone; the list and its sorting count
    // lines by CR LF, so every line end becomes one.
    text->replace(kCrLf, QStringLiteral("\n"));
    // Order matters. CR LF first collapses to LF so the lone-CR pass cannot double it, then every
    // LF becomes CR LF: "a\r\nb\rc\n" becomes "a\nb\nc\n" and finally "a\r\nb\r\nc\r\n".
    text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text->replace(QLatin1Char('\n'), kCrLf);
    // Blank lines this joining may leave are dropped by SortNames.
    return list + kCrLf + *text;
}

QString SortNames(const QString& list, SortBy by) {
    static const QString kMark = QStringLiteral("###");
    QStringList lines = list.split(kCrLf);
    const bool byWord = by == SortBy::LastName;
    const int w = static_cast<int>(by);
    // Only SortBy::LastName sorts by a word. Each line becomes a key made of the word at position
    // w followed by the other words in order, then "###" and the original line. After sorting,
    // everything up to the first "###" is cut away. With w equal to 1, "Ann Lee" sorts as "Lee
    // Ann###Ann Lee". A line of fewer than two words is its own key.
    if (byWord) {
        for (QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            QString key;
            if (words.size() < 2) {
                key = line;
            } else {
                key = words.at(w) + QLatin1Char(' ');
                for (qsizetype i = 0; i < words.size(); ++i) {
                    if (i == w)
                        continue;
                    key += words.at(i);
                    if (i != words.size() - 1)
                        key += QLatin1Char(' ');
                }
            }
            line = key + kMark + line;
        }
    }
    SortStrings(lines, 0, lines.size() - 1, SortAscending, CompareIgnoreCase);
    QStringList kept;
    for (QString line : std::as_const(lines)) {
        if (byWord)
            line = line.mid(line.indexOf(kMark) + kMark.size());
        // Empty lines, such as those left by a trailing CR LF, are dropped from the result.
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(kCrLf);
}

} // namespace zelkora::maintenance
