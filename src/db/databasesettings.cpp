#include "db/databasesettings.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "foundation/stationfolder.h"
#include "settings/settingdescriptors.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace zelkora::db {

namespace {

QString setting(const char* key) {
    const QString name = QLatin1String(key);
    return GetSetting(name, SettingFallback(name));
}

} // namespace

QString EffectiveTlsMode(const QString& chosen, const QString& caFile) {
    // A CA file is given to be used: the server's certificate and name are checked against it.
    if (!caFile.isEmpty() && (chosen.isEmpty() || chosen == QLatin1String("require") ||
                              chosen == QLatin1String("prefer")))
        return QStringLiteral("verify-full");
    return chosen.isEmpty() ? QStringLiteral("require") : chosen;
}

ServerConfig DatabaseSettings() {
    ServerConfig config;
    config.host = setting("DatabaseHost").trimmed();
    config.setPorts(setting("DatabasePort"));
    config.database = setting("DatabaseName").trimmed();
    config.user = setting("DatabaseUser").trimmed();
    // No password of the program's own: one known to every site would be no secret.
    const QString password = GetSetting(QStringLiteral("DatabasePassword"));
    config.password = password.isEmpty() ? QString() : password;
    config.caFile = setting("DatabaseCAFile").trimmed();
    config.tlsMode = EffectiveTlsMode(setting("DatabaseTLS").trimmed(), config.caFile);
    return config;
}

ServerConfig LoadDatabaseSettings() {
    const ServerConfig config = DatabaseSettings();
    if (config.isServer())
        UseServer(config);
    else
        UseEmbedded();
    return config;
}

bool DatabaseSettingsChanged() {
    const ServerConfig wanted = DatabaseSettings();
    if (!wanted.isServer())
        return CurrentEngine() != Engine::Sqlite;
    return CurrentEngine() != Engine::Postgres || CurrentServer() != wanted;
}

StationError ProbeDatabase() {
    RecordSet rows;
    return RunSQLReturnRS(QStringLiteral("SELECT 1"), &rows);
}

StationError ReadyServerSchema() {
    if (CurrentEngine() != Engine::Postgres)
        return {};
    // The build reports a text only; the probe tells a server that is away from a build that
    // failed.
    if (StationError down = ProbeDatabase(); down.isError())
        return down;
    QString why;
    if (CreateDeliveredDatabase(GetAppPath(), nullptr, &why))
        return {};
    if (StationError down = ProbeDatabase(); down.number == kErrServerDown)
        return down;
    return LayerError(kErrDataLayer, why);
}

StationError ReadyDatabase() {
    if (StationError error = ReadyServerSchema(); error.isError())
        return error;
    const VersionCheck check = CheckDatabaseVersion();
    if (check.outcome == DbOutcome::Ok)
        return {};
    return check.error.isError()
               ? check.error
               : LayerError(kErrDataLayer, QStringLiteral("The database version cannot be read."));
}

} // namespace zelkora::db
