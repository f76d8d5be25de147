#include "db/hosts.h"
#include "db/sqldialect.h"

namespace zelkora::db {

QList<SqlDialect::AddedIndex> SqlDialect::hostTables() const {
    // VisitHosts goes with its visit (ON DELETE CASCADE where the engine enforces it; SQLite's
    // trigger in its own dialect does it there). HostID has no reference: hosts are never
    // deleted, and a copy of the site may bring the visits before the directory.
    const QString hosts =
        QStringLiteral("CREATE TABLE IF NOT EXISTS Hosts (ID") + counterColumn() +
        QStringLiteral(", ") + textColumn(QStringLiteral("LastName"), kHostNameSize, true) +
        QStringLiteral(", ") + textColumn(QStringLiteral("FirstName"), kHostNameSize, false) +
        QStringLiteral(", ") + textColumn(QStringLiteral("EMail"), kHostEMailSize, false) +
        QStringLiteral(", ") + textColumn(QStringLiteral("Phone"), kHostNameSize, false) +
        QStringLiteral(", ") + textColumn(QStringLiteral("Department"), kHostNameSize, false) +
        QStringLiteral(", Active integer NOT NULL DEFAULT 1, ") +
        textColumn(QStringLiteral("Source"), 16, true) + QStringLiteral(", ") +
        textColumn(QStringLiteral("ExternalID"), kHostExternalIdSize, false) + QLatin1Char(')');
    return {{QStringLiteral("Hosts"), hosts},
            {QStringLiteral("VisitHosts"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS VisitHosts (VisitID integer NOT NULL "
                            "PRIMARY KEY REFERENCES Labels (ID) ON DELETE CASCADE, HostID "
                            "integer NOT NULL)")}};
}

} // namespace zelkora::db
