/*
 * Brings the hosts table in line with a staff directory over LDAP. readDirectory opens and, where
 * asked, secures the connection, signs in and pages through a subtree search. It turns each entry
 * into a Person whose DN becomes the host's external id. SyncHostsFromLdap then writes them in one
 * database transaction and passes the ids it kept to DeactivateHostsExcept. When a TLS connection
 * fails, tlsError opens a second, unchecked handshake to tell a refused certificate from an
 * unreachable server. ReadLdapSettings and SaveLdapSettings move the settings through the settings
 * store.
 */
#include "hosts/ldapsync.h"

#include "db/accessdatabase.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <memory>
#include <vector>

// Defined before <ldap.h> so that the library's deprecated calls stay undeclared; this file uses
// only the _ext, _len and SASL-bind forms.
#define LDAP_DEPRECATED 0
#include <ldap.h>

namespace zelkora::hosts {

namespace {

// The source that every error of this file reports.
constexpr char kSource[] = "SyncHostsFromLdap";

StationError directoryError(const QString& what, int code) {
    // Joins `what` with the library's own text for `code`, so each caller names only the step that
    // failed.
    return {kErrDirectory,
            QStringLiteral("The staff directory %1: %2.")
                .arg(what, QString::fromUtf8(ldap_err2string(code))),
            QLatin1String(kSource)};
}

// Deleters for std::unique_ptr, so that every early return below closes the connection or frees
// the answer.
struct LdapCloser {
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct MessageFreer {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};

// The first value of `attribute` in `entry`, as UTF-8 text; empty when it has none.
QString firstValue(LDAP* ld, LDAPMessage* entry, const QString& attribute) {
    // An attribute left unset in the settings is not asked for at all.
    if (attribute.isEmpty())
        return {};
    const QByteArray name = attribute.toUtf8();
    berval** values = ldap_get_values_len(ld, entry, name.constData());
    if (!values)
        return {};
    QString value;
    // Only the first value counts; its length is taken from bv_len rather than from a terminating
    // NUL.
    if (values[0])
        value = QString::fromUtf8(values[0]->bv_val, static_cast<qsizetype>(values[0]->bv_len))
                    .trimmed();
    // Freed on both paths once the value has been copied into a QString.
    ldap_value_free_len(values);
    return value;
}

// The DN is kept beside the host because it names the entry in skip reasons as well as becoming
// the host's external id.
struct Person {
    QString dn;
    db::Host host;
};

// The server's own words on the last failure, when it gave any ("TLS: peer cert untrusted...").
QString diagnostic(LDAP* ld) {
    char* text = nullptr;
    if (ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &text) != LDAP_OPT_SUCCESS || !text)
        return {};
    const QString message = QString::fromUtf8(text).trimmed();
    // The string the option handed back is freed once it is copied.
    ldap_memfree(text);
    return message;
}

// Whether the server answers TLS when its certificate is not checked: then a failure with the
// check was the certificate's. Nothing is sent but the handshake.
bool answersUncheckedTls(const LdapSettings& s) {
    // A connection of its own, so the options of the one that failed are left as they were.
    LDAP* raw = nullptr;
    const QByteArray uri = s.uri.toUtf8();
    if (ldap_initialize(&raw, uri.constData()) != LDAP_SUCCESS)
        return false;
    const std::unique_ptr<LDAP, LdapCloser> ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    timeval timeout{s.timeoutSeconds, 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout);
    const int never = LDAP_OPT_X_TLS_NEVER;
    // Certificate checking is turned off, and the new context made next makes the setting apply to
    // this connection.
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &never);
    const int server = 0;
    if (ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &server) != LDAP_OPT_SUCCESS)
        return false;
    if (s.uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive))
        return ldap_connect(ld.get()) == LDAP_SUCCESS;
    return ldap_start_tls_s(ld.get(), nullptr, nullptr) == LDAP_SUCCESS;
}

// A connection over TLS that failed: a certificate the check refused is told as such, naming
// what it was checked against; otherwise the library's reason.
StationError tlsError(LDAP* ld, const LdapSettings& s, int code) {
    // Names what the certificate was checked against, for the message.
    const QString against = s.caFile.isEmpty()
                                ? QStringLiteral("the system's certificate authorities")
                                : QStringLiteral("the CA file %1").arg(s.caFile);
    // The certificate is blamed only when the unchecked handshake succeeds. If the server cannot
    // be reached even then, the diagnostic or the library's reason is given instead.
    if (answersUncheckedTls(s))
        return {kErrDirectory,
                QStringLiteral("The staff directory at %1 was refused: its certificate is not "
                               "signed by %2, or does not name the server.")
                    .arg(s.uri, against),
                QLatin1String(kSource)};
    QString why = diagnostic(ld);
    // GnuTLS leaves no words of its own.
    if (why.isEmpty() || why == QLatin1String("(unknown error code)"))
        why = QString::fromUtf8(ldap_err2string(code));
    return {kErrDirectory,
            QStringLiteral("The staff directory at %1 could not be reached over TLS: %2.")
                .arg(s.uri, why),
            QLatin1String(kSource)};
}

// Asks for TLS with the server's certificate checked against the settings' CA file.
StationError prepareTls(LDAP* ld, const LdapSettings& s) {
    // The CA file is checked here so that an unreadable one is reported by name, not as a failed
    // handshake later.
    if (!s.caFile.isEmpty()) {
        const QFileInfo ca(s.caFile);
        if (!ca.isFile() || !ca.isReadable())
            return {
                kErrDirectory,
                QStringLiteral("The staff directory's CA file %1 cannot be read.").arg(s.caFile),
                QLatin1String(kSource)};
        const QByteArray path = QFile::encodeName(s.caFile);
        // encodeName gives the path in the file system's own encoding.
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, path.constData());
    }
    // DEMAND makes the handshake fail when the certificate cannot be verified or does not name the
    // server.
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // The options above take effect in a context of this connection's own.
    const int server = 0;
    // A context that cannot be built goes through tlsError, which probes the server before it
    // gives a reason.
    if (int rc = ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &server); rc != LDAP_OPT_SUCCESS)
        return tlsError(ld, s, rc);
    return {};
}

// Deleters for the page control this file creates and for the array of controls the server
// returns.
struct ControlFreer {
    void operator()(LDAPControl* control) const { ldap_control_free(control); }
};
struct ControlsFreer {
    void operator()(LDAPControl** controls) const { ldap_controls_free(controls); }
};

// Takes the answer's entries into `people`.
void readEntries(LDAP* ld, LDAPMessage* answer, const LdapSettings& s, QList<Person>* people) {
    // Walks every entry of one page; an entry without a DN gets an empty one.
    for (LDAPMessage* entry = ldap_first_entry(ld, answer); entry;
         entry = ldap_next_entry(ld, entry)) {
        Person person;
        if (char* dn = ldap_get_dn(ld, entry)) {
            person.dn = QString::fromUtf8(dn);
            ldap_memfree(dn);
        }
        person.host.lastName = firstValue(ld, entry, s.lastName);
        person.host.firstName = firstValue(ld, entry, s.firstName);
        person.host.eMail = firstValue(ld, entry, s.eMail);
        person.host.phone = firstValue(ld, entry, s.phone);
        person.host.department = firstValue(ld, entry, s.department);
        // Every host read here is marked as the directory's and keyed by its DN, which is how the
        // next sync finds it again.
        person.host.source = QLatin1String(db::kHostSourceLdap);
        person.host.externalId = person.dn;
        people->append(std::move(person));
    }
}

// Beyond this many entries the answer is not a staff list: a server that keeps handing out
// pages is stopped rather than followed forever.
constexpr qsizetype kMaxEntries = 1000000;

// Binds and reads every person the settings' search finds, page by page.
StationError readDirectory(const LdapSettings& s, QList<Person>* people) {
    // Checked before any connection is made: both a URI and a base DN are required.
    if (!s.configured())
        return {kErrDirectory,
                QStringLiteral("No staff directory is set: give its URI and base DN."),
                QLatin1String(kSource)};
    LDAP* raw = nullptr;
    const QByteArray uri = s.uri.toUtf8();
    // ldap_initialize only parses the URI; nothing is sent until StartTLS, the bind or the search.
    if (int rc = ldap_initialize(&raw, uri.constData()); rc != LDAP_SUCCESS)
        return directoryError(QStringLiteral("%1 cannot be used").arg(s.uri), rc);
    const std::unique_ptr<LDAP, LdapCloser> ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals are not followed, so only the server the URI names is asked.
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // One timeout serves the connection, every operation and the search itself.
    timeval timeout{s.timeoutSeconds, 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout);
    const bool ldaps = s.uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive);
    if (s.usesTls()) {
        if (StationError e = prepareTls(ld.get(), s); e.isError())
            return e;
    }
    if (s.startTls && !ldaps) {
        if (int rc = ldap_start_tls_s(ld.get(), nullptr, nullptr); rc != LDAP_SUCCESS)
            return tlsError(ld.get(), s, rc);
    }

    // Not const because berval takes a non-const pointer, and it must outlive the bind call.
    QByteArray password = s.password.toUtf8();
    berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
    const QByteArray bindDn = s.bindDn.toUtf8();
    // An empty bind DN binds with no DN, which with an empty password is an anonymous simple bind.
    if (int rc = ldap_sasl_bind_s(ld.get(), s.bindDn.isEmpty() ? nullptr : bindDn.constData(),
                                  LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
        rc != LDAP_SUCCESS) {
        // Over ldaps:// the handshake happens here: a server that cannot be reached may be
        // one whose certificate was refused.
        if (ldaps && (rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR))
            return tlsError(ld.get(), s, rc);
        // Any other failure, wrong credentials included, is reported as a refused sign-in with the
        // library's reason.
        return directoryError(QStringLiteral("at %1 refused the sign-in").arg(s.uri), rc);
    }

    const QByteArray base = s.baseDn.toUtf8();
    // An empty filter in the settings asks for every object under the base DN.
    const QByteArray filter =
        s.filter.isEmpty() ? QByteArray("(objectClass=*)") : s.filter.toUtf8();
    // Only configured attributes are asked for. `names` owns the bytes that the null-terminated
    // `attributes` array points into, so it must live through the last search.
    QList<QByteArray> names;
    for (const QString& attribute : {s.lastName, s.firstName, s.eMail, s.phone, s.department}) {
        if (!attribute.isEmpty())
            names << attribute.toUtf8();
    }
    std::vector<char*> attributes;
    for (QByteArray& name : names)
        attributes.push_back(name.data());
    attributes.push_back(nullptr);

    // The cookie the server gave with the last page; empty asks for the first, and an empty
    // one back means that was the last.
    berval cookie{0, nullptr};
    // Frees the previous page's cookie and empties it, so a response without a new cookie leaves
    // it empty and ends the loop.
    const auto freeCookie = [&cookie] {
        ber_memfree(cookie.bv_val);
        cookie = {0, nullptr};
    };
    // Frees whatever cookie is held when the function returns from inside the loop.
    const std::unique_ptr<berval, void (*)(berval*)> cookieGuard(
        &cookie, [](berval* c) { ber_memfree(c->bv_val); });
    do {
        // A page size of zero or less is raised to 1 below.
        LDAPControl* rawPage = nullptr;
        // Not critical: a server without paging answers the whole search at once, as before.
        if (int rc =
                ldap_create_page_control(ld.get(), std::max(1, s.pageSize), &cookie, 0, &rawPage);
            rc != LDAP_SUCCESS)
            return directoryError(QStringLiteral("search under %1 failed").arg(s.baseDn), rc);
        const std::unique_ptr<LDAPControl, ControlFreer> page(rawPage);
        // The control list is null-terminated, as the search expects.
        LDAPControl* controls[] = {page.get(), nullptr};
        LDAPMessage* answer = nullptr;
        const int rc =
            ldap_search_ext_s(ld.get(), base.constData(), LDAP_SCOPE_SUBTREE, filter.constData(),
                              attributes.data(), 0, controls, nullptr, &timeout, 0, &answer);
        // Owns the answer even when the search failed, so it is freed on every path.
        const std::unique_ptr<LDAPMessage, MessageFreer> result(answer);
        // A size limit that cuts the answer short fails the sync: hosts left out would be taken
        // for gone.
        if (rc != LDAP_SUCCESS)
            return directoryError(QStringLiteral("search under %1 failed").arg(s.baseDn), rc);
        // Entries are taken before the result is parsed, so a page that then fails to parse still
        // fails the whole read.
        readEntries(ld.get(), answer, s, people);
        // Checked after each page, so the list may pass the limit by up to one page before the
        // read stops.
        if (people->size() > kMaxEntries)
            return {kErrDirectory,
                    QStringLiteral("The staff directory's answer under %1 has more than %2 "
                                   "entries: give a filter that narrows it.")
                        .arg(s.baseDn)
                        .arg(kMaxEntries),
                    QLatin1String(kSource)};
        LDAPControl** rawReturned = nullptr;
        // freeit is 0, so the answer stays owned by `result`.
        if (int parsed = ldap_parse_result(ld.get(), answer, nullptr, nullptr, nullptr, nullptr,
                                           &rawReturned, 0);
            parsed != LDAP_SUCCESS)
            return directoryError(QStringLiteral("search under %1 failed").arg(s.baseDn), parsed);
        const std::unique_ptr<LDAPControl*, ControlsFreer> returned(rawReturned);
        // The old cookie is freed before the response writes the new one into the same berval.
        freeCookie();
        // A server without paging returns no paged-results control; the cookie then stays empty
        // and that was the only page.
        if (LDAPControl* response =
                ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned.get(), nullptr)) {
            // The server's size estimate is read but not used.
            ber_int_t estimate = 0;
            if (int bad = ldap_parse_pageresponse_control(ld.get(), response, &estimate, &cookie);
                bad != LDAP_SUCCESS)
                return directoryError(QStringLiteral("search under %1 failed").arg(s.baseDn), bad);
        }
    } while (cookie.bv_len > 0);
    return {};
}

} // namespace

LdapSettings ReadLdapSettings() {
    LdapSettings s;
    s.uri = GetSetting(QLatin1String(kLdapUriKey));
    s.baseDn = GetSetting(QLatin1String(kLdapBaseDnKey));
    // The struct's default filter goes along with the key.
    s.filter = GetSetting(QLatin1String(kLdapFilterKey), s.filter);
    s.bindDn = GetSetting(QLatin1String(kLdapBindDnKey));
    s.password = GetSetting(QLatin1String(kLdapPasswordKey));
    // Only the exact text "1" turns StartTLS on, as SaveLdapSettings writes it.
    s.startTls = GetSetting(QLatin1String(kLdapStartTlsKey)) == QLatin1String("1");
    s.caFile = GetSetting(QLatin1String(kLdapCaFileKey));
    // Split by position: last name, first name, e-mail, phone, department. A blank or missing
    // position keeps its default, so "cn,,email" gives last name "cn", first name "givenName" and
    // e-mail "email". An attribute saved empty reads back as its default.
    const QStringList attributes =
        GetSetting(QLatin1String(kLdapAttributesKey)).split(QLatin1Char(','));
    QString* targets[] = {&s.lastName, &s.firstName, &s.eMail, &s.phone, &s.department};
    // At most five positions are read; any further ones are ignored.
    for (qsizetype i = 0; i < attributes.size() && i < 5; ++i) {
        if (!attributes.at(i).trimmed().isEmpty())
            *targets[i] = attributes.at(i).trimmed();
    }
    return s;
}

bool SaveLdapSettings(const LdapSettings& s, QString* error) {
    // Joined in the order ReadLdapSettings splits them by.
    const QString attributes =
        QStringList{s.lastName, s.firstName, s.eMail, s.phone, s.department}.join(QLatin1Char(','));
    // All eight keys go to the store in one call.
    return SaveSettings(
        {{QLatin1String(kLdapUriKey), s.uri},
         {QLatin1String(kLdapBaseDnKey), s.baseDn},
         {QLatin1String(kLdapFilterKey), s.filter},
         {QLatin1String(kLdapBindDnKey), s.bindDn},
         {QLatin1String(kLdapPasswordKey), s.password},
         {QLatin1String(kLdapStartTlsKey), s.startTls ? QStringLiteral("1") : QStringLiteral("0")},
         {QLatin1String(kLdapCaFileKey), s.caFile},
         {QLatin1String(kLdapAttributesKey), attributes}},
        error);
}

StationError SyncHostsFromLdap(const LdapSettings& settings, LdapSyncReport* report,
                               const HostProgress& progress) {
    *report = {};
    // The directory is read whole before the database is touched, so a failed read changes nothing
    // and leaves the report cleared.
    QList<Person> people;
    if (StationError e = readDirectory(settings, &people); e.isError())
        return e;
    // Counts go into `done` and reach `report` only after the transaction succeeded.
    LdapSyncReport done;
    const QString source = QLatin1String(db::kHostSourceLdap);
    const qint64 total = people.size();
    const StationError error = db::RunInTransaction([&]() -> StationError {
        // Ids of the hosts this sync added or updated, handed to DeactivateHostsExcept at the end;
        // a skipped entry adds no id.
        QList<qint32> kept;
        for (qsizetype i = 0; i < people.size(); ++i) {
            // Progress is reported before each entry as (index, total). A false answer returns an
            // error from the transaction's function, and the sync returns that error.
            if (progress && !progress(i, total))
                return {kErrCancelled, QStringLiteral("The directory sync was stopped."),
                        QLatin1String(kSource)};
            Person& person = people[i];
            if (const QString problem = HostTextProblem(person.host); !problem.isEmpty()) {
                // The skip's line is the entry's one-based position in the directory's answer.
                done.skipped << SkippedRow{static_cast<int>(i + 1),
                                           person.dn + QStringLiteral(": ") + problem};
                continue;
            }
            // The DN becomes the external id, so a DN longer than that column cannot be stored.
            if (person.dn.size() > db::kHostExternalIdSize) {
                done.skipped << SkippedRow{static_cast<int>(i + 1),
                                           person.dn + QStringLiteral(": the DN is too long")};
                continue;
            }
            qint32 id = 0;
            if (StationError e = db::FindHostByExternalId(source, person.dn, &id); e.isError())
                return e;
            // No host of this source has the DN yet, so it is added and AddHost gives its id.
            if (id == 0) {
                if (StationError e = db::AddHost(person.host, &id); e.isError())
                    return e;
                ++done.added;
            } else {
                // The found id is set on the host so that UpdateHost writes that row.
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
    // The final progress call comes only after the transaction ended without error.
    if (progress)
        progress(total, total);
    *report = done;
    return {};
}

} // namespace zelkora::hosts
