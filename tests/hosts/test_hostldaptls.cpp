// The directory sync over TLS (ldaps:// and StartTLS) against slapd with a certificate made by
// openssl for the test: signed by a test CA and naming 127.0.0.1 only.
#include "hosts/slapdfixture.h"

#include <QProcess>

namespace zelkora {
namespace {

using test::kAdminPassword;

// The fixture makes its own CA and server certificate and also listens on ldaps.
class HostLdapTlsTest : public test::SlapdTest {
protected:
    // Builds the path of a file in the fixture's folder.
    QString file(const char* name) const {
        return folder() + QLatin1Char('/') + QLatin1String(name);
    }

    // Runs openssl with `arguments` in the test's folder; empty when it worked, else its output.
    QString openssl(const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(folder());
        // Merging channels brings openssl's error output into the text returned on failure. Both a
        // timeout after 30 s and a nonzero exit count as failure.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QStringLiteral("openssl failed: ") + QString::fromUtf8(process.readAll());
        return {};
    }
    QString makeCa(const char* name, const char* subject) const {
        // Writes a self-signed P-256 certificate, name.pem, and its key, name.key, valid for two
        // days. With -nodes the key is not encrypted, so slapd can load it without a passphrase.
        return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), QLatin1String(name) + QStringLiteral(".key"),
                        QStringLiteral("-out"), QLatin1String(name) + QStringLiteral(".pem"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QLatin1String(subject)});
    }
    QString globalConfig() override {
        // Each step runs only if the earlier ones worked, so failed keeps the first error. The
        // second CA, which signs nothing, is used for the refusal cases.
        QString failed = makeCa("ca", "/CN=Zelkora Test CA");
        if (failed.isEmpty())
            failed = makeCa("otherca", "/CN=Some Other CA");
        if (failed.isEmpty())
            failed = openssl(
                {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                 QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1")});
        if (failed.isEmpty()) {
            writeFile(file("server.ext"), "subjectAltName=IP:127.0.0.1\n");
            failed = openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                              QStringLiteral("server.csr"), QStringLiteral("-CA"),
                              QStringLiteral("ca.pem"), QStringLiteral("-CAkey"),
                              QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                              QStringLiteral("-out"), QStringLiteral("server.pem"),
                              QStringLiteral("-days"), QStringLiteral("2"),
                              QStringLiteral("-extfile"), QStringLiteral("server.ext")});
        }
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
        // The returned text gives slapd's TLS directives the paths of the test CA, the server
        // certificate and the server key.
        return QStringLiteral("TLSCACertificateFile %1\nTLSCertificateFile %2\n"
                              "TLSCertificateKeyFile %3\n")
            .arg(file("ca.pem"), file("server.pem"), file("server.key"));
    }
    bool withLdaps() const override { return true; }
};

TEST_F(HostLdapTlsTest, SyncsOverTlsOnlyWithTheCaThatSignedTheServer) {
    struct Case {
        const char* what;
        QString uri;
        bool startTls;
        QString caFile;
        QString refusal; // empty: the sync works
    };
    // The shared part of the refusal text that each untrusted-certificate case must contain.
    const QString tlsRefused = QStringLiteral("was refused: its certificate is not signed by");
    // Takes the port after the last ':' of the ldaps URI and swaps the host for localhost, a name
    // the certificate lacks.
    const QString wrongName =
        QStringLiteral("ldaps://localhost:%1").arg(ldapsUri().section(QLatin1Char(':'), -1));
    const QList<Case> cases{
        {"ldaps", ldapsUri(), false, file("ca.pem"), {}},
        {"StartTLS", uri(), true, file("ca.pem"), {}},
        {"ldaps, another CA", ldapsUri(), false, file("otherca.pem"), tlsRefused},
        {"StartTLS, another CA", uri(), true, file("otherca.pem"), tlsRefused},
        {"ldaps, the system's CAs", ldapsUri(), false, QString(),
         QStringLiteral("not signed by the system's certificate authorities")},
        {"ldaps, a name the certificate lacks", wrongName, false, file("ca.pem"), tlsRefused},
        {"no such CA file", ldapsUri(), false, file("missing.pem"),
         QStringLiteral("CA file %1 cannot be read").arg(file("missing.pem"))},
        {"CA file a folder", uri(), true, folder(),
         QStringLiteral("CA file %1 cannot be read").arg(folder())},
    };
    // Each case runs the sync with the case's URI, StartTLS choice and CA file, and a 5-second
    // timeout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hosts::LdapSettings s = settings();
        s.uri = c.uri;
        s.startTls = c.startTls;
        s.caFile = c.caFile;
        s.timeoutSeconds = 5;
        hosts::LdapSyncReport report;
        const StationError error = hosts::SyncHostsFromLdap(s, &report);
        // A working case must store the three people.
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(error.isError()) << error;
            EXPECT_EQ(hosts(true).size(), 3);
            continue;
        }
        EXPECT_EQ(error.number, kErrDirectory);
        EXPECT_TRUE(error.description.contains(c.refusal)) << error;
        // When a CA file was given, the message must name it. No message may show the password.
        if (!c.caFile.isEmpty()) {
            EXPECT_TRUE(error.description.contains(c.caFile)) << error;
        }
        EXPECT_FALSE(error.description.contains(QLatin1String(kAdminPassword)));
    }
}

// Asking for StartTLS of a server that offers no TLS fails: the password is never sent in clear.
class HostLdapNoTlsTest : public test::SlapdTest {};

// This fixture has no TLS setup, so the server cannot answer the StartTLS request.
TEST_F(HostLdapNoTlsTest, StartTlsToAServerWithoutTlsIsRefused) {
    hosts::LdapSettings s = settings();
    s.startTls = true;
    hosts::LdapSyncReport report;
    const StationError error = hosts::SyncHostsFromLdap(s, &report);
    EXPECT_EQ(error.number, kErrDirectory);
    // The exact message names the URI, and no host is stored, since the sync stops before any
    // search.
    EXPECT_EQ(error.description,
              QStringLiteral("The staff directory at %1 could not be reached over TLS: "
                             "unsupported extended operation.")
                  .arg(s.uri));
    EXPECT_TRUE(hosts(false).isEmpty());
}

} // namespace
} // namespace zelkora
