/*
 * Polls the SANE session's busy time on a ticker and flags a call that has run past the bound.
 * Each tick calls look. A log line is written only when the stuck state changes, but the handler
 * hears about it on every tick while stuck.
 */
#include "devices/sane/sanewatchdog.h"

#include "devices/sane/sanesession.h"
#include "foundation/log.h"

namespace zelkora::capture::sane {

SaneWatchdog::SaneWatchdog(SaneSession& session, StuckHandler onStuck, SaneWatchdogOptions options)
    : m_session(session)
    , m_onStuck(std::move(onStuck))
    , m_options(options) {
    m_ticker = GivenOrSystemTicker(m_options.ticker, m_ownTicker);
}

SaneWatchdog::~SaneWatchdog() {
    stop();
}

void SaneWatchdog::start() {
    m_ticker->start(m_options.interval, [this] { look(); });
}

void SaneWatchdog::stop() {
    m_ticker->stop();
}

void SaneWatchdog::look() {
    const std::chrono::milliseconds busy = m_session.busyFor();
    // With the default 3-minute bound, a call busy for 180000 ms counts as stuck.
    const bool stuck = busy >= m_options.bound;
    if (stuck && !m_stuck)
        WriteLog(QStringLiteral("Scanner: a SANE call has not returned for %1 s")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(busy).count()));
    else if (!stuck && m_stuck)
        WriteLog(QStringLiteral("Scanner: the stuck SANE call returned after all"));
    m_stuck = stuck;
    // This runs every tick while stuck, not only the first, so the handler sees the time grow.
    if (stuck && m_onStuck)
        m_onStuck(busy);
}

} // namespace zelkora::capture::sane
