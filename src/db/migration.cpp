#include "db/migration.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/sqlitestatement.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

namespace zelkora::db {

namespace {

using Table = StationTable;

const QList<Table>& tables() {
    return StationTables();
}

const QString kMarker = QStringLiteral("MigratedFrom");
// Rows between two progress reports.
constexpr qint64 kProgressRows = 200;

// One row as text for the checksum: values joined by a unit separator, null as \N.
void addRow(QCryptographicHash* hash, const QVariantList& row) {
    QByteArray text;
    for (const QVariant& value : row) {
        text += value.isNull() ? QByteArray("\\N") : value.toString().toUtf8();
        text += '\x1f';
    }
    text += '\x1e';
    hash->addData(text);
}

QString selectAll(const Table& table) {
    return QStringLiteral("SELECT ") + table.columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + table.name + QStringLiteral(" ORDER BY ") + table.key;
}

StationError failure(const QString& text) {
    return LayerError(kErrDataLayer, text);
}

// The station's SQLite file opened beside the layer's own connection, through the layer's open
// routine, so that it is read the same way whichever engine is in force.
class SourceFile {
public:
    bool open(const QString& path, StationError* error) {
        static QAtomicInt serial = 0;
        if (!QFileInfo::exists(path)) {
            *error = failure(QStringLiteral("The database file %1 does not exist.").arg(path));
            return false;
        }
        m_session = OpenSqliteSession(
            QStringLiteral("zelkora-migration-source-%1").arg(serial.fetchAndAddRelaxed(1)), path,
            BusyTimeout(), error);
        return m_session != nullptr;
    }

    // Hands each row of `sql` to `row` until it returns false; a table the file does not have
    // gives no rows.
    StationError forEach(const QString& sql, const std::function<bool(const QVariantList&)>& row) {
        StationError error;
        std::unique_ptr<Statement> statement = m_session->prepare(sql, false, &error);
        if (!statement)
            return error.number == kErrNoTable ? StationError{} : error;
        if (!statement->bind({}, &error))
            return error;
        const int columns = statement->columnCount();
        QVariantList values;
        Statement::Step step = Statement::Step::Done;
        while ((step = statement->step(&error)) == Statement::Step::Row) {
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << statement->value(c);
            if (!row(values))
                return {};
        }
        if (step == Statement::Step::Failed)
            return error;
        return {};
    }

    qint64 count(const QString& sql, StationError* error) {
        qint64 rows = 0;
        *error = forEach(sql, [&rows](const QVariantList& row) {
            rows = row.value(0).toLongLong();
            return false;
        });
        return rows;
    }

private:
    std::unique_ptr<EngineSession> m_session;
};

// Restores the engine in force when it was made, unless told the new one stays.
class EngineGuard {
public:
    EngineGuard()
        : m_engine(CurrentEngine())
        , m_server(CurrentServer()) {}
    ~EngineGuard() {
        if (m_keep)
            return;
        ReleaseConnection();
        if (m_engine == Engine::Postgres)
            UseServer(m_server);
        else
            UseEmbedded();
    }
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;
    void keep() { m_keep = true; }

private:
    Engine m_engine;
    ServerConfig m_server;
    bool m_keep = false;
};

// Copies, compares and seals inside the server's transaction; sets `report` as it goes.
class Copier {
public:
    Copier(SourceFile& source, const QString& sqlitePath, const MigrationControl& control,
           MigrationReport& report)
        : m_source(source)
        , m_path(sqlitePath)
        , m_control(control)
        , m_report(report) {}

    StationError countSource() {
        for (const Table& table : tables()) {
            StationError error;
            const qint64 rows =
                m_source.count(QStringLiteral("SELECT COUNT(*) FROM ") + table.name, &error);
            if (error.isError())
                return error;
            m_rows.insert(table.name, rows);
            m_progress.total += 2 * rows;
        }
        return {};
    }

    StationError run() {
        if (StationError e = refuseWhenUsed(); e.isError())
            return e;
        for (const Table& table : tables()) {
            if (StationError e = copy(table); e.isError())
                return e;
        }
        for (const Table& table : tables()) {
            if (StationError e = compare(table); e.isError())
                return e;
        }
        // Last, as setval outlives a rollback.
        for (const Table& table : tables()) {
            if (StationError e =
                    RunSQL(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                          "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                               .arg(table.name.toLower(), table.key.toLower()));
                e.isError())
                return e;
        }
        return RunSQL(
            QStringLiteral("INSERT INTO Settings (Description, Value) VALUES (?, ?)"),
            QVariantList{kMarker, QString(m_path + QLatin1Char(' ') +
                                          QDateTime::currentDateTime().toString(Qt::ISODate))
                                      .left(255)});
    }

private:
    // The copy replaces the server's tables: refused when that would lose what another desk
    // stored there (visits, or cards registered before any visit).
    StationError refuseWhenUsed() {
        RecordSet found;
        if (StationError e = RunSQLReturnRS(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM Settings WHERE Description = ?), "
                               "(SELECT COUNT(*) FROM Labels), (SELECT COUNT(*) FROM "
                               "PredefinedList)"),
                &found, {kMarker});
            e.isError())
            return e;
        const QString reasons[] = {
            QStringLiteral("This station's database was moved to the server before; nothing was "
                           "copied."),
            QStringLiteral("The server already holds visits; nothing was copied."),
            QStringLiteral("The server already holds registered cards; nothing was copied."),
        };
        for (int i = 0; i < 3; ++i) {
            if (found.value(0, i).toLongLong() > 0) {
                m_report.refused = true;
                return failure(reasons[i]);
            }
        }
        return {};
    }

    // False (and the copy ends) once the caller asked to stop.
    bool carryOn() {
        if (m_control.cancelled && m_control.cancelled()) {
            m_report.cancelled = true;
            return false;
        }
        return true;
    }
    StationError cancelledError() const {
        return failure(QStringLiteral("The move was cancelled; the server was left as it was."));
    }

    void beginTable(const Table& table) {
        m_progress.table = table.name;
        m_progress.tableRows = m_rows.value(m_progress.table);
        m_progress.tableDone = 0;
        report();
    }
    void step() {
        ++m_progress.tableDone;
        ++m_progress.done;
        if (m_progress.tableDone % kProgressRows == 0 ||
            m_progress.tableDone == m_progress.tableRows)
            report();
    }
    void report() {
        if (m_control.progress)
            m_control.progress(m_progress);
    }

    StationError copy(const Table& table) {
        beginTable(table);
        if (StationError e = RunSQL(QStringLiteral("DELETE FROM ") + table.name); e.isError())
            return e;
        QStringList marks(table.columns.size(), QStringLiteral("?"));
        const QString insert = QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                               table.columns.join(QStringLiteral(", ")) +
                               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                               QLatin1Char(')');
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 rows = 0;
        StationError written;
        const StationError read = m_source.forEach(selectAll(table), [&](const QVariantList& row) {
            if (!carryOn())
                return false;
            addRow(&hash, row);
            ++rows;
            written = RunSQL(insert, row);
            step();
            return !written.isError();
        });
        if (m_report.cancelled)
            return cancelledError();
        if (read.isError())
            return read;
        if (written.isError())
            return written;
        m_sums.insert(table.name, {rows, hash.result()});
        return {};
    }

    StationError compare(const Table& table) {
        m_progress.comparing = true;
        beginTable(table);
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 rows = 0;
        const StationError e =
            RunSQLForEach(selectAll(table), {}, 1000, [&](const RecordSet& slice) {
                for (int r = 0; r < slice.rowCount(); ++r) {
                    if (!carryOn())
                        return false;
                    QVariantList row;
                    for (int c = 0; c < slice.fieldCount(); ++c)
                        row << slice.value(r, c);
                    addRow(&hash, row);
                    ++rows;
                    step();
                }
                return true;
            });
        if (m_report.cancelled)
            return cancelledError();
        if (e.isError())
            return e;
        const auto [sourceRows, sourceSum] = m_sums.value(table.name);
        const MigrationCheck check{table.name, sourceRows, sourceSum.toHex(), rows,
                                   hash.result().toHex()};
        m_report.checks << check;
        m_report.lines << QStringLiteral("%1: %2 rows, checksum %3 on the file; %4 rows, "
                                         "checksum %5 on the server%6")
                              .arg(check.table)
                              .arg(check.fileRows)
                              .arg(QString::fromLatin1(check.fileChecksum))
                              .arg(check.serverRows)
                              .arg(QString::fromLatin1(check.serverChecksum))
                              .arg(check.same() ? QString() : QStringLiteral(": DIFFERENT"));
        if (!check.same())
            return failure(QStringLiteral("The copy of %1 differs from the file; nothing was "
                                          "copied.")
                               .arg(table.name));
        return {};
    }

    SourceFile& m_source;
    QString m_path;
    const MigrationControl& m_control;
    MigrationReport& m_report;
    QHash<QString, qint64> m_rows;
    QHash<QString, QPair<qint64, QByteArray>> m_sums;
    MigrationProgress m_progress;
};

} // namespace

StationError CountStationFile(const QString& sqlitePath, StationFileCounts* counts) {
    *counts = {};
    SourceFile source;
    StationError error;
    if (!source.open(sqlitePath, &error))
        return error;
    // One count at a time: a file without a table (an old one without the card list) counts
    // nothing there.
    const std::pair<qint64*, const char*> queries[] = {
        {&counts->visits, "SELECT COUNT(*) FROM Labels"},
        {&counts->openVisits, "SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL"},
        {&counts->cards, "SELECT COUNT(*) FROM PredefinedList"},
    };
    for (const auto& [count, sql] : queries) {
        *count = source.count(QLatin1String(sql), &error);
        if (error.isError())
            return error;
    }
    return {};
}

MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server,
                                const MigrationControl& control) {
    MigrationReport report;
    if (!server.isServer()) {
        report.error =
            failure(QStringLiteral("No server is named in the settings (DatabaseHost)."));
        return report;
    }
    SourceFile source;
    if (!source.open(sqlitePath, &report.error))
        return report;
    Copier copier(source, sqlitePath, control, report);
    if (report.error = copier.countSource(); report.error.isError())
        return report;

    // Declared first, so it ends after the engine in force before is back.
    const ExclusiveDataLayer exclusive;
    EngineGuard engine;
    UseServer(server);
    ReleaseConnection();
    QString why;
    if (!CreateDeliveredDatabase(QString(), nullptr, &why)) {
        report.error = failure(why);
        return report;
    }
    if (const VersionCheck check = CheckDatabaseVersion(); check.outcome != DbOutcome::Ok) {
        report.error = check.error;
        return report;
    }
    report.error = RunInTransaction([&copier] { return copier.run(); });
    if (!report.error.isError())
        engine.keep();
    return report;
}

} // namespace zelkora::db
