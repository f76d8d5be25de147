/*
 * Creates, upgrades and describes the station's database. A new file database is built under a
 * hidden name that is private to this host, process and call, then published with link(), so other
 * desks never open a half-built file and the first desk to publish wins. On a server, the
 * delivered schema is created inside a write transaction instead. CheckDatabaseVersion reads the
 * DBVersion setting, upgrades to kRequiredDatabaseVersion in one transaction that reads the
 * version again, and then adds the later tables and indexes a database lacks. StationTables lists
 * the tables and columns a station copy carries.
 */
#include "db/schema.h"

#include "db/engine.h"
#include "db/sqldialect.h"
#include "db/sqlitedialect.h"
#include "foundation/log.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace zelkora::db {

namespace {

// Each fetchAndAddRelaxed hands out a distinct number. It names both the Qt connections in
// buildDatabase and the build files, so two threads of one process never collide.
QAtomicInt g_provisionSerial = 0;

void removeDatabaseFiles(const QString& path) {
    // Removes the file and the side files its engine may leave beside it. A suffix with no file is
    // simply not removed, and the result is ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Removes the build files this host's processes left when they died mid-build. Files of live
// processes, and of other hosts sharing the folder, are theirs.
void removeAbandonedBuilds(const QString& folder, const QString& prefix) {
    // The pattern also matches the side files of a build, such as ".new-wal". QDir::Hidden is
    // needed because the prefix begins with a dot.
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*.new*")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // The text after the prefix is "<pid>-<serial>.new…". For example, "4211-3.new-wal" gives
        // 4211. A name that does not parse gives 0 and is left alone.
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        // Signal 0 only tests whether the process exists. Only ESRCH (no such process) counts as
        // dead, so EPERM keeps the file. Only this host's prefix is scanned, because a pid from
        // another host means nothing here.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder + name);
    }
}

// Builds a new file at `path` of `dialect`'s engine from `statements`, in one transaction.
bool buildDatabase(const SqlDialect& dialect, const QString& path, const QStringList& statements,
                   QString* error) {
    // A fresh connection name, so concurrent builds neither share nor replace each other's Qt
    // connection.
    const QString name =
        QStringLiteral("zelkora-provision-%1").arg(g_provisionSerial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The connection and the query live in this inner scope, so no handle to the connection is
        // left when removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), name);
        StationError failure;
        // On failure nothing was opened, so the error comes from createNew's own report.
        if (!dialect.createNew(db, path, BusyTimeout(), &failure)) {
            *error = failure.description;
        } else {
            QSqlQuery query(db);
            // The loop stops at the first failing statement, so lastError below describes that
            // statement and not a later one.
            ok = query.exec(dialect.beginWrite());
            for (const QString& statement : statements) {
                if (!ok)
                    break;
                ok = query.exec(statement);
            }
            // COMMIT runs only when the transaction began and every statement succeeded.
            ok = ok && query.exec(QStringLiteral("COMMIT"));
            if (!ok) {
                *error = QStringLiteral("The database %1 cannot be built: %2")
                             .arg(path, dialect.translate(db, query.lastError()).description);
                // The error text is taken before ROLLBACK, because the rollback would replace the
                // query's last error. The rollback's own result is ignored.
                query.exec(QStringLiteral("ROLLBACK"));
            }
            // Releases the statement before the connection is closed.
            query = QSqlQuery();
            db.close();
        }
    }
    // Runs after the scope above ended, once every handle to the connection is gone. This happens
    // whether or not the build succeeded.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Wraps an error as a Failed outcome that carries it.
VersionCheck failed(const StationError& error) {
    return {DbOutcome::Failed, error};
}

// An error raised by this layer itself, not by the engine, reported as coming from
// CheckDatabaseVersion with `text` as its context.
StationError ownError(long number, const QString& description, const QString& text) {
    return Raised(LayerError(number, description), QStringLiteral("CheckDatabaseVersion"), text);
}

// The stored schema version ("DBVersion", 0.5 when unset, 0 without a Settings table).
VersionCheck readVersion(double* version) {
    const DBSettingResult setting =
        GetDBSetting(QStringLiteral("DBVersion"), QStringLiteral("0.5"));
    // A failed or otherwise non-Ok read is passed on unchanged, with its error.
    if (setting.outcome != DbOutcome::Ok)
        return {setting.outcome, setting.error};
    const QVariant stored = NullToZero(setting.value);
    bool isNumber = false;
    *version = stored.typeId() == QMetaType::QString
                   ? stored.toString().trimmed().toDouble(&isNumber)
                   : stored.toDouble(&isNumber);
    // Text is trimmed before conversion, so " 1 " reads as 1. Text such as "v1" fails here, and
    // the error quotes the stored value.
    if (!isNumber) {
        return failed(ownError(kErrTypeMismatch,
                               QStringLiteral("The database version \"%1\" in table Settings is "
                                              "not a number.")
                                   .arg(stored.toString()),
                               QStringLiteral("DBVersion")));
    }
    return {};
}

// Adds the tables and indexes made after version 1 that the database lacks, each in a transaction
// of its own; the statement itself skips an index another desk made in between.
StationError addMissing(const QList<SqlDialect::AddedIndex>& objects, const QString& existsQuery) {
    // Each object is looked up by name and created only when the lookup returns no row. The loop
    // stops at the first error. Objects created before that error stay, because each one committed
    // on its own.
    for (const SqlDialect::AddedIndex& object : objects) {
        RecordSet found;
        if (StationError e = RunSQLReturnRS(existsQuery, &found, {object.name}); e.isError())
            return e;
        if (!found.isEmpty())
            continue;
        // A separate transaction per object, so a failure on one does not undo the others.
        if (StationError e = RunInTransaction([&object] { return RunSQL(object.create); });
            e.isError())
            return e;
    }
    return {};
}

StationError addMissingIndexes() {
    // Tables come first; an error while adding them skips the indexes. With no added tables, the
    // dialect's table-exists query is never run.
    if (StationError e = addMissing(Dialect().addedTables(), Dialect().tableExistsQuery());
        e.isError())
        return e;
    return addMissing(Dialect().addedIndexes(), Dialect().indexExistsQuery());
}

// Adapts addMissingIndexes' error to the VersionCheck result of the start-up check.
VersionCheck indexesChecked() {
    if (const StationError error = addMissingIndexes(); error.isError())
        return failed(error);
    return {};
}

} // namespace

namespace {

// The delivered schema on the server, when the server's database has none yet. Several stations
// may start at once: the write transaction's lock makes one build it and the others find it.
bool createOnServer(QString* error) {
    const StationError failure = RunInTransaction([]() -> StationError {
        RecordSet found;
        // to_regclass yields null when no relation named labels exists, so the select returns true
        // only when the schema is already there.
        if (StationError e =
                RunSQLReturnRS(QStringLiteral("SELECT to_regclass('labels') IS NOT NULL"), &found);
            e.isError())
            return e;
        // Another station built it first, and this one changes nothing.
        if (found.value(0, 0).toLongLong() != 0)
            return {};
        // Every statement runs in the same transaction, so a failure rolls back the whole schema.
        for (const QString& statement : Dialect().deliveredSchema()) {
            if (StationError e = RunSQL(statement); e.isError())
                return e;
        }
        return {};
    });
    if (failure.isError() && error)
        *error = QStringLiteral("The database on %1 cannot be built: %2")
                     .arg(CurrentServer().describe(), failure.description);
    // Success only when the transaction committed, or found the schema already present.
    return !failure.isError();
}

} // namespace

bool CreateDeliveredDatabase(const QString& stationPath, QStringList* created, QString* error) {
    // A server database has no file to publish, so it takes the transactional path.
    if (CurrentEngine() == Engine::Postgres)
        return createOnServer(error);
    QString folder = stationPath;
    // Ensures the folder ends in a slash before names are appended to it.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString target = folder + QLatin1String(kDatabaseFileName);
    // This check is only a shortcut. A database that appears after it is still kept, because
    // link() refuses to replace it.
    if (QFileInfo::exists(target))
        return true; // a database already there may hold visits: never replace it

    // A name no other process uses: several desks may build at the same moment.
    const QString prefix = QStringLiteral(".") + QLatin1String(kDatabaseFileName) +
                           QLatin1Char('.') + QSysInfo::machineHostName() + QLatin1Char('-');
    // Clears the leftovers of crashed builds before adding a new one.
    removeAbandonedBuilds(folder, prefix);
    // The pid and the serial make the name unique on this host, and the host name in the prefix
    // makes it unique in a shared folder.
    const QString building = folder + prefix +
                             QStringLiteral("%1-%2.new")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(g_provisionSerial.fetchAndAddRelaxed(1));
    QString why;
    // A failed build removes its files, so no build name is left behind.
    if (!buildDatabase(Dialect(), building, Dialect().deliveredSchema(), &why)) {
        removeDatabaseFiles(building);
        if (error)
            *error = why;
        return false;
    }
    // Published with link(), which never replaces: a database another desk published first wins.
    const int published =
        ::link(QFile::encodeName(building).constData(), QFile::encodeName(target).constData()) == 0
            ? 0
            : errno;
    // After a successful link, the target is a second name for the same file, so removing the
    // build name leaves the published database intact. After a failed link, this discards the
    // build.
    removeDatabaseFiles(building);
    // Another desk published first. Its database stands, so the call succeeds without listing a
    // created file.
    if (published == EEXIST)
        return true;
    if (published != 0) {
        if (error)
            *error = QStringLiteral("The database %1 cannot be created (%2).")
                         .arg(target, QString::fromLocal8Bit(strerror(published)));
        return false;
    }
    // Only a file this call published is reported as created.
    if (created)
        created->append(target);
    return true;
}

const QList<StationTable>& StationTables() {
    // Built once, on the first call; initialising a local static is thread-safe in C++11.
    static const QList<StationTable> tables = [] {
        // The same columns, in the same order, as the Labels table in SqlDialect::deliveredSchema,
        // including "Fiedl3" as it stands.
        QStringList labels{QStringLiteral("ID"),        QStringLiteral("TypeID"),
                           QStringLiteral("BadgeName"), QStringLiteral("Name"),
                           QStringLiteral("LogInTime"), QStringLiteral("LogOutTime")};
        for (const char* field : {"Field1", "Field2", "Fiedl3", "Field4", "Field5", "Field6",
                                  "Field7", "Field8", "Field9", "Field10"})
            labels << QLatin1String(field);
        QStringList expected;
        for (const char* column :
             {"ID",    "Day",       "TimeFrom", "TimeTo",   "LastName",  "FirstName", "Company",
              "EMail", "LabelType", "HostID",   "HostName", "HostEMail", "Answer1",   "Answer2",
              "Notes", "Status",    "Code",     "VisitID",  "Created",   "Arrived"})
            expected << QLatin1String(column);
        // Header comment: a copy fills these tables in list order, so LabelTypes and Settings come
        // before the visit tables.
        return QList<StationTable>{
            {QStringLiteral("LabelTypes"),
             QStringLiteral("ID"),
             {QStringLiteral("ID"), QStringLiteral("Description")}},
            {QStringLiteral("Settings"),
             QStringLiteral("SettingID"),
             {QStringLiteral("SettingID"), QStringLiteral("Description"), QStringLiteral("Value")}},
            {QStringLiteral("PredefinedList"),
             QStringLiteral("PredListID"),
             {QStringLiteral("PredListID"), QStringLiteral("FirstName"), QStringLiteral("LastName"),
              QStringLiteral("LabelTypeID"), QStringLiteral("RFCardID")}},
            {QStringLiteral("Hosts"),
             QStringLiteral("ID"),
             {QStringLiteral("ID"), QStringLiteral("LastName"), QStringLiteral("FirstName"),
              QStringLiteral("EMail"), QStringLiteral("Phone"), QStringLiteral("Department"),
              QStringLiteral("Active"), QStringLiteral("Source"), QStringLiteral("ExternalID")}},
            {QStringLiteral("Labels"), QStringLiteral("ID"), labels},
            {QStringLiteral("VisitHosts"),
             QStringLiteral("VisitID"),
             {QStringLiteral("VisitID"), QStringLiteral("HostID")}},
            // Plans of the site's visits: a restored or moved station still expects its
            // visitors, and their codes still check them in.
            {QStringLiteral("ExpectedVisits"), QStringLiteral("ID"), expected},
        };
    }();
    return tables;
}

StationError BuildSqliteStationFile(const QString& path) {
    // Always the SQLite dialect, whatever engine is in force.
    const SqliteDialect& sqlite = SqliteSql();
    QStringList statements = sqlite.deliveredSchema();
    // Adds the upgrade's tables, their indexes and the version row to the delivered schema, so the
    // new file is already at kRequiredDatabaseVersion.
    statements << sqlite.createSettingsTable() << sqlite.createPredefinedListTable()
               << sqlite.upgradeIndexes()
               << QStringLiteral("INSERT INTO Settings (Description, Value) VALUES ('DBVersion', "
                                 "'%1')")
                      .arg(kRequiredDatabaseVersion);
    QString why;
    if (buildDatabase(sqlite, path, statements, &why))
        return {};
    // A failed build leaves no file at `path`, and none of its side files.
    removeDatabaseFiles(path);
    return {kErrCannotOpen, why, sqlite.engineName()};
}

VersionCheck CheckDatabaseVersion() {
    WriteLog(QStringLiteral("DBRequiredVer=") + QString::number(kRequiredDatabaseVersion));
    double version = 0;
    // A failed read ends the check before anything is written.
    if (const VersionCheck read = readVersion(&version); read.outcome != DbOutcome::Ok)
        return read;
    WriteLog(QStringLiteral("DBVer=") + QString::number(version));

    // A version at or above the required one only needs the later indexes.
    if (version >= kRequiredDatabaseVersion)
        return indexesChecked(); // no downgrade exists

    // All steps in one transaction, so that a crash never leaves a version in between. The
    // version is read again under the transaction's write lock: another desk starting on the same
    // database may have upgraded it since.
    const StationError error = RunInTransaction([&]() -> StationError {
        // Read again under the write lock, because another desk may have upgraded the database
        // since the first read.
        if (const VersionCheck again = readVersion(&version); again.outcome != DbOutcome::Ok) {
            // A non-Ok read that carries no error still needs one, so the layer raises its own.
            return again.error.isError()
                       ? again.error
                       : ownError(kErrDataLayer,
                                  QStringLiteral("The database version cannot be read."),
                                  QStringLiteral("DBVersion"));
        }
        // Another desk finished the upgrade in the meantime, so nothing is done.
        if (version >= kRequiredDatabaseVersion)
            return {};
        // Version 0 means the database has no Settings table. The steps are chained so that each
        // one runs only if the ones before it succeeded.
        if (version == 0) {
            StationError step = RunSQL(Dialect().createSettingsTable());
            if (!step.isError())
                step = RunSQL(Dialect().createPredefinedListTable());
            for (const QString& index : Dialect().upgradeIndexes()) {
                if (!step.isError())
                    step = RunSQL(index);
            }
            if (step.isError())
                return step;
            // Now the same state as a database reading 0.5, so it falls through to the next step.
            version = 0.5;
        }
        if (version < kRequiredDatabaseVersion) {
            // Inserts the literal "1", which equals kRequiredDatabaseVersion. For example, 0
            // becomes 0.5 and then 1, all within this one transaction.
            const StationError step =
                RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES (?, ?)"),
                       {QStringLiteral("DBVersion"), QStringLiteral("1")});
            if (step.isError())
                return step;
            version = kRequiredDatabaseVersion;
        }
        return {};
    });
    if (error.isError())
        return failed(error);
    // Also runs after the upgrade, so an upgraded database gains the later indexes as well.
    return indexesChecked();
}

} // namespace zelkora::db
