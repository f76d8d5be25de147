/*
 * Serves a roll call to marshals' phones over HTTP or HTTPS: a page at /r/<token> and a small JSON
 * interface at /api/<token>/state and /api/<token>/marks. RollCallServerHost runs one
 * RollCallServer on a thread of its own, and every request then passes through answer on that
 * thread. answer first limits the client's rate with a per-address token bucket (allow), then
 * routes the request by its path. Every API call checks the roll call's version and running state
 * with RollCallVersion before anything else. Full state is rebuilt with RollCallJson only when the
 * version moved, and is kept per token in m_cache. Marks are written one at a time through
 * MarkAccounted.
 */
#include "reports/evacuation/rollcallserver.h"

#include "db/accessdatabase.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <algorithm>

namespace zelkora {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QString kSource = QStringLiteral("Roll call server");

// A certificate or key is a few kilobytes; anything far larger is no such file.
constexpr qint64 kMaxPemBytes = 1 << 20;
// A batch of queued marks from one phone; far more than anyone taps while out of reach.
constexpr qint64 kMaxBodyBytes = 256 * 1024;

// Reads at most one byte past the limit, so an oversized file is caught without reading all of it.
StationError readPem(const QString& path, QByteArray* data) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {kErrFileAccess,
                QStringLiteral("The file %1 cannot be read (%2).").arg(path, file.errorString()),
                kSource};
    *data = file.read(kMaxPemBytes + 1);
    if (data->size() > kMaxPemBytes)
        return {kErrInvalidPropertyValue, QStringLiteral("The file %1 is too large.").arg(path),
                kSource};
    return {};
}

// An invalid time becomes an empty string, not an error, so unset times such as a missing mark
// still serialise.
QString isoTime(const QDateTime& when) {
    return when.isValid() ? when.toString(Qt::ISODate) : QString();
}

// The Content-Security-Policy lets the page run only its own inline script and style, and lets it
// fetch from this server only.
void send(QHttpServerResponder& responder, const QByteArray& body, const QByteArray& type,
          Status status) {
    // The token is in the address: no cache keeps the page, no link hands it on.
    responder.write(
        body,
        {{"Content-Type", type},
         {"Cache-Control", "no-store"},
         {"Referrer-Policy", "no-referrer"},
         {"X-Content-Type-Options", "nosniff"},
         {"X-Frame-Options", "DENY"},
         {"Content-Security-Policy", "default-src 'none'; script-src 'unsafe-inline'; style-src "
                                     "'unsafe-inline'; connect-src 'self'; img-src 'self' data:"}},
        status);
}

void sendJson(QHttpServerResponder& responder, const QJsonObject& object,
              Status status = Status::Ok) {
    send(responder, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json",
         status);
}

void sendError(QHttpServerResponder& responder, Status status, const QString& why) {
    sendJson(responder, {{QStringLiteral("error"), why}}, status);
}

// A page that names nobody, for a link that is wrong or over.
QByteArray noticePage(const QString& text) {
    // The text is HTML-escaped before it goes into the markup.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><meta "
                          "name=\"viewport\" content=\"width=device-width\"><title>Roll "
                          "call</title></head><body style=\"background:#000;color:#fff;font:"
                          "28px sans-serif;padding:1em\"><p>%1</p></body></html>")
        .arg(text.toHtmlEscaped())
        .toUtf8();
}

} // namespace

// Settings are reset first, so on a bad port the caller gets defaults rather than half-filled
// values. The port defaults to 8765 and must parse as a whole number from 1 to 65535 once trimmed.
// Empty certificate and key settings mean plain HTTP; see RollCallServer::start.
StationError LoadRollCallServerSettings(const QStringList& titles,
                                        RollCallServerSettings* settings) {
    *settings = {};
    bool ok = false;
    const int port =
        GetSetting(QStringLiteral("RollCallPort"), QStringLiteral("8765")).trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return {kErrInvalidPropertyValue,
                QStringLiteral("The roll call's port (RollCallPort) must be a number from 1 to "
                               "65535."),
                kSource};
    settings->options.port = static_cast<quint16>(port);
    settings->options.certificateFile = GetSetting(QStringLiteral("RollCallCertificate")).trimmed();
    settings->options.keyFile = GetSetting(QStringLiteral("RollCallKey")).trimmed();
    settings->options.titles = titles;
    settings->linkHost = GetSetting(QStringLiteral("RollCallAddress")).trimmed();
    return {};
}

QString RollCallLink(const QString& host, quint16 port, bool https, const QString& token) {
    QString name = host;
    if (name.isEmpty()) {
        for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
            const auto flags = face.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) ||
                flags.testFlag(QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry& entry : face.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                    name = entry.ip().toString();
                    break;
                }
            }
            if (!name.isEmpty())
                break;
        }
        if (name.isEmpty())
            name = QStringLiteral("127.0.0.1");
    }
    return QStringLiteral("%1://%2:%3/r/%4")
        .arg(https ? QStringLiteral("https") : QStringLiteral("http"), name)
        .arg(port)
        .arg(token);
}

QByteArray RollCallJson(const RollCall& rollCall, const QStringList& titles) {
    QJsonArray groups;
    QJsonObject group;
    QJsonArray people;
    // -2 is used as "no group open yet", because -1 is already a real typeId: the default of
    // RollCallPerson.
    int typeId = -2;
    RollCallSection section = RollCallSection::OnSite;
    // Puts the open group, with the people gathered so far, into the output; before the first
    // person it does nothing, so an empty roll call gives an empty list of groups.
    const auto close = [&] {
        if (typeId == -2)
            return;
        group.insert(QStringLiteral("people"), people);
        groups.append(group);
        people = {};
    };
    for (const RollCallPerson& person : rollCall.people) {
        // A new group starts whenever the type or the section changes. Groups therefore follow
        // runs of neighbours, which relies on the people being ordered by section and type as the
        // list keeps them; the same type split apart would appear as two groups.
        if (person.typeId != typeId || person.section != section) {
            close();
            typeId = person.typeId;
            section = person.section;
            group = {{QStringLiteral("title"), EvacuationTypeTitle(titles, typeId)},
                     {QStringLiteral("closed"), section == RollCallSection::AutoClosed}};
        }
        QJsonObject one{{QStringLiteral("id"), person.visitId},
                        {QStringLiteral("name"), person.name},
                        {QStringLiteral("in"), isoTime(person.checkIn)}};
        // Optional fields are left out rather than sent empty: "out" only for automatically closed
        // visits, and "by"/"at" only once marked.
        if (person.checkOut.isValid())
            one.insert(QStringLiteral("out"), isoTime(person.checkOut));
        if (!person.info1.isEmpty())
            one.insert(QStringLiteral("info"), person.info1);
        if (person.accounted()) {
            one.insert(QStringLiteral("by"), person.markedBy);
            one.insert(QStringLiteral("at"), isoTime(person.markedAt));
        }
        people.append(one);
    }
    close();
    // "version" lets the page ask only for changes; "running" and "drill" drive its display.
    const QJsonObject state{{QStringLiteral("version"), rollCall.version},
                            {QStringLiteral("running"), rollCall.running()},
                            {QStringLiteral("drill"), rollCall.drill},
                            {QStringLiteral("startedAt"), isoTime(rollCall.startedAt)},
                            {QStringLiteral("closedTitle"), AutoClosedTitle()},
                            {QStringLiteral("groups"), groups}};
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// ---- RollCallServer

RollCallServer::RollCallServer(QObject* parent)
    : QAbstractHttpServer(parent) {}

RollCallServer::~RollCallServer() = default;

QByteArray RollCallServer::page() {
    // The page comes from the compiled-in Qt resources; if that resource cannot be opened, the
    // response body is empty.
    QFile file(QStringLiteral(":/rollcall/rollcallpage.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

StationError RollCallServer::start(const RollCallServerOptions& options) {
    // The options are kept before anything else is checked, because allow reads burst and
    // perSecond from them and the state answers read titles.
    m_options = options;
    // HTTPS is chosen as soon as either file is named, and then both must be given and readable.
    if (!options.certificateFile.isEmpty() || !options.keyFile.isEmpty()) {
        if (options.certificateFile.isEmpty() || options.keyFile.isEmpty())
            return {kErrInvalidPropertyValue,
                    QStringLiteral("HTTPS needs both RollCallCertificate and RollCallKey."),
                    kSource};
        QByteArray certificatePem;
        QByteArray keyPem;
        if (StationError e = readPem(options.certificateFile, &certificatePem); e.isError())
            return e;
        if (StationError e = readPem(options.keyFile, &keyPem); e.isError())
            return e;
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
        // The key is tried as RSA first and then as EC; neither takes a passphrase.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || key.isNull())
            return {kErrInvalidPropertyValue,
                    QStringLiteral("The certificate %1 or the key %2 is no PEM file this station "
                                   "can use.")
                        .arg(options.certificateFile, options.keyFile),
                    kSource};
        // Only the first certificate in the PEM file is installed.
        sslSetup(chain.first(), key);
        m_https = true;
    }
    m_port = listen(options.address, options.port);
    // A port of 0 is how a failed listen shows here.
    if (m_port == 0)
        return {kErrFileAccess,
                QStringLiteral("The roll call's page cannot listen on port %1; another program "
                               "may use it.")
                    .arg(options.port),
                kSource};
    WriteLog(QStringLiteral("Roll call page served on port %1 (%2)")
                 .arg(m_port)
                 .arg(m_https ? QStringLiteral("HTTPS") : QStringLiteral("HTTP")));
    return {};
}

// One token bucket per client address. A new client starts with a full bucket of `burst` tokens,
// and each request spends one. Tokens come back at perSecond per second, up to burst. If burst
// were 10 and perSecond 2, for instance, a client that spent all ten would get one back every half
// second.
bool RollCallServer::allow(const QHostAddress& client) {
    const auto now = std::chrono::steady_clock::now();
    const QString key = client.toString();
    auto found = m_buckets.find(key);
    if (found == m_buckets.end()) {
        // Forget long-quiet clients so a scan of many addresses cannot grow the table forever.
        if (m_buckets.size() > 4096)
            m_buckets.clear();
        found = m_buckets.insert(key, {static_cast<double>(m_options.burst), now});
    }
    Bucket& bucket = *found;
    const double seconds = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens =
        std::min<double>(m_options.burst, bucket.tokens + seconds * m_options.perSecond);
    bucket.last = now;
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

// Returning true claims every request, so all routing happens in answer.
bool RollCallServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    answer(request, socket);
    return true;
}

void RollCallServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, noticePage(QStringLiteral("Not found.")), "text/html; charset=utf-8",
         Status::NotFound);
}

void RollCallServer::answer(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    // A throttled client gets 429 with no body and a Retry-After of two seconds.
    if (!allow(request.remoteAddress())) {
        responder.write({{"Retry-After", "2"}, {"Cache-Control", "no-store"}},
                        Status::TooManyRequests);
        return;
    }
    // Empty parts are skipped, so "/r/abc/" and "//r/abc" route like "/r/abc".
    const QStringList parts = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto method = request.method();

    // The page: served only for the token of a roll call that runs.
    if (parts.size() == 2 && parts.at(0) == QLatin1String("r") &&
        method == QHttpServerRequest::Method::Get) {
        qint64 version = 0;
        bool running = false;
        bool found = false;
        if (StationError e = RollCallVersion(parts.at(1), &version, &running, &found);
            e.isError()) {
            send(responder, noticePage(QStringLiteral("The station cannot read the roll call.")),
                 "text/html; charset=utf-8", Status::ServiceUnavailable);
            return;
        }
        // An unknown token is answered like any wrong link, and nothing of any roll call is shown.
        // A non-GET request to /r/<token> falls through to the API check below and gets the "Not
        // found." page.
        if (!found) {
            send(responder, noticePage(QStringLiteral("This link is not a roll call.")),
                 "text/html; charset=utf-8", Status::NotFound);
            return;
        }
        if (!running) {
            send(responder, noticePage(QStringLiteral("This roll call has ended.")),
                 "text/html; charset=utf-8", Status::Gone);
            return;
        }
        send(responder, page(), "text/html; charset=utf-8", Status::Ok);
        return;
    }

    if (parts.size() != 3 || parts.at(0) != QLatin1String("api")) {
        send(responder, noticePage(QStringLiteral("Not found.")), "text/html; charset=utf-8",
             Status::NotFound);
        return;
    }
    const QString token = parts.at(1);
    const QString what = parts.at(2);
    qint64 version = 0;
    bool running = false;
    bool found = false;
    // Every API request checks the token against the database first, so an ended or unknown roll
    // call is refused even when an answer for it is still cached.
    if (StationError e = RollCallVersion(token, &version, &running, &found); e.isError())
        return sendError(responder, Status::ServiceUnavailable, e.description);
    if (!found)
        return sendError(responder, Status::NotFound, QStringLiteral("no such roll call"));
    if (!running) {
        // An ended roll call's cached JSON is dropped at the first request that finds it over.
        m_cache.remove(token);
        return sendJson(responder, {{QStringLiteral("ended"), true}}, Status::Gone);
    }

    if (what == QLatin1String("state") && method == QHttpServerRequest::Method::Get) {
        bool sinceOk = false;
        const qint64 since =
            QUrlQuery(request.url()).queryItemValue(QStringLiteral("since")).toLongLong(&sinceOk);
        // A poll that already has the current version gets a tiny "unchanged" reply, and the roll
        // call is not loaded.
        if (sinceOk && since == version)
            return sendJson(responder, {{QStringLiteral("version"), version},
                                        {QStringLiteral("unchanged"), true}});
        // operator[] creates an empty entry for a new token. The people are loaded and serialised
        // again only when the database's version differs from the cached one, so many polling
        // phones share one build per mark.
        Cached& cached = m_cache[token];
        if (cached.version != version) {
            RollCall rollCall;
            bool loaded = false;
            if (StationError e = LoadRollCallByToken(token, &rollCall, &loaded); e.isError())
                return sendError(responder, Status::ServiceUnavailable, e.description);
            // The roll call can end between the version check and the load; that case gets the
            // same 410 reply.
            if (!loaded || !rollCall.running())
                return sendJson(responder, {{QStringLiteral("ended"), true}}, Status::Gone);
            cached = {rollCall.version, RollCallJson(rollCall, m_options.titles)};
        }
        return send(responder, cached.json, "application/json", Status::Ok);
    }

    if (what == QLatin1String("marks") && method == QHttpServerRequest::Method::Post) {
        if (request.body().size() > kMaxBodyBytes)
            return sendError(responder, Status::PayloadTooLarge, QStringLiteral("too many marks"));
        QJsonParseError parse;
        const QJsonDocument body = QJsonDocument::fromJson(request.body(), &parse);
        // Only a JSON object is accepted; a missing or non-array "marks" just yields an empty
        // result list.
        if (parse.error != QJsonParseError::NoError || !body.isObject())
            return sendError(responder, Status::BadRequest, QStringLiteral("not a JSON object"));
        // One marshal's name covers every mark in the batch.
        const QString by = body.object().value(QStringLiteral("by")).toString().trimmed();
        if (by.isEmpty())
            return sendError(responder, Status::BadRequest, QStringLiteral("no marshal's name"));
        QJsonArray results;
        for (const QJsonValue& value : body.object().value(QStringLiteral("marks")).toArray()) {
            const QJsonObject mark = value.toObject();
            // A mark without a numeric id is passed on as -1.
            const qint64 id = mark.value(QStringLiteral("id")).toInteger(-1);
            QDateTime at = QDateTime::fromString(mark.value(QStringLiteral("at")).toString(),
                                                 Qt::ISODateWithMs);
            // The desk's clock is local time; a phone sends UTC.
            if (at.isValid())
                at = at.toLocalTime();
            MarkOutcome outcome = MarkOutcome::Ended;
            // A database error ends the whole batch with 503, and the results of the marks already
            // made in this batch are not sent back.
            if (StationError e = MarkAccounted(token, id, by, at, &outcome); e.isError())
                return sendError(responder, Status::ServiceUnavailable, e.description);
            // The names follow MarkOutcome's enumerator order: Marked, AlreadyMarked,
            // NoSuchPerson, Ended.
            static const char* const names[] = {"marked", "already", "unknown", "ended"};
            results.append(QJsonObject{
                {QStringLiteral("id"), id},
                {QStringLiteral("result"), QLatin1String(names[static_cast<int>(outcome)])}});
        }
        // The version is read again after the marks, so the phone learns the version that includes
        // its own. `now` starts at the version read before the marks.
        qint64 now = version;
        (void)RollCallVersion(token, &now, &running, &found); // the answer's version only
        return sendJson(responder,
                        {{QStringLiteral("version"), now}, {QStringLiteral("results"), results}});
    }
    sendError(responder, Status::NotFound, QStringLiteral("not found"));
}

// ---- RollCallServerHost

RollCallServerHost::RollCallServerHost() = default;

RollCallServerHost::~RollCallServerHost() {
    stop();
}

StationError RollCallServerHost::start(const RollCallServerOptions& options) {
    // Starting again first tears down any server already running, so at most one thread serves at
    // a time.
    stop();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("rollcall-server"));
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(m_thread.get());
    m_thread->start();
    StationError error;
    // The server is created and made to listen on its own thread, and BlockingQueuedConnection
    // makes this call wait for that. The wait is what makes capturing `error` and `options` by
    // reference sound, and what lets m_port and m_https be read as soon as this returns.
    QMetaObject::invokeMethod(
        m_context.get(),
        [&] {
            // The server's parent is m_context, which lives on the server thread.
            m_server = new RollCallServer(m_context.get());
            error = m_server->start(options);
            m_port = m_server->port();
            m_https = m_server->https();
        },
        Qt::BlockingQueuedConnection);
    // A server that failed to start is torn down at once, thread included.
    if (error.isError())
        stop();
    return error;
}

void RollCallServerHost::stop() {
    if (!m_thread)
        return;
    // The server and the thread's database connection end on the thread that made them.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            delete m_server;
            m_server = nullptr;
            db::ReleaseConnection();
        },
        Qt::BlockingQueuedConnection);
    // The thread is stopped and joined before m_context is destroyed, so the context is never
    // deleted while its thread still runs.
    m_thread->quit();
    m_thread->wait();
    m_context.reset();
    m_thread.reset();
    m_port = 0;
    m_https = false;
}

} // namespace zelkora
