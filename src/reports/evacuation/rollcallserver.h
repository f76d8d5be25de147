#pragma once

#include "reports/evacuation/rollcall.h"
#include "util/error.h"

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QtHttpServer/QAbstractHttpServer>
#include <chrono>
#include <memory>

class QThread;

namespace zelkora {

// Where and how the phone page is served.
struct RollCallServerOptions {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 8765; // 0: any free port (tests)
    // PEM files; with both the page is served over HTTPS only.
    QString certificateFile;
    QString keyFile;
    // The label types' titles, for the groups' headings.
    QStringList titles;
    // Requests a client address may make at once, and how many more it earns per second: a
    // phone polls once a second; a run of guessed tokens runs dry at once.
    int burst = 30;
    double perSecond = 5;
};

// The settings of the phone page: "RollCallPort", "RollCallAddress", "RollCallCertificate",
// "RollCallKey"; `titles` from the label types. `linkHost` is the address printed in the link.
struct RollCallServerSettings {
    RollCallServerOptions options;
    QString linkHost;
};
StationError LoadRollCallServerSettings(const QStringList& titles,
                                        RollCallServerSettings* settings);

// The link of a roll call's page: "http://192.168.1.20:8765/r/<token>" (https with a
// certificate). `host` empty: the first IPv4 address of an interface that is up and no loopback.
QString RollCallLink(const QString& host, quint16 port, bool https, const QString& token);

// The page and its JSON for the marshals' phones, on the thread it lives on; each request reads
// the database there (the data layer opens that thread's own connection).
//
//   GET  /r/<token>           the page (404 for an unknown token, 410 once it ended)
//   GET  /api/<token>/state   everyone with their marks; ?since=<version> answers
//                             {"version":v,"unchanged":true} while nothing changed
//   POST /api/<token>/marks   {"by":"name","marks":[{"id":visit,"at":"ISO time"}]}: idempotent
//
// Nothing lists anyone without the token of the running roll call. Every answer forbids caching
// and referrers (the token is in the address).
class RollCallServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit RollCallServer(QObject* parent = nullptr);
    ~RollCallServer() override;

    // Listens; the port is the one in the options or the one the system gave.
    StationError start(const RollCallServerOptions& options);
    quint16 port() const { return m_port; }
    bool https() const { return m_https; }

    // The page as served (a single file: script and style inside).
    static QByteArray page();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last;
    };
    bool allow(const QHostAddress& client);
    void answer(const QHttpServerRequest& request, QTcpSocket* socket);

    RollCallServerOptions m_options;
    quint16 m_port = 0;
    bool m_https = false;
    QHash<QString, Bucket> m_buckets;
    // The last state answered per token and version: twenty phones polling share one read.
    struct Cached {
        qint64 version = -1;
        QByteArray json;
    };
    QHash<QString, Cached> m_cache;
};

// A RollCallServer on a thread of its own, so twenty phones never slow the desk's windows.
class RollCallServerHost final {
public:
    RollCallServerHost();
    ~RollCallServerHost();
    RollCallServerHost(const RollCallServerHost&) = delete;
    RollCallServerHost& operator=(const RollCallServerHost&) = delete;

    // Starts the server on its thread and waits until it listens (or failed).
    StationError start(const RollCallServerOptions& options);
    // Stops listening and ends the thread; start may be called again.
    void stop();
    bool running() const { return m_thread != nullptr; }
    quint16 port() const { return m_port; }
    bool https() const { return m_https; }

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on the thread; the server's parent
    RollCallServer* m_server = nullptr;
    quint16 m_port = 0;
    bool m_https = false;
};

// The roll call's state as the page reads it.
QByteArray RollCallJson(const RollCall& rollCall, const QStringList& titles);

} // namespace zelkora
