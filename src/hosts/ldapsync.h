#pragma once

#include "hosts/hostcsv.h"
#include "util/error.h"

#include <QString>

namespace zelkora::hosts {

// Where the site keeps its staff, and which attribute holds which host column. Read only: the
// sync never writes to the directory.
struct LdapSettings {
    QString uri; // ldap://host:port or ldaps://host:port
    // Upgrades an ldap:// connection with StartTLS before signing in; ldaps:// is TLS anyway.
    bool startTls = false;
    // The certificate authorities the server's certificate must be signed by (PEM); empty for
    // the system's own. Over TLS the certificate is always checked, name included.
    QString caFile;
    QString baseDn; // where the search starts (whole subtree)
    QString filter = QStringLiteral("(objectClass=inetOrgPerson)");
    QString bindDn;   // empty for an anonymous search
    QString password; // never logged
    QString lastName = QStringLiteral("sn");
    QString firstName = QStringLiteral("givenName");
    QString eMail = QStringLiteral("mail");
    QString phone = QStringLiteral("telephoneNumber");
    QString department = QStringLiteral("departmentNumber");
    int timeoutSeconds = 15;
    // Entries asked for per page (RFC 2696), so that a directory whose size limit is below the
    // number of staff still gives them all.
    int pageSize = 500;

    bool usesTls() const {
        return startTls || uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive);
    }

    bool configured() const { return !uri.isEmpty() && !baseDn.isEmpty(); }
};

// The settings store's keys of the directory settings (the password beside the others, as the
// database password is kept).
inline constexpr char kLdapUriKey[] = "HostsLdapUri";
inline constexpr char kLdapBaseDnKey[] = "HostsLdapBaseDn";
inline constexpr char kLdapFilterKey[] = "HostsLdapFilter";
inline constexpr char kLdapBindDnKey[] = "HostsLdapBindDn";
inline constexpr char kLdapPasswordKey[] = "HostsLdapPassword";
inline constexpr char kLdapStartTlsKey[] = "HostsLdapStartTls"; // 1 StartTLS, 0 not
inline constexpr char kLdapCaFileKey[] = "HostsLdapCaFile";
// The five attribute names, comma-separated: last name, first name, e-mail, phone, department.
inline constexpr char kLdapAttributesKey[] = "HostsLdapAttributes";

LdapSettings ReadLdapSettings();
// Stores them; false with the reason in `error` when the store cannot be written.
bool SaveLdapSettings(const LdapSettings& settings, QString* error);

// What a sync did.
struct LdapSyncReport {
    int added = 0;
    int updated = 0;
    int deactivated = 0;
    QList<SkippedRow> skipped; // line: the entry's position in the answer; reason names its DN
};

// Reads every entry the filter finds under the base DN and brings the directory's hosts in line
// with it, in one transaction: an entry is found again by its DN, added when new, updated (and
// made active) otherwise; a host of the directory no longer found is made inactive, never
// deleted. An entry without a last name, or with a text longer than its column, is skipped. A
// failed search or bind, or a certificate the CA file does not vouch for, changes nothing.
StationError SyncHostsFromLdap(const LdapSettings& settings, LdapSyncReport* report,
                               const HostProgress& progress = {});

} // namespace zelkora::hosts
