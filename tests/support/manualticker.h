#pragma once

#include "devices/ticker.h"

#include <utility>

namespace zelkora::test {

// A ticker that ticks only when the test says so.
class ManualTicker final : public Ticker {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
        m_interval = interval;
        m_tick = std::move(tick);
    }
    void stop() override { m_tick = nullptr; }

    // One tick, as the timer would give after its interval.
    void fire() {
        if (m_tick)
            m_tick();
    }
    bool running() const { return static_cast<bool>(m_tick); }
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    std::function<void()> m_tick;
    std::chrono::milliseconds m_interval{0};
};

} // namespace zelkora::test
