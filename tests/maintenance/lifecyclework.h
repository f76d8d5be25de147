#pragma once

#include "maintenance/lifecyclelock.h"

#include <future>
#include <mutex>
#include <thread>

namespace zelkora::test {

// Holds the data-lifecycle lock on a thread of its own, as a running backup would, until it
// goes.
class LifecycleWorkRunning {
public:
    LifecycleWorkRunning() {
        std::promise<void> taken;
        std::future<void> holding = taken.get_future();
        m_thread = std::thread([&taken, release = m_release.get_future()] {
            const std::lock_guard lock(maintenance::DataLifecycleMutex());
            taken.set_value();
            release.wait();
        });
        holding.wait();
    }
    ~LifecycleWorkRunning() {
        m_release.set_value();
        m_thread.join();
    }
    LifecycleWorkRunning(const LifecycleWorkRunning&) = delete;
    LifecycleWorkRunning& operator=(const LifecycleWorkRunning&) = delete;

private:
    std::promise<void> m_release;
    std::thread m_thread;
};

} // namespace zelkora::test
