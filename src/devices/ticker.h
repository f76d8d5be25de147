#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zelkora {

// A repeating timer as a device: the station's schedules (the scheduled backup, the daily purge)
// look at the clock on each tick. The product ticks with a Qt timer on the thread that started
// it; tests tick by hand (tests/support/manualticker.h), so no test waits for real time.
class Ticker {
public:
    virtual ~Ticker() = default;
    // Calls `tick` every `interval` from now on, on the starting thread's event loop, until
    // stop() or destruction; a second start replaces the first.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

// The product's ticker: a QTimer.
std::unique_ptr<Ticker> MakeSystemTicker();

// `given`, or when none was given (the product) a system ticker kept in `own`.
inline Ticker* GivenOrSystemTicker(Ticker* given, std::unique_ptr<Ticker>& own) {
    if (given)
        return given;
    own = MakeSystemTicker();
    return own.get();
}

} // namespace zelkora
