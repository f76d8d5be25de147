// The directory sync against a private slapd on loopback.
#include "db/visitwrites.h"
#include "hosts/slapdfixture.h"
#include "settings/settingsstore.h"

namespace zelkora {
namespace {

using test::freePort;
using test::kAdminPassword;
using test::kBase;

// The fixture starts slapd and its directory; this test adds nothing of its own.
class HostLdapTest : public test::SlapdTest {};

TEST_F(HostLdapTest, SyncAddsUpdatesAndMakesThoseWhoLeftInactive) {
    hosts::LdapSyncReport report;
    // The first sync adds all three people. The listing strings give name, e-mail, phone and
    // department joined by '|'.
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    EXPECT_EQ(report.added, 3);
    EXPECT_EQ(hosts(true),
              (QStringList{QStringLiteral("Anna Svensson|anna@example.test|+1 555 014|Sales"),
                           QStringLiteral("Bo Åkesson|bo@example.test|+1 555 012|Finance"),
                           QStringLiteral("Cy Young|cy@example.test|+1 555 012|Legal")}));

    // A visit of Cy's keeps its host after Cy leaves the directory.
    qint32 cy = 0;
    ASSERT_FALSE(db::FindHostByEMail(QStringLiteral("cy@example.test"), &cy).isError());
    db::NewVisit visit;
    visit.name = QStringLiteral("Visitor");
    visit.logInTime = at("2026-03-10 09:00:00");
    const db::AddedVisit added = db::AddVisit(visit);
    ASSERT_FALSE(added.error.isError());
    // Cy's visit is linked directly, with no check-in, before Cy leaves the directory.
    ASSERT_FALSE(db::LinkVisitHost(added.id, cy).isError());

    // Cy is deleted, Anna moves to Legal, and an entry without a last name is added in ou=rooms.
    ldap("ldapdelete", "uid=cy,ou=people,dc=example,dc=test\n");
    ldap("ldapmodify", "dn: uid=anna,ou=people,dc=example,dc=test\nchangetype: modify\n"
                       "replace: departmentNumber\ndepartmentNumber: Legal\n");
    ldap("ldapadd", "dn: uid=nosn,ou=rooms,dc=example,dc=test\nobjectClass: account\n"
                    "uid: nosn\n");
    // updated is 2 although only Anna changed, so every host found again counts as updated; Cy's
    // absence counts as one deactivation. The rooms entry is not added.
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 2);
    EXPECT_EQ(report.deactivated, 1);
    EXPECT_EQ(hosts(true),
              (QStringList{QStringLiteral("Anna Svensson|anna@example.test|+1 555 014|Legal"),
                           QStringLiteral("Bo Åkesson|bo@example.test|+1 555 012|Finance")}));
    // Cy stays in the full list, only inactive, so the visit's link still has a host row.
    EXPECT_EQ(hosts(false).size(), 3);
    std::optional<db::VisitHost> host;
    ASSERT_FALSE(db::FindVisitHost(added.id, &host).isError());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name, QStringLiteral("Cy Young"));
    EXPECT_FALSE(host->active);

    // Cy comes back: the same host again, active.
    ldap("ldapadd", person("cy", "Cy", "Young", "Legal"));
    // Cy comes back with the same identity and is matched to the stored row: nothing is added, all
    // three count as updated, and all three are active.
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 3);
    EXPECT_EQ(hosts(true).size(), 3);
}

TEST_F(HostLdapTest, AnEntryWithoutALastNameIsSkippedWithItsDn) {
    hosts::LdapSettings s = settings();
    s.baseDn = QLatin1String(kBase);
    // The wider filter also reaches account entries, so the desk entry is found. It lacks a last
    // name and is skipped, with its DN leading the reason.
    s.filter = QStringLiteral("(|(objectClass=inetOrgPerson)(objectClass=account))");
    ldap("ldapadd", "dn: uid=desk,ou=rooms,dc=example,dc=test\nobjectClass: account\nuid: desk\n");
    hosts::LdapSyncReport report;
    ASSERT_FALSE(hosts::SyncHostsFromLdap(s, &report).isError());
    EXPECT_EQ(report.added, 3);
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_EQ(report.skipped[0].reason,
              QStringLiteral("uid=desk,ou=rooms,dc=example,dc=test: no last name"));
}

TEST_F(HostLdapTest, AFailedSignInOrSearchChangesNothing) {
    hosts::LdapSyncReport report;
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    const QStringList before = hosts(true);

    hosts::LdapSettings wrongPassword = settings();
    wrongPassword.password = QStringLiteral("wrong");
    hosts::LdapSettings noSuchBase = settings();
    noSuchBase.baseDn = QStringLiteral("ou=nobody,dc=example,dc=test");
    hosts::LdapSettings nobodyListening = settings();
    // A free port on loopback has no server, and the short timeout bounds how long the failed
    // connect takes.
    nobodyListening.uri = QStringLiteral("ldap://127.0.0.1:%1").arg(freePort());
    nobodyListening.timeoutSeconds = 3;
    hosts::LdapSettings unset;
    // The default-constructed settings are the unset case. Each failure must carry kErrDirectory
    // and must never show the administrator's password.
    for (const hosts::LdapSettings& s : {wrongPassword, noSuchBase, nobodyListening, unset}) {
        const StationError error = hosts::SyncHostsFromLdap(s, &report);
        EXPECT_EQ(error.number, kErrDirectory)
            << s.uri.toStdString() << " " << s.baseDn.toStdString();
        EXPECT_FALSE(error.description.contains(QLatin1String(kAdminPassword)));
    }
    EXPECT_EQ(hosts(true), before);
}

TEST_F(HostLdapTest, SettingsAreKeptInTheStore) {
    hosts::LdapSettings s = settings();
    s.department = QStringLiteral("ou");
    s.caFile = QStringLiteral("/etc/ssl/certs/staff-ca.pem");
    s.startTls = true;
    QString error;
    ASSERT_TRUE(hosts::SaveLdapSettings(s, &error)) << error.toStdString();
    const hosts::LdapSettings read = hosts::ReadLdapSettings();
    EXPECT_EQ(read.uri, s.uri);
    EXPECT_EQ(read.baseDn, s.baseDn);
    EXPECT_EQ(read.bindDn, s.bindDn);
    EXPECT_EQ(read.password, s.password);
    EXPECT_EQ(read.caFile, s.caFile);
    EXPECT_EQ(read.startTls, s.startTls);
    EXPECT_EQ(read.department, QStringLiteral("ou"));
    // lastName was not set here, so the default attribute sn is read back.
    EXPECT_EQ(read.lastName, QStringLiteral("sn"));
}

// A store file left readable by others becomes the owner's alone once it holds the directory's
// password, as it does for the database's.
TEST_F(HostLdapTest, TheStoreHoldingThePasswordIsTheOwnersAlone) {
    hosts::LdapSettings s = settings();
    // The first save holds no password, so the file may stay readable by others.
    s.password.clear();
    ASSERT_TRUE(hosts::SaveLdapSettings(s, nullptr));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(settingsFile(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | others));
    s.startTls = true;
    // A second save, still without a password, leaves the group and other read bits as set.
    ASSERT_TRUE(hosts::SaveLdapSettings(s, nullptr));
    EXPECT_EQ(QFile::permissions(settingsFile()) & others, others); // nothing secret yet
    s.password = QLatin1String(kAdminPassword);
    ASSERT_TRUE(hosts::SaveLdapSettings(s, nullptr));
    // Once the password is saved, the group and other bits, both read and write, are all cleared.
    EXPECT_EQ(QFile::permissions(settingsFile()) &
                  (others | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The restricted file still reads back the earlier startTls setting.
    EXPECT_TRUE(hosts::ReadLdapSettings().startTls);
}

} // namespace
} // namespace zelkora
