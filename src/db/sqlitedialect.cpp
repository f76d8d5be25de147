#include "db/sqlitedialect.h"

#include "db/dberror.h"
#include "db/expectedvisits.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace zelkora::db {

namespace {

// The texts of the schema's columns with their lengths; CHECK constraints named
// "<column>_max<length>" let error messages name the column.

QString uriFor(const QString& path) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

StationError openError(long number, const QString& description) {
    return StationError{number, description, QStringLiteral("SQLite")};
}

} // namespace

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString SqliteMessage(sqlite3* db, int code) {
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        if (const int number = sqlite3_system_errno(db); number != 0)
            text +=
                QStringLiteral(" (") + QString::fromLocal8Bit(strerror(number)) + QLatin1Char(')');
        break;
    default:
        break;
    }
    return text;
}

QString SqliteDialect::driverName() const {
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::engineName() const {
    return QStringLiteral("SQLite");
}

bool SqliteDialect::openExisting(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                                 StationError* error) const {
    const QFileInfo file(path);
    if (!file.exists()) {
        *error = openError(kErrCannotOpen,
                           QStringLiteral("The database file %1 does not exist.").arg(path));
        return false;
    }
    if (file.isFile() && file.size() == 0) {
        // SQLite would take an empty file for an empty database: never the delivered one.
        *error =
            openError(kErrNotADatabase,
                      QStringLiteral("The file %1 is not a database (it is empty).").arg(path));
        return false;
    }
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    db.setDatabaseName(uriFor(path));
    if (!db.open()) {
        // The driver drops the connection, and with it the system's reason: ask the file.
        QString why = db.lastError().databaseText();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else
            why += QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        *error =
            openError(kErrCannotOpen,
                      QStringLiteral("The database file %1 cannot be opened (%2).").arg(path, why));
        return false;
    }
    if (sqlite3* handle = SqliteHandle(db); handle && sqlite3_db_readonly(handle, "main") == 1) {
        db.close();
        *error = openError(SQLITE_READONLY,
                           QStringLiteral("The database file %1 is read-only; the station needs "
                                          "to write to it.")
                               .arg(path));
        return false;
    }
    return configure(db, path, error);
}

bool SqliteDialect::createNew(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                              StationError* error) const {
    // Created here, not by SQLite, so that the file is the owner's alone from its first byte;
    // SQLite gives its -wal and -shm files the same mode.
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = openError(kErrCannotOpen, QStringLiteral("The database file %1 cannot be created "
                                                          "(%2).")
                                               .arg(path, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    ::close(fd);
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    db.setDatabaseName(uriFor(path));
    if (!db.open()) {
        *error = openError(kErrCannotOpen, QStringLiteral("The database file %1 cannot be opened "
                                                          "(%2).")
                                               .arg(path, db.lastError().databaseText()));
        return false;
    }
    return configure(db, path, error);
}

bool SqliteDialect::configure(QSqlDatabase& db, const QString& path, StationError* error) const {
    // A file's schema may have come from elsewhere: its views and triggers run no function that
    // is unsafe in a schema, and no statement may write the schema or the pages behind the
    // engine's back.
    if (sqlite3* handle = SqliteHandle(db)) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    // WAL lets a second program (another station program, an online backup) read while this
    // one writes; FULL makes every commit survive a power cut.
    for (const QString& pragma :
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL")}) {
        QSqlQuery query(db);
        if (!query.exec(pragma)) {
            StationError e = translate(db, query.lastError());
            if (e.number == kErrNotADatabase)
                e.description = QStringLiteral("The file %1 is not a database.").arg(path);
            else
                e.description = QStringLiteral("The database file %1 cannot be used: %2")
                                    .arg(path, e.description);
            query = QSqlQuery();
            db.close();
            *error = e;
            return false;
        }
    }
    return true;
}

void SqliteDialect::setBusyTimeout(QSqlDatabase& db, int busyTimeoutMs) const {
    if (sqlite3* handle = SqliteHandle(db))
        sqlite3_busy_timeout(handle, busyTimeoutMs);
}

StationError SqliteDialect::translate(const QSqlDatabase& db, const QSqlError& error) const {
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    const long code = error.nativeErrorCode().toLong();
    if (sqlite3* handle = SqliteHandle(db); handle && code != 0)
        text = SqliteMessage(handle, static_cast<int>(code));
    return SqliteError(code, text);
}

StationError SqliteError(long code, const QString& text) {
    StationError e{code, text, QStringLiteral("SQLite")};

    static const QRegularExpression noTable(QStringLiteral("^no such table: (.+)$"));
    static const QRegularExpression tooLong(
        QStringLiteral("^CHECK constraint failed: (\\w+)_max(\\d+)$"));
    static const QRegularExpression notDate(
        QStringLiteral("^CHECK constraint failed: (\\w+)_date$"));

    if (const auto m = noTable.match(text); m.hasMatch()) {
        e.number = kErrNoTable;
        e.description =
            QStringLiteral("The database has no table or query '%1'.").arg(m.captured(1));
    } else if (const auto m2 = tooLong.match(text); m2.hasMatch()) {
        e.number = kErrValueTooLong;
        e.description = QStringLiteral("The text for %1 is longer than %2 characters.")
                            .arg(m2.captured(1), m2.captured(2));
    } else if (const auto m3 = notDate.match(text); m3.hasMatch()) {
        e.number = kErrTypeMismatch;
        e.description = QStringLiteral("The value for %1 is not a date and time "
                                       "\"YYYY-MM-DD HH:MM:SS\".")
                            .arg(m3.captured(1));
    } else {
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            e.description =
                QStringLiteral("The database is locked by another program (%1).").arg(text);
            break;
        case SQLITE_READONLY:
            e.description = QStringLiteral("The database file cannot be written (%1).").arg(text);
            break;
        case SQLITE_NOTADB:
            e.number = kErrNotADatabase;
            e.description = QStringLiteral("The database file is not a database (%1).").arg(text);
            break;
        case SQLITE_CANTOPEN:
            e.number = kErrCannotOpen;
            break;
        case SQLITE_OK:
            e.number = kErrDataLayer;
            break;
        default:
            break;
        }
    }
    return e;
}

QStringList SqliteDialect::upgradeIndexes() const {
    // The card swipe looks cards up by number.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS PredefinedList_RFCardID "
                           "ON PredefinedList (RFCardID)")};
}

QStringList SqliteDialect::replaceView(const QString& name, const QString& select) const {
    return {QStringLiteral("DROP VIEW ") + quoted(name),
            QStringLiteral("CREATE VIEW ") + quoted(name) + QStringLiteral(" AS ") + select};
}

QList<SqlDialect::AddedIndex> SqliteDialect::addedTables() const {
    // The roll call at the muster point: one running at a time for every desk on the database
    // (the unique Running column holds a 1 only while it runs), and its snapshot of the people.
    QList<AddedIndex> tables{
        {QStringLiteral("RollCalls"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS RollCalls (ID INTEGER PRIMARY KEY "
                        "AUTOINCREMENT, Token TEXT NOT NULL UNIQUE, Running INTEGER UNIQUE "
                        "CHECK (Running = 1), StartedAt TEXT NOT NULL, EndedAt TEXT, Drill "
                        "INTEGER NOT NULL DEFAULT 0, StartedBy TEXT NOT NULL, EndedBy TEXT, "
                        "Version INTEGER NOT NULL DEFAULT 0)")},
        {QStringLiteral("RollCallPeople"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS RollCallPeople (RollCallID INTEGER NOT "
                        "NULL REFERENCES RollCalls (ID) ON DELETE CASCADE, VisitID INTEGER "
                        "NOT NULL, Section INTEGER NOT NULL, TypeID INTEGER, Name TEXT, "
                        "CheckIn TEXT, CheckOut TEXT, Info1 TEXT, Info2 TEXT, Card TEXT, "
                        "MarkedBy TEXT, MarkedAt TEXT, PRIMARY KEY (RollCallID, VisitID))")},
        {QStringLiteral("ExpectedVisits"), CreateExpectedVisitsTable(*this)},
        // The outbox of notices to hosts.
        {QStringLiteral("NoticeOutbox"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS NoticeOutbox (ID INTEGER PRIMARY KEY "
                        "AUTOINCREMENT, VisitID integer, Kind varchar(10) NOT NULL, Recipient "
                        "text, RecipientName text, Subject text, Body text, Attachment blob, "
                        "AttachmentName text, Status varchar(10) NOT NULL, Attempts integer "
                        "NOT NULL DEFAULT 0, NextAttempt DATETIME NOT NULL, LastError text, "
                        "Created DATETIME NOT NULL, Sent DATETIME)")}};
    // The host directory and each visit's host. The file enforces no references: a trigger
    // takes a visit's host link with the visit, whichever routine deletes it.
    // The visits whose overstay was told of, so that no desk tells of one twice; the trigger
    // takes a visit's mark with it.
    tables << AddedIndex{QStringLiteral("OverstayNotices"),
                         QStringLiteral("CREATE TABLE IF NOT EXISTS OverstayNotices (VisitID "
                                        "integer PRIMARY KEY, Noticed DATETIME NOT NULL)")};
    tables << AddedIndex{QStringLiteral("OverstayNotices_VisitGone"),
                         QStringLiteral("CREATE TRIGGER IF NOT EXISTS OverstayNotices_VisitGone "
                                        "AFTER DELETE ON Labels BEGIN DELETE FROM OverstayNotices "
                                        "WHERE VisitID = OLD.ID; END")};
    tables << hostTables();
    tables << AddedIndex{QStringLiteral("VisitHosts_WithVisit"),
                         QStringLiteral("CREATE TRIGGER IF NOT EXISTS VisitHosts_WithVisit AFTER "
                                        "DELETE ON Labels BEGIN DELETE FROM VisitHosts WHERE "
                                        "VisitID = OLD.ID; END")};
    return tables;
}

QList<SqlDialect::AddedIndex> SqliteDialect::addedIndexes() const {
    // Reports by name: the index holds their whole order (the row ID ends every index), so a page
    // far into such a report steps through the index instead of sorting every visit again.
    return {{QStringLiteral("Labels_Name"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS Labels_Name ON Labels (Name, LogInTime, "
                            "LogOutTime)")},
            // The senders' look for due notices, and a visit's delete finding its notices; the
            // trigger deletes a visit's notices with it (the file does not enforce keys).
            {QStringLiteral("NoticeOutbox_Due"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS NoticeOutbox_Due ON NoticeOutbox (Status, "
                            "NextAttempt)")},
            {QStringLiteral("NoticeOutbox_Visit"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS NoticeOutbox_Visit ON NoticeOutbox "
                            "(VisitID)")},
            {QStringLiteral("NoticeOutbox_VisitGone"),
             QStringLiteral("CREATE TRIGGER IF NOT EXISTS NoticeOutbox_VisitGone AFTER DELETE ON "
                            "Labels BEGIN DELETE FROM NoticeOutbox WHERE VisitID = old.ID; END")}};
}

QString SqliteDialect::tableExistsQuery() const {
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'trigger') AND "
                          "name = ? COLLATE NOCASE");
}

QString SqliteDialect::indexExistsQuery() const {
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                          "name = ? COLLATE NOCASE");
}

QString SqliteDialect::unindexed(const QString& name) const {
    // A unary "+" keeps the column's collation and drops only its affinity, which a comparison
    // with stored texts does not use.
    return QLatin1Char('+') + name;
}

QString SqliteDialect::viewExistsQuery() const {
    return QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE");
}

QString SqliteDialect::minutesBetween(const QString& from, const QString& to) const {
    // Both ends cut to the minute, so that the difference counts minute boundaries.
    return QStringLiteral("((CAST(strftime('%s', substr(%2, 1, 16)) AS INTEGER) - "
                          "CAST(strftime('%s', substr(%1, 1, 16)) AS INTEGER)) / 60)")
        .arg(from, to);
}

QString SqliteDialect::addMinutes(const QString& date, const QString& minutes) const {
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1, CAST(%2 AS TEXT) || ' minutes')")
        .arg(date, minutes);
}

QString SqliteDialect::dayAtTime(const QString& date, const QString& clockTime) const {
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', date(%1) || ' ' || %2)")
        .arg(date, clockTime);
}

QString SqliteDialect::likeEscape() const {
    return QStringLiteral(" ESCAPE '\\'");
}

QString SqliteDialect::nullSafeEquals(const QString& a, const QString& b) const {
    return a + QStringLiteral(" IS ") + b;
}

QString SqliteDialect::beginWrite() const {
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::primaryKey(const QSqlDatabase& db, const QString& table) const {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')')))
        return {};
    QString key;
    int keys = 0;
    while (query.next()) {
        if (query.value(5).toInt() > 0) {
            key = query.value(1).toString();
            ++keys;
        }
    }
    return keys == 1 ? key : QString();
}

QString SqlDialect::quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

const SqliteDialect& SqliteSql() {
    static const SqliteDialect sqlite;
    return sqlite;
}

QString SqliteDialect::textColumn(const QString& name, int length, bool notNull) const {
    return SqlDialect::quoted(name) + QStringLiteral(" varchar(%1) COLLATE NOCASE").arg(length) +
           (notNull ? QStringLiteral(" NOT NULL") : QString()) +
           QStringLiteral(" CONSTRAINT %1 CHECK(length(%2) <= %3)")
               .arg(SqlDialect::quoted(name + QStringLiteral("_max%1").arg(length)),
                    SqlDialect::quoted(name))
               .arg(length);
}

QString SqliteDialect::dateColumn(const QString& name) const {
    return SqlDialect::quoted(name) +
           QStringLiteral(" DATETIME CONSTRAINT %1 CHECK(%2 IS NULL OR %2 IS "
                          "strftime('%Y-%m-%d %H:%M:%S', %2))")
               .arg(SqlDialect::quoted(name + QStringLiteral("_date")), SqlDialect::quoted(name));
}

QString SqliteDialect::counterColumn() const {
    return QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

} // namespace zelkora::db
