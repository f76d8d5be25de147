#pragma once

#include "db/engine.h"
#include "settings/settingsstore.h"

namespace zelkora::test {

// Saves the Database settings naming `config` (an empty host: the station's own file), without a
// stored password and with TLS off, as the test servers take them.
[[nodiscard]] inline bool SaveDatabaseSettingsFor(const db::ServerConfig& config) {
    return SaveSettings({{QStringLiteral("DatabaseHost"), config.host},
                         {QStringLiteral("DatabasePort"), QString::number(config.port)},
                         {QStringLiteral("DatabaseName"), config.database},
                         {QStringLiteral("DatabaseUser"), config.user},
                         {QStringLiteral("DatabasePassword"), QString()},
                         {QStringLiteral("DatabaseTLS"), QStringLiteral("disable")}});
}

} // namespace zelkora::test
