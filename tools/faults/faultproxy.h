#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zelkora::faults {

// A TCP proxy between desks and their PostgreSQL server, for injecting faults: it forwards each
// connection to the server, and on demand cuts every open connection at once, cuts connections at
// random points of the desk's messages (before a message reaches the server, or right after, so
// the server carries it out and the desk never hears back), cuts right after a desk sends COMMIT,
// and refuses new connections for a while. It listens on a free port of 127.0.0.1 and runs on a
// thread of its own; every call is safe from any thread.
class FaultProxy {
public:
    FaultProxy();
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // Starts forwarding to the server at `host`:`port` (an address, not a name). False with
    // `why` when no port could be had.
    bool start(const QString& host, int port, QString* why);
    // Stops, closing every connection; also done when the proxy goes.
    void stop();
    // The port desks connect to.
    int port() const { return m_port; }
    // New connections go to this server from now on (a failover).
    void setTarget(const QString& host, int port);

    // Cuts every open connection at once.
    void cutAll();
    // Refuses new connections for `milliseconds`: nothing listens on the port meanwhile.
    void refuseFor(int milliseconds);
    // From now on each message a desk sends is cut before the server gets it with probability
    // `before`, or right after with probability `after`; a COMMIT right after with probability
    // `commit` instead. All 0 (the start) forwards everything.
    void setRandomCuts(double before, double after, double commit, std::uint64_t seed);

    struct Figures {
        std::int64_t connections = 0;    // connections forwarded
        std::int64_t cutConnections = 0; // connections cut, every way
        std::int64_t cutAllEvents = 0;   // calls of cutAll
        std::int64_t cutBefore = 0;      // random cuts before a message reached the server
        std::int64_t cutAfter = 0;       // random cuts right after one, COMMIT excluded
        std::int64_t cutAfterCommit = 0; // cuts right after a COMMIT reached the server
        std::int64_t refused = 0;        // refusal windows begun
        std::int64_t targetDown = 0;     // connections the server did not take
        std::int64_t commits = 0;        // COMMIT messages forwarded
        Figures& operator+=(const Figures& other);
    };
    Figures figures() const;

private:
    struct State;
    void run();

    std::unique_ptr<State> m_state;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    int m_port = 0;
};

} // namespace zelkora::faults
