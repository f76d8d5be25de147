// The station and a real database server: a start-up that waits for a server that is away and
// goes on once it is back, and Database settings that take effect at once (from the file to a
// server and back, and to a server that is away, which the station takes up once it answers).
// PostgreSQL only (runs as test_serverwait_pg).
#include "app/serverwait/serverwait.h"
#include "app/startup.h"
#include "db/databasesettings.h"
#include "db/dbtestsupport.h"
#include "db/ownpgserver.h"
#include "db/pgengine.h"
#include "foundation/log.h"
#include "settings/databasesettingsfor.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"
#include "support/scriptedprompter.h"

#include <QSignalSpy>

namespace zelkora::test {
namespace {

class ServerSwitchTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: a database server that goes away and comes back";
        m_shared = db::CurrentServer();
    }
    void TearDown() override {
        db::ReleaseConnection();
        m_own.stop();
        // The run's server again, so that the test's database is dropped.
        if (m_shared.isServer())
            db::UseServer(m_shared);
        ResetLog();
        DatabaseTest::TearDown();
    }

    // A server of the test's own, to stop and start (the run's must stay up for the others),
    // with an empty database "station".
    db::ServerConfig startOwnServer() {
        db::ServerConfig own;
        QString why;
        EXPECT_TRUE(m_own.start(m_shared, &own, &why)) << why.toStdString();
        return own;
    }

    static StationError checkIn(const QString& name) {
        return db::RunSP(QStringLiteral("qAddLabel"), addLabelParametersFor(name));
    }
    // The names of the visits of the database in force, in order; "error" when it fails.
    static QStringList visitNames() {
        db::RecordSet rows;
        if (db::RunSQLReturnRS(QStringLiteral("SELECT Name FROM Labels ORDER BY ID"), &rows)
                .isError())
            return {QStringLiteral("error")};
        QStringList names;
        for (int i = 0; i < rows.rowCount(); ++i)
            names << rows.value(i, 0).toString();
        return names;
    }

    // A wait the test drives by hand, trying at once.
    ServerWaitServices handDriven() {
        ServerWaitServices services;
        services.clock = &clock;
        services.ticker = &ticker;
        services.runner = [](ServerProbe probe, std::function<void(StationError)> done) {
            done(probe());
        };
        return services;
    }

    db::ServerConfig m_shared;
    OwnPgServer m_own;
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0))};
    ManualTicker ticker;
    ScriptedPrompter prompter;
};

// What a desk sends a server when its settings say little: no password of the program's own,
// an encrypted connection, and the server's certificate checked once a CA file is named.
TEST_F(StationTest, DatabaseSettingsAreSecureByDefault) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("DatabaseHost"), QStringLiteral("db.example")));
    db::ServerConfig config = db::DatabaseSettings();
    EXPECT_TRUE(config.password.isNull());
    EXPECT_EQ(config.tlsMode, QStringLiteral("require"));

    struct Case {
        const char* tls;
        const char* caFile;
        const char* mode;
    };
    const Case cases[] = {
        {"require", "/etc/ssl/site-ca.pem", "verify-full"},
        {"prefer", "/etc/ssl/site-ca.pem", "verify-full"},
        {"verify-ca", "/etc/ssl/site-ca.pem", "verify-ca"},
        {"disable", "", "disable"},
        {"disable", "/etc/ssl/site-ca.pem", "disable"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SaveSettings({{QStringLiteral("DatabaseTLS"), QLatin1String(c.tls)},
                                  {QStringLiteral("DatabaseCAFile"), QLatin1String(c.caFile)}}));
        config = db::DatabaseSettings();
        EXPECT_EQ(config.tlsMode, QLatin1String(c.mode)) << c.tls << " " << c.caFile;
        EXPECT_EQ(config.caFile, QLatin1String(c.caFile));
    }
}

// Which saved settings differ from the database in force; no server is reached.
TEST_F(StationTest, DatabaseSettingsChangeWithTheEngineTheServerOrItsCredentials) {
    const db::ServerConfig before = db::CurrentServer();
    const db::Engine engine = db::CurrentEngine();
    ASSERT_TRUE(SaveSettings({{QStringLiteral("DatabaseHost"), QStringLiteral("db.example")},
                              {QStringLiteral("DatabasePort"), QStringLiteral("5433")},
                              {QStringLiteral("DatabaseName"), QStringLiteral("site")},
                              {QStringLiteral("DatabaseUser"), QStringLiteral("desk")},
                              {QStringLiteral("DatabasePassword"), QStringLiteral("secret")},
                              {QStringLiteral("DatabaseTLS"), QStringLiteral("require")}}));
    const db::ServerConfig saved = db::DatabaseSettings();
    struct Case {
        const char* name;
        std::function<void(db::ServerConfig&)> inForce; // how the database in force differs
        bool changed;
    };
    const Case cases[] = {
        {"the same server", [](db::ServerConfig&) {}, false},
        {"another host", [](db::ServerConfig& c) { c.host = QStringLiteral("old.example"); }, true},
        {"another port", [](db::ServerConfig& c) { c.port = 5432; }, true},
        {"another database", [](db::ServerConfig& c) { c.database = QStringLiteral("x"); }, true},
        {"another user", [](db::ServerConfig& c) { c.user = QStringLiteral("x"); }, true},
        {"another password", [](db::ServerConfig& c) { c.password = QStringLiteral("x"); }, true},
        {"another TLS mode", [](db::ServerConfig& c) { c.tlsMode = QStringLiteral("disable"); },
         true},
        {"the station's file", [](db::ServerConfig& c) { c.host.clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::ServerConfig inForce = saved;
        c.inForce(inForce);
        db::UseServer(inForce);
        EXPECT_EQ(db::DatabaseSettingsChanged(), c.changed);
    }
    // Settings without a host name the file: changed only while a server is in force.
    ASSERT_TRUE(SaveSetting(QStringLiteral("DatabaseHost"), QString()));
    db::UseServer(saved);
    EXPECT_TRUE(db::DatabaseSettingsChanged());
    db::UseEmbedded();
    EXPECT_FALSE(db::DatabaseSettingsChanged());

    if (engine == db::Engine::Postgres)
        db::UseServer(before);
}

TEST_F(ServerSwitchTest, StartUpWaitsForAServerThatIsAwayAndGoesOnWhenItIsBack) {
    db::ServerConfig own = startOwnServer();
    own.connectTimeoutSeconds = 2;
    db::UseServer(own);
    ASSERT_EQ(m_own.run(QStringLiteral("halt")), 0);

    int waits = 0;
    const bool started = PrepareStationDatabase([&](const StationError& error) {
        ++waits;
        EXPECT_EQ(error.number, db::kErrServerDown) << error;
        ServerWait wait(handDriven());
        QSignalSpy answered(&wait, &ServerWait::answered);
        wait.wait(error);
        EXPECT_TRUE(wait.text().contains(QStringLiteral("Waiting for the database server ") +
                                         own.describe()))
            << wait.text().toStdString();
        // Still away at the next try.
        clock.advanceSeconds(5);
        ticker.fire();
        EXPECT_EQ(wait.state(), ServerWait::State::Waiting);
        EXPECT_EQ(wait.failures(), 2);
        // Back: the next try finds it.
        EXPECT_EQ(m_own.run(QStringLiteral("resume")), 0);
        clock.advanceSeconds(5);
        ticker.fire();
        EXPECT_EQ(wait.state(), ServerWait::State::Answered);
        return !answered.isEmpty();
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    // The empty database got the station's schema on the way, at its version.
    EXPECT_FALSE(checkIn(QStringLiteral("First")).isError());
    EXPECT_EQ(visitNames(), QStringList{QStringLiteral("First")});
    EXPECT_EQ(db::GetDBSetting(QStringLiteral("DBVersion"), {}).value.toString(),
              QStringLiteral("1"));

    // Without a display there is nobody to wait for: the message, and the start ends.
    ASSERT_EQ(m_own.run(QStringLiteral("halt")), 0);
    EXPECT_FALSE(PrepareStationDatabase({}));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("cannot be reached")))
        << prompter.messages.at(0).text.toStdString();
    // Quit in the window ends it as well.
    EXPECT_FALSE(PrepareStationDatabase([](const StationError&) { return false; }));
}

TEST_F(ServerSwitchTest, SavedDatabaseSettingsMoveTheRunningStationToTheServerAndBack) {
    // The station runs on its own file with one visit.
    db::ReleaseConnection();
    db::UseEmbedded();
    QString why;
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
    ASSERT_FALSE(checkIn(QStringLiteral("On the file")).isError());
    ServerWait recovery(handDriven());

    // Settings that name the engine in force change nothing.
    db::ServerConfig file;
    file.host.clear();
    ASSERT_TRUE(SaveDatabaseSettingsFor(file));
    EXPECT_FALSE(db::DatabaseSettingsChanged());

    // To the run's server, whose database for this test is empty: created and used at once.
    db::ServerConfig server = m_shared;
    server.database = serverDatabase();
    ASSERT_TRUE(SaveDatabaseSettingsFor(server));
    EXPECT_TRUE(db::DatabaseSettingsChanged());
    ApplyDatabaseSettings(&recovery);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Postgres);
    EXPECT_EQ(db::CurrentServer().describe(), server.describe());
    EXPECT_FALSE(db::DatabaseSettingsChanged());
    ASSERT_FALSE(checkIn(QStringLiteral("On the server")).isError());
    EXPECT_EQ(visitNames(), QStringList{QStringLiteral("On the server")});

    // And back to the file, which kept its own visits.
    ASSERT_TRUE(SaveDatabaseSettingsFor(file));
    ApplyDatabaseSettings(&recovery);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Sqlite);
    EXPECT_EQ(visitNames(), QStringList{QStringLiteral("On the file")});
    EXPECT_EQ(recovery.state(), ServerWait::State::Idle);
}

TEST_F(ServerSwitchTest, ASwitchToAServerThatIsAwayIsToldAndTakenUpOnceTheServerAnswers) {
    db::ServerConfig own = startOwnServer();
    ASSERT_EQ(m_own.run(QStringLiteral("halt")), 0);
    db::ReleaseConnection();
    db::UseEmbedded();
    ServerWait recovery([&] {
        ServerWaitServices services = handDriven();
        services.probe = [] { return db::ReadyDatabase(); };
        return services;
    }());
    QSignalSpy answered(&recovery, &ServerWait::answered);

    ASSERT_TRUE(SaveDatabaseSettingsFor(own));
    ApplyDatabaseSettings(&recovery);
    ASSERT_EQ(prompter.messages.size(), 1);
    const QString text = prompter.messages.at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The Database settings are saved and in force, but "
                                               "the database server ") +
                                own.describe() + QStringLiteral(" cannot be reached.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The station keeps trying"))) << text.toStdString();
    EXPECT_EQ(prompter.messages.at(0).code, 16);

    // The settings are in force: every action says the server is away, and nothing is stored.
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Postgres);
    EXPECT_EQ(checkIn(QStringLiteral("While away")).number, db::kErrServerDown);
    EXPECT_EQ(recovery.state(), ServerWait::State::Waiting);

    // Back: the station takes it up by itself, its schema made on the empty database.
    ASSERT_EQ(m_own.run(QStringLiteral("resume")), 0);
    clock.advanceSeconds(5);
    ticker.fire();
    EXPECT_EQ(recovery.state(), ServerWait::State::Answered);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_FALSE(answered.at(0).at(0).value<StationError>().isError())
        << answered.at(0).at(0).value<StationError>();
    ASSERT_FALSE(checkIn(QStringLiteral("Back")).isError());
    EXPECT_EQ(visitNames(), QStringList{QStringLiteral("Back")});
}

} // namespace
} // namespace zelkora::test
