// The directory sync against a private slapd on loopback, started by the test in a temporary
// folder with a throwaway slapd.conf and filled with ldapadd.
#include "db/dbtestsupport.h"
#include "db/hosts.h"
#include "db/visitwrites.h"
#include "hosts/ldapsync.h"
#include "settings/settingsstore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelkora {
namespace {

constexpr char kBase[] = "dc=example,dc=test";
constexpr char kAdmin[] = "cn=admin,dc=example,dc=test";
constexpr char kAdminPassword[] = "throwaway";

// A port nobody listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class HostLdapTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!QFile::exists(QStringLiteral("/usr/sbin/slapd")))
            GTEST_SKIP() << "slapd is not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        const QString conf = m_dir.filePath(QStringLiteral("slapd.conf"));
        writeFile(conf, QStringLiteral("include /etc/ldap/schema/core.schema\n"
                                       "include /etc/ldap/schema/cosine.schema\n"
                                       "include /etc/ldap/schema/inetorgperson.schema\n"
                                       "modulepath /usr/lib/ldap\n"
                                       "moduleload back_mdb\n"
                                       "pidfile %1/slapd.pid\n"
                                       "database mdb\n"
                                       "maxsize 10485760\n"
                                       "suffix \"%2\"\n"
                                       "rootdn \"%3\"\n"
                                       "rootpw %4\n"
                                       "directory %1/data\n")
                            .arg(m_dir.path(), QLatin1String(kBase), QLatin1String(kAdmin),
                                 QLatin1String(kAdminPassword))
                            .toUtf8());
        m_port = freePort();
        ASSERT_GT(m_port, 0);
        m_slapd = std::make_unique<QProcess>();
        m_slapd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -d 0 keeps it in the foreground, so that the test owns it.
        m_slapd->start(QStringLiteral("/usr/sbin/slapd"),
                       {QStringLiteral("-f"), conf, QStringLiteral("-h"), uri(),
                        QStringLiteral("-d"), QStringLiteral("0")});
        ASSERT_TRUE(m_slapd->waitForStarted(5000));
        QDeadlineTimer deadline(10000);
        while (!listening(m_port) && !deadline.hasExpired() &&
               m_slapd->state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(listening(m_port)) << "slapd did not start";
        ldap("ldapadd", "dn: dc=example,dc=test\nobjectClass: dcObject\nobjectClass: "
                        "organization\no: Example\ndc: example\n\n"
                        "dn: ou=people,dc=example,dc=test\nobjectClass: organizationalUnit\n"
                        "ou: people\n\n"
                        "dn: ou=rooms,dc=example,dc=test\nobjectClass: organizationalUnit\n"
                        "ou: rooms\n\n" +
                            person("anna", "Anna", "Svensson", "Sales") +
                            person("bo", "Bo", "Åkesson", "Finance") +
                            person("cy", "Cy", "Young", "Legal"));
    }
    void TearDown() override {
        if (m_slapd && m_slapd->state() != QProcess::NotRunning) {
            m_slapd->terminate();
            if (!m_slapd->waitForFinished(5000))
                m_slapd->kill();
            m_slapd->waitForFinished(5000);
        }
        DatabaseTest::TearDown();
    }

    QString uri() const { return QStringLiteral("ldap://127.0.0.1:%1").arg(m_port); }
    static QByteArray person(const char* uid, const char* first, const char* last,
                             const char* department) {
        return QStringLiteral("dn: uid=%1,ou=people,dc=example,dc=test\nobjectClass: "
                              "inetOrgPerson\nuid: %1\ncn: %2 %3\ngivenName: %2\nsn: %3\n"
                              "mail: %1@example.test\ntelephoneNumber: +1 555 01%4\n"
                              "departmentNumber: %5\n\n")
            .arg(QLatin1String(uid), QString::fromUtf8(first), QString::fromUtf8(last))
            .arg(qstrlen(uid))
            .arg(QLatin1String(department))
            .toUtf8();
    }
    // Runs an ldap tool as the directory's administrator with `ldif` on its input.
    void ldap(const char* tool, const QByteArray& ldif) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QLatin1String(tool),
                      {QStringLiteral("-x"), QStringLiteral("-H"), uri(), QStringLiteral("-D"),
                       QLatin1String(kAdmin), QStringLiteral("-w"), QLatin1String(kAdminPassword)});
        ASSERT_TRUE(process.waitForStarted(5000));
        process.write(ldif);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(15000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }
    hosts::LdapSettings settings() const {
        hosts::LdapSettings s;
        s.uri = uri();
        s.baseDn = QStringLiteral("ou=people,dc=example,dc=test");
        s.bindDn = QLatin1String(kAdmin);
        s.password = QLatin1String(kAdminPassword);
        return s;
    }
    static QStringList hosts(bool activeOnly) {
        QList<db::Host> all;
        EXPECT_FALSE(db::ListHosts(activeOnly, &all).isError());
        QStringList rows;
        for (const db::Host& h : all)
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(h.displayName(), h.eMail, h.phone, h.department);
        rows.sort(); // the engines order accented names differently
        return rows;
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_slapd;
};

TEST_F(HostLdapTest, SyncAddsUpdatesAndMakesThoseWhoLeftInactive) {
    hosts::LdapSyncReport report;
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
    ASSERT_FALSE(db::LinkVisitHost(added.id, cy).isError());

    ldap("ldapdelete", "uid=cy,ou=people,dc=example,dc=test\n");
    ldap("ldapmodify", "dn: uid=anna,ou=people,dc=example,dc=test\nchangetype: modify\n"
                       "replace: departmentNumber\ndepartmentNumber: Legal\n");
    ldap("ldapadd", "dn: uid=nosn,ou=rooms,dc=example,dc=test\nobjectClass: account\n"
                    "uid: nosn\n");
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 2);
    EXPECT_EQ(report.deactivated, 1);
    EXPECT_EQ(hosts(true),
              (QStringList{QStringLiteral("Anna Svensson|anna@example.test|+1 555 014|Legal"),
                           QStringLiteral("Bo Åkesson|bo@example.test|+1 555 012|Finance")}));
    EXPECT_EQ(hosts(false).size(), 3);
    std::optional<db::VisitHost> host;
    ASSERT_FALSE(db::FindVisitHost(added.id, &host).isError());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->name, QStringLiteral("Cy Young"));
    EXPECT_FALSE(host->active);

    // Cy comes back: the same host again, active.
    ldap("ldapadd", person("cy", "Cy", "Young", "Legal"));
    ASSERT_FALSE(hosts::SyncHostsFromLdap(settings(), &report).isError());
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 3);
    EXPECT_EQ(hosts(true).size(), 3);
}

TEST_F(HostLdapTest, AnEntryWithoutALastNameIsSkippedWithItsDn) {
    hosts::LdapSettings s = settings();
    s.baseDn = QLatin1String(kBase);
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
    nobodyListening.uri = QStringLiteral("ldap://127.0.0.1:%1").arg(freePort());
    nobodyListening.timeoutSeconds = 3;
    hosts::LdapSettings unset;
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
    QString error;
    ASSERT_TRUE(hosts::SaveLdapSettings(s, &error)) << error.toStdString();
    const hosts::LdapSettings read = hosts::ReadLdapSettings();
    EXPECT_EQ(read.uri, s.uri);
    EXPECT_EQ(read.baseDn, s.baseDn);
    EXPECT_EQ(read.bindDn, s.bindDn);
    EXPECT_EQ(read.password, s.password);
    EXPECT_EQ(read.department, QStringLiteral("ou"));
    EXPECT_EQ(read.lastName, QStringLiteral("sn"));
}

} // namespace
} // namespace zelkora
