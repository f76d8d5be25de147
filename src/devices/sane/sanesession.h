#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace zelkora::capture::sane {

// One scanner as SANE lists it.
struct SaneDevice {
    QString name;   // SANE's device name, for sane_open ("test:0", "genesys:libusb:001:004")
    QString vendor; // "Noname", "Syscan/Ambir"
    QString model;  // "frontend-tester", "DocketPORT 665": the name the station selects by
    QString type;   // "virtual device", "flatbed scanner"

    // "vendor model (name)", for the log.
    QString description() const;
};

// The process's one SANE session. SANE is initialised once and every SANE call runs, in the
// order posted, on one thread of the session's own: discovery, opening a scanner, scanning,
// closing. Nothing here ever waits on that thread without a bound.
class SaneSession {
public:
    // The session of the process, created on first use and kept until the process ends (a
    // device search that never answers must not hold up the exit).
    static SaneSession& instance();

    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    // Starts a device search when none is running: sane_init on first use, then
    // sane_get_devices for local devices. Its result replaces the list devices() gives.
    void discover();
    // Drops the devices of the last search and starts a new one: after a scanner failed, the
    // list may name a scanner that was unplugged, or miss it plugged in again under a new name.
    // Until that search finishes, devices() waits for it as at the first use.
    void rediscover();
    // Searches finished since the start: for support and tests.
    int searchesDone() const;
    // The devices of the last search that finished. When none has finished yet, starts one and
    // waits for it at most `bound`; nullopt when it did not answer in time. Callable from any
    // thread.
    std::optional<QList<SaneDevice>> devices(std::chrono::milliseconds bound);

    // Runs `task` on the SANE thread after every task posted before it.
    void post(std::function<void()> task);
    // Waits at most `bound` until every task posted so far has run; false when time ran out.
    bool drain(std::chrono::milliseconds bound);

    // How long the SANE call running now has been running; zero while the thread waits for
    // work. A backend that hangs shows here as a time that only grows (SaneWatchdog).
    std::chrono::milliseconds busyFor() const;

    // Scanners open now (sane_open without its sane_close): for support and tests. Changed only
    // on the SANE thread.
    int openDevices() const;
    void countOpened(int change);

    // Ends SANE (sane_exit) once the tasks posted so far have run, waiting at most `bound`;
    // the session is unusable afterwards. For the end of the program.
    void shutDown(std::chrono::milliseconds bound);

private:
    SaneSession();
    ~SaneSession() = default;
    struct State;
    State* m_state; // never freed: the session lives as long as the process
};

} // namespace zelkora::capture::sane
