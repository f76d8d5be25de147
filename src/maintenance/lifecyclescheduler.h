#pragma once

#include "maintenance/retention.h"
#include "maintenance/scheduledbackup.h"
#include "util/error.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace zelkora {

class Clock;
class Ticker;

namespace maintenance {

// Runs `work` (given whether it should stop) off the calling thread and `done` with its result
// back on it. The default runs a Job per piece of work; tests run it at once.
using LifecycleWork = std::function<StationError(const std::function<bool()>& cancelled)>;
using LifecycleRunner =
    std::function<void(LifecycleWork work, std::function<void(StationError)> done)>;

// What the scheduler asks of the rest of the station; empty members take the station's own.
struct LifecycleServices {
    const Clock* clock = nullptr;             // default: Clock::current() at each look
    Ticker* ticker = nullptr;                 // default: a system ticker of its own
    LifecycleRunner runner;                   // default: a Job per piece of work
    std::function<BackupSchedule()> schedule; // default: LoadBackupSchedule
    std::function<StationError(RetentionRules*)> retention; // default: LoadRetentionRules
    std::function<QDateTime()> lastBackup;                  // default: LastScheduledBackup
};

// The station's schedule for its data while it runs: the retention purge at start-up and once a
// day, and the scheduled backup at its time of day (or at start-up when that time was missed).
// It looks at the clock on every tick of its ticker and starts at most one piece of work at a
// time on a worker; what is due next waits for the end of the work or the next tick.
class LifecycleScheduler final : public QObject {
    Q_OBJECT
public:
    using Services = LifecycleServices;

    // How often the clock is looked at.
    static constexpr std::chrono::milliseconds kTickInterval{30000};

    explicit LifecycleScheduler(Services services = Services(), QObject* parent = nullptr);
    ~LifecycleScheduler() override;

    // The start-up look (the purge, a missed backup), then a look on every tick.
    void start();
    void stop();
    // One look at the clock: starts what is due, unless work is running.
    void check();
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // A purge ended (its counts, or why it stopped).
    void purged(const zelkora::maintenance::PurgeCounts& counts,
                const zelkora::StationError& error);
    // A scheduled backup ended; a failure is already recorded for the Default Settings dialog.
    void backedUp(const QString& path, const zelkora::StationError& error);

private:
    QDateTime now() const;
    void runPurge(const QDateTime& at);
    void runBackup(const BackupSchedule& schedule, const QDateTime& at);
    void finished();

    Services m_services;
    std::unique_ptr<Ticker> m_ownTicker;
    QDate m_lastPurge;       // the day of the last purge started in this run
    QDateTime m_lastAttempt; // the last scheduled backup started in this run
    bool m_busy = false;
    bool m_stopped = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace maintenance
} // namespace zelkora
