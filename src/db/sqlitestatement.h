#pragma once

#include "db/engine.h"
#include "db/statement.h"
#include "util/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace zelkora::db {

// A prepared statement on SQLite's own interface. It binds and reads values exactly as Qt's SQLite
// driver does.
class SqliteStatement final : public Statement {
public:
    // Prepares the one statement `sql` on `db`; `persistent` for statements kept for reuse. A
    // text with a second statement after the first fails.
    static std::unique_ptr<SqliteStatement> prepare(sqlite3* db, const QString& sql,
                                                    bool persistent, StationError* error);
    ~SqliteStatement() override;

    // Binds `values` by position; their number must match the placeholders.
    bool bind(const QVariantList& values, StationError* error) override;

    // Runs the statement to its next row; Failed sets `error`.
    Step step(StationError* error) override;
    // Ends the run (a read, a transaction's hold on the file) so the statement can run again.
    void reset() override;

    int columnCount() const override;
    // The names of the result fields, read once per compilation of the statement (a changed view
    // makes the engine compile it again).
    const QStringList& fieldNames() override;
    // The value of a field of the current row: qlonglong, double, QString, QByteArray or null.
    QVariant value(int column) const override;
    FieldText text(int column) const override;
    // The table and column each field was read from.
    QList<ColumnOrigin> origins() const override;
    // Rows the last insert, update or delete on the connection changed.
    int changes() const override;

private:
    explicit SqliteStatement(sqlite3_stmt* statement);
    StationError lastError(int code) const;

    sqlite3_stmt* m_statement = nullptr;
    QList<QByteArray> m_texts; // the bound texts and bytes, alive until the next bind
    QStringList m_names;
    int m_namesCompiled = -1; // the engine's re-preparation count m_names belong to
};

// Opens the existing SQLite database at `path` as the Qt connection `name` (QSQLITE, WAL,
// synchronous=FULL, the busy timeout); nullptr with `error` when it cannot be opened.
std::unique_ptr<EngineSession> OpenSqliteSession(const QString& name, const QString& path,
                                                 int busyTimeoutMs, StationError* error);

} // namespace zelkora::db
