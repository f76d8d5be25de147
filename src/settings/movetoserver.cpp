/*
 * Moves a station's SQLite data to a server, but only when the shared data-lifecycle mutex is free
 * at that moment. It never waits: a busy mutex yields a report holding a data-layer error with
 * nothing changed, and otherwise the lock stays held through the whole migration.
 */
#include "settings/movetoserver.h"

#include "db/dberror.h"
#include "settings/visitpictures.h"

#include <mutex>

namespace zelkora::maintenance {

db::MigrationReport MoveStationToServer(const QString& sqlitePath, const db::ServerConfig& server,
                                        const db::MigrationControl& control) {
    std::unique_lock lock(DataLifecycleMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        db::MigrationReport busy;
        busy.error = StationError{db::kErrDataLayer,
                                  QStringLiteral("A backup or the removal of old data is running; "
                                                 "nothing was changed. Try again in a minute."),
                                  QStringLiteral("MoveToServer")};
        return busy;
    }
    return db::MigrateToServer(sqlitePath, server, control);
}

} // namespace zelkora::maintenance
