/*
 * Runs SQL against an SQLite file using SQLite's own statement interface, while the connection
 * itself is opened and configured through Qt's QSQLITE driver. OpenSqliteSession opens an existing
 * file under a named Qt connection and keeps the raw sqlite3 handle from it. Each statement is
 * used in a fixed order: prepare compiles exactly one statement, bind must supply every parameter,
 * step advances one row at a time, and value, text and fieldNames read the current row. Every
 * failure becomes a StationError through SqliteError and SqliteMessage, so callers see the same
 * error numbers as the Qt path.
 */
#include "db/sqlitestatement.h"

#include "db/dberror.h"
#include "db/sqlitedialect.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>
#include <sqlite3.h>

namespace zelkora::db {

namespace {

// Null as Qt's SQLite driver takes it: no value, or a null text, bytes, date or time.
bool isNullValue(const QVariant& value) {
    // Besides an invalid or null variant, a variant holding a null QString, QByteArray, date or
    // time also binds as SQL NULL; an empty but non-null string is bound as text.
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3_stmt* statement)
    : m_statement(statement) {}

SqliteStatement::~SqliteStatement() {
    // sqlite3_finalize accepts a null statement and does nothing with it.
    sqlite3_finalize(m_statement);
}

std::unique_ptr<SqliteStatement> SqliteStatement::prepare(sqlite3* db, const QString& sql,
                                                          bool persistent, StationError* error) {
    // A session whose open failed has no handle, so preparing on it is reported as misuse instead
    // of crashing.
    if (!db) {
        *error = SqliteError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The length is given in bytes, so SQLite does not need a terminating zero. tail is set to the
    // first byte after the first complete statement.
    const int rc =
        sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()),
                           persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, &tail);
    if (rc != SQLITE_OK) {
        *error = SqliteError(rc, SqliteMessage(db, rc));
        // On failure SQLite leaves statement null, so this finalize does nothing.
        sqlite3_finalize(statement);
        return nullptr;
    }
    // SQL that holds only whitespace or comments compiles without error but yields no statement.
    if (!statement) {
        *error = SqliteError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        return nullptr;
    }
    // Only one statement per call is allowed. For example, "SELECT 1; SELECT 2" leaves " SELECT 2"
    // in tail and is rejected, while "SELECT 1;" leaves only whitespace and is accepted.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(statement);
        *error = SqliteError(SQLITE_MISUSE,
                             QStringLiteral("Unable to execute multiple statements at a time"));
        return nullptr;
    }
    return std::unique_ptr<SqliteStatement>(new SqliteStatement(statement));
}

bool SqliteStatement::bind(const QVariantList& values, StationError* error) {
    const int count = sqlite3_bind_parameter_count(m_statement);
    // Every parameter must be given, even for SQL without parameters (execute passes an empty
    // list). The SQLITE_OK code makes SqliteError report this mismatch as kErrDataLayer.
    if (count != values.size()) {
        *error = SqliteError(SQLITE_OK, QStringLiteral("Parameter count mismatch"));
        return false;
    }
    // SQLITE_STATIC tells SQLite not to copy the bound bytes, so m_texts keeps them alive until
    // the next bind or until the statement is destroyed. Clearing the list is safe here because
    // the count check above guarantees that every parameter is rebound before the next step.
    m_texts.clear();
    m_texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QVariant& value = values.at(i);
        // SQLite numbers its parameters from 1.
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (isNullValue(value)) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::QByteArray:
                m_texts.append(value.toByteArray());
                rc = sqlite3_bind_blob(m_statement, index, m_texts.last().constData(),
                                       static_cast<int>(m_texts.last().size()), SQLITE_STATIC);
                break;
            case QMetaType::Int:
            // A bool is bound as the integer 0 or 1.
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_statement, index, value.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            // UInt goes to the 64-bit call because values such as 4000000000 do not fit in an int.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            default: {
                // Texts, and everything else as its text, as the Qt driver binds them.
                QString textValue;
                // Date-times are bound as ISO 8601 text with milliseconds, and times as
                // "hh:mm:ss.zzz", for example "09:05:00.000".
                if (value.typeId() == QMetaType::QDateTime)
                    textValue = value.toDateTime().toString(Qt::ISODateWithMs);
                else if (value.typeId() == QMetaType::QTime)
                    textValue = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                else
                    textValue = value.toString();
                m_texts.append(textValue.toUtf8());
                rc = sqlite3_bind_text(m_statement, index, m_texts.last().constData(),
                                       static_cast<int>(m_texts.last().size()), SQLITE_STATIC);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            *error = lastError(rc);
            return false;
        }
    }
    return true;
}

Statement::Step SqliteStatement::step(StationError* error) {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    if (rc == SQLITE_ERROR) {
        // The generic code: the reset tells the specific one.
        const int specific = sqlite3_reset(m_statement);
        *error = lastError(specific);
    } else {
        *error = lastError(rc);
        // After any other failure the statement is reset so that it can be stepped again.
        sqlite3_reset(m_statement);
    }
    return Step::Failed;
}

void SqliteStatement::reset() {
    sqlite3_reset(m_statement);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

const QStringList& SqliteStatement::fieldNames() {
    // SQLite recompiles a statement by itself when the schema changes, and this counter goes up
    // each time; the cached names are rebuilt whenever it differs from the count recorded with
    // them.
    const int compiled = sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (compiled != m_namesCompiled) {
        m_names.clear();
        const int count = columnCount();
        m_names.reserve(count);
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(m_statement, i);
            // The Qt driver drops double quotes from field names; so do we.
            m_names.append(QString::fromUtf8(name ? name : "").remove(QLatin1Char('"')));
        }
        m_namesCompiled = compiled;
    }
    return m_names;
}

// Integers always come back as qlonglong, and text (the default case) is decoded from UTF-8 using
// its byte length.
QVariant SqliteStatement::value(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(m_statement, column);
        return QVariant(
            QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(m_statement, column)));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)));
    }
    }
}

// The Text case returns a view into SQLite's own buffer, which stays valid only until the next
// step, reset or finalize. Floats and blobs are reported only as Other.
FieldText SqliteStatement::text(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return {FieldText::Integer, {}, sqlite3_column_int64(m_statement, column)};
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return {FieldText::Text, QByteArrayView(text, sqlite3_column_bytes(m_statement, column))};
    }
    default:
        return {FieldText::Other, {}};
    }
}

// Columns computed from expressions have no source table or column, so they get empty strings.
QList<ColumnOrigin> SqliteStatement::origins() const {
    QList<ColumnOrigin> origins;
    const int count = columnCount();
    origins.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char* table = sqlite3_column_table_name(m_statement, i);
        const char* column = sqlite3_column_origin_name(m_statement, i);
        origins.append({table ? QString::fromUtf8(table) : QString(),
                        column ? QString::fromUtf8(column) : QString()});
    }
    return origins;
}

// The count comes from the connection, not this statement: it is the number of rows changed by the
// most recent INSERT, UPDATE or DELETE on that connection.
int SqliteStatement::changes() const {
    return sqlite3_changes(sqlite3_db_handle(m_statement));
}

// The message is read from the connection, so this must run before any later call on the
// connection replaces it.
StationError SqliteStatement::lastError(int code) const {
    return SqliteError(code, SqliteMessage(sqlite3_db_handle(m_statement), code));
}

namespace {

// SQLite through Qt's QSQLITE driver, its statements on SQLite's own interface.
class SqliteSession final : public EngineSession {
public:
    explicit SqliteSession(QString name)
        : m_name(std::move(name)) {}
    // The QSqlDatabase copy is dropped before removeDatabase because Qt warns about, and keeps, a
    // connection that is still referenced.
    ~SqliteSession() override {
        m_handle = nullptr;
        if (m_db.isValid()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

    bool open(const QString& path, int busyTimeoutMs, StationError* error) {
        m_db = QSqlDatabase::addDatabase(SqliteSql().driverName(), m_name);
        if (!SqliteSql().openExisting(m_db, path, busyTimeoutMs, error))
            return false;
        // The handle is set only after a successful open, so usable() stays false after a failed
        // one.
        m_handle = SqliteHandle(m_db);
        return true;
    }

    std::unique_ptr<Statement> prepare(const QString& sql, bool persistent,
                                       StationError* error) override {
        return SqliteStatement::prepare(m_handle, sql, persistent, error);
    }
    // This takes a single step with no parameters. For a query it reads only the first row, and
    // the statement is finalized when it goes out of scope.
    bool execute(const QString& sql, StationError* error) override {
        std::unique_ptr<Statement> statement = prepare(sql, false, error);
        return statement && statement->bind({}, error) &&
               statement->step(error) != Statement::Step::Failed;
    }
    bool usable() const override { return m_handle != nullptr; }
    void setBusyTimeout(int milliseconds) override {
        SqliteSql().setBusyTimeout(m_db, milliseconds);
    }
    QString primaryKey(const QString& table) override {
        return SqliteSql().primaryKey(m_db, table);
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
};

} // namespace

// The session is returned only if the file opened; otherwise the result is nullptr and error has
// been filled in by openExisting or configure.
std::unique_ptr<EngineSession> OpenSqliteSession(const QString& name, const QString& path,
                                                 int busyTimeoutMs, StationError* error) {
    auto session = std::make_unique<SqliteSession>(name);
    if (!session->open(path, busyTimeoutMs, error))
        return nullptr;
    return session;
}

} // namespace zelkora::db
