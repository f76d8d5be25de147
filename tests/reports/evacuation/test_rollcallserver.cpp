/*
 * Runs the roll-call server end to end and checks what a phone would see. Each test calls serve()
 * to start a RollCallServerHost on loopback, then sends real HTTP or HTTPS requests through a
 * QNetworkAccessManager. Every request blocks on a local event loop until its reply finishes, and
 * the test then checks the status, headers and JSON body. SetUp seeds three visits and starts a
 * roll call, passing start() the id of the visit that already has a logout time. base() reads the
 * scheme and port from the running host, so serve() must come before any request(). Marks posted
 * through the API are checked in later state answers and, once, by loading the roll call back from
 * the database.
 */
#include "reports/evacuation/rollcallserver.h"
#include "rollcalltest.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>

namespace zelkora::test {
namespace {

// Holds what request() collects from one reply. status stays 0 when no HTTP answer arrived, and
// error then tells why.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Header names are stored lowercased and the lookup name is lowercased too, so
    // header("Cache-Control") finds a reply header sent as cache-control.
    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    QHash<QByteArray, QByteArray> headers;
    // A body that is not a JSON object gives an empty object, so value() calls on an error answer
    // read as undefined instead of failing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// The phone page's server on its own thread, on loopback, with two people on site and one the
// automatic logout closed; requests go through QNetworkAccessManager as a phone's would.
class RollCallServerTest : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        // The third visit has both a login and a logout time; the state test expects it alone in a
        // group marked closed.
        m_ids = addVisits(
            {{0, QStringLiteral("Ada Quill"), "2026-12-13 08:05:00"},
             {3, QStringLiteral("Finn Abara"), "2026-12-13 09:10:00"},
             {1, QStringLiteral("Ben Okafor"), "2026-12-13 07:00:00", "2026-12-13 09:00:00"}});
        // m_rollCall carries the id and the token from which every URL below is built.
        m_rollCall = start({m_ids.at(2)});
    }
    void TearDown() override {
        // The server stops before the base class tears down what its SetUp built, the reverse of
        // the start order.
        m_host.stop();
        RollCallTest::TearDown();
    }

    // Loopback and port 0 are forced whatever the caller passed, so the system picks a free port
    // and only this machine can connect. Other options, such as rate limits or certificate files,
    // pass through unchanged. m_host.port() then reports the real port.
    void serve(RollCallServerOptions options = {}) {
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        options.titles = m_titles;
        const StationError error = m_host.start(options);
        ASSERT_FALSE(error.isError()) << error;
        ASSERT_NE(m_host.port(), 0);
    }
    // Uses the numeric loopback address the host is bound to, and https only when the host reports
    // TLS is on.
    QString base() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_host.https() ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_host.port());
    }

    // Sends one request and waits for it: the loop quits on finished or after 10 seconds,
    // whichever comes first. isPost selects POST with the body in post; otherwise the request is a
    // GET and post is ignored. The JSON content type goes on every request, GETs included.
    Answer request(const QString& path, const QByteArray& post = {}, bool isPost = false) {
        QNetworkRequest req(QUrl(base() + path));
        if (m_host.https()) {
            QSslConfiguration tls = req.sslConfiguration();
            tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the test's own self-signed one
            req.setSslConfiguration(tls);
        }
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = isPost ? m_network.post(req, post) : m_network.get(req);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Bounds the wait, so a server that never answers ends the loop instead of hanging the
        // run.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer;
        // The status attribute is absent when no HTTP answer came back, for instance after a TLS
        // failure; toInt() then gives 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.error = reply->error();
        for (const auto& pair : reply->rawHeaderPairs())
            answer.headers.insert(pair.first.toLower(), pair.second);
        // deleteLater rather than delete: the reply is freed once control next returns to an event
        // loop.
        reply->deleteLater();
        return answer;
    }
    // Posts a batch to the marks endpoint of this roll call's token; the answer's status tells
    // whether the token was accepted.
    Answer mark(const QJsonObject& body) {
        return request(QStringLiteral("/api/%1/marks").arg(m_rollCall.token),
                       QJsonDocument(body).toJson(), true);
    }
    // Builds the body a phone sends: the marshal's name under "by" and one entry per id, each with
    // the same fixed time. Repeated ids are kept, so {a, a} sends the same person twice.
    static QJsonObject marks(const QString& by, const QList<qint64>& ids) {
        QJsonArray list;
        for (qint64 id : ids)
            list.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("at"), QStringLiteral("2026-12-13T09:31:00")}});
        return {{QStringLiteral("by"), by}, {QStringLiteral("marks"), list}};
    }

    QList<qint64> m_ids;
    RollCall m_rollCall;
    // One host per test; TearDown stops it.
    RollCallServerHost m_host;
    QNetworkAccessManager m_network;
};

// Only the exact token opens anything. The page for it answers 200 with no-store and no-referrer
// headers. The root, an empty or altered token, a lowercased token, and API paths with a missing
// or unknown action all get 404 and leak no name.
TEST_F(RollCallServerTest, NothingListsAnyoneWithoutTheToken) {
    serve();
    const Answer page = request(QStringLiteral("/r/") + m_rollCall.token);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<title>Roll call</title>"));
    EXPECT_EQ(page.header("Cache-Control"), "no-store");
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");

    QString wrong = m_rollCall.token;
    // Changes only the first character, to 'A', or to 'B' if it already is 'A', so wrong always
    // differs from the token in exactly one place.
    wrong[0] = wrong.at(0) == u'A' ? u'B' : u'A';
    const QStringList refused{QStringLiteral("/"),
                              QStringLiteral("/r/"),
                              QStringLiteral("/r/") + wrong,
                              QStringLiteral("/api/") + wrong + QStringLiteral("/state"),
                              QStringLiteral("/api//state"),
                              QStringLiteral("/api/") + m_rollCall.token,
                              QStringLiteral("/api/") + m_rollCall.token + QStringLiteral("/x"),
                              QStringLiteral("/r/") + m_rollCall.token.toLower()};
    for (const QString& path : refused) {
        const Answer answer = request(path);
        EXPECT_EQ(answer.status, 404) << path.toStdString();
        EXPECT_FALSE(answer.body.contains("Ada")) << path.toStdString();
    }
    // A well-formed batch posted to the wrong token is refused like any other wrong path.
    const Answer guessedMark =
        request(QStringLiteral("/api/%1/marks").arg(wrong),
                QJsonDocument(marks(QStringLiteral("X"), {m_ids.at(0)})).toJson(), true);
    EXPECT_EQ(guessedMark.status, 404);
}

// The state lists the people in groups in a fixed order, flags the group of the automatically
// closed visit, and carries a version. A request with ?since=version answers unchanged until a
// mark arrives; after that the version is exactly one higher.
TEST_F(RollCallServerTest, TheStateListsEveryoneAndAnswersUnchangedUntilAMark) {
    serve();
    const QString state = QStringLiteral("/api/%1/state").arg(m_rollCall.token);
    const Answer first = request(state);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const QJsonObject json = first.json();
    EXPECT_TRUE(json.value(QStringLiteral("running")).toBool());
    EXPECT_EQ(json.value(QStringLiteral("closedTitle")).toString(),
              QStringLiteral("Signed out automatically today — may still be on site"));
    const QJsonArray groups = json.value(QStringLiteral("groups")).toArray();
    // The expected order (Visitor, Vendor, Contractor) is not the order of the seeded type ids (0,
    // 3, 1), so it pins the server's own group order.
    ASSERT_EQ(groups.size(), 3);
    struct Group {
        const char* title;
        bool closed;
        const char* name;
    };
    const Group expected[] = {{"Visitor", false, "Ada Quill"},
                              {"Vendor", false, "Finn Abara"},
                              {"Contractor", true, "Ben Okafor"}};
    for (int g = 0; g < 3; ++g) {
        const QJsonObject group = groups.at(g).toObject();
        EXPECT_EQ(group.value(QStringLiteral("title")).toString(),
                  QLatin1String(expected[g].title));
        EXPECT_EQ(group.value(QStringLiteral("closed")).toBool(), expected[g].closed);
        const QJsonObject person = group.value(QStringLiteral("people")).toArray().at(0).toObject();
        EXPECT_EQ(person.value(QStringLiteral("name")).toString(), QLatin1String(expected[g].name));
        // Nobody has been marked yet, so no person carries a by field.
        EXPECT_FALSE(person.contains(QStringLiteral("by")));
    }
    const qint64 version = json.value(QStringLiteral("version")).toInteger();
    // With version 5, for example, this asks .../state?since=5.
    const QString since = state + QStringLiteral("?since=%1").arg(version);
    EXPECT_TRUE(request(since).json().value(QStringLiteral("unchanged")).toBool());

    // A batch from a phone's queue, one of them twice and one nobody on the list.
    const Answer marked =
        mark(marks(QStringLiteral("Marshal Kim"), {m_ids.at(0), m_ids.at(0), 99999}));
    ASSERT_EQ(marked.status, 200) << marked.body.toStdString();
    QStringList results;
    for (const QJsonValue& r : marked.json().value(QStringLiteral("results")).toArray())
        results << r.toObject().value(QStringLiteral("result")).toString();
    // One result per entry, in the order sent: the first copy of the repeated id is marked, the
    // second finds it already marked, and 99999 matches no one on the list.
    EXPECT_EQ(results, (QStringList{QStringLiteral("marked"), QStringLiteral("already"),
                                    QStringLiteral("unknown")}));

    const QJsonObject after = request(since).json();
    EXPECT_FALSE(after.value(QStringLiteral("unchanged")).toBool());
    // The batch held one real change, and the version moves by exactly one.
    EXPECT_EQ(after.value(QStringLiteral("version")).toInteger(), version + 1);
    // The first person of the first group is the visit the batch marked, as the group loop above
    // established.
    const QJsonObject ada = after.value(QStringLiteral("groups"))
                                .toArray()
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("people"))
                                .toArray()
                                .at(0)
                                .toObject();
    EXPECT_EQ(ada.value(QStringLiteral("by")).toString(), QStringLiteral("Marshal Kim"));
    // The stored time is only checked to be present, not equal to the time that was sent.
    EXPECT_FALSE(ada.value(QStringLiteral("at")).toString().isEmpty());
}

// Malformed bodies get 400: text that is not JSON, a JSON array instead of an object, a missing
// by, and a by of only spaces, which counts as blank. Afterwards the roll call loaded from the
// database has nobody accounted for, so no case wrote a mark.
TEST_F(RollCallServerTest, BadMarksAreRefusedAndChangeNothing) {
    serve();
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"not JSON", "by=Kim&id=1"},
        {"a JSON array", "[1,2]"},
        {"no marshal", R"({"marks":[{"id":1}]})"},
        {"a blank marshal", R"({"by":"   ","marks":[{"id":1}]})"},
    };
    for (const auto& c : cases) {
        const Answer answer =
            request(QStringLiteral("/api/%1/marks").arg(m_rollCall.token), c.body, true);
        EXPECT_EQ(answer.status, 400) << c.what;
    }
    // A GET is no mark, and a POST is no state.
    EXPECT_EQ(request(QStringLiteral("/api/%1/marks").arg(m_rollCall.token)).status, 404);
    // The roll call is read back through LoadRollCall rather than the API, so the check covers
    // what reached storage.
    RollCall read;
    ASSERT_FALSE(LoadRollCall(m_rollCall.id, &read).isError());
    EXPECT_EQ(read.accountedCount(), 0);
}

// Once the roll call ends, its token answers 410 on the page, the state and the marks endpoint,
// and no answer contains a name. The state body still parses as JSON, with ended set to true.
TEST_F(RollCallServerTest, TheTokenEndsWithTheRollCall) {
    serve();
    bool ended = false;
    ASSERT_FALSE(EndRollCall(m_rollCall.id, QStringLiteral("desk-1"), &ended).isError());
    const Answer page = request(QStringLiteral("/r/") + m_rollCall.token);
    EXPECT_EQ(page.status, 410);
    EXPECT_FALSE(page.body.contains("Ada"));
    const Answer state = request(QStringLiteral("/api/%1/state").arg(m_rollCall.token));
    EXPECT_EQ(state.status, 410);
    EXPECT_TRUE(state.json().value(QStringLiteral("ended")).toBool());
    EXPECT_FALSE(state.body.contains("Ada"));
    EXPECT_EQ(mark(marks(QStringLiteral("Marshal Kim"), {m_ids.at(0)})).status, 410);
}

// With a burst of 5 and a refill of 0.001 per second, a new request is allowed only every 1000
// seconds. So within the test the first five requests pass the limiter and get 404 for the bad
// path, and the sixth and seventh get 429.
TEST_F(RollCallServerTest, AClientThatAsksTooOftenIsTurnedAway) {
    RollCallServerOptions options;
    options.burst = 5;
    options.perSecond = 0.001;
    serve(options);
    QList<int> statuses;
    for (int i = 0; i < 7; ++i)
        statuses << request(QStringLiteral("/r/not-a-token")).status;
    EXPECT_EQ(statuses, (QList<int>{404, 404, 404, 404, 404, 429, 429}));
    // The token does not open a way around it.
    EXPECT_EQ(request(QStringLiteral("/r/") + m_rollCall.token).status, 429);
}

TEST_F(RollCallServerTest, WithACertificateAndKeyThePageIsServedOverHttps) {
    const QString cert = stationDir() + QStringLiteral("rollcall.crt");
    const QString key = stationDir() + QStringLiteral("rollcall.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    // On failure, openssl's stderr is shown.
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    RollCallServerOptions options;
    options.certificateFile = cert;
    options.keyFile = key;
    serve(options);
    // Giving both files switches the host to TLS, and base() then builds https URLs.
    EXPECT_TRUE(m_host.https());
    const Answer page = request(QStringLiteral("/r/") + m_rollCall.token);
    EXPECT_EQ(page.status, 200) << page.error;
    EXPECT_TRUE(page.body.contains("<title>Roll call</title>"));

    // Half a pair, or a file that is no certificate, is refused before anything listens.
    const struct {
        const char* what;
        QString certificate;
        QString key;
    } refused[] = {{"a key without a certificate", {}, key},
                   {"a certificate without a key", cert, {}},
                   {"a certificate that is no PEM", key, key},
                   {"a missing file", cert + QStringLiteral(".gone"), key}};
    // Each case gets a fresh host: start() must return an error and the host must not be running.
    // The key file is PEM too but holds no certificate, so passing it as the certificate must
    // still fail.
    for (const auto& c : refused) {
        RollCallServerHost other;
        RollCallServerOptions bad;
        bad.address = QHostAddress::LocalHost;
        bad.port = 0;
        bad.certificateFile = c.certificate;
        bad.keyFile = c.key;
        EXPECT_TRUE(other.start(bad).isError()) << c.what;
        EXPECT_FALSE(other.running()) << c.what;
    }
}

TEST(RollCallLinkTest, TheLinkNamesTheSchemeHostPortAndToken) {
    EXPECT_EQ(RollCallLink(QStringLiteral("192.0.2.7"), 8765, false, QStringLiteral("abc")),
              QStringLiteral("http://192.0.2.7:8765/r/abc"));
    EXPECT_EQ(RollCallLink(QStringLiteral("muster.example"), 443, true, QStringLiteral("abc")),
              QStringLiteral("https://muster.example:443/r/abc"));
    // Without a configured address the desk's own network address stands in, never an empty host.
    EXPECT_FALSE(
        RollCallLink({}, 8765, false, QStringLiteral("abc")).contains(QStringLiteral("//:")));
}

} // namespace
} // namespace zelkora::test
