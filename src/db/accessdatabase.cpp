/*
 * Database access functions that run everything through the calling thread's ThreadConnection. A
 * name found in kActionQueries runs as a fixed positional statement; any other name opens as
 * SELECT * over that table or view. Read results are either copied whole into a RecordSet or
 * streamed row by row and slice by slice from a statement of their own. Every statement goes
 * through execute(), which leases a prepared statement, binds, steps, and reads rows or the
 * RETURNING value. UpdatableRecordSet records its source and a snapshot when read, and UpdateBatch
 * writes the differences back in one transaction. Failures come back as StationError values passed
 * through Raised with the routine's name and the statement or query name.
 */
#include "db/accessdatabase.h"

#include "db/connection.h"
#include "db/engine.h"
#include "db/sqldialect.h"
#include "db/statement.h"
#include "foundation/stationfolder.h"

namespace zelkora::db {

namespace {

// The stored action queries: named, positional, parameterised statements of the layer.
struct ActionQuery {
    // Matched case-insensitively by findActionQuery.
    const char* name;
    const char* sql;
    // RunSP refuses any call whose parameter count differs from this.
    int parameterCount;
    // Marks a statement ending in RETURNING ID, so execute reads the ID from its first row and
    // reports one row affected.
    bool returnsId;
};

// These names are the only ones RunSP runs, and they are exactly the names that namedSelect and
// ModifyQuery refuse.
constexpr ActionQuery kActionQueries[] = {
    {"qAddLabel",
     "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, Field1, Field2, Fiedl3, Field4, "
     "Field5, Field6, Field7, Field8, Field9, Field10) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID",
     14, true},
    // qAddLabel on a server, with the desk's key of the write (WriteKey, a server's column).
    {"qAddLabelKeyed",
     "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, Field1, Field2, Fiedl3, Field4, "
     "Field5, Field6, Field7, Field8, Field9, Field10, WriteKey) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID",
     15, true},
    {"qLogOut", "UPDATE Labels SET LogOutTime = ? WHERE ID = ? AND LogOutTime IS NULL", 2, false},
};

// A linear scan that ignores case, so "QLOGOUT" finds qLogOut; it returns nullptr when no entry
// matches.
const ActionQuery* findActionQuery(const QString& name) {
    for (const ActionQuery& query : kActionQueries) {
        if (name.compare(QLatin1String(query.name), Qt::CaseInsensitive) == 0)
            return &query;
    }
    return nullptr;
}

// Binds `values` (as BindableValue makes them) to a statement.
bool bindValues(Statement& statement, const QVariantList& values, StationError* error) {
    // An empty list is bound as it is. Otherwise each value is converted through BindableValue
    // into a new list in the same order, so each value still meets its own placeholder.
    if (values.isEmpty())
        return statement.bind(values, error);
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant& value : values)
        bound.append(BindableValue(value));
    return statement.bind(bound, error);
}

// Copies the rows of a statement whose first step gave `step` into `rows`.
bool readRows(Statement& statement, Statement::Step step, RecordSet* rows, StationError* error) {
    rows->clear();
    // The field names are set even when the statement yields no rows, so an empty result still
    // carries its columns.
    rows->setFieldNames(statement.fieldNames());
    const int columns = statement.columnCount();
    QVariantList row;
    row.reserve(columns);
    // The caller's first step already fetched the first row, so each row is copied before the next
    // step. A first step that is not Row leaves the set empty.
    while (step == Statement::Step::Row) {
        row.clear();
        for (int i = 0; i < columns; ++i)
            row.append(statement.value(i));
        rows->appendRow(row);
        step = statement.step(error);
    }
    // Only Failed counts as an error; any other step that ends the loop is a normal end.
    return step != Statement::Step::Failed;
}

// Runs a prepared statement with its values on the thread's connection. Rows, when wanted,
// go to `rows` (and the field origins to `origins`); a statement with RETURNING hands its first
// value to `outcome->returnedId`.
bool execute(ThreadConnection* connection, const QString& sql, const QVariantList& values,
             StationError* error, RecordSet* rows = nullptr, QList<ColumnOrigin>* origins = nullptr,
             ExecResult* outcome = nullptr, bool returnsId = false) {
    ThreadConnection::Lease lease = connection->prepare(sql, error);
    // Each later failure calls discard on the lease before returning false.
    if (!lease)
        return false;
    Statement& statement = lease.statement();
    if (!bindValues(statement, values, error)) {
        lease.discard();
        return false;
    }
    // This first step runs the statement: it stops at the first row of a select or a RETURNING, or
    // completes any other statement.
    Statement::Step step = statement.step(error);
    if (step == Statement::Step::Failed) {
        lease.discard();
        return false;
    }
    if (rows) {
        // The origins are read before the rows, from the statement as prepared.
        if (origins)
            *origins = statement.origins();
        if (!readRows(statement, step, rows, error)) {
            lease.discard();
            return false;
        }
    }
    if (outcome) {
        // The value is reset first, so a caller reusing an ExecResult never sees a previous call's
        // ID.
        outcome->returnedId = QVariant();
        if (returnsId && step == Statement::Step::Row) {
            outcome->returnedId = statement.value(0);
            // Run the statement to its end, so that it commits here.
            while ((step = statement.step(error)) == Statement::Step::Row) {
            }
            if (step == Statement::Step::Failed) {
                lease.discard();
                return false;
            }
        }
        // With returnsId the count is fixed at 1, even when no row came back; otherwise it is the
        // statement's own change count.
        outcome->rowsAffected = returnsId ? 1 : statement.changes();
    }
    return true;
}

// Binds a stored query's parameter descriptions by position, after the null rule.
bool bindParameters(const Parameters& parameters, QVariantList* values, StationError* error) {
    // The list is cleared first, and filling stops at the first parameter BindableParameter
    // refuses, leaving only the values before it.
    values->clear();
    values->reserve(parameters.size());
    for (const Parameter& parameter : parameters) {
        QVariant bound;
        if (!BindableParameter(parameter, &bound, error))
            return false;
        *values << bound;
    }
    return true;
}

// The select behind a table, view or stored select query opened by name.
bool namedSelect(const QString& name, const Parameters& parameters, QString* sql,
                 StationError* error) {
    // A stored action query cannot back a select, so its name is refused here before any SQL is
    // built.
    if (findActionQuery(name)) {
        *error = LayerError(kErrDataLayer,
                            QStringLiteral("%1 is an action query; it returns no rows.").arg(name));
        return false;
    }
    // Tables and views take no parameters, so any parameter at all is refused with the count
    // given.
    if (!parameters.isEmpty()) {
        *error = LayerError(kErrDataLayer, QStringLiteral("%1 takes no parameters; %2 were given.")
                                               .arg(name)
                                               .arg(parameters.size()));
        return false;
    }
    *sql = QStringLiteral("SELECT * FROM ") + Dialect().identifier(name);
    return true;
}

StationError selectInto(const QString& routine, const QString& text, const QString& sql,
                        const QVariantList& values, RecordSet* result,
                        QList<ColumnOrigin>* origins) {
    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection || !execute(connection, sql, values, &error, result, origins)) {
        // The result is cleared on failure, so a half-read set is never handed back.
        result->clear();
        return Raised(error, routine, text);
    }
    return {};
}

// Two nulls are equal, and a null never equals a non-null; so changing 0 to null counts as a
// change in UpdateBatch.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

QString GetDatabasePath() {
    // The two parts are joined with no separator added here.
    return GetAppPath() + QLatin1String(kDatabaseFileName);
}

QString GetProviderName() {
    return Dialect().driverName();
}

QString GetDatabasePassword() {
    return QStringLiteral("tovrake");
}

StationError RunSPReturnRS(const QString& name, const Parameters& parameters, RecordSet* result) {
    const QString routine = QStringLiteral("RunSPReturnRS");
    QString sql;
    StationError error;
    if (!namedSelect(name, parameters, &sql, &error)) {
        result->clear();
        return Raised(error, routine, name);
    }
    return selectInto(routine, name, sql, {}, result, nullptr);
}

StationError RunSQLReturnRS(const QString& sql, RecordSet* result, const QVariantList& values) {
    return selectInto(QStringLiteral("RunSQLReturnRS"), sql, sql, values, result, nullptr);
}

// Same as RunSPReturnRS, but the read also records the field origins that UpdateBatch needs to
// write back.
StationError RunSPReturnRWRS(const QString& name, const Parameters& parameters,
                             UpdatableRecordSet* result) {
    const QString routine = QStringLiteral("RunSPReturnRWRS");
    QString sql;
    StationError error;
    if (!namedSelect(name, parameters, &sql, &error)) {
        result->clear();
        return Raised(error, routine, name);
    }
    QList<ColumnOrigin> origins;
    error = selectInto(routine, name, sql, {}, result, &origins);
    // The source and snapshot are recorded even when the select failed and the result was cleared,
    // so the set is left empty but still tied to its statement.
    result->setSource(sql, origins);
    result->snapshot();
    return error;
}

StationError RunSQLReturnRWRS(const QString& sql, UpdatableRecordSet* result,
                              const QVariantList& values) {
    QList<ColumnOrigin> origins;
    const StationError error =
        selectInto(QStringLiteral("RunSQLReturnRWRS"), sql, sql, values, result, &origins);
    result->setSource(sql, origins);
    result->snapshot();
    return error;
}

// A call must name an entry of kActionQueries, give exactly its parameter count, and have every
// parameter accepted by BindableParameter. For example, qLogOut with three parameters is refused
// as "qLogOut takes 2 parameters; 3 were given."
StationError RunSP(const QString& name, const Parameters& parameters, ExecResult* outcome) {
    const QString routine = QStringLiteral("RunSP");
    const ActionQuery* query = findActionQuery(name);
    StationError error;
    if (!query) {
        error = LayerError(kErrNoTable,
                           QStringLiteral("The database has no stored query '%1'.").arg(name));
        return Raised(error, routine, name);
    }
    if (parameters.size() != query->parameterCount) {
        error = LayerError(kErrDataLayer, QStringLiteral("%1 takes %2 parameters; %3 were given.")
                                              .arg(name)
                                              .arg(query->parameterCount)
                                              .arg(parameters.size()));
        return Raised(error, routine, name);
    }
    QVariantList values;
    if (!bindParameters(parameters, &values, &error))
        return Raised(error, routine, name);
    // When the caller passes no outcome, execute still receives one, so a RETURNING statement is
    // stepped to its end and the ID is read and dropped.
    ExecResult local;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection || !execute(connection, QLatin1String(query->sql), values, &error, nullptr,
                                nullptr, outcome ? outcome : &local, query->returnsId))
        return Raised(error, routine, name);
    return {};
}

StationError RunSQL(const QString& sql, const QVariantList& values, ExecResult* outcome) {
    StationError error;
    // The local result lets callers pass a null outcome; execute then fills this result instead.
    ExecResult local;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection ||
        !execute(connection, sql, values, &error, nullptr, nullptr, outcome ? outcome : &local))
        return Raised(error, QStringLiteral("RunSQL"), sql);
    return {};
}

// RowView reads straight from the statement's current row. Its values change at every step, so
// they mean something only inside a handler call.
int RowView::columnCount() const {
    return m_statement.columnCount();
}

const QStringList& RowView::fieldNames() const {
    return m_statement.fieldNames();
}

QVariant RowView::value(int column) const {
    return m_statement.value(column);
}

FieldText RowView::text(int column) const {
    return m_statement.text(column);
}

StationError RunSQLForEachRow(const QString& sql, const QVariantList& values, int batchRows,
                              const RowHandler& handler) {
    // Both forward-only reads report as the one routine callers have always seen.
    const QString routine = QStringLiteral("RunSQLForEach");
    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection)
        return Raised(error, routine, sql);
    // A statement of its own: a long read must not hold a cached statement another call needs.
    std::unique_ptr<Statement> statement = connection->prepareOwn(sql, &error);
    if (!statement || !bindValues(*statement, values, &error))
        return Raised(error, routine, sql);

    // A batch size of zero or less, such as 0 or -3, falls back to 500 rows.
    statement->readInBatches(batchRows > 0 ? batchRows : 500);
    Statement::Step step = statement->step(&error);
    const RowView row(*statement);
    while (step == Statement::Step::Row) {
        // A handler that returns false ends the read with no error, even when more rows remain.
        if (!handler(row))
            return {}; // stopped: the statement is released on return
        step = statement->step(&error);
    }
    // Rows handed over before a failure stay delivered; the error is raised only after them.
    if (step == Statement::Step::Failed)
        return Raised(error, routine, sql);
    return {};
}

StationError RunSQLForEach(const QString& sql, const QVariantList& values, int sliceRows,
                           const SliceHandler& handler) {
    // The same count sets both the read's batch size and the number of rows in a slice that
    // triggers the handler.
    const int perSlice = sliceRows > 0 ? sliceRows : 500;
    RecordSet slice;
    QVariantList row;
    bool stopped = false;
    const StationError error = RunSQLForEachRow(sql, values, perSlice, [&](const RowView& current) {
        // Field names are taken from the first row, because the field names cannot be known before
        // a row arrives.
        if (slice.fieldCount() == 0)
            slice.setFieldNames(current.fieldNames());
        const int columns = current.columnCount();
        row.clear();
        for (int i = 0; i < columns; ++i)
            row.append(current.value(i));
        slice.appendRow(row);
        if (slice.rowCount() >= perSlice) {
            if (!handler(slice)) {
                stopped = true;
                return false;
            }
            // The slice is set up again with the current field names after a full slice has been
            // handed over and accepted.
            slice.setFieldNames(current.fieldNames());
        }
        return true;
    });
    // The rows read before the end, or before a failure.
    if (!stopped && !slice.isEmpty())
        handler(slice);
    return error;
}

StationError ModifyQuery(const QString& name, const QString& sql) {
    const QString routine = QStringLiteral("ModifyQuery");
    if (findActionQuery(name)) {
        return Raised(LayerError(kErrItemNotFound,
                                 QStringLiteral("%1 is an action query of the data layer; only "
                                                "views can be changed.")
                                     .arg(name)),
                      routine, name);
    }
    // Whitespace and any trailing semicolons are stripped from the query text. For example,
    // "SELECT 1 ;; " is trimmed to "SELECT 1 ;;", then to "SELECT 1 ;", then to "SELECT 1".
    QString select = sql.trimmed();
    while (select.endsWith(QLatin1Char(';')))
        select = select.chopped(1).trimmed();

    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection)
        return Raised(error, routine, name);
    RecordSet found;
    // The dialect's lookup takes the name as its only parameter; an empty result means no view by
    // that name exists.
    if (!execute(connection, Dialect().viewExistsQuery(), {name}, &error, &found))
        return Raised(error, routine, name);
    if (found.isEmpty()) {
        return Raised(LayerError(kErrItemNotFound,
                                 QStringLiteral("Item not found in this collection: the database "
                                                "has no query '%1'.")
                                     .arg(name)),
                      routine, name);
    }
    // The view's name is taken as the database returns it, not as the caller spelled it.
    const QString viewName = found.value(0, 0).toString();
    if (!connection->begin(&error))
        return Raised(error, routine, name);
    // The dialect may need several statements to replace a view. They run in one transaction, and
    // the first failure rolls them all back.
    for (const QString& statement : Dialect().replaceView(viewName, select)) {
        if (!execute(connection, statement, {}, &error)) {
            connection->rollback();
            return Raised(error, routine, name);
        }
    }
    if (!connection->commit(&error))
        return Raised(error, routine, name);
    return {};
}

namespace {

// A transaction opened by `begin` (its statement `beginText`, for the error), committed when
// `body` returns no error and rolled back otherwise.
StationError runTransaction(const QString& routine, const QString& beginText,
                            const std::function<bool(ThreadConnection*, StationError*)>& begin,
                            const std::function<StationError()>& body) {
    // The begin text serves only as the error text when beginning fails; commit failures are
    // reported against "COMMIT".
    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection || !begin(connection, &error))
        return Raised(error, routine, beginText);
    const StationError failure = body();
    // The body's own error is returned as it is, not raised again, after the rollback.
    if (failure.isError()) {
        connection->rollback();
        return failure;
    }
    if (!connection->commit(&error))
        return Raised(error, routine, QStringLiteral("COMMIT"));
    return {};
}

} // namespace

// The write scope goes to the connection's begin; the dialect's text for it is used only in error
// reports.
StationError RunInTransaction(const std::function<StationError()>& body, const WriteScope& scope) {
    return runTransaction(
        QStringLiteral("RunInTransaction"), Dialect().beginWriteWithin(scope),
        [&scope](ThreadConnection* connection, StationError* error) {
            return connection->begin(error, scope);
        },
        body);
}

StationError RunInSnapshot(const std::function<StationError()>& body) {
    return runTransaction(
        QStringLiteral("RunInSnapshot"), Dialect().beginSnapshot(),
        [](ThreadConnection* connection, StationError* error) {
            return connection->beginSnapshot(error);
        },
        body);
}

// The setting is read from the first matching row by SettingID. No row gives the fallback, a null
// value gives an empty QVariant, and any other value is turned into a string, so a stored 5 comes
// back as "5".
DBSettingResult GetDBSetting(const QString& description, const QVariant& fallback) {
    RecordSet rows;
    const auto read = [&] {
        return RunSQLReturnRS(QStringLiteral("SELECT Value FROM Settings WHERE Description = ? "
                                             "ORDER BY SettingID LIMIT 1"),
                              &rows, {description});
    };
    // A failed statement ends a server's transaction: inside one, the look-up (which may find no
    // table) gets a savepoint of its own.
    const StationError error =
        CurrentEngine() == Engine::Postgres && InTransaction() ? RunInTransaction(read) : read();
    if (!error.isError()) {
        if (rows.isEmpty())
            return {fallback, DbOutcome::Ok, {}};
        const QVariant value = rows.value(0, 0);
        return {value.isNull() ? QVariant() : QVariant(value.toString()), DbOutcome::Ok, {}};
    }
    // A missing Settings table is not an error here: the setting reads as "0" with outcome Ok.
    if (error.number == kErrNoTable)
        return {QStringLiteral("0"), DbOutcome::Ok, {}};
    // An unopenable database or an unreachable server is reported as NotFound; every other error
    // is reported as SettingFailed, and both carry the error.
    if (error.number == kErrCannotOpen || error.number == kErrServerDown)
        return {{}, DbOutcome::NotFound, error};
    return {{}, DbOutcome::SettingFailed, error};
}

QString DatabaseNotFoundText(const StationError& cause) {
    QString text = QStringLiteral("An error occured when trying to locate the Dravik database "
                                  "file. This program will close.\nRestart the program to reset "
                                  "the path to the database.");
    // "Locate" is seldom the cause: a file of another user or a full disk read the same.
    if (!cause.description.isEmpty())
        text += QStringLiteral("\n\n") + cause.description;
    return text;
}

QString DatabaseErrorText(const StationError& error) {
    // For example, number 42 with description "X" reads "An error occured. \nError :
    // 42\nDescription : X".
    return QStringLiteral("An error occured. \nError : ") + QString::number(error.number) +
           QStringLiteral("\nDescription : ") + error.description;
}

QVariant NullToZero(const QVariant& value) {
    // Only a null variant becomes the integer 0; every other value is returned unchanged.
    return value.isNull() ? QVariant(0) : value;
}

void ReleaseConnection() {
    ThreadConnection::releaseCurrent();
}

// ---- UpdatableRecordSet: the write-back needs the connection, so it lives here.

StationError UpdatableRecordSet::UpdateBatch() {
    const QString routine = QStringLiteral("UpdateBatch");
    struct Change {
        int row;
        QList<int> fields;
    };
    QList<Change> changes;
    // Every field of every row is compared with the snapshot, and a row with no differing field is
    // left out.
    for (int r = 0; r < rowCount(); ++r) {
        Change change{r, {}};
        for (int f = 0; f < fieldCount(); ++f) {
            if (!sameValue(value(r, f), m_original.value(r, f)))
                change.fields << f;
        }
        if (!change.fields.isEmpty())
            changes << change;
    }
    // When nothing differs, the call returns before a connection is acquired.
    if (changes.isEmpty())
        return {};

    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection)
        return Raised(error, routine, m_sql);

    // Each changed field names its table and column; a row is found by its table's key.
    struct Target {
        QString table;
        QString key;
        int keyField = -1;
    };
    // Each table is resolved once per call, to its primary key and the read field that carries it.
    // When several fields match the key, the last one wins.
    QHash<QString, Target> targets;
    auto targetOf = [&](const QString& table, StationError* why) -> const Target* {
        auto it = targets.find(table);
        if (it == targets.end()) {
            Target target{table, connection->session().primaryKey(table), -1};
            for (int f = 0; f < fieldCount() && !target.key.isEmpty(); ++f) {
                const ColumnOrigin& origin = m_origins.value(f);
                if (origin.table == table &&
                    origin.column.compare(target.key, Qt::CaseInsensitive) == 0)
                    target.keyField = f;
            }
            it = targets.insert(table, target);
        }
        // A table without a key, or whose key column was not read, refuses every change to it; the
        // cached entry repeats the refusal.
        if (it->keyField < 0) {
            *why = LayerError(kErrDataLayer,
                              QStringLiteral("The rows cannot be written back: the key of %1 is "
                                             "not among the fields read.")
                                  .arg(table));
            return nullptr;
        }
        return &*it;
    };

    // All rows are written in one transaction, so any refused or conflicting row rolls back the
    // whole batch.
    error = RunInTransaction([&]() -> StationError {
        StationError why;
        for (const Change& change : std::as_const(changes)) {
            QHash<QString, QList<int>> byTable;
            for (int f : change.fields) {
                const ColumnOrigin origin = m_origins.value(f);
                if (origin.table.isEmpty() || origin.column.isEmpty()) {
                    return LayerError(kErrDataLayer,
                                      QStringLiteral("The field %1 is computed; it cannot be "
                                                     "written back.")
                                          .arg(fieldName(f)));
                }
                // A row's changed fields are grouped by table, so each row gets one UPDATE per
                // table it touches.
                byTable[origin.table] << f;
            }
            for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
                const Target* target = targetOf(it.key(), &why);
                if (!target)
                    return why;
                QStringList sets;
                // The WHERE clause matches the key's snapshot value and each changed column's
                // snapshot value. For example, changing Name from "A" to "B" in a row keyed 7
                // binds ("B", 7, "A"): new values first, then originals.
                QStringList checks{Dialect().identifier(target->key) + QStringLiteral(" = ?")};
                QVariantList values;
                QVariantList originals{m_original.value(change.row, target->keyField)};
                for (int f : it.value()) {
                    const QString column = Dialect().identifier(m_origins.value(f).column);
                    sets << column + QStringLiteral(" = ?");
                    values << value(change.row, f);
                    checks << Dialect().nullSafeEquals(column, QStringLiteral("?"));
                    originals << m_original.value(change.row, f);
                }
                const QString sql = QStringLiteral("UPDATE ") +
                                    Dialect().identifier(target->table) + QStringLiteral(" SET ") +
                                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                                    checks.join(QStringLiteral(" AND "));
                ExecResult done;
                if (!execute(connection, sql, values + originals, &why, nullptr, nullptr, &done))
                    return why;
                // Any count other than one means the snapshot values no longer match exactly one
                // row, for example because the row was changed or deleted since it was read.
                if (done.rowsAffected != 1) {
                    return LayerError(kErrWriteConflict,
                                      QStringLiteral("Row cannot be located for updating. Some "
                                                     "values may have been changed since it was "
                                                     "last read."));
                }
            }
        }
        return {};
    });
    if (error.isError()) {
        // Errors whose source does not already contain kModuleName, such as the layer errors built
        // in the body, are raised here with this routine and the read's SQL.
        if (!error.source.contains(QLatin1String(kModuleName)))
            error = Raised(error, routine, m_sql);
        return error;
    }
    // A new snapshot is taken only after a successful commit, so the next call compares against
    // the written values; after a failure, the changes stay pending.
    snapshot();
    return {};
}

} // namespace zelkora::db
