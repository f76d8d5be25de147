/*
 * Runs the station's SQL on a PostgreSQL server through libpq and supplies the SQL dialect the
 * layer writes for it. connect opens a connection with fixed session settings. PgSession owns that
 * connection, prepares each statement on the server under a name of its own and caches column
 * origins. PgStatement binds values as text (bytes as binary), runs the prepared statement or,
 * when batches are asked for, a WITH HOLD cursor, and converts result fields by type OID while
 * step is called until Done. Statements hold a raw pointer to their session, so the session must
 * outlive them. resultError and ServerConnectError turn server failures into StationError numbers
 * and messages by SQLSTATE and libpq's wording.
 */
#include "db/pgengine.h"

#include "db/dberror.h"
#include "db/expectedvisits.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTime>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <poll.h>
#include <utility>

namespace zelkora::db {

namespace {

// The engine name attached to every StationError built in this file.
const QString kEngine = QStringLiteral("PostgreSQL");

// Type OIDs of the results the layer reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// The schema's names as it spells them; the server hands back the lower-case form of unquoted
// names, and callers and exports show the field names.
const QHash<QString, QString>& canonicalNames() {
    // Built once, on first use. Keys are the lower-case spellings, so canonical maps a
    // server-folded name back and returns any unlisted name unchanged.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const char* name : {"ID",
                                 "TypeID",
                                 "BadgeName",
                                 "Name",
                                 "LogInTime",
                                 "LogOutTime",
                                 "Field1",
                                 "Field2",
                                 "Fiedl3",
                                 "Field4",
                                 "Field5",
                                 "Field6",
                                 "Field7",
                                 "Field8",
                                 "Field9",
                                 "Field10",
                                 "Minutes",
                                 "Description",
                                 "PredListID",
                                 "FirstName",
                                 "LastName",
                                 "LabelTypeID",
                                 "RFCardID",
                                 "SettingID",
                                 "Value",
                                 "Labels",
                                 "LabelTypes",
                                 "Settings",
                                 "PredefinedList",
                                 "qButtons",
                                 "qGetLastLabelID",
                                 "qLabelSummaryReport"}) {
            const QString text = QLatin1String(name);
            map.insert(text.toLower(), text);
        }
        return map;
    }();
    return names;
}

// Example: badgename becomes BadgeName; a name not in the table, such as an alias, comes back as
// given.
QString canonical(const QString& name) {
    return canonicalNames().value(name, name);
}

// "?" placeholders become "$1", "$2", ... and [names] "names", outside quotes and comments.
QString numberedPlaceholders(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    // Holds the quote that opened the current literal or quoted name, or null outside one. A
    // doubled quote closes and reopens it, which leaves the state correct.
    QChar quote;
    bool lineComment = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (lineComment) {
            if (c == u'\n')
                lineComment = false;
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            // Only the first dash is looked at here. The comment then runs to the next newline,
            // and its characters are copied unchanged, a ? among them.
            lineComment = true;
        } else if (c == u'?') {
            // Example: SELECT Name FROM [Labels] WHERE ID = ? AND TypeID = ? becomes SELECT Name
            // FROM "Labels" WHERE ID = $1 AND TypeID = $2, with a count of 2. A ? inside quotes
            // stays as it is.
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        } else if (c == u'[') {
            // Jet's [quoted name], which SQLite also takes: the standard's "quoted name".
            const qsizetype close = sql.indexOf(u']', i + 1);
            // An unclosed [ is copied as it is.
            if (close > i) {
                out += QLatin1Char('"') + sql.mid(i + 1, close - i - 1) + QLatin1Char('"');
                i = close;
                continue;
            }
        }
        out += c;
    }
    if (count)
        *count = n;
    return out;
}

// A timestamp expression as stored date text.
QString asDateText(const QString& timestamp) {
    // Wraps a timestamp expression so that it yields the same 19-character text that date columns
    // store and dateColumn checks.
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(timestamp);
}

// A null connection counts as lost.
bool connectionLost(PGconn* conn) {
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

// The spelling of `name` in `sql`, when it is there; else `name`.
QString spelledAsIn(const QString& sql, const QString& name) {
    // Only the length of `name` is taken at the found position. The server reports a table's
    // lower-cased name; the spelling the SQL used, capitals and all, is what gets shown.
    const qsizetype at = sql.indexOf(name, 0, Qt::CaseInsensitive);
    return at < 0 ? name : sql.mid(at, name.size());
}

// Order matters. Sign-in, read-only and shutdown states go to ServerConnectError first, then a
// broken connection or any 08-class state goes to ServerLostError. Only the rest become data-layer
// errors refined by SQLSTATE. With no result, libpq's connection message is used and the state is
// empty.
StationError resultError(PGconn* conn, const PGresult* result, const QString& sql,
                         const ServerConfig& config) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString sqlState = QString::fromLatin1(state ? state : "");
    QString message = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)
                                               : PQerrorMessage(conn));
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (sqlState.startsWith(QLatin1String("28")) || sqlState == QLatin1String("25006") ||
        sqlState == QLatin1String("57P01") || sqlState == QLatin1String("57P02") ||
        sqlState == QLatin1String("57P03"))
        return ServerConnectError(config, message, sqlState);
    if (connectionLost(conn) || sqlState.startsWith(QLatin1String("08")))
        return ServerLostError(config, message);

    // The default keeps the server's message with its SQLSTATE. Branches below that set only a
    // number keep this text.
    StationError e{kErrDataLayer, message + QStringLiteral(" (SQLSTATE ") + sqlState + u')',
                   kEngine};
    const char* constraintName =
        result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const QString constraint = QString::fromUtf8(constraintName ? constraintName : "");
    static const QRegularExpression noTable(QStringLiteral("^relation \"(.+)\" does not exist$"));
    // These patterns match constraint names as textColumn and dateColumn build them. For a column
    // Name limited to 50, Name_max50 gives "The text for Name is longer than 50 characters."
    static const QRegularExpression tooLong(QStringLiteral("^(\\w+)_max(\\d+)$"));
    static const QRegularExpression notDate(QStringLiteral("^(\\w+)_date$"));
    if (sqlState == QLatin1String("42P01")) {
        const auto m = noTable.match(message);
        e.number = kErrNoTable;
        e.description = QStringLiteral("The database has no table or query '%1'.")
                            .arg(spelledAsIn(sql, m.hasMatch() ? m.captured(1) : message));
    } else if (sqlState == QLatin1String("23514") && tooLong.match(constraint).hasMatch()) {
        const auto m = tooLong.match(constraint);
        e.number = kErrValueTooLong;
        e.description = QStringLiteral("The text for %1 is longer than %2 characters.")
                            .arg(m.captured(1), m.captured(2));
    } else if (sqlState == QLatin1String("23514") && notDate.match(constraint).hasMatch()) {
        e.number = kErrTypeMismatch;
        e.description = QStringLiteral("The value for %1 is not a date and time "
                                       "\"YYYY-MM-DD HH:MM:SS\".")
                            .arg(notDate.match(constraint).captured(1));
    } else if (sqlState == QLatin1String("22001")) {
        e.number = kErrValueTooLong;
    } else if (sqlState == QLatin1String("22007") || sqlState == QLatin1String("22008")) {
        e.number = kErrTypeMismatch;
        e.description = QStringLiteral("The value is not a date and time "
                                       "\"YYYY-MM-DD HH:MM:SS\" (%1).")
                            .arg(message);
    } else if (sqlState == QLatin1String("22P02") || sqlState == QLatin1String("22003")) {
        e.number = kErrTypeMismatch;
    } else if (sqlState == QLatin1String("55P03") || sqlState == QLatin1String("40P01")) {
        e.number = kErrDatabaseBusy;
        e.description =
            QStringLiteral("The database is locked by another program (%1).").arg(message);
    } else if (sqlState.startsWith(QLatin1String("23"))) {
        e.number = kErrConstraint;
    } else if (sqlState == QLatin1String("42601") &&
               message.contains(QLatin1String("multiple commands"))) {
        e.description = QStringLiteral("Unable to execute multiple statements at a time");
    }
    return e;
}

class PgSession;

// Wraps one named server-side prepared statement and the result it is reading. m_row is -1 until
// step first runs the statement, then indexes the current result or batch. reset clears both and
// closes any cursor.
class PgStatement final : public Statement {
public:
    PgStatement(PgSession* session, QByteArray name, QString sql, int parameters)
        : m_session(session)
        , m_name(std::move(name))
        , m_sql(std::move(sql))
        , m_parameterCount(parameters) {}
    ~PgStatement() override;

    bool bind(const QVariantList& values, StationError* error) override;
    Step step(StationError* error) override;
    void reset() override;
    void readInBatches(int rows) override { m_batch = qMax(0, rows); }
    int columnCount() const override { return m_result ? PQnfields(m_result) : m_describedColumns; }
    const QStringList& fieldNames() override;
    QVariant value(int column) const override;
    FieldText text(int column) const override;
    QList<ColumnOrigin> origins() const override;
    int changes() const override { return m_changes; }

private:
    // The bound values as libpq takes them, pointing into m_values.
    struct BoundValues {
        QVarLengthArray<const char*, 16> pointers;
        QVarLengthArray<int, 16> lengths;
    };
    BoundValues boundValues() const;
    bool run(StationError* error);
    // A long read runs as a cursor the rows are fetched from a batch at a time.
    bool openCursor(StationError* error);
    bool fetch(StationError* error);

    PgSession* m_session;
    QByteArray m_name;
    QString m_sql; // with "$n" placeholders
    int m_parameterCount;
    // m_values, m_nulls and m_formats run in parallel, one entry per parameter, sized by bind. A
    // format of 1 sends the bytes as binary; 0 sends text.
    QList<QByteArray> m_values;
    QList<bool> m_nulls;
    QList<int> m_formats;
    PGresult* m_result = nullptr;
    int m_row = -1;
    int m_changes = 0;
    // Column count from describing the prepared statement, set by fieldNames. columnCount reports
    // it while no result is held, and it is 0 until fieldNames has run.
    int m_describedColumns = 0;
    QStringList m_names;
    // True only when m_names came from the current result. A description made before any run
    // leaves it false, so the names are read again once rows arrive.
    bool m_namesRead = false;
    int m_batch = 0;           // rows per fetch of a long read; 0 reads the whole result
    bool m_cursorOpen = false; // the long read's cursor exists on the server
    bool m_cursorEnd = false;  // its last batch has been fetched
};

// Owns the libpq connection and closes it on destruction. Statements from prepare use this session
// in their destructors, so it must outlive them. beginClose lets them skip their server calls
// while it goes away.
class PgSession final : public EngineSession {
public:
    PgSession(const ServerConfig& config, PGconn* conn)
        : m_config(config)
        , m_conn(conn) {}
    ~PgSession() override {
        if (m_conn)
            PQfinish(m_conn);
    }

    PGconn* conn() const { return m_conn; }
    const ServerConfig& config() const { return m_config; }
    bool closing() const { return m_closing; }

    // Every statement is prepared on the server, whatever `persistent` says. The name z plus a
    // per-session serial keeps names unique within the connection.
    std::unique_ptr<Statement> prepare(const QString& sql, bool persistent,
                                       StationError* error) override {
        Q_UNUSED(persistent);
        int count = 0;
        const QString text = numberedPlaceholders(sql, &count);
        const QByteArray name = "z" + QByteArray::number(++m_statementSerial);
        auto statement = std::make_unique<PgStatement>(this, name, text, count);
        if (!prepareOnServer(name, text, error))
            return nullptr;
        return statement;
    }

    bool prepareOnServer(const QByteArray& name, const QString& text, StationError* error) {
        // No parameter types are given, so the server infers each $n's type from the statement.
        PGresult* result =
            PQprepare(m_conn, name.constData(), text.toUtf8().constData(), 0, nullptr);
        const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            *error = resultError(m_conn, result, text, m_config);
        PQclear(result);
        return ok;
    }

    bool execute(const QString& sql, StationError* error) override {
        // The simple query protocol takes several statements separated by semicolons and reports
        // the last result, so a multi-statement text runs as one call.
        PGresult* result = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            *error = resultError(m_conn, result, sql, m_config);
        PQclear(result);
        return ok;
    }

    bool usable() const override { return !connectionLost(m_conn); }

    bool answers() override {
        // Asked only after a pause: a desk's calls come in bursts, and a round trip within one
        // costs more than it could find; a server restart takes longer than the pause.
        constexpr qint64 kQuietMs = 200;
        // The first call starts the clock and sees now = 0 against m_lastAnswer 0, so it is not
        // quiet and relies on the poll alone. Example: calls at 0, 150 and 300 ms are never quiet,
        // since each call resets m_lastAnswer. A call 250 ms after the last one sends an empty
        // query.
        const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
        if (!m_clock.isValid())
            m_clock.start();
        const bool quiet = now - m_lastAnswer > kQuietMs;
        m_lastAnswer = now;
        if (connectionLost(m_conn))
            return false;
        // Within a burst, a connection closed by the server or the network since the last call
        // has something to read while idle (its end, or the server's last word): asked then too.
        pollfd idle{PQsocket(m_conn), POLLIN, 0};
        // Nothing is readable within a burst, so the connection is taken as alive without a round
        // trip.
        if (!quiet && ::poll(&idle, 1, 0) == 0)
            return true;
        // On a live connection an empty query answers PGRES_EMPTY_QUERY. Anything else, or a
        // connection broken by the attempt, gives false.
        PGresult* result = PQexec(m_conn, "");
        const bool ok = result && PQresultStatus(result) == PGRES_EMPTY_QUERY;
        PQclear(result);
        return ok && usable();
    }

    void setBusyTimeout(int milliseconds) override {
        StationError ignored;
        // 0 is "wait forever" to the server and "do not wait" to SQLite: the latter is meant.
        execute(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, milliseconds)), &ignored);
    }

    // Returns a name only for a one-column primary key. A table with no key, a composite key, or a
    // name to_regclass does not resolve gives an empty string. The table name travels as a
    // parameter, never in the SQL text.
    QString primaryKey(const QString& table) override {
        const QByteArray name = table.toUtf8();
        const char* values[] = {name.constData()};
        PGresult* result = PQexecParams(
            m_conn,
            "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
            "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass($1) AND i.indisprimary",
            1, nullptr, values, nullptr, nullptr, 0);
        QString key;
        if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            key = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
        return key;
    }

    ColumnOrigin origin(Oid table, int column) {
        // A zero table or column number means the field is computed rather than read from a table
        // column, so it has no origin.
        if (table == 0 || column <= 0)
            return {};
        // The cache key is the table OID shifted left 16 bits, OR the column number. Server column
        // numbers stay far below 65536, so keys do not overlap.
        const quint64 key = (static_cast<quint64>(table) << 16) | static_cast<quint64>(column);
        if (auto it = m_origins.constFind(key); it != m_origins.constEnd())
            return it.value();
        const QByteArray t = QByteArray::number(table);
        const QByteArray c = QByteArray::number(column);
        const char* values[] = {t.constData(), c.constData()};
        PGresult* result = PQexecParams(m_conn,
                                        "SELECT c.relname, a.attname FROM pg_class c JOIN "
                                        "pg_attribute a ON a.attrelid = c.oid WHERE c.oid = $1 "
                                        "AND a.attnum = $2",
                                        2, nullptr, values, nullptr, nullptr, 0);
        ColumnOrigin found;
        if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            found = {QString::fromUtf8(PQgetvalue(result, 0, 0)),
                     QString::fromUtf8(PQgetvalue(result, 0, 1))};
        PQclear(result);
        // Misses are cached as an empty origin too, so an unresolved column costs one round trip
        // per session.
        m_origins.insert(key, found);
        return found;
    }

    void beginClose() override { m_closing = true; }

private:
    ServerConfig m_config;
    PGconn* m_conn;
    quint64 m_statementSerial = 0;
    bool m_closing = false;
    QHash<quint64, ColumnOrigin> m_origins;
    QElapsedTimer m_clock;
    qint64 m_lastAnswer = 0;
};

// Frees the result and closes any cursor. It then removes the prepared statement from the server
// unless the session is closing or the connection is gone.
PgStatement::~PgStatement() {
    reset();
    if (!m_session->closing() && m_session->usable()) {
        StationError ignored;
        m_session->execute(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name), &ignored);
    }
}

bool PgStatement::bind(const QVariantList& values, StationError* error) {
    // The count comes from numberedPlaceholders, so it must equal the number of ? in the
    // statement's text.
    if (values.size() != m_parameterCount) {
        *error = StationError{kErrDataLayer, QStringLiteral("Parameter count mismatch"), kEngine};
        return false;
    }
    m_values.resize(values.size());
    m_nulls.resize(values.size());
    m_formats.resize(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        m_formats[i] = 0;
        bool isNull = !value.isValid() || value.isNull();
        if (!isNull) {
            // A null QString or QByteArray held in a valid variant is checked on the object
            // itself. A null string then binds as SQL NULL, while an empty one binds as empty
            // text.
            switch (value.typeId()) {
            case QMetaType::QString:
                isNull = static_cast<const QString*>(value.constData())->isNull();
                break;
            case QMetaType::QByteArray:
                isNull = static_cast<const QByteArray*>(value.constData())->isNull();
                break;
            default:
                break;
            }
        }
        m_nulls[i] = isNull;
        if (isNull) {
            m_values[i].clear();
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::QByteArray:
            m_values[i] = value.toByteArray();
            // Binary format: the bytes go over unchanged, and the server reads them as bytea
            // without escaping.
            m_formats[i] = 1;
            break;
        case QMetaType::Bool:
            m_values[i] = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            m_values[i] = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // 17 significant digits make the text read back as the same double; 0.1 goes over as
            // 0.10000000000000001.
            m_values[i] = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::QDateTime:
            // Date and time with milliseconds and no offset, so the server takes the fields as
            // written.
            m_values[i] =
                value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            break;
        case QMetaType::QDate:
            m_values[i] = value.toDate().toString(Qt::ISODate).toUtf8();
            break;
        case QMetaType::QTime:
            m_values[i] = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
            break;
        default: {
            // A server text holds no NUL character (SQLite's does; the export drops it).
            QString text = value.toString();
            text.remove(QChar(0));
            m_values[i] = text.toUtf8();
            break;
        }
        }
    }
    return true;
}

PgStatement::BoundValues PgStatement::boundValues() const {
    BoundValues bound;
    bound.pointers.resize(m_values.size());
    bound.lengths.resize(m_values.size());
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        // A null parameter passes a null pointer, which libpq sends as SQL NULL. Lengths matter
        // only for the binary entries.
        bound.pointers[i] = m_nulls.at(i) ? nullptr : m_values.at(i).constData();
        bound.lengths[i] = static_cast<int>(m_values.at(i).size());
    }
    return bound;
}

bool PgStatement::run(StationError* error) {
    const BoundValues bound = boundValues();
    PGconn* conn = m_session->conn();
    // At most two attempts. The second comes only after a stale statement was prepared again under
    // the same name, reusing the bound pointers, since m_values has not changed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_result = PQexecPrepared(conn, m_name.constData(), static_cast<int>(m_values.size()),
                                  bound.pointers.data(), bound.lengths.data(), m_formats.data(), 0);
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            const char* tuples = PQcmdTuples(m_result);
            // PQcmdTuples gives an empty string for commands without a count, which becomes 0
            // changes.
            m_changes = tuples && *tuples ? atoi(tuples) : 0;
            m_namesRead = false;
            return true;
        }
        const char* state = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        // A view replaced since the statement was prepared: prepare it again, once, outside
        // transactions (inside one the failure has already ended it).
        const bool stale = state && qstrcmp(state, "0A000") == 0 &&
                           PQtransactionStatus(conn) == PQTRANS_IDLE && attempt == 0;
        if (!stale) {
            *error = resultError(conn, m_result, m_sql, m_session->config());
            reset();
            return false;
        }
        // The failed result is freed and the old server statement removed before preparing anew. A
        // failing prepare reports its own error.
        reset();
        StationError ignored;
        m_session->execute(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name), &ignored);
        if (!m_session->prepareOnServer(m_name, m_sql, error))
            return false;
    }
    return false;
}

// Example with a batch of 100 and 130 rows: the cursor's first FETCH gives rows 0 to 99. At m_row
// 100 the next FETCH gives 30 rows, fewer than asked, so the cursor is at its end, and the step
// after row 29 reports Done. With exactly 100 rows, the second FETCH returns none, which ends the
// read the same way.
Statement::Step PgStatement::step(StationError* error) {
    if (m_row < 0) {
        // A batch size above zero streams the rows through a cursor; otherwise the whole result is
        // read at once.
        if (!(m_batch > 0 ? openCursor(error) : run(error)))
            return Step::Failed;
        m_row = 0;
    } else {
        ++m_row;
        if (m_cursorOpen && !m_cursorEnd && m_row >= PQntuples(m_result)) {
            if (!fetch(error))
                return Step::Failed;
            m_row = 0;
        }
    }
    return m_row < PQntuples(m_result) ? Step::Row : Step::Done;
}

// Leaves the statement ready to run again with the same bound values. The cursor is closed under
// the name c plus the statement's name, as openCursor declared it.
void PgStatement::reset() {
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    if (m_cursorOpen) {
        m_cursorOpen = false;
        // A failed transaction has dropped the cursor with everything else.
        PGconn* conn = m_session->conn();
        if (!m_session->closing() && m_session->usable() &&
            PQtransactionStatus(conn) != PQTRANS_INERROR) {
            StationError ignored;
            m_session->execute(QStringLiteral("CLOSE c") + QString::fromLatin1(m_name), &ignored);
        }
    }
}

bool PgStatement::openCursor(StationError* error) {
    // WITH HOLD: the cursor outlives the statement's own transaction, so a read outside a
    // transaction streams as well; the server keeps what the station has not fetched yet.
    const QString sql = QStringLiteral("DECLARE c%1 NO SCROLL CURSOR WITH HOLD FOR %2")
                            .arg(QString::fromLatin1(m_name), m_sql);
    // The DECLARE wraps the $n text itself rather than the prepared statement, so the bound values
    // are sent again with it through PQexecParams.
    const BoundValues bound = boundValues();
    PGconn* conn = m_session->conn();
    PGresult* declared =
        PQexecParams(conn, sql.toUtf8().constData(), static_cast<int>(m_values.size()), nullptr,
                     bound.pointers.data(), bound.lengths.data(), m_formats.data(), 0);
    const bool ok = declared && PQresultStatus(declared) == PGRES_COMMAND_OK;
    if (!ok)
        *error = resultError(conn, declared, m_sql, m_session->config());
    PQclear(declared);
    if (!ok)
        return false;
    // Marked open only after the server accepted the DECLARE, so reset closes only cursors that
    // exist.
    m_cursorOpen = true;
    m_cursorEnd = false;
    return fetch(error);
}

bool PgStatement::fetch(StationError* error) {
    if (m_result)
        PQclear(m_result);
    PGconn* conn = m_session->conn();
    const QByteArray sql = "FETCH FORWARD " + QByteArray::number(m_batch) + " FROM c" + m_name;
    m_result = PQexec(conn, sql.constData());
    if (!m_result || PQresultStatus(m_result) != PGRES_TUPLES_OK) {
        *error = resultError(conn, m_result, m_sql, m_session->config());
        reset();
        return false;
    }
    // Fewer rows than asked means the cursor has nothing more. A full batch needs one more FETCH
    // to learn that.
    m_cursorEnd = PQntuples(m_result) < m_batch;
    m_namesRead = false;
    return true;
}

// With no result yet, the prepared statement is described at the cost of a round trip, and the
// names stay unmarked so that the first real result replaces them. Each name passes through
// canonical, so lower-case server names come back in the schema's spelling.
const QStringList& PgStatement::fieldNames() {
    if (m_namesRead)
        return m_names;
    m_names.clear();
    const PGresult* result = m_result;
    PGresult* described = nullptr;
    if (!result) {
        described = PQdescribePrepared(m_session->conn(), m_name.constData());
        result = described;
    }
    const int count = result ? PQnfields(result) : 0;
    m_describedColumns = count;
    for (int i = 0; i < count; ++i)
        m_names.append(canonical(QString::fromUtf8(PQfname(result, i))));
    if (described)
        PQclear(described);
    m_namesRead = m_result != nullptr;
    return m_names;
}

// Fields arrive in text format, and the type OID picks the conversion. Integers and OIDs become
// qlonglong, floating and numeric values a double (numeric beyond a double's precision is
// rounded), and booleans 1 or 0. bytea becomes its decoded bytes; every other type, citext and
// date text included, becomes UTF-8 text.
QVariant PgStatement::value(int column) const {
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) ||
        PQgetisnull(m_result, m_row, column))
        return QVariant();
    const char* text = PQgetvalue(m_result, m_row, column);
    const int length = PQgetlength(m_result, m_row, column);
    switch (PQftype(m_result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(static_cast<qlonglong>(strtoll(text, nullptr, 10)));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray(text, length).toDouble());
    case kBool:
        return QVariant(static_cast<qlonglong>(text[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t size = 0;
        // Turns the server's escaped bytea text into raw bytes; the libpq buffer is copied into
        // the QByteArray and then freed.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

// The view points into the current PGresult and stays valid only until the next step, fetch or
// reset frees it. Floating, boolean and bytea fields report Other, so the caller reads those
// through value.
FieldText PgStatement::text(int column) const {
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) ||
        PQgetisnull(m_result, m_row, column))
        return {};
    switch (PQftype(m_result, column)) {
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kBool:
    case kBytea:
        return {FieldText::Other, {}};
    default:
        // Texts, and whole numbers as the server writes them: in decimal, as QVariant does.
        return {FieldText::Text, QByteArrayView(PQgetvalue(m_result, m_row, column),
                                                PQgetlength(m_result, m_row, column))};
    }
}

// One origin per result column; each column not yet cached costs the session a catalog query.
QList<ColumnOrigin> PgStatement::origins() const {
    QList<ColumnOrigin> origins;
    if (!m_result)
        return origins;
    const int count = PQnfields(m_result);
    for (int i = 0; i < count; ++i)
        origins.append(m_session->origin(PQftable(m_result, i), PQftablecol(m_result, i)));
    return origins;
}

// Keys and values live as QByteArrays in the two lists, so the null-terminated pointer arrays
// built from them stay valid through PQconnectdbParams.
PGconn* connect(const ServerConfig& config, const QString& database, int busyTimeoutMs,
                StationError* error) {
    QList<QByteArray> keys;
    QList<QByteArray> values;
    auto add = [&](const char* key, const QString& value) {
        keys << QByteArray(key);
        values << value.toUtf8();
    };
    const QStringList hosts = config.hosts();
    add("host", hosts.join(QLatin1Char(',')));
    // A ports list, when set, goes over as written; otherwise the single port does.
    add("port", config.ports.isEmpty() ? QString::number(config.port) : config.ports);
    // A primary and its standbys: libpq tries them in order and keeps the one that takes writes,
    // so a desk follows a promoted standby at its next connection.
    if (hosts.size() > 1)
        add("target_session_attrs", QStringLiteral("read-write"));
    add("dbname", database);
    if (!config.user.isEmpty())
        add("user", config.user);
    // A null password is left out entirely, while an empty one is sent.
    if (!config.password.isNull())
        add("password", config.password);
    if (!config.tlsMode.isEmpty())
        add("sslmode", config.tlsMode);
    if (!config.caFile.isEmpty())
        add("sslrootcert", config.caFile);
    // At least one second, since libpq takes 0 as waiting without limit.
    add("connect_timeout", QString::number(qMax(1, config.connectTimeoutSeconds)));
    // "zelkora <host name>": the server's pg_stat_activity then lists the desks connected now.
    add("application_name", QStringLiteral("zelkora ") + QSysInfo::machineHostName());
    add("client_encoding", QStringLiteral("UTF8"));
    // Lost servers are noticed within seconds rather than at the system's TCP timeouts.
    add("keepalives_idle", QStringLiteral("5"));
    add("keepalives_interval", QStringLiteral("2"));
    add("keepalives_count", QStringLiteral("3"));
    add("tcp_user_timeout", QStringLiteral("10000"));
    // ISO dates, UTC and a lock timeout hold for the whole session. A busyTimeoutMs of 0 becomes 1
    // ms, because the server takes 0 as no limit.
    add("options", QStringLiteral("-c DateStyle=ISO,MDY -c lock_timeout=%1 -c TimeZone=UTC")
                       .arg(qMax(1, busyTimeoutMs)));
    QList<const char*> k;
    QList<const char*> v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k << keys.at(i).constData();
        v << values.at(i).constData();
    }
    k << nullptr;
    v << nullptr;
    // An expand_dbname of 0 keeps the database name a plain name; it is never parsed as a
    // connection string.
    PGconn* conn = PQconnectdbParams(k.constData(), v.constData(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message shows the database actually asked for, which PgAdminExecute can set apart
        // from config.database.
        ServerConfig shown = config;
        shown.database = database;
        *error = ServerConnectError(shown, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

} // namespace

// The checks run in order: refused, TLS, read-only, stopping, else lost. A message matching
// several takes the first, so a pg_hba.conf rejection that mentions SSL counts as refused, not as
// TLS.
StationError ServerConnectError(const ServerConfig& config, const QString& reason,
                                const QString& sqlState) {
    const QString server = config.describe();
    const QString why = reason.simplified();
    // libpq tells a refused sign-in and a failed TLS handshake only in its message's words.
    const bool refused =
        sqlState.startsWith(QLatin1String("28")) ||
        why.contains(QLatin1String("password authentication failed")) ||
        why.contains(QLatin1String("no password supplied")) ||
        why.contains(QLatin1String("pg_hba.conf")) ||
        (why.contains(QLatin1String("role \"")) && why.contains(QLatin1String("does not exist")));
    if (refused)
        return {kErrServerRefused,
                QStringLiteral("The database server %1 refused the station's sign-in (%2). Check "
                               "the user name and password in Default Settings > Database, or ask "
                               "the server's administrator. Nothing was stored.")
                    .arg(server, why),
                kEngine};
    // This test alone ignores letter case.
    const bool tls = why.contains(QLatin1String("SSL"), Qt::CaseInsensitive) ||
                     why.contains(QLatin1String("certificate"), Qt::CaseInsensitive);
    if (tls)
        return {kErrServerTls,
                QStringLiteral("The station and the database server %1 could not agree on an "
                               "encrypted connection (%2). Check TLS in Default Settings > "
                               "Database, or ask the server's administrator. Nothing was stored.")
                    .arg(server, why),
                kEngine};
    // A standby that has not taken over yet (or the only server left is one): it answers, but
    // takes no changes.
    const bool readOnly = sqlState == QLatin1String("25006") ||
                          why.contains(QLatin1String("read-only")) ||
                          why.contains(QLatin1String("hot standby"));
    if (readOnly)
        return {kErrServerDown,
                QStringLiteral("The database server %1 takes no changes at the moment: it is a "
                               "standby that has not taken over yet (%2). Nothing was stored; try "
                               "again in a minute.")
                    .arg(server, why),
                kEngine};
    const bool stopping =
        sqlState == QLatin1String("57P01") || sqlState == QLatin1String("57P02") ||
        sqlState == QLatin1String("57P03") || why.contains(QLatin1String("shutting down")) ||
        why.contains(QLatin1String("starting up")) ||
        why.contains(QLatin1String("terminating connection"));
    if (stopping)
        return {kErrServerDown,
                QStringLiteral("The database server %1 is shutting down or starting up (%2). "
                               "Nothing was stored; try again in a minute.")
                    .arg(server, why),
                kEngine};
    // Anything unrecognised reads as an unreachable server, with the original reason.
    return ServerLostError(config, reason);
}

// kErrInDoubt, with the reason, when given, in brackets after the server's description.
StationError ServerInDoubtError(const ServerConfig& config, const QString& reason) {
    QString text = QStringLiteral("The connection to the database server %1 was lost while the "
                                  "change was being stored")
                       .arg(config.describe());
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason.simplified() + QLatin1Char(')');
    text += QStringLiteral(": whether it was stored is not known. Look at the list of visitors "
                           "once the server is back before you try again.");
    return StationError{kErrInDoubt, text, kEngine};
}

// kErrServerDown, with the simplified reason, if any, in brackets.
StationError ServerLostError(const ServerConfig& config, const QString& reason) {
    QString text =
        QStringLiteral("The database server %1 cannot be reached").arg(config.describe());
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason.simplified() + QLatin1Char(')');
    text += QStringLiteral(". Nothing was stored; try again once the server is back.");
    return StationError{kErrServerDown, text, kEngine};
}

// Opens the configured database with the given lock timeout. Returns null with *error set when the
// connection fails.
std::unique_ptr<EngineSession> OpenPgSession(const ServerConfig& config, int busyTimeoutMs,
                                             StationError* error) {
    PGconn* conn = connect(config, config.database, busyTimeoutMs, error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgSession>(config, conn);
}

// Null for a session of another engine.
PGconn* PgConnection(EngineSession& session) {
    auto* pg = dynamic_cast<PgSession*>(&session);
    return pg ? pg->conn() : nullptr;
}

// The static_cast does not check the type, so the session must be a PgSession.
StationError PgSessionError(EngineSession& session, const PGresult* result, const QString& sql) {
    auto& pg = static_cast<PgSession&>(session);
    return resultError(pg.conn(), result, sql, pg.config());
}

// Opens a one-off connection to `database`, runs `sql` when it is not empty, and closes the
// connection before returning. With an empty sql it only signs in and, if asked, reports the
// server's version. The lock timeout here is the 1 ms minimum.
bool PgAdminExecute(const ServerConfig& config, const QString& database, const QString& sql,
                    StationError* error, QString* serverVersion) {
    PGconn* conn = connect(config, database, 0, error);
    if (!conn)
        return false;
    if (serverVersion)
        *serverVersion = QString::fromUtf8(PQparameterStatus(conn, "server_version"));
    bool ok = true;
    if (!sql.isEmpty()) {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            *error = resultError(conn, result, sql, config);
        PQclear(result);
    }
    PQfinish(conn);
    return ok;
}

// ---- The dialect

QString PgDialect::driverName() const {
    return QStringLiteral("libpq");
}

QString PgDialect::engineName() const {
    return kEngine;
}

// Server databases are never opened or created as files, so both calls fail with kErrDataLayer.
bool PgDialect::openExisting(QSqlDatabase&, const QString&, int, StationError* error) const {
    *error = StationError{kErrDataLayer, QStringLiteral("A server database is no file."), kEngine};
    return false;
}

bool PgDialect::createNew(QSqlDatabase&, const QString&, int, StationError* error) const {
    *error = StationError{kErrDataLayer, QStringLiteral("A server database is no file."), kEngine};
    return false;
}

// Does nothing: the server's lock timeout is set at connect and through PgSession::setBusyTimeout.
void PgDialect::setBusyTimeout(QSqlDatabase&, int) const {}

// Gives a fixed, generic error; errors on this engine are translated by resultError.
StationError PgDialect::translate(const QSqlDatabase&, const QSqlError&) const {
    return StationError{kErrDataLayer, QStringLiteral("PostgreSQL error"), kEngine};
}

QStringList PgDialect::upgradeIndexes() const {
    // A card number is registered once, whichever station registers it (letter case ignored).
    return {QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PredefinedList_RFCardID "
                           "ON PredefinedList (RFCardID)")};
}

QStringList PgDialect::replaceView(const QString& name, const QString& select) const {
    // Dropped and created again, as two statements. identifier lower-cases the name before quoting
    // it.
    return {QStringLiteral("DROP VIEW ") + identifier(name),
            QStringLiteral("CREATE VIEW ") + identifier(name) + QStringLiteral(" AS ") + select};
}

QList<SqlDialect::AddedIndex> PgDialect::addedIndexes() const {
    // Reports by name: the index holds their whole order, nulls first as the reports sort them.
    // The report's view hands its rows over in the order of their ID, which the server keeps: it
    // sorts them again for the report's order until the view leaves the order to its readers.
    // A desk's key of each new visit: after a COMMIT whose answer was lost, the desk finds by it
    // whether the visit was stored. The column comes first, under the name of its index, so that
    // a database that lacks the index gets both.
    return {{QStringLiteral("Labels_Name"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS Labels_Name ON Labels (Name NULLS FIRST, "
                            "LogInTime NULLS FIRST, LogOutTime NULLS FIRST, ID)")},
            {QStringLiteral("Labels_WriteKey"),
             QStringLiteral("ALTER TABLE Labels ADD COLUMN IF NOT EXISTS WriteKey uuid")},
            {QStringLiteral("Labels_WriteKey"),
             QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS Labels_WriteKey ON Labels "
                            "(WriteKey)")},
            // The senders' look for due notices, and a visit's delete finding its notices.
            {QStringLiteral("NoticeOutbox_Due"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS NoticeOutbox_Due ON NoticeOutbox (Status, "
                            "NextAttempt)")},
            {QStringLiteral("NoticeOutbox_Visit"),
             QStringLiteral("CREATE INDEX IF NOT EXISTS NoticeOutbox_Visit ON NoticeOutbox "
                            "(VisitID)")}};
}

QList<SqlDialect::AddedIndex> PgDialect::addedTables() const {
    // The site's pictures: every desk reads them, and they go with their visit.
    QList<AddedIndex> tables{
        {QStringLiteral("VisitPictures"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS VisitPictures (VisitID integer NOT NULL "
                        "REFERENCES Labels (ID) ON DELETE CASCADE, FileName text NOT NULL, "
                        "Picture bytea NOT NULL, PRIMARY KEY (VisitID, FileName))")},
        // The roll call at the muster point: one running at a time for the site (the unique
        // Running column holds a 1 only while it runs), and its snapshot of the people.
        {QStringLiteral("RollCalls"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS RollCalls (ID integer GENERATED BY "
                        "DEFAULT AS IDENTITY PRIMARY KEY, Token text NOT NULL UNIQUE, Running "
                        "integer UNIQUE CHECK (Running = 1), StartedAt varchar(19) NOT NULL, "
                        "EndedAt varchar(19), Drill integer NOT NULL DEFAULT 0, StartedBy "
                        "text NOT NULL, EndedBy text, Version bigint NOT NULL DEFAULT 0)")},
        {QStringLiteral("RollCallPeople"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS RollCallPeople (RollCallID integer NOT "
                        "NULL REFERENCES RollCalls (ID) ON DELETE CASCADE, VisitID integer "
                        "NOT NULL, Section integer NOT NULL, TypeID integer, Name text, "
                        "CheckIn varchar(19), CheckOut varchar(19), Info1 text, Info2 text, "
                        "Card text, MarkedBy text, MarkedAt varchar(19), PRIMARY KEY "
                        "(RollCallID, VisitID))")},
        {QStringLiteral("ExpectedVisits"), CreateExpectedVisitsTable(*this)},
        // The outbox of notices to hosts: its rows go with their visit.
        {QStringLiteral("NoticeOutbox"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS NoticeOutbox (ID bigint GENERATED BY "
                        "DEFAULT AS IDENTITY PRIMARY KEY, VisitID integer REFERENCES Labels "
                        "(ID) ON DELETE CASCADE, Kind varchar(10) NOT NULL, Recipient text, "
                        "RecipientName text, Subject text, Body text, Attachment bytea, "
                        "AttachmentName text, Status varchar(10) NOT NULL, Attempts integer "
                        "NOT NULL DEFAULT 0, NextAttempt varchar(19) COLLATE \"C\" NOT NULL, "
                        "LastError text, Created varchar(19) COLLATE \"C\" NOT NULL, Sent "
                        "varchar(19) COLLATE \"C\")")}};
    // The visits whose overstay was told of, so that no desk tells of one twice.
    tables << AddedIndex{QStringLiteral("OverstayNotices"),
                         QStringLiteral("CREATE TABLE IF NOT EXISTS OverstayNotices (VisitID "
                                        "integer PRIMARY KEY REFERENCES Labels (ID) ON DELETE "
                                        "CASCADE, Noticed varchar(19) COLLATE \"C\" NOT NULL)")};
    // The host directory and each visit's host.
    tables << hostTables();
    return tables;
}

// Uses lower(?) because the catalogs hold unquoted names in lower case. Only the current schema is
// searched.
QString PgDialect::tableExistsQuery() const {
    return QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND "
                          "tablename = lower(?)");
}

QString PgDialect::indexExistsQuery() const {
    return QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                          "AND indexname = lower(?)");
}

QString PgDialect::viewExistsQuery() const {
    return QStringLiteral("SELECT viewname FROM pg_views WHERE schemaname = current_schema() "
                          "AND viewname = lower(?)");
}

QString PgDialect::minutesBetween(const QString& from, const QString& to) const {
    // Both times are cut to the minute before subtracting, so whole clock minutes are counted:
    // 09:59:59 to 10:00:00 gives 1, and 10:00:00 to 10:00:59 gives 0. The difference is a multiple
    // of 60 seconds, so the division is exact.
    return QStringLiteral("(CAST(EXTRACT(EPOCH FROM (date_trunc('minute', CAST(%2 AS timestamp)) - "
                          "date_trunc('minute', CAST(%1 AS timestamp)))) AS bigint) / 60)")
        .arg(from, to);
}

QString PgDialect::addMinutes(const QString& date, const QString& minutes) const {
    // The minutes pass through text to integer, so a number and numeric text both work. The sum
    // comes back as stored date text.
    return asDateText(QStringLiteral("CAST(%1 AS timestamp) + CAST(CAST(%2 AS text) AS integer) * "
                                     "INTERVAL '1 minute'")
                          .arg(date, minutes));
}

QString PgDialect::dayAtTime(const QString& date, const QString& clockTime) const {
    // The day of `date` at the clock time `clockTime`, as stored date text.
    return asDateText(
        QStringLiteral("CAST(CAST(%1 AS timestamp) AS date) + CAST(CAST(%2 AS text) AS time)")
            .arg(date, clockTime));
}

QString PgDialect::likeEscape() const {
    return QStringLiteral(" ESCAPE '\\'");
}

QString PgDialect::nullSafeEquals(const QString& a, const QString& b) const {
    // True when both sides are null, unlike =.
    return a + QStringLiteral(" IS NOT DISTINCT FROM ") + b;
}

// Every transaction states its isolation: the locks below order the writers, and each statement
// must then see what the writer before it committed, whatever the database's default is.
QString PgDialect::beginWrite() const {
    // The exclusive transaction advisory lock on kWriteLockKey holds until COMMIT or ROLLBACK, so
    // writers opened this way run one after another.
    return QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(%1)")
        .arg(kWriteLockKey);
}

// NewRows takes the write key shared, so such writers run side by side but wait for, and hold off,
// an Everything writer. Card adds an exclusive lock on the card's key in kCardLockSpace, so two
// writers on one card, in any letter case, wait for each other.
QString PgDialect::beginWriteWithin(const WriteScope& scope) const {
    switch (scope.kind) {
    case WriteScope::Kind::Everything:
        break;
    case WriteScope::Kind::NewRows:
        return QStringLiteral(
                   "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock_shared(%1)")
            .arg(kWriteLockKey);
    case WriteScope::Kind::Card:
        // The card's key is a number: no text of the card reaches the statement.
        return QStringLiteral(
                   "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock_shared(%1), "
                   "pg_advisory_xact_lock(%2, %3)")
            .arg(kWriteLockKey)
            .arg(kCardLockSpace)
            .arg(CardLockKey(scope.card));
    }
    return beginWrite();
}

QString PgDialect::beginSnapshot() const {
    // No advisory lock: check-ins of every desk go on while it reads.
    return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

// Hashes the lower-case UTF-8 bytes to 32 bits, so equal cards in any letter case get one key. The
// cast to qint32 fits the integer argument of the two-key advisory lock.
qint32 CardLockKey(const QString& card) {
    // FNV-1a over the lower-case text: stable across stations and program versions, which
    // qHash (seeded per process) is not. Numbers that only collide wait for each other.
    quint32 hash = 2166136261u;
    for (const char byte : card.toLower().toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return static_cast<qint32>(hash);
}

QString PgDialect::placeholders(const QString& sql) const {
    return numberedPlaceholders(sql, nullptr);
}

QString PgDialect::identifier(const QString& name) const {
    return quoted(name.toLower());
}

QString PgDialect::nullsOrder(bool descending) const {
    // Nulls sort as the lowest value in both directions.
    return descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
}

// One shared dialect, built on first use.
const PgDialect& PgSql() {
    static const PgDialect pg;
    return pg;
}

QString PgDialect::textColumn(const QString& name, int length, bool notNull) const {
    // Example: textColumn("Name", 50, true) gives Name citext NOT NULL, with a check named after
    // Name_max50 limiting char_length to 50. A violation comes back through resultError as "longer
    // than 50 characters". char_length counts characters, as CharacterCount does.
    return name + QStringLiteral(" citext") + (notNull ? QStringLiteral(" NOT NULL") : QString()) +
           QStringLiteral(" CONSTRAINT %1 CHECK (char_length(%2) <= %3)")
               .arg(SqlDialect::quoted(name + QStringLiteral("_max%1").arg(length)), name)
               .arg(length);
}

// Dates are the stored text "YYYY-MM-DD HH:MM:SS", as on SQLite: compared as text (in the "C"
// collation, so by their characters), and refused when they are not such a date.
QString PgDialect::dateColumn(const QString& name) const {
    // The pattern fixes the shape, and the round trip through timestamp refuses text that casts
    // but prints back differently. Text that does not cast at all fails with a date error instead.
    return name + QStringLiteral(" varchar(19) COLLATE \"C\" CONSTRAINT %1 CHECK (%2 ~ "
                                 "'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' AND "
                                 "to_char(CAST(%2 AS timestamp), 'YYYY-MM-DD HH24:MI:SS') = %2)")
                      .arg(SqlDialect::quoted(name + QStringLiteral("_date")), name);
}

// BY DEFAULT lets an insert still give its own ID.
QString PgDialect::counterColumn() const {
    return QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

// Text columns are citext.
QStringList PgDialect::schemaPrerequisites() const {
    return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")};
}

} // namespace zelkora::db
