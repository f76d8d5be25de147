/*
 * Runs every SANE call on one detached worker thread that takes queued tasks in the order they
 * were posted. Callers hand work over through post. discover and devices share a device list and a
 * searching flag under the state's mutex, and they wait on the same condition variable the worker
 * wakes. Every wait is time-bounded. The worker stamps when each task starts, so busyFor can tell
 * how long the current call has run. shutDown queues sane_exit behind the earlier tasks and waits
 * for them through drain.
 */
#include "devices/sane/sanesession.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sane/sane.h>
#include <thread>

namespace zelkora::capture::sane {

namespace {

// SANE may leave a device field null; that becomes an empty QString instead of a crash in
// fromUtf8.
QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

QString SaneDevice::description() const {
    return vendor + QLatin1Char(' ') + model + QStringLiteral(" (") + name + QLatin1Char(')');
}

struct SaneSession::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    bool shutDown = false;

    // Touched only on the SANE thread.
    bool initialised = false;

    // Under `mutex`.
    bool searching = false;
    std::optional<QList<SaneDevice>> devices;

    // Atomic because countOpened changes it on the SANE thread while openDevices reads it from any
    // thread.
    std::atomic<int> openDevices{0};
    std::atomic<int> searchesDone{0};
    // When the task running now started, in steady-clock ticks; 0 while none runs.
    std::atomic<std::chrono::steady_clock::rep> taskStarted{0};

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                // The predicate makes a spurious wakeup, or a notify meant for a devices() waiter,
                // go back to waiting.
                changed.wait(lock, [this] { return !tasks.empty(); });
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // The count is clamped to at least 1 because 0 means idle, so a clock reading of zero
            // must not look like no task.
            taskStarted = std::max<std::chrono::steady_clock::rep>(
                1, std::chrono::steady_clock::now().time_since_epoch().count());
            task();
            taskStarted = 0;
        }
    }

    void push(std::function<void()> task) {
        {
            const std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        changed.notify_all();
    }

    // On the SANE thread.
    bool ensureInitialised() {
        if (initialised)
            return true;
        SANE_Int version = 0;
        // A failed sane_init leaves initialised false, so the next search tries again.
        initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
        return initialised;
    }

    // On the SANE thread.
    QList<SaneDevice> search() {
        QList<SaneDevice> found;
        if (!ensureInitialised())
            return found;
        const SANE_Device** list = nullptr;
        // Local devices only: a network search can take long and a card scanner sits on USB.
        if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || list == nullptr)
            return found;
        // SANE ends the device array with a null pointer.
        for (const SANE_Device** d = list; *d != nullptr; ++d)
            found.append(
                {text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
        return found;
    }
};

SaneSession::SaneSession()
    : m_state(new State) {
    // The detached thread keeps the raw State pointer; that is sound only because the session and
    // its state are never destroyed.
    std::thread([state = m_state] { state->run(); }).detach();
}

SaneSession& SaneSession::instance() {
    static SaneSession* session = new SaneSession;
    return *session;
}

void SaneSession::discover() {
    {
        const std::lock_guard lock(m_state->mutex);
        // One search at a time. A second discover while one runs just waits for that search's
        // result.
        if (m_state->searching || m_state->shutDown)
            return;
        m_state->searching = true;
    }
    post([state = m_state] {
        QList<SaneDevice> found = state->search();
        {
            const std::lock_guard lock(state->mutex);
            state->devices = std::move(found);
            state->searching = false;
        }
        // This wakes any devices() caller blocked on the list.
        ++state->searchesDone;
        state->changed.notify_all();
    });
}

void SaneSession::rediscover() {
    {
        const std::lock_guard lock(m_state->mutex);
        // If a search is already under way, its result replaces the list anyway, so the old list
        // is kept meanwhile.
        if (!m_state->searching)
            m_state->devices.reset();
    }
    discover();
}

int SaneSession::searchesDone() const {
    return m_state->searchesDone.load();
}

std::optional<QList<SaneDevice>> SaneSession::devices(std::chrono::milliseconds bound) {
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->devices)
            return m_state->devices;
    }
    discover();
    std::unique_lock lock(m_state->mutex);
    // If the search is slower than the bound, this returns nullopt. For example, with a 2000 ms
    // bound and a 5 s search, the call returns nullopt, while a later call gets the list.
    m_state->changed.wait_for(lock, bound, [this] { return m_state->devices.has_value(); });
    return m_state->devices;
}

void SaneSession::post(std::function<void()> task) {
    m_state->push(std::move(task));
}

bool SaneSession::drain(std::chrono::milliseconds bound) {
    // Done is shared so the marker task still has a live object if the waiter gave up before it
    // ran.
    struct Done {
        std::mutex mutex;
        std::condition_variable ran;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    post([done] {
        {
            const std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->ran.notify_all();
    });
    std::unique_lock lock(done->mutex);
    // Tasks run in order, so the marker running means every earlier task has finished.
    return done->ran.wait_for(lock, bound, [&] { return done->done; });
}

std::chrono::milliseconds SaneSession::busyFor() const {
    const std::chrono::steady_clock::rep started = m_state->taskStarted.load();
    if (started == 0)
        return std::chrono::milliseconds::zero();
    // Turns the stored ticks back into a duration. For example, a task started at 10 s and looked
    // at 12.5 s gives 2500 ms.
    const auto running = std::chrono::steady_clock::now().time_since_epoch() -
                         std::chrono::steady_clock::duration(started);
    return std::chrono::duration_cast<std::chrono::milliseconds>(running);
}

int SaneSession::openDevices() const {
    return m_state->openDevices.load();
}

void SaneSession::countOpened(int change) {
    m_state->openDevices += change;
}

void SaneSession::shutDown(std::chrono::milliseconds bound) {
    {
        const std::lock_guard lock(m_state->mutex);
        // Later calls return at once without queuing sane_exit again.
        if (m_state->shutDown)
            return;
        m_state->shutDown = true;
    }
    post([state = m_state] {
        if (state->initialised)
            sane_exit();
        state->initialised = false;
    });
    drain(bound);
}

} // namespace zelkora::capture::sane
