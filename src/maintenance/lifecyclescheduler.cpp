/*
 * Fills each missing service with the station's default; then each check starts at most one piece
 * of work. A purge comes first once per wall-clock day; otherwise the scheduled backup runs when
 * BackupDue says so. Work runs through the runner with the lifecycle mutex taken on the worker.
 * m_busy holds off further checks until finished clears it and looks again. m_alive, set false by
 * the destructor, makes any later done callback return without touching the scheduler.
 */
#include "maintenance/lifecyclescheduler.h"

#include "devices/clock.h"
#include "devices/ticker.h"
#include "foundation/log.h"
#include "maintenance/lifecyclelock.h"
#include "util/dates.h"
#include "util/job.h"

#include <algorithm>
#include <mutex>

namespace zelkora::maintenance {

namespace {

// A Job per piece of work, owned by `parent` until it has delivered.
LifecycleRunner jobRunner(QObject* parent) {
    // Each piece of work becomes a one-shot Job under parent, whose cancelled state the work reads
    // through its function.
    return [parent](LifecycleWork work, std::function<void(StationError)> done) {
        RunJobOnce(
            parent,
            [work = std::move(work)](JobControl& control) {
                return work([&control] { return control.cancelled(); });
            },
            std::move(done));
    };
}

} // namespace

LifecycleScheduler::LifecycleScheduler(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    m_services.ticker = GivenOrSystemTicker(m_services.ticker, m_ownTicker);
    if (!m_services.runner)
        m_services.runner = jobRunner(this);
    if (!m_services.schedule)
        m_services.schedule = LoadBackupSchedule;
    if (!m_services.retention)
        m_services.retention = LoadRetentionRules;
    if (!m_services.lastBackup)
        m_services.lastBackup = LastScheduledBackup;
}

LifecycleScheduler::~LifecycleScheduler() {
    *m_alive = false;
    if (m_services.ticker)
        m_services.ticker->stop();
}

QDateTime LifecycleScheduler::now() const {
    return (m_services.clock ? *m_services.clock : Clock::current()).now();
}

void LifecycleScheduler::start() {
    m_stopped = false;
    m_services.ticker->start(kTickInterval, [this] { check(); });
    check();
}

void LifecycleScheduler::stop() {
    m_stopped = true;
    m_services.ticker->stop();
}

void LifecycleScheduler::check() {
    if (m_busy || m_stopped)
        return;
    const QDateTime at = now();
    // m_lastPurge starts null, so the first check of a run always purges. A look just after
    // midnight purges again before any backup is considered.
    if (m_lastPurge != wallClock(at).date()) {
        runPurge(at);
        return;
    }
    // The schedule is read at each look, so changed settings apply without a restart.
    const BackupSchedule schedule = m_services.schedule();
    if (BackupDue(schedule, m_services.lastBackup(), m_lastAttempt, at))
        runBackup(schedule, at);
}

void LifecycleScheduler::runPurge(const QDateTime& at) {
    // The day is recorded before the rules are read, so an unreadable configuration is not retried
    // until the next day.
    m_lastPurge = wallClock(at).date();
    RetentionRules rules;
    if (StationError error = m_services.retention(&rules); error.isError()) {
        WriteLog(QStringLiteral("Retention purge skipped: the settings cannot be read: ") +
                 error.description);
        Q_EMIT purged({}, error);
        // With the day already recorded, this look goes on to the backup.
        check();
        return;
    }
    // A rule keeps data for ever when both of its day counts are 0; if every rule does, no work is
    // started.
    const bool any = std::any_of(rules.begin(), rules.end(), [](const RetentionRule& rule) {
        return rule.keepVisitsDays > 0 || rule.keepPicturesDays > 0;
    });
    if (!any) {
        Q_EMIT purged({}, {});
        check();
        return;
    }
    m_busy = true;
    // The counts are shared so the worker can fill them and the done callback can read them
    // afterwards.
    auto counts = std::make_shared<PurgeCounts>();
    std::weak_ptr<bool> alive = m_alive;
    m_services.runner(
        [rules, at, counts](const std::function<bool()>& cancelled) {
            // This waits for the mutex, unlike the try-lock used to move the station to a server.
            std::lock_guard lock(DataLifecycleMutex());
            return PurgeExpired(rules, at, counts.get(), cancelled);
        },
        [this, alive, counts](StationError error) {
            // An expired or false flag means the scheduler is gone, so no signal is emitted and no
            // member is touched.
            if (alive.expired() || !*alive.lock())
                return;
            Q_EMIT purged(*counts, error);
            finished();
        });
}

void LifecycleScheduler::runBackup(const BackupSchedule& schedule, const QDateTime& at) {
    // The attempt is recorded before the run, and BackupDue is given it on later looks.
    m_lastAttempt = wallClock(at);
    m_busy = true;
    WriteLog(QStringLiteral("About to make the scheduled backup in ") + schedule.folder);
    auto made = std::make_shared<DatedBackup>();
    std::weak_ptr<bool> alive = m_alive;
    m_services.runner(
        [schedule, at, made](const std::function<bool()>& cancelled) {
            std::lock_guard lock(DataLifecycleMutex());
            return MakeScheduledBackup(schedule, at, made.get(), cancelled);
        },
        [this, alive, at, made](StationError error) {
            if (alive.expired() || !*alive.lock())
                return;
            // The result is recorded before the signal, so a failure is stored by the time
            // listeners hear of it.
            RecordScheduledBackup(at, error, *made);
            Q_EMIT backedUp(made->path, error);
            finished();
        });
}

void LifecycleScheduler::finished() {
    m_busy = false;
    check(); // what came due meanwhile
}

} // namespace zelkora::maintenance
