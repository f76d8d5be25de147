#pragma once

#include "util/error.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace zelkora {

class Clock;
class Ticker;

// Runs `probe` off the calling thread and `done` with its result back on it. The default runs a
// Job per try; tests run it at once.
using ServerProbe = std::function<StationError()>;
using ServerProbeRunner = std::function<void(ServerProbe probe, std::function<void(StationError)>)>;

// What the wait asks of the rest of the station; empty members take the station's own.
struct ServerWaitServices {
    const Clock* clock = nullptr; // default: Clock::current() at each look
    Ticker* ticker = nullptr;     // default: a system ticker of its own
    ServerProbeRunner runner;     // default: a Job per try
    ServerProbe probe;            // default: db::ProbeDatabase
    QString server;               // for texts and log lines; default: db::CurrentServer()
};

// Waiting for the database server after a call failed with kErrServerDown: it tries `probe`
// again when the next try is due (5 seconds apart at first, then less often) or at once on
// tryNow(), until a try no longer finds the server away; then answered() tells the result, which
// may be another error. The clock is looked at on every tick of the ticker. Failed tries are
// logged, the first few each and then at most one line a minute; the server's return is logged.
class ServerWait final : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,     // not waiting
        Waiting,  // the server is away; the next try is at nextTry()
        Trying,   // a try runs
        Answered, // the server answered
        Quit,     // the person gave up
    };

    // How often the clock is looked at (and the countdown told).
    static constexpr std::chrono::milliseconds kTickInterval{1000};
    // Failed tries logged one by one; after them at most one line per kLogInterval.
    static constexpr int kLoggedTries = 3;
    static constexpr std::chrono::seconds kLogInterval{60};

    // The pause after `failures` failed tries in a row (1 or more).
    static std::chrono::seconds DelayAfter(int failures);

    explicit ServerWait(ServerWaitServices services = {}, QObject* parent = nullptr);
    ~ServerWait() override;

    // Starts waiting after `error` (a failure with kErrServerDown, the first failed try); an
    // earlier wait is replaced.
    void wait(const StationError& error);
    // Tries at once (the person's "Try Again"); ignored unless waiting.
    void tryNow();
    // The person gives up: no more tries; a try that runs is forgotten.
    void quit();
    // Stops waiting without a result (the settings changed again, say).
    void stop();
    // One look at the clock: tries when the next try is due. Called on every tick.
    void check();

    State state() const { return m_state; }
    // Failed tries in a row, the first failure included.
    int failures() const { return m_failures; }
    QDateTime nextTry() const { return m_nextTry; }
    // Whole seconds until the next try, rounded up; 0 when it is due.
    int secondsToNextTry() const;
    // The newest failure (or the answer's error, once answered).
    const StationError& lastError() const { return m_lastError; }
    QString server() const { return m_server; }

    // What the person reads while the station waits: heading() ("Waiting for the database server
    // host:port/db."), the failure, and countdown() ("Trying again in 5 seconds."), in paragraphs.
    QString text() const;
    QString heading() const;
    QString countdown() const;

Q_SIGNALS:
    // The state or the countdown changed.
    void changed();
    // A try found the server: no error, or an error of another kind.
    void answered(const zelkora::StationError& error);

private:
    QDateTime now() const;
    void failed(const StationError& error);
    void finish(State state);

    ServerWaitServices m_services;
    std::unique_ptr<Ticker> m_ownTicker;
    State m_state = State::Idle;
    int m_failures = 0;
    int m_unlogged = 0;
    QDateTime m_nextTry;
    QDateTime m_lastLogged;
    StationError m_lastError;
    QString m_server;
    // Tells a delivered try whether it still belongs to the wait it was started for.
    std::shared_ptr<int> m_round = std::make_shared<int>(0);
};

} // namespace zelkora
