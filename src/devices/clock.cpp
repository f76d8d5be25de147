/*
 * Keeps a process-wide pointer to an installed clock and falls back to a static system clock,
 * which reads local time, while none is installed.
 */
#include "devices/clock.h"

namespace zelkora {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock* installedClock = nullptr;

} // namespace

const Clock& Clock::current() {
    return installedClock ? *installedClock : systemClock;
}

void Clock::install(const Clock* clock) {
    installedClock = clock;
}

} // namespace zelkora
