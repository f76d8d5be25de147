#pragma once

#include "db/recordset.h"
#include "util/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zelkora::db {

// One prepared statement of a connection, on the engine's own interface. The layer's calls are
// small (a look-up, an insert), so the work around the engine counts: values are bound and read
// without Qt SQL's per-call bookkeeping, and the field names are kept with the statement. Each
// engine has its implementation: SqliteStatement (sqlitestatement.h) and PgStatement
// (pgengine.h).
class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds `values` by position; their number must match the placeholders.
    virtual bool bind(const QVariantList& values, StationError* error) = 0;

    enum class Step { Row, Done, Failed };
    // Runs the statement to its next row; Failed sets `error`.
    virtual Step step(StationError* error) = 0;
    // Ends the run (a read, a transaction's hold on the file) so the statement can run again.
    virtual void reset() = 0;
    // Marks a long read: the engine holds at most about `rows` rows at a time instead of the
    // whole result. SQLite steps through its file anyway.
    virtual void readInBatches(int rows) { Q_UNUSED(rows); }

    virtual int columnCount() const = 0;
    // The names of the result fields.
    virtual const QStringList& fieldNames() = 0;
    // The value of a field of the current row: qlonglong, double, QString, QByteArray or null.
    virtual QVariant value(int column) const = 0;
    // The same field without a QVariant or a QString: see FieldText.
    virtual FieldText text(int column) const = 0;
    // The table and column each field was read from.
    virtual QList<ColumnOrigin> origins() const = 0;
    // Rows the last insert, update or delete of the statement changed.
    virtual int changes() const = 0;

protected:
    Statement() = default;
};

} // namespace zelkora::db
