// Several desks on one site through a proxy that cuts their connections at random points (right
// after COMMIT among them), cuts them all at once and refuses new ones for a while, with one
// server restart and one failover to the site's standby: afterwards the server holds exactly
// what each desk was told. Runs only on the server (servers of its own); bench_faults runs it
// longer.
#include "db/engine.h"
#include "dbtestsupport.h"
#include "faults/faultrun.h"
#include "ownpgserver.h"

#include <chrono>
#include <thread>

namespace zelkora {
namespace {

class FaultInjectionTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!test::TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: faults between the desks and their server";
        m_shared = db::CurrentServer();
        QString why;
        ASSERT_TRUE(m_server.start(m_shared, &m_own, &why)) << why.toStdString();
        db::UseServer(m_own);
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        db::ServerConfig standby;
        ASSERT_TRUE(m_standby.startStandbyOf(m_server, m_own, &standby, &why)) << why.toStdString();
        m_standbyPort = standby.port;
    }
    void TearDown() override {
        db::ReleaseConnection();
        if (m_shared.isServer()) {
            m_standby.stop();
            m_server.stop();
            db::UseServer(m_shared);
        }
        DatabaseTest::TearDown();
    }

    db::ServerConfig m_shared;
    db::ServerConfig m_own;
    test::OwnPgServer m_server;
    test::OwnPgServer m_standby;
    int m_standbyPort = 0;
};

TEST_F(FaultInjectionTest, EveryDeskIsToldWhatTheServerHoldsThroughCutsARestartAndAFailover) {
    faults::FaultRunOptions options;
    options.desks = 4;
    options.faults = 200;
    options.maxSeconds = 40;
    options.seed = 23;
    options.restartServer = [this](QString* why) {
        if (m_server.run(QStringLiteral("halt")) == 0 &&
            m_server.run(QStringLiteral("resume")) == 0)
            return true;
        *why = QStringLiteral("halt or resume failed");
        return false;
    };
    options.standbyPort = m_standbyPort;
    options.failover = [this](QString* why) {
        if (m_server.run(QStringLiteral("halt")) == 0 &&
            m_standby.run(QStringLiteral("promote")) == 0)
            return true;
        *why = QStringLiteral("halt or promote failed");
        return false;
    };
    faults::FaultRunFigures figures;
    QString why;
    ASSERT_TRUE(faults::RunFaults(m_own, options, &figures, &why)) << why.toStdString();
    const std::string shown = faults::FormatFigures(figures).toStdString();
    std::printf("%s\n", shown.c_str());

    EXPECT_TRUE(figures.violations.isEmpty()) << shown;
    // The run did what it is for: every kind of fault, every kind of operation.
    EXPECT_GE(figures.faults, options.faults) << shown;
    EXPECT_EQ(figures.restarts, 1) << shown;
    EXPECT_EQ(figures.failovers, 1) << shown;
    EXPECT_GT(figures.proxy.cutAfterCommit, 0) << shown;
    EXPECT_GT(figures.proxy.cutAllEvents, 0) << shown;
    for (const char* kind : {"check-in", "swipe", "check-out", "automatic logout"}) {
        const auto told = figures.operations.find(QLatin1String(kind));
        ASSERT_NE(told, figures.operations.end()) << kind << "\n" << shown;
        EXPECT_GT(
            told->second.count(faults::Told::Stored) ? told->second.at(faults::Told::Stored) : 0, 0)
            << kind << "\n"
            << shown;
    }
}

// A connection cut between two calls of a burst, too soon after the first for the server to be
// asked, is noticed before the next call uses it: that call works on a new connection.
TEST_F(FaultInjectionTest, AConnectionCutWithinABurstIsNotUsedAgain) {
    faults::FaultProxy proxy;
    QString why;
    ASSERT_TRUE(proxy.start(m_own.host, m_own.port, &why)) << why.toStdString();
    db::ServerConfig throughProxy = m_own;
    throughProxy.port = proxy.port();
    db::ReleaseConnection();
    db::UseServer(throughProxy);
    const auto count = [] {
        db::RecordSet rows;
        return db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows);
    };
    for (int round = 1; round <= 5; ++round) {
        ASSERT_FALSE(count().isError());
        proxy.cutAll();
        while (proxy.figures().cutAllEvents < round)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const StationError next = count();
        EXPECT_FALSE(next.isError()) << round << ": " << next;
    }
    EXPECT_EQ(proxy.figures().connections, 6);
    db::ReleaseConnection();
    db::UseServer(m_own);
}

} // namespace
} // namespace zelkora
