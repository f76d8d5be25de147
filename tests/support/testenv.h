#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zelkora::test {

// Whether the tests run against a PostgreSQL server: ZELKORA_TEST_ENGINE=postgres, the server
// named by the file ZELKORA_TEST_PG_ENV (written by scripts/pg-test-server.sh).
bool TestsOnServer();

// Skips a test that is about the SQLite file itself (replacing it, its journal, its backup) when
// the tests run against the server.
#define ZELKORA_SQLITE_ONLY(reason)                                                                \
    do {                                                                                           \
        if (::zelkora::test::TestsOnServer())                                                      \
            GTEST_SKIP() << "SQLite only: " << (reason);                                           \
    } while (false)

// A fresh station for one test: station folder, settings folder, machine folder and runtime
// folder inside one temporary directory, set through the environment variables the station
// reads. The variables are restored when the test ends. With TestsOnServer(), the station's
// database is a new database of its own on the server, dropped when the test ends.
class StationTest : public ::testing::Test {
public:
    // The name of the test's database on the server (empty on SQLite).
    static QString serverDatabase();

protected:
    void SetUp() override;
    void TearDown() override;

    // Paths inside the temporary directory.
    QString root() const { return m_dir.path(); }
    QString stationDir() const { return m_dir.path() + QStringLiteral("/station/"); }
    QString configDir() const { return m_dir.path() + QStringLiteral("/config"); }
    QString machineDir() const { return m_dir.path() + QStringLiteral("/machine/"); }
    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }
    // The per-user settings file of the program title.
    QString settingsFile() const { return configDir() + QStringLiteral("/Zelkora/Zelkora.ini"); }

    // Small file helpers for arranging and inspecting fixtures.
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_dir;
    QList<std::pair<QByteArray, QByteArray>> m_saved;
    void setEnv(const char* name, const QString& value);
};

} // namespace zelkora::test
