#pragma once

#include "db/engine.h"
#include "db/recordset.h"
#include "util/error.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;

namespace zelkora::db {

// Everything that differs between database engines: opening a file, translating engine errors,
// the schema's DDL and views, date arithmetic. Callers of the data layer write portable SQL
// (double-quoted identifiers, "?" placeholders) and take engine-specific pieces from here.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The Qt driver, e.g. "QSQLITE".
    virtual QString driverName() const = 0;
    // The source of the engine's own errors, e.g. "SQLite".
    virtual QString engineName() const = 0;

    // Opens the existing database at `path` for reading and writing; never creates it. A missing
    // or unopenable file, a file that is no database and a read-only one fail with an error
    // naming the file.
    virtual bool openExisting(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                              StationError* error) const = 0;
    // Creates the database file at `path` (which must not exist), readable by the owner only,
    // and opens it.
    virtual bool createNew(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                           StationError* error) const = 0;
    // Applies a new busy timeout to an open connection.
    virtual void setBusyTimeout(QSqlDatabase& db, int busyTimeoutMs) const = 0;

    // The number and description of an engine error of `db`, with the engine as its source and,
    // for a failure of the file system, the system's reason.
    virtual StationError translate(const QSqlDatabase& db, const QSqlError& error) const = 0;

    // The delivered schema: tables Labels and LabelTypes with its default titles, the views
    // qButtons, qGetLastLabelID and qLabelSummaryReport, and their indexes. One schema for every
    // engine, written in the column pieces below.
    QStringList deliveredSchema() const;
    // The tables the schema upgrade adds, and the indexes that go with them.
    QString createSettingsTable() const;
    QString createPredefinedListTable() const;
    virtual QStringList upgradeIndexes() const = 0;
    // Indexes added after version 1, each with the statement that creates it. They change no
    // result and a station of version 1 works with them as it is, so they keep the version: the
    // start-up check adds those a database lacks, and the delivered schema has them.
    struct AddedIndex {
        QString name;
        QString create;
    };
    virtual QList<AddedIndex> addedIndexes() const = 0;
    // Tables added after version 1 on this engine alone, in the same way (the pictures of a
    // server's visits); the delivered schema has them.
    virtual QList<AddedIndex> addedTables() const { return {}; }
    // The host directory and the host of each visit (db/hosts.h), on every engine.
    QList<AddedIndex> hostTables() const;
    // A select returning a row when a table named by the one parameter exists.
    virtual QString tableExistsQuery() const { return {}; }
    // A select returning a row when an index named by the one parameter exists.
    virtual QString indexExistsQuery() const = 0;
    // The select qLabelSummaryReport receives in the one-time conversion.
    QString labelSummaryReportSelect() const;

    // Statements that replace view `name` with `select`, run in one transaction.
    virtual QStringList replaceView(const QString& name, const QString& select) const = 0;
    // A select returning a row when a view named by the one parameter exists.
    virtual QString viewExistsQuery() const = 0;

    // Whole minute boundaries between two date expressions; null when either is null.
    virtual QString minutesBetween(const QString& from, const QString& to) const = 0;
    // A date expression plus a number of minutes, as stored date text.
    virtual QString addMinutes(const QString& date, const QString& minutes) const = 0;
    // The day of a date expression at a clock time "HH:MM[:SS]", as stored date text.
    virtual QString dayAtTime(const QString& date, const QString& clockTime) const = 0;
    // What follows "LIKE ?" so that LikePattern's escapes hold.
    virtual QString likeEscape() const = 0;
    // "a equals b, nulls equal".
    virtual QString nullSafeEquals(const QString& a, const QString& b) const = 0;
    // Opens a write transaction that waits for other writers rather than failing later.
    virtual QString beginWrite() const = 0;
    // As beginWrite, for a transaction that keeps within `scope`.
    virtual QString beginWriteWithin(const WriteScope& scope) const {
        Q_UNUSED(scope);
        return beginWrite();
    }
    // Opens a read-only transaction that sees one committed state of the database, fixed by its
    // first read, and keeps no writer waiting.
    virtual QString beginSnapshot() const { return QStringLiteral("BEGIN"); }

    // `sql` written with "?" placeholders as the engine takes it.
    virtual QString placeholders(const QString& sql) const = 0;
    // What follows "ORDER BY <column> [DESC]" so that nulls come first ascending and last
    // descending, as SQLite orders them.
    virtual QString nullsOrder(bool descending) const {
        Q_UNUSED(descending);
        return {};
    }
    // The column `name` in a condition that is not to be served by an index of the column, where
    // another index serves the query better; the values it compares stay the same.
    virtual QString unindexed(const QString& name) const { return name; }
    // `name` as the engine stores an unquoted identifier, quoted.
    virtual QString identifier(const QString& name) const { return quoted(name); }

    // `name` as a quoted identifier.
    static QString quoted(const QString& name);

protected:
    // The expected visits' table is built from the same column types.
    friend QString CreateExpectedVisitsTable(const SqlDialect& dialect);

    // The engine's column of text of at most `length` characters, compared without regard to
    // letter case.
    virtual QString textColumn(const QString& name, int length, bool notNull) const = 0;
    // The engine's column of stored date text, refusing anything else.
    virtual QString dateColumn(const QString& name) const = 0;
    // What follows a counter column's name: its type, numbering and key.
    virtual QString counterColumn() const = 0;
    // Statements the schema needs before its tables (extensions of the engine).
    virtual QStringList schemaPrerequisites() const { return {}; }
};

// The dialect of the engine in force (CurrentEngine(), engine.h).
const SqlDialect& Dialect();

} // namespace zelkora::db
