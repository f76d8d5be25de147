#include "faults/faultproxy.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zelkora::faults {

namespace {

// The first message of a connection has no type byte; these codes in it ask for encryption
// (the server answers with one byte) before the real start-up message.
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t bigEndian32(const char* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return ntohl(value);
}

// Sends all of `data`; false when the peer is gone or stalls (a send timeout is set).
bool sendAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

void setTimeouts(int fd) {
    // A peer that takes nothing for two seconds is cut rather than stalling every connection.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct Connection {
    int client = -1;
    int server = -1;
    QByteArray fromClient; // the desk's bytes not yet forwarded: an incomplete message
    bool started = false;  // the start-up message has gone through
};

} // namespace

struct FaultProxy::State {
    int listener = -1; // -1 while connections are refused
    int port = 0;
    std::int64_t listenAgainAt = 0; // when a closed listener opens again
    int wake = -1; // an eventfd the other threads write to interrupt the proxy's poll

    std::mutex mutex; // guards the target and the random cuts
    sockaddr_in target{};
    double before = 0, after = 0, commit = 0;
    std::mt19937_64 random;

    std::atomic<int> cutAllRequests{0};
    std::atomic<std::int64_t> refuseUntil{0};

    std::atomic<std::int64_t> connections{0}, cutConnections{0}, cutAllEvents{0}, cutBefore{0},
        cutAfter{0}, cutAfterCommit{0}, refused{0}, targetDown{0}, commits{0};

    std::vector<Connection> open; // the proxy thread's alone

    void poke() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    void close(Connection& c) {
        for (int* fd : {&c.client, &c.server}) {
            if (*fd >= 0) {
                ::shutdown(*fd, SHUT_RDWR);
                ::close(*fd);
            }
            *fd = -1;
        }
    }

    void cut(Connection& c) {
        cutConnections.fetch_add(1);
        close(c);
    }

    // Listens on `port` (0: a free one, then kept); false when it cannot.
    bool listen() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener, 128) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            if (listener >= 0)
                ::close(listener);
            listener = -1;
            return false;
        }
        port = ntohs(address.sin_port);
        return true;
    }

    // Refuses new connections as a server that is away does: nothing listens on the port, so a
    // desk's connect fails at once and libpq goes on to the next host of its list. (A connection
    // accepted and closed would instead end libpq's whole attempt.)
    void stopListening(std::int64_t until) {
        if (listener >= 0)
            ::close(listener);
        listener = -1;
        listenAgainAt = until;
    }

    // A connection to the server, or -1 when it is away.
    int connectTarget() {
        sockaddr_in to{};
        {
            std::lock_guard lock(mutex);
            to = target;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
            return server;
        if (server >= 0)
            ::close(server);
        return -1;
    }

    void accept() {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = connectTarget();
        if (server < 0) {
            // The server is away (restarting, or stopped for good): from now on the desks find
            // the port as they would find the server's, refusing, until it answers again.
            ::close(client);
            targetDown.fetch_add(1);
            stopListening(nowMs() + 100);
            return;
        }
        setTimeouts(client);
        setTimeouts(server);
        connections.fetch_add(1);
        open.push_back({client, server, {}, false});
    }

    enum class Cut { None, Before, After };

    // What to do with the desk's message `message` of type `type`.
    Cut decide(char type, const QByteArray& message) {
        const bool isCommit = type == 'Q' && message.mid(5).trimmed().toUpper().startsWith(
                                                 QByteArrayLiteral("COMMIT"));
        if (isCommit)
            commits.fetch_add(1);
        if (type == 'X') // the desk's good-bye
            return Cut::None;
        std::lock_guard lock(mutex);
        if (before <= 0 && after <= 0 && commit <= 0)
            return Cut::None;
        const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        if (isCommit) {
            if (draw < commit) {
                cutAfterCommit.fetch_add(1);
                return Cut::After;
            }
            if (draw < commit + before) {
                cutBefore.fetch_add(1);
                return Cut::Before;
            }
            return Cut::None;
        }
        if (draw < before) {
            cutBefore.fetch_add(1);
            return Cut::Before;
        }
        if (draw < before + after) {
            cutAfter.fetch_add(1);
            return Cut::After;
        }
        return Cut::None;
    }

    // Forwards every complete message the desk has sent, cutting where the draw says; false when
    // the connection was cut or lost.
    bool forwardFromClient(Connection& c) {
        for (;;) {
            if (!c.started) {
                if (c.fromClient.size() < 8)
                    return true;
                const std::uint32_t length = bigEndian32(c.fromClient.constData());
                if (length < 8 || c.fromClient.size() < static_cast<qsizetype>(length))
                    return length >= 8 || c.fromClient.size() < 8;
                const std::uint32_t code = bigEndian32(c.fromClient.constData() + 4);
                if (code != kSslRequest && code != kGssRequest)
                    c.started = true;
                if (!sendAll(c.server, c.fromClient.constData(), length))
                    return false;
                c.fromClient.remove(0, length);
                continue;
            }
            if (c.fromClient.size() < 5)
                return true;
            const std::uint32_t length = bigEndian32(c.fromClient.constData() + 1);
            const qsizetype whole = 1 + static_cast<qsizetype>(length);
            if (length < 4)
                return false; // no message of the protocol: give up on the connection
            if (c.fromClient.size() < whole)
                return true;
            const QByteArray message = c.fromClient.left(whole);
            c.fromClient.remove(0, whole);
            const Cut action = decide(message.at(0), message);
            if (action == Cut::Before) {
                cut(c);
                return false;
            }
            if (!sendAll(c.server, message.constData(), message.size()))
                return false;
            if (action == Cut::After) {
                cut(c);
                return false;
            }
        }
    }
};

FaultProxy::FaultProxy()
    : m_state(std::make_unique<State>()) {}

FaultProxy::~FaultProxy() {
    stop();
}

bool FaultProxy::start(const QString& host, int port, QString* why) {
    setTarget(host, port);
    State& s = *m_state;
    if (!s.listen()) {
        *why = QStringLiteral("the proxy cannot listen: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_port = s.port;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void FaultProxy::stop() {
    if (!m_running.exchange(false))
        return;
    m_state->poke();
    m_thread.join();
    for (Connection& c : m_state->open)
        m_state->close(c);
    m_state->open.clear();
    if (m_state->listener >= 0)
        ::close(m_state->listener);
    ::close(m_state->wake);
    m_state->listener = m_state->wake = -1;
}

void FaultProxy::setTarget(const QString& host, int port) {
    std::lock_guard lock(m_state->mutex);
    m_state->target.sin_family = AF_INET;
    m_state->target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &m_state->target.sin_addr);
}

void FaultProxy::cutAll() {
    m_state->cutAllRequests.fetch_add(1);
    m_state->poke();
}

void FaultProxy::refuseFor(int milliseconds) {
    m_state->refuseUntil.store(nowMs() + milliseconds);
    m_state->poke();
}

void FaultProxy::setRandomCuts(double before, double after, double commit, std::uint64_t seed) {
    std::lock_guard lock(m_state->mutex);
    m_state->before = before;
    m_state->after = after;
    m_state->commit = commit;
    m_state->random.seed(seed);
}

FaultProxy::Figures& FaultProxy::Figures::operator+=(const Figures& other) {
    connections += other.connections;
    cutConnections += other.cutConnections;
    cutAllEvents += other.cutAllEvents;
    cutBefore += other.cutBefore;
    cutAfter += other.cutAfter;
    cutAfterCommit += other.cutAfterCommit;
    refused += other.refused;
    targetDown += other.targetDown;
    commits += other.commits;
    return *this;
}

FaultProxy::Figures FaultProxy::figures() const {
    const State& s = *m_state;
    Figures f;
    f.connections = s.connections.load();
    f.cutConnections = s.cutConnections.load();
    f.cutAllEvents = s.cutAllEvents.load();
    f.cutBefore = s.cutBefore.load();
    f.cutAfter = s.cutAfter.load();
    f.cutAfterCommit = s.cutAfterCommit.load();
    f.refused = s.refused.load();
    f.targetDown = s.targetDown.load();
    f.commits = s.commits.load();
    return f;
}

void FaultProxy::run() {
    State& s = *m_state;
    std::vector<pollfd> fds;
    char buffer[65536];
    while (m_running.load()) {
        if (s.listener >= 0 && nowMs() < s.refuseUntil.load()) {
            s.refused.fetch_add(1);
            s.stopListening(s.refuseUntil.load());
        } else if (s.listener < 0 && nowMs() >= s.listenAgainAt) {
            const int probe = s.connectTarget();
            if (probe >= 0) {
                ::close(probe);
                s.listen();
            } else {
                s.listenAgainAt = nowMs() + 100;
            }
        }
        fds.clear();
        fds.push_back({s.listener, POLLIN, 0});
        fds.push_back({s.wake, POLLIN, 0});
        for (const Connection& c : s.open) {
            fds.push_back({c.client, POLLIN, 0});
            fds.push_back({c.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 20) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(s.wake, &count, sizeof count);
        }
        if (s.cutAllRequests.exchange(0) > 0) {
            s.cutAllEvents.fetch_add(1);
            for (Connection& c : s.open)
                s.cut(c);
            s.open.clear();
            continue;
        }
        for (std::size_t i = 0; i < s.open.size(); ++i) {
            Connection& c = s.open[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            bool alive = true;
            if (fromServer & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(c.server, buffer, sizeof buffer, 0);
                alive = got > 0 && sendAll(c.client, buffer, got);
            }
            if (alive && (fromClient & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(c.client, buffer, sizeof buffer, 0);
                if (got > 0) {
                    c.fromClient.append(buffer, got);
                    alive = s.forwardFromClient(c);
                } else {
                    alive = false;
                }
            }
            if (!alive)
                s.close(c);
        }
        std::erase_if(s.open, [](const Connection& c) { return c.client < 0; });
        if (s.listener >= 0 && (fds[0].revents & POLLIN))
            s.accept();
    }
}

} // namespace zelkora::faults
