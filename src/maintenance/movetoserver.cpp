/*
 * Tries the lifecycle mutex without waiting. If other work holds it, the returned report carries
 * only the busy error; otherwise the lock stays held through the whole migration.
 */
#include "maintenance/movetoserver.h"

#include "db/dberror.h"
#include "maintenance/lifecyclelock.h"

#include <mutex>

namespace zelkora::maintenance {

db::MigrationReport MoveStationToServer(const QString& sqlitePath, const db::ServerConfig& server,
                                        const db::MigrationControl& control) {
    std::unique_lock lock(DataLifecycleMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        db::MigrationReport busy;
        busy.error = LifecycleBusy(QStringLiteral("MoveToServer"));
        return busy;
    }
    return db::MigrateToServer(sqlitePath, server, control);
}

} // namespace zelkora::maintenance
