#include "db/databasesettings.h"

#include "db/accessdatabase.h"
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

bool hasPasswordFile() {
    const QString named = qEnvironmentVariable("PGPASSFILE");
    return QFileInfo::exists(named.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass")
                                             : named);
}

} // namespace

ServerConfig DatabaseSettings() {
    ServerConfig config;
    config.host = setting("DatabaseHost").trimmed();
    bool ok = false;
    const int port = setting("DatabasePort").trimmed().toInt(&ok);
    config.port = ok && port > 0 && port < 65536 ? port : 5432;
    config.database = setting("DatabaseName").trimmed();
    config.user = setting("DatabaseUser").trimmed();
    const QString absent = QStringLiteral("\x01");
    const QString password = GetSetting(QStringLiteral("DatabasePassword"), absent);
    if (password == absent)
        config.password = hasPasswordFile() ? QString() : GetDatabasePassword();
    else
        config.password = password.isEmpty() ? QString() : password;
    config.tlsMode = setting("DatabaseTLS").trimmed();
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

} // namespace zelkora::db
