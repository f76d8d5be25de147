#include "db/migration.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace zelkora::db {

namespace {

struct Table {
    const char* name;
    const char* key;
    QStringList columns;
};

QList<Table> tables() {
    QStringList labels{QStringLiteral("ID"),        QStringLiteral("TypeID"),
                       QStringLiteral("BadgeName"), QStringLiteral("Name"),
                       QStringLiteral("LogInTime"), QStringLiteral("LogOutTime")};
    for (const char* field : {"Field1", "Field2", "Fiedl3", "Field4", "Field5", "Field6", "Field7",
                              "Field8", "Field9", "Field10"})
        labels << QLatin1String(field);
    return {
        {"LabelTypes", "ID", {QStringLiteral("ID"), QStringLiteral("Description")}},
        {"Settings",
         "SettingID",
         {QStringLiteral("SettingID"), QStringLiteral("Description"), QStringLiteral("Value")}},
        {"PredefinedList",
         "PredListID",
         {QStringLiteral("PredListID"), QStringLiteral("FirstName"), QStringLiteral("LastName"),
          QStringLiteral("LabelTypeID"), QStringLiteral("RFCardID")}},
        {"Labels", "ID", labels},
    };
}

const QString kMarker = QStringLiteral("MigratedFrom");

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

QString selectAll(const Table& table, const QString& where = {}) {
    return QStringLiteral("SELECT ") + table.columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + QLatin1String(table.name) + where +
           QStringLiteral(" ORDER BY ") + QLatin1String(table.key);
}

StationError failure(const QString& text) {
    return LayerError(kErrDataLayer, text);
}

} // namespace

MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server) {
    MigrationReport report;
    if (!server.isServer()) {
        report.error =
            failure(QStringLiteral("No server is named in the settings (DatabaseHost)."));
        return report;
    }
    if (!QFileInfo::exists(sqlitePath)) {
        report.error =
            failure(QStringLiteral("The database file %1 does not exist.").arg(sqlitePath));
        return report;
    }
    const QString connection = QStringLiteral("zelkora-migration-source");
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        source.setDatabaseName(sqlitePath);
        if (!source.open()) {
            report.error = failure(QStringLiteral("The database file %1 cannot be opened (%2).")
                                       .arg(sqlitePath, source.lastError().text()));
        } else {
            UseServer(server);
            ReleaseConnection();
            QString why;
            if (!CreateDeliveredDatabase(QString(), nullptr, &why)) {
                report.error = failure(why);
            } else if (const VersionCheck check = CheckDatabaseVersion();
                       check.outcome != DbOutcome::Ok) {
                report.error = check.error;
            }
            QHash<QString, QPair<int, QByteArray>> sourceSums;
            if (!report.error.isError()) {
                report.error = RunInTransaction([&]() -> StationError {
                    RecordSet found;
                    if (StationError e = RunSQLReturnRS(
                            QStringLiteral("SELECT (SELECT COUNT(*) FROM Labels), (SELECT "
                                           "COUNT(*) FROM Settings WHERE Description = ?)"),
                            &found, {kMarker});
                        e.isError())
                        return e;
                    if (found.value(0, 1).toInt() > 0 || found.value(0, 0).toInt() > 0) {
                        report.refused = true;
                        return failure(found.value(0, 1).toInt() > 0
                                           ? QStringLiteral("This station's database was moved "
                                                            "to the server before; nothing was "
                                                            "copied.")
                                           : QStringLiteral("The server already holds visits; "
                                                            "nothing was copied."));
                    }
                    for (const Table& table : tables()) {
                        if (StationError e =
                                RunSQL(QStringLiteral("DELETE FROM ") + QLatin1String(table.name));
                            e.isError())
                            return e;
                        QSqlQuery read(source);
                        read.setForwardOnly(true);
                        QCryptographicHash hash(QCryptographicHash::Md5);
                        int rows = 0;
                        if (read.exec(selectAll(table))) {
                            QStringList marks(table.columns.size(), QStringLiteral("?"));
                            const QString insert =
                                QStringLiteral("INSERT INTO ") + QLatin1String(table.name) +
                                QStringLiteral(" (") + table.columns.join(QStringLiteral(", ")) +
                                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                                QLatin1Char(')');
                            while (read.next()) {
                                QVariantList row;
                                for (int c = 0; c < table.columns.size(); ++c)
                                    row << read.value(c);
                                addRow(&hash, row);
                                ++rows;
                                if (StationError e = RunSQL(insert, row); e.isError())
                                    return e;
                            }
                        } else if (!read.lastError().text().contains(QLatin1String("no such"))) {
                            return failure(read.lastError().text());
                        }
                        sourceSums.insert(QLatin1String(table.name), {rows, hash.result()});
                        // The next ID after the copied ones.
                        if (StationError e = RunSQL(
                                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                               "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                                    .arg(QString::fromLatin1(table.name).toLower(),
                                         QString::fromLatin1(table.key).toLower()));
                            e.isError())
                            return e;
                    }
                    return RunSQL(
                        QStringLiteral("INSERT INTO Settings (Description, Value) VALUES (?, ?)"),
                        QVariantList{kMarker,
                                     QString(sqlitePath + QLatin1Char(' ') +
                                             QDateTime::currentDateTime().toString(Qt::ISODate))
                                         .left(255)});
                });
            }
            // Both sides compared, table by table.
            for (const Table& table : tables()) {
                if (report.error.isError())
                    break;
                QCryptographicHash hash(QCryptographicHash::Md5);
                int rows = 0;
                const StationError e = RunSQLForEach(
                    selectAll(table, QLatin1String(table.name) == QLatin1String("Settings")
                                         ? QStringLiteral(" WHERE Description <> ?")
                                         : QString()),
                    QLatin1String(table.name) == QLatin1String("Settings") ? QVariantList{kMarker}
                                                                           : QVariantList{},
                    1000, [&](const RecordSet& slice) {
                        for (int r = 0; r < slice.rowCount(); ++r) {
                            QVariantList row;
                            for (int c = 0; c < slice.fieldCount(); ++c)
                                row << slice.value(r, c);
                            addRow(&hash, row);
                            ++rows;
                        }
                        return true;
                    });
                if (e.isError()) {
                    report.error = e;
                    break;
                }
                const auto [sourceRows, sourceSum] = sourceSums.value(QLatin1String(table.name));
                const bool same = rows == sourceRows && hash.result() == sourceSum;
                report.lines << QStringLiteral("%1: %2 rows, checksum %3 on the file; %4 rows, "
                                               "checksum %5 on the server%6")
                                    .arg(QLatin1String(table.name))
                                    .arg(sourceRows)
                                    .arg(QString::fromLatin1(sourceSum.toHex()))
                                    .arg(rows)
                                    .arg(QString::fromLatin1(hash.result().toHex()))
                                    .arg(same ? QString() : QStringLiteral(": DIFFERENT"));
                if (!same)
                    report.error = failure(QStringLiteral("The copy of %1 differs from the file.")
                                               .arg(QLatin1String(table.name)));
            }
            source.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return report;
}

} // namespace zelkora::db
