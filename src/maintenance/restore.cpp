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
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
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

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* db, const QString& sql, long number, StationError* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        *error = refused(number, QString::fromUtf8(sqlite3_errmsg(db)));
    return Statement(raw, sqlite3_finalize);
}

// The rows of `sql` (its texts bound to ?1, ?2 ...) as lists of texts; false when it cannot run:
// `number` when it cannot be prepared, kErrDamagedBackup when reading fails.
bool rows(sqlite3* db, const QString& sql, const QStringList& values, QList<QStringList>* found,
          StationError* error, long number = kErrNotABackup) {
    Statement statement = prepare(db, sql, number, error);
    if (!statement)
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        sqlite3_bind_text(statement.get(), i + 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
            row.append(text ? QString::fromUtf8(text) : QString());
        }
        found->append(row);
    }
    if (rc != SQLITE_DONE) {
        *error = refused(kErrDamagedBackup, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

// The first column of `sql`'s rows.
bool column(sqlite3* db, const QString& sql, QStringList* values, StationError* error,
            const QStringList& bound = {}) {
    QList<QStringList> found;
    if (!rows(db, sql, bound, &found, error))
        return false;
    for (const QStringList& row : std::as_const(found))
        values->append(row.value(0));
    return true;
}

qint64 number(sqlite3* db, const QString& sql, StationError* error, const QStringList& bound = {}) {
    QStringList values;
    if (!column(db, sql, &values, error, bound))
        return 0;
    return values.value(0).toLongLong();
}

QString quotedColumns(const QStringList& columns) {
    QStringList quoted;
    for (const QString& name : columns)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

bool hasTable(sqlite3* db, const QString& name, StationError* error) {
    return number(db,
                  QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                 "name = ?1 COLLATE NOCASE"),
                  error, {name}) > 0;
}

// The backup's database as it lies: read-only and immutable, so that nothing is written to it and
// no journal beside it is rolled into it, never through a link, and its schema trusted to run no
// function that is unsafe in a schema.
SqliteFile openBackup(const QString& path, StationError* error) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=ro&immutable=1"));
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &raw,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    SqliteFile db(raw);
    if (rc != SQLITE_OK) {
        *error = refused(kErrDamagedBackup, raw ? QString::fromUtf8(sqlite3_errmsg(raw))
                                                : QString::fromUtf8(sqlite3_errstr(rc)));
        return {};
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

// The checks of the backup's database: the visits and their columns, a schema version this
// station reads. Its tables (not views of their names) in `tables`, lower case.
StationError inspect(sqlite3* db, BackupContents* contents, QStringList* tables) {
    StationError error;
    if (!column(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table'"),
                tables, &error))
        return error;
    const QString notOurs = QStringLiteral("The folder %1 holds no backup of this station: ")
                                .arg(QDir::toNativeSeparators(contents->folder));
    if (!tables->contains(QStringLiteral("labels")))
        return refused(kErrNotABackup, notOurs + QStringLiteral("its database has no visits."));
    QStringList columns;
    if (!column(db, QStringLiteral("SELECT lower(name) FROM pragma_table_info('Labels')"), &columns,
                &error))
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
    if (tables->contains(QStringLiteral("settings"))) {
        QStringList versions;
        if (!column(db,
                    QStringLiteral("SELECT \"Value\" FROM Settings WHERE Description = "
                                   "'DBVersion' COLLATE NOCASE LIMIT 1"),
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
    return {};
}

// The objects of a database's schema but the engine's own, as "type name" in lower case.
bool schemaObjects(sqlite3* db, QList<QStringList>* objects, StationError* error) {
    return rows(db,
                QStringLiteral("SELECT lower(type), lower(name) FROM sqlite_master WHERE name "
                               "NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                {}, objects, error);
}

// Counts what the backup's schema has and the station's does not: it is left out.
StationError countForeignObjects(sqlite3* backup, sqlite3* built, BackupContents* contents) {
    QList<QStringList> theirs;
    QList<QStringList> ours;
    StationError error;
    if (!schemaObjects(backup, &theirs, &error) || !schemaObjects(built, &ours, &error))
        return error;
    QSet<QString> known;
    for (const QStringList& object : std::as_const(ours))
        known.insert(object.join(QLatin1Char(' ')));
    for (const QStringList& object : std::as_const(theirs)) {
        if (known.contains(object.join(QLatin1Char(' '))))
            continue;
        const QString& type = object.value(0);
        if (type == QLatin1String("table"))
            ++contents->foreignTables;
        else if (type == QLatin1String("view"))
            ++contents->foreignViews;
        else if (type == QLatin1String("trigger"))
            ++contents->foreignTriggers;
        else
            ++contents->foreignIndexes;
    }
    return {};
}

// Moves the sequence of `table` in `db` to at least `past`: its next row gets a higher ID.
bool raiseSequence(sqlite3* db, const QString& table, qint64 past, StationError* error) {
    const QString value = QString::number(past);
    QList<QStringList> none;
    return rows(db,
                QStringLiteral("UPDATE sqlite_sequence SET seq = CAST(?2 AS INTEGER) WHERE name "
                               "= ?1 COLLATE NOCASE AND seq < CAST(?2 AS INTEGER)"),
                {table, value}, &none, error, kErrDamagedBackup) &&
           rows(db,
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, CAST(?2 AS "
                               "INTEGER) WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE "
                               "name = ?1 COLLATE NOCASE)"),
                {table, value}, &none, error, kErrDamagedBackup);
}

// Copies the rows of the station's table `table` from the backup into the new file: the columns
// both have, each value as it is stored; the backup's other columns are counted and left out.
StationError copyRows(sqlite3* from, sqlite3* to, const db::StationTable& table,
                      BackupContents* contents, const std::function<bool()>& cancelled) {
    StationError error;
    QStringList theirs;
    if (!column(from, QStringLiteral("SELECT lower(name) FROM pragma_table_info(?1)"), &theirs,
                &error, {table.name}))
        return error;
    QStringList columns;
    for (const QString& name : table.columns) {
        if (theirs.contains(name.toLower()))
            columns << name;
    }
    contents->foreignColumns += static_cast<int>(theirs.size() - columns.size());
    QList<QStringList> none;
    if (!rows(to, QStringLiteral("DELETE FROM ") + table.name, {}, &none, &error,
              kErrDamagedBackup))
        return error;
    if (columns.isEmpty())
        return {};
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(quotedColumns(columns), table.name);
    // The version row is the new file's own.
    const bool settings = table.name == QLatin1String("Settings");
    if (settings && columns.contains(QStringLiteral("Description")))
        select += QStringLiteral(" WHERE Description IS NULL OR Description <> 'DBVersion' "
                                 "COLLATE NOCASE");
    if (columns.contains(table.key))
        select += QStringLiteral(" ORDER BY ") + table.key;
    const QStringList marks(columns.size(), QStringLiteral("?"));
    Statement read = prepare(from, select, kErrNotABackup, &error);
    Statement write = read ? prepare(to,
                                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table.name, quotedColumns(columns),
                                              marks.join(QStringLiteral(", "))),
                                     kErrDamagedBackup, &error)
                           : Statement(nullptr, sqlite3_finalize);
    if (!write)
        return error;
    const int count = static_cast<int>(columns.size());
    qint64 row = 0;
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        if ((++row & 1023) == 0 && cancelled && cancelled())
            return {kErrCancelled, QStringLiteral("The restore was cancelled."),
                    QLatin1String(kSource)};
        for (int c = 0; c < count; ++c)
            sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c));
        const int written = sqlite3_step(write.get());
        sqlite3_reset(write.get());
        if (written != SQLITE_DONE)
            return refused(kErrDamagedBackup,
                           QStringLiteral("Row %1 of the backup's table %2 does not fit the "
                                          "station's table: %3")
                               .arg(row)
                               .arg(table.name, QString::fromUtf8(sqlite3_errmsg(to))));
    }
    if (rc != SQLITE_DONE)
        return refused(kErrDamagedBackup,
                       QStringLiteral("The backup's table %1 cannot be read: %2")
                           .arg(table.name, QString::fromUtf8(sqlite3_errmsg(from))));
    if (settings) {
        if (!rows(to,
                  QStringLiteral("INSERT INTO Settings (Description, \"Value\") VALUES "
                                 "('DBVersion', ?1)"),
                  {QString::number(db::kRequiredDatabaseVersion)}, &none, &error,
                  kErrDamagedBackup))
            return error;
    }
    return {};
}

// Fills the new station file `built` with the station's data of the backup `backup` (whose tables
// are `tables`), in one transaction, and counts what it holds and what was left out.
StationError fill(sqlite3* backup, const QStringList& tables, const QString& built,
                  BackupContents* contents, const std::function<bool()>& cancelled) {
    StationError error;
    SqliteFile to = OpenSqliteFile(built, SQLITE_OPEN_READWRITE, &error, QLatin1String(kSource));
    if (!to)
        return error;
    // A single self-contained file: it is renamed into place or read by the server's restore.
    if (!ExecSqlite(to.get(), "PRAGMA journal_mode=DELETE", &error, built,
                    QLatin1String(kSource)) ||
        !ExecSqlite(to.get(), "BEGIN IMMEDIATE", &error, built, QLatin1String(kSource)))
        return error;
    for (const db::StationTable& table : db::StationTables()) {
        if (!tables.contains(table.name.toLower()))
            continue;
        if (error = copyRows(backup, to.get(), table, contents, cancelled); error.isError())
            return error;
    }
    // The IDs the backup's station issued stay issued: a deleted visit's number is not given
    // again.
    if (tables.contains(QStringLiteral("sqlite_sequence"))) {
        QList<QStringList> sequences;
        if (!rows(backup, QStringLiteral("SELECT name, seq FROM sqlite_sequence"), {}, &sequences,
                  &error))
            return error;
        for (const QStringList& sequence : std::as_const(sequences)) {
            bool ok = false;
            const qint64 seq = sequence.value(1).toLongLong(&ok);
            // The badge IDs are 32-bit: a larger number would stop every check-in.
            if (!ok || seq <= 0 || seq >= std::numeric_limits<qint32>::max())
                continue;
            for (const db::StationTable& table : db::StationTables()) {
                if (table.name.compare(sequence.value(0), Qt::CaseInsensitive) == 0 &&
                    !raiseSequence(to.get(), table.name, seq, &error))
                    return error;
            }
        }
    }
    if (!ExecSqlite(to.get(), "COMMIT", &error, built, QLatin1String(kSource)))
        return error;
    if (!IntegrityOk(to.get(), &error, QLatin1String(kSource)))
        return refused(kErrDamagedBackup, error.description);
    contents->visits = number(to.get(), QStringLiteral("SELECT COUNT(*) FROM Labels"), &error);
    contents->openVisits = number(
        to.get(), QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL"), &error);
    contents->cards =
        number(to.get(), QStringLiteral("SELECT COUNT(*) FROM PredefinedList"), &error);
    if (error.isError())
        return error;
    return countForeignObjects(backup, to.get(), contents);
}

// The backup's database, checked, built into the new station file `built`.
StationError build(const QString& source, const QString& built, BackupContents* contents,
                   const std::function<bool()>& cancelled) {
    StationError error;
    SqliteFile backup = openBackup(source, &error);
    // The engine's own check first: a damaged file or no database fails here.
    if (backup && !IntegrityOk(backup.get(), &error, QLatin1String(kSource)))
        error.number = kErrDamagedBackup;
    if (error.isError()) {
        error.description = QStringLiteral("The backup's database %1 is damaged or no database: %2")
                                .arg(QDir::toNativeSeparators(source), error.description);
        return error;
    }
    QStringList tables;
    if (error = inspect(backup.get(), contents, &tables); error.isError())
        return error;
    if (error = db::BuildSqliteStationFile(built); error.isError())
        return error;
    return fill(backup.get(), tables, built, contents, cancelled);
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
    if (!column(db.get(), QStringLiteral("PRAGMA journal_mode=DELETE"), &mode, &error) ||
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

// Copies the backup's pictures of the visits of the staged database into the staged folder: regular
// files whose names carry a visit's ID and name. Nothing is read through a link: a link, a folder
// or a device there is counted and left out, as is a picture named for no visit.
StationError stagePictures(const QString& photos, BackupContents* contents,
                           const std::function<bool()>& cancelled) {
    const db::PictureFolder source(photos);
    if (source.error().isError())
        return refused(kErrNotABackup, QStringLiteral("The backup's pictures cannot be read: %1")
                                           .arg(source.error().description));
    QList<db::PictureOfVisit> pictures;
    if (StationError e =
            db::MatchPicturesToVisits(contents->staged, source.files(&contents->leftOut), &pictures,
                                      &contents->picturesOfNoVisit);
        e.isError())
        return e;
    for (const db::PictureOfVisit& picture : std::as_const(pictures)) {
        const QString& name = picture.name;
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

// The highest ID each station table of the database `db` issued: its sequence or its highest
// key, whichever is higher.
StationError issuedIds(sqlite3* db, QHash<QString, qint64>* issued) {
    StationError error;
    const bool sequences = hasTable(db, QStringLiteral("sqlite_sequence"), &error);
    for (const db::StationTable& table : db::StationTables()) {
        if (error.isError() || !hasTable(db, table.name, &error))
            continue;
        qint64 highest =
            number(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(table.key, table.name), &error);
        if (sequences && !error.isError())
            highest = std::max(
                highest,
                number(db,
                       QStringLiteral("SELECT MAX(seq) FROM sqlite_sequence WHERE name = ?1 "
                                      "COLLATE NOCASE"),
                       &error, {table.name}));
        issued->insert(table.name, highest);
    }
    return error;
}

// Numbers the new rows of the staged database past every ID the database it replaces issued.
StationError moveSequencesPast(sqlite3* replaced, const QString& staged) {
    QHash<QString, qint64> issued;
    if (StationError error = issuedIds(replaced, &issued); error.isError())
        return error;
    StationError error;
    SqliteFile to = OpenSqliteFile(staged, SQLITE_OPEN_READWRITE, &error, QLatin1String(kSource));
    if (!to || !ExecSqlite(to.get(), "BEGIN IMMEDIATE", &error, staged, QLatin1String(kSource)))
        return error;
    for (auto it = issued.cbegin(); it != issued.cend(); ++it) {
        if (it.value() > 0 && !raiseSequence(to.get(), it.key(), it.value(), &error))
            return error;
    }
    if (!ExecSqlite(to.get(), "COMMIT", &error, staged, QLatin1String(kSource)))
        return error;
    to.reset();
    SyncToDisk(staged);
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
    if (file.isSymLink())
        return refused(kErrNotABackup, QStringLiteral("The backup's database %1 is a link; a "
                                                      "backup is never read through a link.")
                                           .arg(QDir::toNativeSeparators(source)));
    if (!file.isFile())
        return refused(
            kErrNotABackup,
            QStringLiteral("The folder %1 holds no backup: there is no %2 in it.")
                .arg(QDir::toNativeSeparators(folder), QLatin1String(db::kDatabaseFileName)));
    if (file.size() == 0)
        return refused(kErrDamagedBackup, QStringLiteral("The backup's database %1 is empty.")
                                              .arg(QDir::toNativeSeparators(source)));
    // A journal beside it means the file was copied while it was being written: the file alone
    // may hold half a change, and the journal is never rolled into a backup.
    for (const char* suffix : {"-journal", "-wal"}) {
        const QString journal = source + QLatin1String(suffix);
        if (QFileInfo::exists(journal) || QFileInfo(journal).isSymLink())
            return refused(
                kErrDamagedBackup,
                QStringLiteral("The backup's database %1 has a journal beside it (%2): "
                               "it was copied while it was being written and may hold "
                               "half a change.")
                    .arg(QDir::toNativeSeparators(source), QFileInfo(journal).fileName()));
    }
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

    // Built from the backup, never adopted, before the station's own data is touched.
    if (StationError error = build(source, contents->staged, contents, cancelled); error.isError())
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
    if (c.picturesOfNoVisit > 0)
        question += QStringLiteral(" %1 files of its pictures folder named for no visit of the "
                                   "backup are left out.")
                        .arg(locale.toString(c.picturesOfNoVisit));
    QStringList foreign;
    const auto add = [&](int count, const char* one, const char* many) {
        if (count > 0)
            foreign << QStringLiteral("%1 %2").arg(locale.toString(count),
                                                   QLatin1String(count == 1 ? one : many));
    };
    add(c.foreignTables, "table", "tables");
    add(c.foreignViews, "view", "views");
    add(c.foreignTriggers, "trigger", "triggers");
    add(c.foreignIndexes, "index", "indexes");
    add(c.foreignColumns, "column", "columns");
    if (!foreign.isEmpty())
        question += QStringLiteral(" Its database holds more than the station's data; left out: "
                                   "%1.")
                        .arg(foreign.join(QStringLiteral(", ")));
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

    // No badge ID is given twice: the restored file goes on after the replaced one's IDs.
    if (StationError error = moveSequencesPast(held.get(), contents.staged); error.isError())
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
