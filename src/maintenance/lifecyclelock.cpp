/*
 * Provides one process-wide mutex, a function-local static built on first use and shared by every
 * caller, and the standard refusal error for busy work.
 */
#include "maintenance/lifecyclelock.h"

namespace zelkora::maintenance {

std::mutex& DataLifecycleMutex() {
    static std::mutex mutex;
    return mutex;
}

StationError LifecycleBusy(const QString& routine) {
    return StationError{kErrLifecycleBusy,
                        QStringLiteral("A backup or the removal of old data is running; nothing "
                                       "was changed. Try again in a minute."),
                        routine};
}

} // namespace zelkora::maintenance
