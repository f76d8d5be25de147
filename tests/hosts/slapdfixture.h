// A private slapd on loopback for the directory sync's tests, started by the test in a temporary
// folder with a throwaway slapd.conf and filled with ldapadd: three people under
// ou=people,dc=example,dc=test, and an empty ou=rooms.
#pragma once

#include "db/dbtestsupport.h"
#include "db/hosts.h"
#include "hosts/ldapsync.h"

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

namespace zelkora::test {

// The base, administrator and password are written into slapd.conf and reused by ldap() and
// settings(); they exist only for this temporary server.
constexpr char kBase[] = "dc=example,dc=test";
constexpr char kAdmin[] = "cn=admin,dc=example,dc=test";
constexpr char kAdminPassword[] = "throwaway";

// A port nobody listens on now.
inline int freePort() {
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back;
    // if either call fails, 0 is returned.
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

// A successful connect to loopback shows that something accepts connections on the port.
inline bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class SlapdTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Where slapd is not installed, the test is skipped rather than failed.
        if (!QFile::exists(QStringLiteral("/usr/sbin/slapd")))
            GTEST_SKIP() << "slapd is not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        const QString conf = m_dir.filePath(QStringLiteral("slapd.conf"));
        // %1 is the temporary folder, %2 to %4 are the base, administrator and password, and %5
        // holds the subclass's global lines, which come before the database section.
        writeFile(conf, QStringLiteral("include /etc/ldap/schema/core.schema\n"
                                       "include /etc/ldap/schema/cosine.schema\n"
                                       "include /etc/ldap/schema/inetorgperson.schema\n"
                                       "modulepath /usr/lib/ldap\n"
                                       "moduleload back_mdb\n"
                                       "pidfile %1/slapd.pid\n"
                                       "%5"
                                       "database mdb\n"
                                       "maxsize 10485760\n"
                                       "suffix \"%2\"\n"
                                       "rootdn \"%3\"\n"
                                       "rootpw %4\n"
                                       "directory %1/data\n")
                            .arg(m_dir.path(), QLatin1String(kBase), QLatin1String(kAdmin),
                                 QLatin1String(kAdminPassword), globalConfig())
                            .toUtf8());
        // Both ports are taken even without ldaps, and a zero from freePort stops the test.
        m_port = freePort();
        m_tlsPort = freePort();
        ASSERT_GT(m_port, 0);
        ASSERT_GT(m_tlsPort, 0);
        QString listen = uri();
        // slapd's -h option takes a space-separated list of URIs.
        if (withLdaps())
            listen += QLatin1Char(' ') + ldapsUri();
        m_slapd = std::make_unique<QProcess>();
        // Forwarding slapd's error channel makes its complaints show in the test output.
        m_slapd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -d 0 keeps it in the foreground, so that the test owns it.
        m_slapd->start(QStringLiteral("/usr/sbin/slapd"),
                       {QStringLiteral("-f"), conf, QStringLiteral("-h"), listen,
                        QStringLiteral("-d"), QStringLiteral("0")});
        ASSERT_TRUE(m_slapd->waitForStarted(5000));
        // A single 10 s deadline covers both waits; the first wait also stops early if slapd
        // exits.
        QDeadlineTimer deadline(10000);
        while (!listening(m_port) && !deadline.hasExpired() &&
               m_slapd->state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_TRUE(listening(m_port)) << "slapd did not start";
        if (withLdaps()) {
            while (!listening(m_tlsPort) && !deadline.hasExpired())
                QThread::msleep(50);
            ASSERT_TRUE(listening(m_tlsPort)) << "slapd did not listen for ldaps";
        }
        // One ldapadd call over the plain port adds the base entry, both organizational units and
        // the three people.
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
        // terminate asks slapd to stop, and kill follows if it has not exited within 5 s.
        if (m_slapd && m_slapd->state() != QProcess::NotRunning) {
            m_slapd->terminate();
            if (!m_slapd->waitForFinished(5000))
                m_slapd->kill();
            m_slapd->waitForFinished(5000);
        }
        DatabaseTest::TearDown();
    }

    // Lines of slapd.conf before the database (limits, TLS); may write files into folder().
    virtual QString globalConfig() { return {}; }
    // Whether slapd also listens for ldaps:// (it then needs TLS lines in globalConfig()).
    virtual bool withLdaps() const { return false; }
    QString folder() const { return m_dir.path(); }

    QString uri() const { return QStringLiteral("ldap://127.0.0.1:%1").arg(m_port); }
    QString ldapsUri() const { return QStringLiteral("ldaps://127.0.0.1:%1").arg(m_tlsPort); }
    static QByteArray person(const char* uid, const char* first, const char* last,
                             const char* department) {
        // Each arg() call fills the lowest remaining placeholders, so %4 becomes the uid's length:
        // anna gets +1 555 014, and bo and cy get +1 555 012.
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
        // With merged channels, the tool's error text ends up in readAll() for the failure
        // message.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QLatin1String(tool),
                      {QStringLiteral("-x"), QStringLiteral("-H"), uri(), QStringLiteral("-D"),
                       QLatin1String(kAdmin), QStringLiteral("-w"), QLatin1String(kAdminPassword)});
        ASSERT_TRUE(process.waitForStarted(5000));
        // Closing the write channel after the LDIF tells the tool its input has ended.
        process.write(ldif);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(15000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }
    hosts::LdapSettings settings() const {
        hosts::LdapSettings s;
        s.uri = uri();
        // The base is ou=people, which leaves the empty ou=rooms outside it.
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
    // Holds slapd.conf, the pid file and the data folder, and is removed together with the
    // fixture.
    QTemporaryDir m_dir;
    int m_port = 0;
    int m_tlsPort = 0;
    // Kept behind a pointer so TearDown can tell whether SetUp got as far as starting slapd.
    std::unique_ptr<QProcess> m_slapd;
};

} // namespace zelkora::test
