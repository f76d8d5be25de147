/*
 * Keeps the host directory in table Hosts and a visit's link to its host in VisitHosts. hostAt
 * reads a row by position in kColumns order, while values() binds the eight writable columns in
 * the order of the insert and the update, so each list must change with its SQL. Single-row
 * updates check rowsAffected and report an unknown ID as kErrItemNotFound; ID lookups go through
 * firstId, which turns no result into 0.
 */
#include "db/hosts.h"

#include "db/accessdatabase.h"
#include "util/errorcodes.h"

#include <QSet>
#include <QVariantList>

namespace zelkora::db {

namespace {

constexpr char kColumns[] =
    "ID, LastName, FirstName, EMail, Phone, Department, Active, Source, ExternalID";

// Empty texts are stored as null, as the visits' are.
QVariant text(const QString& value) {
    // A null QVariant typed as QString rather than an untyped one; on reading, toString turns the
    // NULL back into empty text.
    return value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}

Host hostAt(const RecordSet& rows, int row) {
    Host host;
    host.id = rows.value(row, 0).toInt();
    host.lastName = rows.value(row, 1).toString();
    host.firstName = rows.value(row, 2).toString();
    host.eMail = rows.value(row, 3).toString();
    host.phone = rows.value(row, 4).toString();
    host.department = rows.value(row, 5).toString();
    // Any nonzero Active counts as active, matching the Active <> 0 filters.
    host.active = rows.value(row, 6).toInt() != 0;
    host.source = rows.value(row, 7).toString();
    host.externalId = rows.value(row, 8).toString();
    return host;
}

QVariantList values(const Host& host) {
    return {text(host.lastName),   text(host.firstName), text(host.eMail),  text(host.phone),
            text(host.department), host.active ? 1 : 0,  text(host.source), text(host.externalId)};
}

StationError noSuchHost(qint32 id, const char* source) {
    return {kErrItemNotFound, QStringLiteral("There is no host %1.").arg(id),
            QLatin1String(source)};
}

// Gives 0 both for no row and for a NULL value, which SELECT MIN(ID) returns when nothing matches,
// since a null value's toInt is 0.
StationError firstId(const QString& sql, const QVariantList& values, qint32* id) {
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(sql, &rows, values); e.isError())
        return e;
    *id = rows.isEmpty() ? 0 : rows.value(0, 0).toInt();
    return {};
}

} // namespace

// Leaves out the blank when either name is empty: 'Eva' with no last name gives 'Eva'; both empty
// give empty text.
QString Host::displayName() const {
    if (firstName.isEmpty())
        return lastName;
    if (lastName.isEmpty())
        return firstName;
    return firstName + QLatin1Char(' ') + lastName;
}

// The list is cleared only after the query succeeds, so on error the caller's list is untouched.
// Without activeOnly, %2 is empty and every row is listed.
StationError ListHosts(bool activeOnly, QList<Host>* hosts) {
    RecordSet rows;
    const QString sql = QStringLiteral("SELECT %1 FROM Hosts %2 ORDER BY LastName, FirstName, ID")
                            .arg(QLatin1String(kColumns),
                                 activeOnly ? QStringLiteral("WHERE Active <> 0") : QString());
    if (StationError e = RunSQLReturnRS(sql, &rows); e.isError())
        return e;
    hosts->clear();
    hosts->reserve(rows.rowCount());
    for (int row = 0; row < rows.rowCount(); ++row)
        hosts->append(hostAt(rows, row));
    return {};
}

StationError FindHost(qint32 id, std::optional<Host>* host) {
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(
            QStringLiteral("SELECT %1 FROM Hosts WHERE ID = ?").arg(QLatin1String(kColumns)), &rows,
            {id});
        e.isError())
        return e;
    *host = rows.isEmpty() ? std::nullopt : std::optional<Host>(hostAt(rows, 0));
    return {};
}

StationError AddHost(const Host& host, qint32* id) {
    // The new row's ID comes back from the insert itself: another desk may add a host meanwhile.
    return RunInTransaction([&]() -> StationError {
        RecordSet rows;
        if (StationError e = RunSQLReturnRS(
                QStringLiteral("INSERT INTO Hosts (LastName, FirstName, EMail, Phone, Department, "
                               "Active, Source, ExternalID) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                               "RETURNING ID"),
                &rows, values(host));
            e.isError())
            return e;
        *id = rows.value(0, 0).toInt();
        return {};
    });
}

StationError UpdateHost(const Host& host) {
    QVariantList bound = values(host);
    bound << host.id;
    ExecResult done;
    if (StationError e = RunSQL(QStringLiteral("UPDATE Hosts SET LastName = ?, FirstName = ?, "
                                               "EMail = ?, Phone = ?, Department = ?, Active = ?, "
                                               "Source = ?, ExternalID = ? WHERE ID = ?"),
                                bound, &done);
        e.isError())
        return e;
    return done.rowsAffected == 0 ? noSuchHost(host.id, "UpdateHost") : StationError{};
}

StationError SetHostActive(qint32 id, bool active) {
    ExecResult done;
    if (StationError e = RunSQL(QStringLiteral("UPDATE Hosts SET Active = ? WHERE ID = ?"),
                                {active ? 1 : 0, id}, &done);
        e.isError())
        return e;
    return done.rowsAffected == 0 ? noSuchHost(id, "SetHostActive") : StationError{};
}

StationError FindHostByEMail(const QString& eMail, qint32* id) {
    // The column ignores letter case on both engines.
    return firstId(QStringLiteral("SELECT MIN(ID) FROM Hosts WHERE EMail = ?"), {eMail}, id);
}

StationError FindHostByExternalId(const QString& source, const QString& externalId, qint32* id) {
    return firstId(QStringLiteral("SELECT MIN(ID) FROM Hosts WHERE Source = ? AND ExternalID = ?"),
                   {source, externalId}, id);
}

// Reads the active hosts of `source`, then deactivates those not in `kept` one at a time. A
// failure stops the loop: hosts already deactivated stay so, and *deactivated counts them. Hosts
// of other sources are never touched.
StationError DeactivateHostsExcept(const QString& source, const QList<qint32>& kept,
                                   int* deactivated) {
    *deactivated = 0;
    const QSet<qint32> keep(kept.cbegin(), kept.cend());
    RecordSet rows;
    if (StationError e =
            RunSQLReturnRS(QStringLiteral("SELECT ID FROM Hosts WHERE Source = ? AND Active <> 0"),
                           &rows, {source});
        e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qint32 id = rows.value(row, 0).toInt();
        if (keep.contains(id))
            continue;
        if (StationError e = SetHostActive(id, false); e.isError())
            return e;
        ++*deactivated;
    }
    return {};
}

StationError LinkVisitHost(qint32 visitId, qint32 hostId) {
    return RunSQL(QStringLiteral("INSERT INTO VisitHosts (VisitID, HostID) VALUES (?, ?)"),
                  {visitId, hostId});
}

// With no VisitHosts row the subquery yields NULL, which matches no ID, so the result is empty; a
// link to an ID absent from Hosts gives nothing too.
StationError FindVisitHost(qint32 visitId, std::optional<VisitHost>* host) {
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(
            QStringLiteral("SELECT %1 FROM Hosts WHERE ID = (SELECT HostID FROM VisitHosts WHERE "
                           "VisitID = ?)")
                .arg(QLatin1String(kColumns)),
            &rows, {visitId});
        e.isError())
        return e;
    if (rows.isEmpty()) {
        host->reset();
        return {};
    }
    // The name is built at read time, so a renamed host shows the new name on old visits.
    const Host found = hostAt(rows, 0);
    *host = VisitHost{found.id,    found.displayName(), found.eMail,
                      found.phone, found.department,    found.active};
    return {};
}

} // namespace zelkora::db
