#pragma once

#include "util/error.h"
#include "util/errorcodes.h"

#include <QString>
#include <mutex>

namespace zelkora::maintenance {

// Held by the backup, the restore, the purge and the erasure while they work on the database
// file and the pictures, so that one of them never sees another's half-done work. Taken on the
// thread that does the work, never on the user-interface thread while a worker could wait for it.
std::mutex& DataLifecycleMutex();

// The error number of data-lifecycle work refused because another one holds the mutex.
using zelkora::kErrLifecycleBusy;
// That refusal, from `routine`: nothing was changed.
StationError LifecycleBusy(const QString& routine);

} // namespace zelkora::maintenance
