/*
 * Runs a retry loop for a database server that is away. wait() records the first failure and
 * starts the ticker, and each tick calls check(), which calls tryNow() once now() reaches
 * m_nextTry. tryNow() hands the probe to the runner. A result with kErrServerDown goes back
 * through failed(), which counts the try, takes the next pause from DelayAfter() and thins the
 * log; any other result ends the wait in Answered and emits answered(). The shared counter m_round
 * is bumped by wait(), each try, finish() and the destructor, so a late result from an older round
 * is dropped.
 */
#include "app/serverwait/serverwait.h"

#include "db/databasesettings.h"
#include "db/dberror.h"
#include "devices/clock.h"
#include "devices/ticker.h"
#include "foundation/log.h"
#include "util/job.h"

#include <algorithm>

namespace zelkora {

namespace {

// A Job per try, owned by `owner` until it has delivered; work that threw is a failed try as
// well, never a silent stop.
ServerProbeRunner jobRunner(QObject* owner) {
    return [owner](ServerProbe probe, std::function<void(StationError)> done) {
        RunJobOnce(
            owner, [probe = std::move(probe)](JobControl&) { return probe(); }, std::move(done));
    };
}

} // namespace

// Worked: failures 1 to 6 give 5 s, 7 to 20 give 15 s, 21 and more give 30 s; zero or a negative
// count falls into the first band.
std::chrono::seconds ServerWait::DelayAfter(int failures) {
    // Quick at first, for a server that restarts; then gentler on a server that is down for long.
    if (failures <= 6)
        return std::chrono::seconds(5);
    if (failures <= 20)
        return std::chrono::seconds(15);
    return std::chrono::seconds(30);
}

ServerWait::ServerWait(ServerWaitServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    // From here on the ticker is dereferenced without a check in wait(), finish() and the
    // destructor.
    m_services.ticker = GivenOrSystemTicker(m_services.ticker, m_ownTicker);
    if (!m_services.runner)
        m_services.runner = jobRunner(this);
    if (!m_services.probe)
        m_services.probe = [] { return db::ProbeDatabase(); };
}

ServerWait::~ServerWait() {
    // A try still on its way after destruction finds its round changed or the counter gone, so its
    // callback returns before touching this.
    ++*m_round;
    m_services.ticker->stop();
}

QDateTime ServerWait::now() const {
    // An injected clock wins; otherwise Clock::current() is asked on every call.
    return (m_services.clock ? *m_services.clock : Clock::current()).now();
}

void ServerWait::wait(const StationError& error) {
    // A new round cuts off any try from an earlier wait. failed() then counts error as try 1, sets
    // Waiting and puts the next try 5 s out.
    ++*m_round;
    m_server = m_services.server.isEmpty() ? db::CurrentServer().describe() : m_services.server;
    m_failures = 0;
    m_unlogged = 0;
    m_lastLogged = QDateTime();
    failed(error);
    // Started after failed(), so the first tick already finds Waiting.
    m_services.ticker->start(kTickInterval, [this] { check(); });
}

void ServerWait::tryNow() {
    if (m_state != State::Waiting)
        return;
    // Trying is set and announced before the runner runs, because a runner that delivers at once
    // must find Trying or its result is dropped.
    m_state = State::Trying;
    Q_EMIT changed();
    // The callback holds only a weak pointer, so a pending try does not keep the counter alive.
    const int round = ++*m_round;
    std::weak_ptr<int> current = m_round;
    m_services.runner(m_services.probe, [this, round, current](StationError error) {
        const std::shared_ptr<int> alive = current.lock();
        if (!alive || *alive != round || m_state != State::Trying)
            return; // quit, stopped or waiting anew meanwhile
        // Only kErrServerDown means still away; any other error, or none, means the server
        // answered.
        if (error.number == db::kErrServerDown) {
            failed(error);
            return;
        }
        WriteLog(QStringLiteral("The database server ") + m_server +
                 QStringLiteral(" answers again after ") + QString::number(m_failures) +
                 QStringLiteral(" failed tries") +
                 (error.isError()
                      ? QStringLiteral(", with error ") + QString::number(error.number) +
                            QStringLiteral(": ") + error.description
                      : QString()));
        // Set before finish() so listeners of changed() already read the answer's error.
        m_lastError = error;
        finish(State::Answered);
        Q_EMIT answered(error);
    });
}

void ServerWait::quit() {
    // Quitting from Idle, Answered or Quit does nothing and logs nothing.
    if (m_state != State::Waiting && m_state != State::Trying)
        return;
    WriteLog(QStringLiteral("Waiting for the database server ") + m_server +
             QStringLiteral(" given up after ") + QString::number(m_failures) +
             QStringLiteral(" failed tries"));
    finish(State::Quit);
}

void ServerWait::stop() {
    // Unlike quit(), writes no log line and ends in Idle.
    if (m_state == State::Waiting || m_state == State::Trying)
        finish(State::Idle);
}

void ServerWait::check() {
    if (m_state != State::Waiting)
        return;
    if (now() >= m_nextTry)
        tryNow();
    else
        Q_EMIT changed(); // the countdown
}

int ServerWait::secondsToNextTry() const {
    if (m_state != State::Waiting)
        return 0;
    const qint64 ms = now().msecsTo(m_nextTry);
    // Rounds up: 4001 ms gives 5, 1000 ms gives 1, 1 ms gives 1; a due or past try gives 0.
    return ms <= 0 ? 0 : static_cast<int>((ms + 999) / 1000);
}

QString ServerWait::heading() const {
    return QStringLiteral("Waiting for the database server ") + m_server + QLatin1Char('.');
}

QString ServerWait::countdown() const {
    if (m_state == State::Trying)
        return QStringLiteral("Trying again now...");
    if (m_state != State::Waiting)
        return {};
    const int seconds = secondsToNextTry();
    // A due try that the next tick has not yet started reads as starting now, not "in 0 seconds".
    if (seconds == 0)
        return QStringLiteral("Trying again now...");
    return QStringLiteral("Trying again in %1 %2.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
}

QString ServerWait::text() const {
    QString text = heading() + QStringLiteral("\n\n") + m_lastError.description;
    if (const QString next = countdown(); !next.isEmpty())
        text += QStringLiteral("\n\n") + next;
    return text;
}

void ServerWait::failed(const StationError& error) {
    ++m_failures;
    m_lastError = error;
    const QDateTime at = now();
    const auto delay = DelayAfter(m_failures);
    // Example: the 7th failure at time t puts the next try at t + 15 s.
    m_nextTry = at.addSecs(delay.count());
    m_state = State::Waiting;
    // A server away for hours must not fill the log: the first tries, then one line a minute.
    const bool log = m_failures <= kLoggedTries || !m_lastLogged.isValid() ||
                     m_lastLogged.secsTo(at) >= kLogInterval.count();
    // Worked, without probe time: tries 1 to 3 at 0, 5 and 10 s are logged; tries 4 to 9 fall
    // within 60 s of the line at 10 s; try 10 at 80 s is logged with "6 more since the last line".
    if (log) {
        QString line = QStringLiteral("Waiting for the database server ") + m_server +
                       QStringLiteral(", try ") + QString::number(m_failures) +
                       QStringLiteral(" failed");
        if (m_unlogged > 0)
            line += QStringLiteral(" (") + QString::number(m_unlogged) +
                    QStringLiteral(" more since the last line)");
        line += QStringLiteral("; next try in ") + QString::number(delay.count()) +
                QStringLiteral(" s: ") + error.description;
        WriteLog(line);
        m_lastLogged = at;
        m_unlogged = 0;
    } else {
        ++m_unlogged;
    }
    Q_EMIT changed();
}

void ServerWait::finish(State state) {
    // Bumping the round drops a result still on its way, and stopping the ticker ends the check()
    // calls. The state is set after both, so listeners of changed() see the final state.
    ++*m_round;
    m_services.ticker->stop();
    m_state = state;
    Q_EMIT changed();
}

} // namespace zelkora
