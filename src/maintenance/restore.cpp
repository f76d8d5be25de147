#include "maintenance/restore.h"

#include "db/accessdatabase.h"
#include "db/schema.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "maintenance/lifecyclelock.h"
#include "maintenance/sqlitefiles.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "RestoreBackup";
const QString kStagedDatabase = QStringLiteral(".orvsecuritybe.mdb.restoring");
const QString kStagedPhotos = QStringLiteral(".photos.restoring");

StationError refused(long number, const QString& why) {
    return {number, why, QLatin1String(kSource)};
}

StationError fileError(const QString& what) {
    return {kErrFileAccess, QStringLiteral("Path/File access error: ") + what,
            QLatin1String(kSource)};
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The rows of a one-column query as texts; false when it cannot run.
bool column(sqlite3* db, const char* sql, QStringList* values, StationError* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        *error = refused(kErrNotABackup, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        values->append(text ? QString::fromUtf8(text) : QString());
    }
    if (rc != SQLITE_DONE) {
        *error = refused(kErrDamagedBackup, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

qint64 number(sqlite3* db, const char* sql, StationError* error) {
    QStringList values;
    if (!column(db, sql, &values, error))
        return 0;
    return values.value(0).toLongLong();
}

// The checks of the staged copy and its counts.
StationError inspect(const QString& path, BackupContents* contents) {
    StationError error;
    SqliteFile db = OpenSqliteFile(path, SQLITE_OPEN_READONLY, &error, QLatin1String(kSource));
    if (!db)
        return refused(kErrNotABackup, error.description);
    QStringList tables;
    if (!column(db.get(), "SELECT lower(name) FROM sqlite_master WHERE type = 'table'", &tables,
                &error))
        return error;
    const QString notOurs = QStringLiteral("The folder %1 holds no backup of this station: ")
                                .arg(QDir::toNativeSeparators(contents->folder));
    if (!tables.contains(QStringLiteral("labels")))
        return refused(kErrNotABackup, notOurs + QStringLiteral("its database has no visits."));
    QStringList columns;
    if (!column(db.get(), "SELECT lower(name) FROM pragma_table_info('Labels')", &columns, &error))
        return error;
    for (const char* needed :
         {"id", "typeid", "badgename", "name", "logintime", "logouttime", "field1", "field2",
          "fiedl3", "field4", "field5", "field6", "field7", "field8", "field9", "field10"}) {
        if (!columns.contains(QLatin1String(needed)))
            return refused(
                kErrNotABackup,
                notOurs +
                    QStringLiteral("its visits have no column %1.").arg(QLatin1String(needed)));
    }
    contents->version = 0;
    if (tables.contains(QStringLiteral("settings"))) {
        QStringList versions;
        if (!column(db.get(),
                    "SELECT \"Value\" FROM Settings WHERE Description = 'DBVersion' "
                    "COLLATE NOCASE LIMIT 1",
                    &versions, &error))
            return error;
        bool ok = true;
        contents->version = versions.isEmpty() ? 0.5 : versions.first().trimmed().toDouble(&ok);
        if (!ok)
            return refused(kErrNotABackup,
                           notOurs + QStringLiteral("its schema version \"%1\" is no number.")
                                         .arg(versions.first()));
    }
    if (contents->version > db::kRequiredDatabaseVersion)
        return refused(kErrNewerBackup,
                       QStringLiteral("The backup in %1 was made by a newer version of the station "
                                      "(schema version %2); this station reads version %3 and "
                                      "older.")
                           .arg(QDir::toNativeSeparators(contents->folder))
                           .arg(contents->version)
                           .arg(db::kRequiredDatabaseVersion));
    contents->visits = number(db.get(), "SELECT COUNT(*) FROM Labels", &error);
    if (!error.isError())
        contents->openVisits =
            number(db.get(), "SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL", &error);
    if (!error.isError() && tables.contains(QStringLiteral("predefinedlist")))
        contents->cards = number(db.get(), "SELECT COUNT(*) FROM PredefinedList", &error);
    return error;
}

QString stamp(const QDateTime& now) {
    return QLocale::c().toString(wallClock(now), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// `stem` + `suffix`, or with "-2", "-3" ... before the suffix when that name is taken.
QString freeName(const QString& stem, const QString& suffix) {
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("-%1").arg(n) + suffix;
    return name;
}

bool removeFolder(const QString& path) {
    return !QFileInfo::exists(path) || QDir(path).removeRecursively();
}

// Brings the station's current database into one self-contained file while nothing else has it
// open, and keeps an exclusive lock on it (through `held`) until the caller lets go.
StationError settle(const QString& path, SqliteFile* held) {
    StationError error;
    SqliteFile db = OpenSqliteFile(path, SQLITE_OPEN_READWRITE, &error, QLatin1String(kSource));
    if (!db)
        return error;
    sqlite3_busy_timeout(db.get(), 2000);
    QStringList mode;
    // Leaving WAL checkpoints the log and needs the file alone: another connection refuses it.
    if (!column(db.get(), "PRAGMA journal_mode=DELETE", &mode, &error) ||
        mode.value(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return refused(kErrRestoreBusy,
                       QStringLiteral("The station's database is in use (a report, an export or "
                                      "another program has it open); nothing was changed. Close "
                                      "it and try again."));
    if (!ExecSqlite(db.get(), "PRAGMA locking_mode=EXCLUSIVE", &error, path,
                    QLatin1String(kSource)) ||
        !ExecSqlite(db.get(), "BEGIN EXCLUSIVE", &error, path, QLatin1String(kSource))) {
        error.number = kErrRestoreBusy;
        return error;
    }
    *held = std::move(db);
    return {};
}

// Copies the regular files of the backup's pictures into the staged folder. Nothing is read
// through a link: a link, a folder or a device there is counted and left out.
StationError stagePictures(const QString& photos, BackupContents* contents,
                           const std::function<bool()>& cancelled) {
    const db::PictureFolder source(photos);
    if (source.error().isError())
        return refused(kErrNotABackup, QStringLiteral("The backup's pictures cannot be read: %1")
                                           .arg(source.error().description));
    const QStringList names = source.files(&contents->leftOut);
    for (const QString& name : names) {
        if (cancelled && cancelled())
            return {kErrCancelled, QStringLiteral("The restore was cancelled."),
                    QLatin1String(kSource)};
        QByteArray bytes;
        bool notAFile = false;
        if (StationError e = source.read(name, &bytes, &notAFile); e.isError()) {
            if (notAFile) {
                ++contents->leftOut;
                continue;
            }
            return fileError(QStringLiteral("a picture of %1 cannot be copied (%2)")
                                 .arg(QDir::toNativeSeparators(photos), e.description));
        }
        ReplacingFile copy(contents->stagedPhotos + QLatin1Char('/') + name);
        if (!copy.open() || copy.device().write(bytes) != bytes.size() || !copy.commit())
            return fileError(QStringLiteral("a picture of %1 cannot be copied (%2)")
                                 .arg(QDir::toNativeSeparators(photos), copy.errorString()));
        ++contents->pictures;
    }
    return {};
}

// The station works on another database than the one the backup was checked against.
bool databaseChanged(const BackupContents& contents) {
    const QString now =
        db::CurrentEngine() == db::Engine::Postgres ? db::CurrentServer().describe() : QString();
    return now != contents.server;
}

} // namespace

StationError PrepareRestore(const QString& chosen, BackupContents* contents,
                            const std::function<bool()>& cancelled) {
    *contents = {};
    QString folder = chosen;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    contents->folder = folder;
    const QString source = folder + QLatin1Char('/') + QLatin1String(db::kDatabaseFileName);
    WriteLog(QStringLiteral("About to check the backup in ") + folder);
    const QFileInfo file(source);
    if (!file.isFile())
        return refused(
            kErrNotABackup,
            QStringLiteral("The folder %1 holds no backup: there is no %2 in it.")
                .arg(QDir::toNativeSeparators(folder), QLatin1String(db::kDatabaseFileName)));
    if (file.size() == 0)
        return refused(kErrDamagedBackup, QStringLiteral("The backup's database %1 is empty.")
                                              .arg(QDir::toNativeSeparators(source)));
    contents->madeAt = wallClock(file.lastModified());

    const QString station = GetAppPath();
    contents->staged = station + kStagedDatabase;
    contents->stagedPhotos = station + kStagedPhotos;
    const auto fail = [&](StationError error) {
        DiscardRestore(*contents);
        WriteLog(QStringLiteral("The backup in %1 is refused: %2").arg(folder, error.description));
        return error;
    };
    DiscardRestore(*contents); // what an interrupted restore left

    // The copy is made by the engine from the backup, so that a damaged file fails here, before
    // the station's own data is touched.
    if (StationError error =
            OnlineCopy(source, contents->staged, QLatin1String(kSource), {256, 0}, cancelled);
        error.isError()) {
        if (error.number != kErrCancelled) {
            error = refused(kErrDamagedBackup,
                            QStringLiteral("The backup's database %1 is damaged or no database: "
                                           "%2")
                                .arg(QDir::toNativeSeparators(source), error.description));
        }
        return fail(error);
    }
    if (StationError error = inspect(contents->staged, contents); error.isError())
        return fail(error);

    if (QString why; !MakePrivateFolders(contents->stagedPhotos, &why))
        return fail(fileError(why));
    if (StationError error = stagePictures(folder + QStringLiteral("/photos"), contents, cancelled);
        error.isError())
        return fail(error);

    // What the restore replaces, for the question.
    if (db::CurrentEngine() == db::Engine::Postgres)
        contents->server = db::CurrentServer().describe();
    db::RecordSet current;
    if (!db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &current).isError())
        contents->currentVisits = current.value(0, 0).toLongLong();
    return {};
}

void DiscardRestore(const BackupContents& contents) {
    if (!contents.staged.isEmpty())
        RemoveWithCompanions(contents.staged);
    if (!contents.stagedPhotos.isEmpty())
        removeFolder(contents.stagedPhotos);
}

QString RestoreQuestion(const BackupContents& c) {
    const QLocale locale;
    QString question =
        QStringLiteral("The backup in %1, made %2, holds %3 visits (%4 not checked out), %5 "
                       "registered cards and %6 pictures.")
            .arg(QDir::toNativeSeparators(c.folder), generalDate(c.madeAt),
                 locale.toString(c.visits), locale.toString(c.openVisits), locale.toString(c.cards),
                 locale.toString(c.pictures));
    if (c.leftOut > 0)
        question += QStringLiteral(" %1 other entries of its pictures folder (links, folders) "
                                   "are left out.")
                        .arg(locale.toString(c.leftOut));
    question += QStringLiteral("\r\n\r\n");
    if (!c.server.isEmpty())
        question += QStringLiteral("Restoring it replaces the %1 visits, the registered cards, the "
                                   "label types and the pictures on the server %2, for every desk "
                                   "of the site: the other desks go on with the backup's data at "
                                   "once. The server's current data is not kept; make a backup of "
                                   "it first.")
                        .arg(locale.toString(c.currentVisits), c.server);
    else
        question += QStringLiteral("Restoring it replaces the station's %1 visits and its "
                                   "pictures. The replaced database and pictures are kept in the "
                                   "station folder under dated names.")
                        .arg(locale.toString(c.currentVisits));
    return question + QStringLiteral("\r\n\r\nRestore this backup?");
}

namespace {

// The backup replaces the site's data on the server; nothing local changes.
StationError commitOnServer(const BackupContents& contents, RestoreOutcome& result,
                            const db::MigrationControl& control) {
    WriteLog(QStringLiteral("About to restore the backup in %1 on the server %2")
                 .arg(contents.folder, contents.server));
    result.server = db::ReplaceServerData(contents.staged, contents.stagedPhotos, control);
    for (const QString& line : std::as_const(result.server.lines))
        WriteLog(line);
    if (result.server.error.isError()) {
        WriteLog(QStringLiteral("The backup in %1 is not restored; the server is as it was: %2")
                     .arg(contents.folder, result.server.error.description));
        return result.server.error;
    }
    // This desk's copies of the server's pictures may be those of the replaced visits.
    QDir(db::PictureCacheFolder()).removeRecursively();
    DiscardRestore(contents);
    WriteLog(QStringLiteral("The backup in %1 is restored on the server %2.")
                 .arg(contents.folder, contents.server));
    return {};
}

} // namespace

StationError CommitRestore(const BackupContents& contents, const QDateTime& now,
                           RestoreOutcome* outcome, const db::MigrationControl& control) {
    RestoreOutcome local;
    RestoreOutcome& result = outcome ? *outcome : local;
    result = {};
    // Never waits: this runs on the user-interface thread, and the work holding the lock runs
    // on a worker.
    const std::unique_lock lock(DataLifecycleMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return LifecycleBusy(QStringLiteral("CommitRestore"));
    if (!QFileInfo(contents.staged).isFile())
        return fileError(QStringLiteral("the checked copy of the backup is gone; choose the backup "
                                        "again"));
    if (databaseChanged(contents))
        return refused(kErrRestoreBusy,
                       QStringLiteral("The station was switched to another database since the "
                                      "backup was checked; nothing was changed. Choose the backup "
                                      "again."));
    if (!contents.server.isEmpty())
        return commitOnServer(contents, result, control);
    const QString station = GetAppPath();
    const QString database = db::GetDatabasePath();
    const QString when = stamp(now);
    WriteLog(QStringLiteral("About to restore the backup in ") + contents.folder);

    // The station's own connection first: it would keep the old file in WAL mode.
    db::ReleaseConnection();
    SqliteFile held;
    if (StationError error = settle(database, &held); error.isError())
        return error;

    const QString kept = freeName(station + QStringLiteral("orvsecuritybe-replaced-") + when,
                                  QStringLiteral(".mdb"));
    const QByteArray databaseName = QFile::encodeName(database);
    // The current file keeps its data under the dated name (a second name for the same file), so
    // there is never a moment without a database at the station's name.
    if (::link(databaseName.constData(), QFile::encodeName(kept).constData()) != 0)
        return fileError(QStringLiteral("%1 cannot be kept as %2 (%3); nothing was changed")
                             .arg(database, kept, systemError()));
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(database + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(contents.staged).constData(), databaseName.constData()) !=
        0) {
        const QString why = systemError();
        ::unlink(QFile::encodeName(kept).constData());
        return fileError(
            QStringLiteral("%1 cannot be replaced (%2); nothing was changed").arg(database, why));
    }
    held.reset(); // the lock was on the kept file
    result.keptDatabase = kept;
    SyncToDisk(station);
    WriteLog(QStringLiteral("The replaced database is kept as ") + kept);

    StationError pictures;
    const QString photos = db::PhotosFolder().chopped(1);
    if (QFileInfo(contents.stagedPhotos).isDir()) {
        if (QFileInfo::exists(photos)) {
            const QString aside = freeName(station + QStringLiteral("photos-replaced-") + when, {});
            if (std::rename(QFile::encodeName(photos).constData(),
                            QFile::encodeName(aside).constData()) == 0)
                result.keptPhotos = aside;
            else
                pictures = fileError(QStringLiteral("the pictures %1 cannot be moved aside (%2)")
                                         .arg(photos, systemError()));
        }
        if (!pictures.isError() && std::rename(QFile::encodeName(contents.stagedPhotos).constData(),
                                               QFile::encodeName(photos).constData()) != 0)
            pictures = fileError(QStringLiteral("the backup's pictures cannot be put in %1 (%2)")
                                     .arg(photos, systemError()));
        SyncToDisk(station);
    }

    // The restored file may be of an earlier schema version; the station's own step upgrades it
    // as at start-up, on the connection the next call opens.
    const db::VersionCheck check = db::CheckDatabaseVersion();
    if (check.outcome != db::DbOutcome::Ok)
        return check.error.isError()
                   ? check.error
                   : refused(kErrDamagedBackup,
                             QStringLiteral("The restored database cannot be opened."));
    if (pictures.isError())
        return pictures;
    WriteLog(QStringLiteral("The backup in %1 is restored.").arg(contents.folder));
    return {};
}

} // namespace zelkora::maintenance
