#pragma once

#include "devices/ticker.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zelkora::capture::sane {

class SaneSession;

struct SaneWatchdogOptions {
    // How long one SANE call may run before the session counts as stuck: well beyond the
    // longest device search or card scan.
    std::chrono::milliseconds bound = std::chrono::minutes(3);
    // How often the session is looked at.
    std::chrono::milliseconds interval = std::chrono::seconds(5);
    Ticker* ticker = nullptr; // default: a system ticker of its own
};

// Watches the SANE session for a call that never returns. A backend that hangs inside a call
// (a scanner that stopped answering, a backend's reader that deadlocked) holds the session's one
// thread for good, and SANE cannot be ended or started again inside the process while a call is
// under way: only a new process starts it afresh. The watchdog tells the program, on each tick
// while the session is stuck, how long the call has run; the program decides when to restart.
class SaneWatchdog {
public:
    using StuckHandler = std::function<void(std::chrono::milliseconds busy)>;

    SaneWatchdog(SaneSession& session, StuckHandler onStuck, SaneWatchdogOptions options = {});
    ~SaneWatchdog();
    SaneWatchdog(const SaneWatchdog&) = delete;
    SaneWatchdog& operator=(const SaneWatchdog&) = delete;

    void start();
    void stop();
    // Whether the last look found the session stuck.
    bool stuck() const { return m_stuck; }

private:
    void look();

    SaneSession& m_session;
    StuckHandler m_onStuck;
    SaneWatchdogOptions m_options;
    std::unique_ptr<Ticker> m_ownTicker;
    Ticker* m_ticker = nullptr;
    bool m_stuck = false;
};

} // namespace zelkora::capture::sane
