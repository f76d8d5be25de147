#pragma once

#include "util/error.h"

#include <QList>
#include <QString>
#include <optional>

namespace zelkora::db {

// The host directory: the people visitors come to see (table Hosts), and the host each visit
// was for (table VisitHosts, one row per visit, removed with its visit). Hosts are never
// deleted, only made inactive, so an old visit keeps its host.

// The longest texts the Hosts columns hold, in characters.
inline constexpr int kHostNameSize = 50; // LastName, FirstName, Department, Phone
inline constexpr int kHostEMailSize = 254;
inline constexpr int kHostExternalIdSize = 255;

// Where a host row came from: typed in or imported from a file, or kept by the directory sync
// (which alone may make its hosts inactive when they leave the directory).
inline constexpr char kHostSourceLocal[] = "local";
inline constexpr char kHostSourceLdap[] = "ldap";

struct Host {
    qint32 id = 0; // 0 for a host not stored yet
    QString lastName;
    QString firstName;
    QString eMail;
    QString phone;
    QString department;
    bool active = true;
    QString source = QLatin1String(kHostSourceLocal);
    QString externalId; // the directory's key of the person (its DN); empty for local hosts

    // "First Last", or the last name alone: what the entry form stores and prints.
    QString displayName() const;
};

// Every host, or only the active ones, ordered by last name, first name and ID.
StationError ListHosts(bool activeOnly, QList<Host>* hosts);
// The host with that ID; nothing when there is none.
StationError FindHost(qint32 id, std::optional<Host>* host);
// Stores a new host and hands back its ID. A text longer than its column fails the insert.
StationError AddHost(const Host& host, qint32* id);
// Writes every column of host `host.id`; fails when no such host exists.
StationError UpdateHost(const Host& host);
// Makes a host active or inactive; fails when no such host exists.
StationError SetHostActive(qint32 id, bool active);
// The ID of the host of that e-mail address (letter case ignored), the lowest when several
// share it; 0 when there is none.
StationError FindHostByEMail(const QString& eMail, qint32* id);
// The ID of the host the directory sync keeps under `externalId`; 0 when there is none.
StationError FindHostByExternalId(const QString& source, const QString& externalId, qint32* id);
// Makes every host of `source` whose ID is not in `kept` inactive; their count in `deactivated`.
StationError DeactivateHostsExcept(const QString& source, const QList<qint32>& kept,
                                   int* deactivated);

// Records that visit `visitId` was for host `hostId`. Meant for the check-in's own transaction.
StationError LinkVisitHost(qint32 visitId, qint32 hostId);

// The host of a visit as it is now in the directory.
struct VisitHost {
    qint32 hostId = 0;
    QString name; // displayName()
    QString eMail;
    QString phone;
    QString department;
    bool active = true;
};
// The host of visit `visitId`; nothing when the visit was for no host of the directory.
StationError FindVisitHost(qint32 visitId, std::optional<VisitHost>* host);

} // namespace zelkora::db
