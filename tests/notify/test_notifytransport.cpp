// Notices leaving the desk: e-mail to a mail server on loopback with each kind of security, the
// webhook formats to a receiver on loopback, and the texts filled from their templates.
#include "hooksink.h"
#include "mailsink.h"
#include "notify/notice.h"
#include "notify/transport.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QTemporaryDir>

namespace zelkora {
namespace {

using test::MailSink;

// Facts shared by the template and webhook tests. The name is non-ASCII and the company has an
// ampersand, so encoding is exercised, and the time 14:05 shows how {Time} is written.
notify::VisitFacts sampleFacts() {
    notify::VisitFacts f;
    f.visitId = 7;
    f.visitorName = QStringLiteral("Zoë Quist");
    f.company = QStringLiteral("Brindle & Sons");
    f.desk = QStringLiteral("front-desk");
    f.time = QDateTime(QDate(2026, 3, 4), QTime(14, 5));
    f.labelType = 0;
    f.labelTypeName = QStringLiteral("Visitor");
    return f;
}

// A recipient with a non-ASCII name, which must show in the To header.
const notify::NoticeRecipient kHost{QStringLiteral("Hal Jönsson"),
                                    QStringLiteral("hal@example.test")};

class MailTransportTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // Makes the test certificate in root() before each test. The TLS sinks use it, and caFile
        // points at it.
        ASSERT_TRUE(test::MakeTestCertificate(root()));
    }
    // Settings for a loopback server on the given port with the given security, trusting
    // root()/cert.pem.
    notify::MailServer server(int port, notify::MailSecurity security) const {
        notify::MailServer s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.security = security;
        s.sender = QStringLiteral("reception@example.test");
        s.caFile = root() + QStringLiteral("/cert.pem");
        return s;
    }
};

TEST_F(MailTransportTest, EachSecurityDeliversTheMessageWithHeadersTextAndPhoto) {
    // Bytes that only have to arrive unchanged. The sink's decoded attachment is compared with
    // them byte for byte.
    const QByteArray photo = QByteArray("\xff\xd8\xff\xe0 not really a jpeg \xff\xd9");
    struct Case {
        const char* what;
        MailSink::Mode server;
        notify::MailSecurity security;
        bool signIn;
    };
    const Case cases[] = {
        {"plain, no sign-in", MailSink::Mode::Plain, notify::MailSecurity::None, false},
        {"plain with sign-in", MailSink::Mode::Plain, notify::MailSecurity::None, true},
        {"STARTTLS with sign-in", MailSink::Mode::StartTls, notify::MailSecurity::StartTls, true},
        {"implicit TLS with sign-in", MailSink::Mode::Tls, notify::MailSecurity::Tls, true},
    };
    // n gives each case's sink its own folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailSink sink(root() + QStringLiteral("/mail%1").arg(n++), test::FreePort());
        // The sink asks for sign-in as desk with s3cret only when the case signs in. Otherwise the
        // user is empty.
        ASSERT_TRUE(sink.start(c.server, root(), c.signIn ? QStringLiteral("desk") : QString(),
                               QStringLiteral("s3cret")));
        notify::MailServer s = server(sink.port(), c.security);
        if (c.signIn) {
            s.user = QStringLiteral("desk");
            s.password = QStringLiteral("s3cret");
        }
        // A non-ASCII subject and body, with the photo attached as visitor.jpg.
        notify::OutgoingMail mail{kHost.email,
                                  kHost.name,
                                  QStringLiteral("Zoë Quist is here"),
                                  QStringLiteral("Line one\nLine two, ünïcode"),
                                  photo,
                                  QStringLiteral("visitor.jpg")};
        const StationError e = notify::SendMail(s, mail);
        ASSERT_FALSE(e.isError()) << e.description.toStdString();
        const QList<QJsonObject> got = sink.messages();
        ASSERT_EQ(got.size(), 1);
        const QJsonObject m = got.first();
        EXPECT_EQ(m[QStringLiteral("mail_from")].toString(), s.sender);
        EXPECT_EQ(m[QStringLiteral("rcpt_tos")].toArray().first().toString(), kHost.email);
        const QJsonObject headers = m[QStringLiteral("headers")].toObject();
        EXPECT_EQ(headers[QStringLiteral("Subject")].toString(),
                  QStringLiteral("Zoë Quist is here"));
        // The To header carries the display name together with the address.
        EXPECT_EQ(headers[QStringLiteral("To")].toString(),
                  QStringLiteral("Hal Jönsson <hal@example.test>"));
        EXPECT_EQ(headers[QStringLiteral("From")].toString(), s.sender);
        EXPECT_FALSE(headers[QStringLiteral("Date")].toString().isEmpty());
        EXPECT_FALSE(headers[QStringLiteral("Message-ID")].toString().isEmpty());
        EXPECT_EQ(m[QStringLiteral("text")].toString(),
                  QStringLiteral("Line one\nLine two, ünïcode"));
        const QJsonArray files = m[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].toObject()[QStringLiteral("type")].toString(),
                  QStringLiteral("image/jpeg"));
        EXPECT_EQ(QByteArray::fromBase64(
                      files[0].toObject()[QStringLiteral("base64")].toString().toLatin1()),
                  photo);
        // TLS is on for both STARTTLS and implicit TLS, and off only for the plain server.
        EXPECT_EQ(m[QStringLiteral("tls")].toBool(), c.server != MailSink::Mode::Plain);
        EXPECT_EQ(m[QStringLiteral("authenticated")].toBool(), c.signIn);
    }
}

TEST_F(MailTransportTest, RefusalsAreErrorsAndNothingGoesOutInTheClear) {
    struct Case {
        const char* what;
        MailSink::Mode server;
        notify::MailSecurity security;
        const char* password;
        bool trustCertificate;
    };
    const Case cases[] = {
        // STARTTLS is demanded: a server without it never gets the message unencrypted.
        {"server offers no STARTTLS", MailSink::Mode::Plain, notify::MailSecurity::StartTls,
         "s3cret", true},
        {"wrong password", MailSink::Mode::StartTls, notify::MailSecurity::StartTls, "wrong", true},
        {"certificate not trusted", MailSink::Mode::Tls, notify::MailSecurity::Tls, "s3cret",
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailSink sink(root() + QStringLiteral("/refused%1").arg(n++), test::FreePort());
        // Every sink here wants sign-in as desk with s3cret, so only the case's security, password
        // and trusted file vary.
        ASSERT_TRUE(sink.start(c.server, root(), QStringLiteral("desk"), QStringLiteral("s3cret")));
        notify::MailServer s = server(sink.port(), c.security);
        s.user = QStringLiteral("desk");
        s.password = QLatin1String(c.password);
        // In the untrusted case, the CA file gives nothing to check the server's certificate
        // against, so the TLS connection is expected to fail.
        if (!c.trustCertificate)
            s.caFile = root() + QStringLiteral("/key.pem"); // holds no certificate
        const StationError e = notify::SendMail(
            s,
            {kHost.email, kHost.name, QStringLiteral("Subject"), QStringLiteral("Body"), {}, {}});
        // Each refusal must be an error, and the sink must have stored no message.
        EXPECT_TRUE(e.isError());
        EXPECT_TRUE(sink.messages().isEmpty());
    }
}

TEST_F(MailTransportTest, AConnectionTheServerClosedIsOpenedAgainForTheNextMessage) {
    // Both sinks use one port, so the second takes the first one's place.
    const int port = test::FreePort();
    const notify::OutgoingMail mail{kHost.email,         {}, QStringLiteral("S"),
                                    QStringLiteral("B"), {}, {}};
    const notify::MailServer s = server(port, notify::MailSecurity::None);
    {
        // The first sink stops at the closing brace, ending the connection the sending side kept
        // from the first message.
        MailSink first(root() + QStringLiteral("/first"), port);
        ASSERT_TRUE(first.start(MailSink::Mode::Plain));
        ASSERT_FALSE(notify::SendMail(s, mail).isError());
    }
    // The server restarted: the connection kept from the first message is gone.
    MailSink second(root() + QStringLiteral("/second"), port);
    ASSERT_TRUE(second.start(MailSink::Mode::Plain));
    // The send has to open a new connection to the second sink rather than fail on the closed one.
    const StationError e = notify::SendMail(s, mail);
    EXPECT_FALSE(e.isError()) << e.description.toStdString();
    EXPECT_EQ(second.messages().size(), 1);
}

TEST_F(MailTransportTest, ServerAwayAndUnusableAddressesAreErrors) {
    // A free port with nothing listening on it.
    const notify::MailServer away = server(test::FreePort(), notify::MailSecurity::None);
    const notify::OutgoingMail good{kHost.email,         {}, QStringLiteral("S"),
                                    QStringLiteral("B"), {}, {}};
    EXPECT_TRUE(notify::SendMail(away, good).isError());
    // An address that would add a header or a second recipient never reaches the server.
    for (const char* to : {"a@b\r\nBcc: x@y", "two@a.test, three@b.test", "no-at-sign", "<x@y>"}) {
        notify::OutgoingMail bad = good;
        bad.to = QLatin1String(to);
        EXPECT_TRUE(notify::SendMail(away, bad).isError()) << to;
    }
}

TEST(NoticeMessage, HeadersStayOnOneLine) {
    notify::MailServer s;
    s.sender = QStringLiteral("reception@example.test");
    // ComposeMail builds the whole message text for a given date and message ID without sending
    // it.
    const QByteArray m =
        notify::ComposeMail(s,
                            {kHost.email,
                             QStringLiteral("Hal\r\nBcc: evil@x.test"),
                             QStringLiteral("Hi\nBcc: evil@x.test"),
                             QStringLiteral("b"),
                             {},
                             {}},
                            QDateTime::currentDateTime(), QStringLiteral("id@example.test"));
    // Line breaks in the name and subject must not start a new Bcc header line.
    EXPECT_FALSE(m.contains("\r\nBcc:")) << m.constData();
}

TEST(NoticeTemplate, PlaceholdersAreFilledOnce) {
    notify::VisitFacts facts = sampleFacts();
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each text with what it fills to. An unknown placeholder and an unclosed brace stay as typed,
    // and empty stays empty.
    const Case cases[] = {
        {"{VisitorName} of {Company} for {Host}", "Zoë Quist of Brindle & Sons for Hal Jönsson"},
        {"{Desk} {Time} {LabelType}", "front-desk 2026-03-04 2:05 PM Visitor"},
        {"{Unknown} {Host", "{Unknown} {Host"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notify::FillTemplate(QString::fromUtf8(c.text), facts, kHost),
                  QString::fromUtf8(c.expected))
            << c.text;
    // A visitor who types a placeholder as their name gets it printed, not filled.
    facts.visitorName = QStringLiteral("{Host}");
    // The template is filled in one pass, so a placeholder that arrives inside a filled value is
    // not filled again.
    EXPECT_EQ(notify::FillTemplate(QStringLiteral("{VisitorName}!"), facts, kHost),
              QStringLiteral("{Host}!"));
}

TEST(NoticeTemplate, StoredTemplatesKeepLineBreaksAndBackslashes) {
    // The texts cover a line break, backslashes, a backslash followed by n, and a lone backslash.
    // Each stored form must have no line break and decode to the same text.
    for (const char* text : {"a\nb", "back\\slash\\n not a break", "\n\n", "plain", "\\"}) {
        const QString original = QString::fromUtf8(text);
        const QString stored = notify::EncodeTemplate(original);
        EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
        EXPECT_EQ(notify::DecodeTemplate(stored), original) << text;
    }
}

TEST(NoticeWebhook, EachFormatReachesTheReceiverAsJson) {
    const notify::VisitFacts facts = sampleFacts();
    struct Case {
        notify::WebhookFormat format;
        const char* key;
        const char* contains;
    };
    const Case cases[] = {
        {notify::WebhookFormat::Json, "visitor", "Zoë Quist"},
        {notify::WebhookFormat::Teams, "title", "Subject line"},
        {notify::WebhookFormat::Slack, "text", "Body text"},
    };
    for (const Case& c : cases) {
        test::HookSink sink;
        // Builds the format's JSON from the subject, body, facts and host, then posts it to the
        // sink.
        const QByteArray json = notify::WebhookPayload(c.format, QStringLiteral("Subject line"),
                                                       QStringLiteral("Body text"), facts, kHost);
        StationError sent;
        // The post runs through runBeside, and sent holds its result for the checks below.
        test::HookSink::runBeside([&] { sent = notify::PostWebhook(sink.url(), json); });
        ASSERT_FALSE(sent.isError()) << sent.description.toStdString();
        ASSERT_EQ(sink.requests().size(), 1);
        const test::HookSink::Request& r = sink.requests().first();
        // The request must be a POST to the URL's path and carry a JSON content type.
        EXPECT_TRUE(r.head.startsWith("POST /hook/secret "));
        EXPECT_TRUE(r.head.toLower().contains("content-type: application/json"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // Each format puts the text under its own key: visitor, title or text.
        EXPECT_TRUE(body[QLatin1String(c.key)].toString().contains(QString::fromUtf8(c.contains)))
            << r.body.constData();
    }
}

TEST(NoticeWebhook, RefusalIsAnErrorThatKeepsTheSecretPathOut) {
    // A sink that answers with status 403.
    test::HookSink sink(403);
    StationError sent;
    test::HookSink::runBeside([&] { sent = notify::PostWebhook(sink.url(), "{}"); });
    ASSERT_TRUE(sent.isError());
    // The error names the status code but leaves the URL's path out of its description.
    EXPECT_TRUE(sent.description.contains(QStringLiteral("403")));
    EXPECT_FALSE(sent.description.contains(QStringLiteral("secret")));
    // A file URL is an error.
    EXPECT_TRUE(notify::PostWebhook(QStringLiteral("file:///etc/passwd"), "{}").isError());
}

} // namespace
} // namespace zelkora
