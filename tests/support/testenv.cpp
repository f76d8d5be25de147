/*
 * Gives each test its own station: environment variables point at folders in a temporary
 * directory, and, when the run targets PostgreSQL, a fresh database is created on the test server.
 * SetUp records every variable it changes and TearDown drops the database and restores the
 * variables in reverse order. The current database name lives in g_serverDatabase, which
 * serverDatabase() reads and TearDown clears, so SetUp and TearDown must come in pairs.
 */
#include "support/testenv.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/pgengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace zelkora::test {

namespace {

QString g_serverDatabase;
// Counts the databases made in this process; together with the process id it keeps names apart
// across tests and across parallel test processes, as in zt_4123_1, then zt_4123_2.
int g_databaseSerial = 0;

// The server of the test run, from the file the CTest fixture wrote.
bool serverConfig(db::ServerConfig* config, QString* why) {
    const QString path = qEnvironmentVariable("ZELKORA_TEST_PG_ENV");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("ZELKORA_TEST_ENGINE=postgres, but no test server: the file "
                              "ZELKORA_TEST_PG_ENV (\"%1\") cannot be read; the fixture "
                              "pg_server_start failed (are the PostgreSQL server programs "
                              "installed?)")
                   .arg(path);
        return false;
    }
    QHash<QString, QString> values;
    // Each line is KEY=VALUE, split at the first '=' so a value may itself hold '='; lines without
    // '=' or starting with it are skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    config->host = values.value(QStringLiteral("ZELKORA_TEST_PG_HOST"));
    // A missing port gives toInt's 0.
    config->port = values.value(QStringLiteral("ZELKORA_TEST_PG_PORT")).toInt();
    config->user = values.value(QStringLiteral("ZELKORA_TEST_PG_USER"));
    // Connects to the maintenance database, where CREATE DATABASE and DROP DATABASE can run.
    config->database = QStringLiteral("postgres");
    config->tlsMode = QStringLiteral("disable");
    config->password = QString();
    return true;
}

} // namespace

bool TestsOnServer() {
    return qEnvironmentVariable("ZELKORA_TEST_ENGINE") == QLatin1String("postgres");
}

QString StationTest::serverDatabase() {
    return g_serverDatabase;
}

void StationTest::setEnv(const char* name, const QString& value) {
    // qgetenv gives a null array for an unset variable, which TearDown turns back into an unset.
    m_saved.append({QByteArray(name), qgetenv(name)});
    qputenv(name, value.toLocal8Bit());
}

void StationTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(runtimeDir());
    // Owner-only access, as the XDG base directory rules ask of a runtime folder.
    QFile::setPermissions(runtimeDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("ZELKORA_HOME", stationDir());
    setEnv("XDG_CONFIG_HOME", configDir());
    setEnv("ZELKORA_MACHINE_DIR", machineDir());
    setEnv("XDG_RUNTIME_DIR", runtimeDir());
    if (TestsOnServer()) {
        db::ServerConfig config;
        QString why;
        ASSERT_TRUE(serverConfig(&config, &why)) << why.toStdString();
        const QString name = QStringLiteral("zt_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++g_databaseSerial);
        StationError error;
        ASSERT_TRUE(db::PgAdminExecute(config, QStringLiteral("postgres"),
                                       QStringLiteral("CREATE DATABASE ") + name, &error))
            << error.description.toStdString();
        // Recorded only after the CREATE succeeded, so a failed SetUp leaves TearDown nothing to
        // drop.
        g_serverDatabase = name;
        config.database = name;
        db::UseServer(config);
    }
}

void StationTest::TearDown() {
    if (!g_serverDatabase.isEmpty()) {
        // The connection is let go first, and the server settings are read before UseEmbedded
        // replaces them; WITH (FORCE) still drops the database if other sessions remain on it.
        db::ReleaseConnection();
        db::ServerConfig config = db::CurrentServer();
        db::UseEmbedded();
        StationError error;
        EXPECT_TRUE(db::PgAdminExecute(config, QStringLiteral("postgres"),
                                       QStringLiteral("DROP DATABASE IF EXISTS ") +
                                           g_serverDatabase + QStringLiteral(" WITH (FORCE)"),
                                       &error))
            << error.description.toStdString();
        g_serverDatabase.clear();
    }
    // Reverse order, so a variable set twice ends with the value it had before the first setEnv.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second.isNull())
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
    m_saved.clear();
}

void StationTest::writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure the assertion leaves the function, so nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray StationTest::readFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives the same empty array as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace zelkora::test
