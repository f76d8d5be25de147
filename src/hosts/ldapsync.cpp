#include "hosts/ldapsync.h"

#include "db/accessdatabase.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

#define LDAP_DEPRECATED 0
#include <ldap.h>

namespace zelkora::hosts {

namespace {

constexpr char kSource[] = "SyncHostsFromLdap";

StationError directoryError(const QString& what, int code) {
    return {kErrDirectory,
            QStringLiteral("The staff directory %1: %2.")
                .arg(what, QString::fromUtf8(ldap_err2string(code))),
            QLatin1String(kSource)};
}

struct LdapCloser {
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct MessageFreer {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};

// The first value of `attribute` in `entry`, as UTF-8 text; empty when it has none.
QString firstValue(LDAP* ld, LDAPMessage* entry, const QString& attribute) {
    if (attribute.isEmpty())
        return {};
    const QByteArray name = attribute.toUtf8();
    berval** values = ldap_get_values_len(ld, entry, name.constData());
    if (!values)
        return {};
    QString value;
    if (values[0])
        value = QString::fromUtf8(values[0]->bv_val, static_cast<qsizetype>(values[0]->bv_len))
                    .trimmed();
    ldap_value_free_len(values);
    return value;
}

struct Person {
    QString dn;
    db::Host host;
};

// Binds and reads every person the settings' search finds.
StationError readDirectory(const LdapSettings& s, QList<Person>* people) {
    if (!s.configured())
        return {kErrDirectory,
                QStringLiteral("No staff directory is set: give its URI and base DN."),
                QLatin1String(kSource)};
    LDAP* raw = nullptr;
    const QByteArray uri = s.uri.toUtf8();
    if (int rc = ldap_initialize(&raw, uri.constData()); rc != LDAP_SUCCESS)
        return directoryError(QStringLiteral("%1 cannot be used").arg(s.uri), rc);
    const std::unique_ptr<LDAP, LdapCloser> ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{s.timeoutSeconds, 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout);

    QByteArray password = s.password.toUtf8();
    berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
    const QByteArray bindDn = s.bindDn.toUtf8();
    if (int rc = ldap_sasl_bind_s(ld.get(), s.bindDn.isEmpty() ? nullptr : bindDn.constData(),
                                  LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
        rc != LDAP_SUCCESS)
        return directoryError(QStringLiteral("at %1 refused the sign-in").arg(s.uri), rc);

    const QByteArray base = s.baseDn.toUtf8();
    const QByteArray filter =
        s.filter.isEmpty() ? QByteArray("(objectClass=*)") : s.filter.toUtf8();
    QList<QByteArray> names;
    for (const QString& attribute : {s.lastName, s.firstName, s.eMail, s.phone, s.department}) {
        if (!attribute.isEmpty())
            names << attribute.toUtf8();
    }
    std::vector<char*> attributes;
    for (QByteArray& name : names)
        attributes.push_back(name.data());
    attributes.push_back(nullptr);
    LDAPMessage* answer = nullptr;
    const int rc =
        ldap_search_ext_s(ld.get(), base.constData(), LDAP_SCOPE_SUBTREE, filter.constData(),
                          attributes.data(), 0, nullptr, nullptr, &timeout, 0, &answer);
    const std::unique_ptr<LDAPMessage, MessageFreer> result(answer);
    // A size limit cuts the answer short: hosts left out would be taken for gone.
    if (rc != LDAP_SUCCESS)
        return directoryError(QStringLiteral("search under %1 failed").arg(s.baseDn), rc);
    for (LDAPMessage* entry = ldap_first_entry(ld.get(), answer); entry;
         entry = ldap_next_entry(ld.get(), entry)) {
        Person person;
        if (char* dn = ldap_get_dn(ld.get(), entry)) {
            person.dn = QString::fromUtf8(dn);
            ldap_memfree(dn);
        }
        person.host.lastName = firstValue(ld.get(), entry, s.lastName);
        person.host.firstName = firstValue(ld.get(), entry, s.firstName);
        person.host.eMail = firstValue(ld.get(), entry, s.eMail);
        person.host.phone = firstValue(ld.get(), entry, s.phone);
        person.host.department = firstValue(ld.get(), entry, s.department);
        person.host.source = QLatin1String(db::kHostSourceLdap);
        person.host.externalId = person.dn;
        people->append(std::move(person));
    }
    return {};
}

} // namespace

LdapSettings ReadLdapSettings() {
    LdapSettings s;
    s.uri = GetSetting(QLatin1String(kLdapUriKey));
    s.baseDn = GetSetting(QLatin1String(kLdapBaseDnKey));
    s.filter = GetSetting(QLatin1String(kLdapFilterKey), s.filter);
    s.bindDn = GetSetting(QLatin1String(kLdapBindDnKey));
    s.password = GetSetting(QLatin1String(kLdapPasswordKey));
    const QStringList attributes =
        GetSetting(QLatin1String(kLdapAttributesKey)).split(QLatin1Char(','));
    QString* targets[] = {&s.lastName, &s.firstName, &s.eMail, &s.phone, &s.department};
    for (qsizetype i = 0; i < attributes.size() && i < 5; ++i) {
        if (!attributes.at(i).trimmed().isEmpty())
            *targets[i] = attributes.at(i).trimmed();
    }
    return s;
}

bool SaveLdapSettings(const LdapSettings& s, QString* error) {
    const QString attributes =
        QStringList{s.lastName, s.firstName, s.eMail, s.phone, s.department}.join(QLatin1Char(','));
    return SaveSettings({{QLatin1String(kLdapUriKey), s.uri},
                         {QLatin1String(kLdapBaseDnKey), s.baseDn},
                         {QLatin1String(kLdapFilterKey), s.filter},
                         {QLatin1String(kLdapBindDnKey), s.bindDn},
                         {QLatin1String(kLdapPasswordKey), s.password},
                         {QLatin1String(kLdapAttributesKey), attributes}},
                        error);
}

StationError SyncHostsFromLdap(const LdapSettings& settings, LdapSyncReport* report,
                               const HostProgress& progress) {
    *report = {};
    QList<Person> people;
    if (StationError e = readDirectory(settings, &people); e.isError())
        return e;
    LdapSyncReport done;
    const QString source = QLatin1String(db::kHostSourceLdap);
    const qint64 total = people.size();
    const StationError error = db::RunInTransaction([&]() -> StationError {
        QList<qint32> kept;
        for (qsizetype i = 0; i < people.size(); ++i) {
            if (progress && !progress(i, total))
                return {kErrCancelled, QStringLiteral("The directory sync was stopped."),
                        QLatin1String(kSource)};
            Person& person = people[i];
            if (const QString problem = HostTextProblem(person.host); !problem.isEmpty()) {
                done.skipped << SkippedRow{static_cast<int>(i + 1),
                                           person.dn + QStringLiteral(": ") + problem};
                continue;
            }
            if (person.dn.size() > db::kHostExternalIdSize) {
                done.skipped << SkippedRow{static_cast<int>(i + 1),
                                           person.dn + QStringLiteral(": the DN is too long")};
                continue;
            }
            qint32 id = 0;
            if (StationError e = db::FindHostByExternalId(source, person.dn, &id); e.isError())
                return e;
            if (id == 0) {
                if (StationError e = db::AddHost(person.host, &id); e.isError())
                    return e;
                ++done.added;
            } else {
                person.host.id = id;
                if (StationError e = db::UpdateHost(person.host); e.isError())
                    return e;
                ++done.updated;
            }
            kept << id;
        }
        return db::DeactivateHostsExcept(source, kept, &done.deactivated);
    });
    if (error.isError())
        return error;
    if (progress)
        progress(total, total);
    *report = done;
    return {};
}

} // namespace zelkora::hosts
