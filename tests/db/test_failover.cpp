// A site with a primary server and a streaming standby: the desk lists both, and after the
// standby is promoted it reaches the new primary by itself, with no visit lost or doubled. The
// test runs servers of its own (the run's shared one must stay up for the other tests).
#include "db/databasesettings.h"
#include "db/engine.h"
#include "db/visitwrites.h"
#include "dbtestsupport.h"
#include "ownpgserver.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

namespace zelkora {
namespace {

// The port setting of a site with several hosts, and how messages name the site.
TEST(ServerHostsTest, PortsAreOneForAllOrOneForEachHostAndMessagesNameEveryHost) {
    const struct {
        const char* host;
        const char* ports;
        bool ok;
        int port;
        const char* list;
        const char* shown;
    } cases[] = {
        {"db1", "5433", true, 5433, "", "db1:5433/zelkora"},
        {"db1, db2", " 5433 ", true, 5433, "", "db1:5433,db2:5433/zelkora"},
        {"db1,db2", "5433, 5434", true, 5433, "5433,5434", "db1:5433,db2:5434/zelkora"},
        {"db1", "", false, 5432, "", "db1:5432/zelkora"},
        {"db1,db2", "5433,x", false, 5432, "", "db1:5432,db2:5432/zelkora"},
        {"db1,db2", "5433,70000", false, 5432, "", "db1:5432,db2:5432/zelkora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.ports);
        db::ServerConfig config;
        config.host = QLatin1String(c.host);
        EXPECT_EQ(config.setPorts(QLatin1String(c.ports)), c.ok);
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.ports, QLatin1String(c.list));
        EXPECT_EQ(config.describe(), QLatin1String(c.shown));
    }
}

class FailoverTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!test::TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: a primary server and its standby";
        m_shared = db::CurrentServer();
        db::ServerConfig primary;
        QString why;
        ASSERT_TRUE(m_primary.start(m_shared, &primary, &why)) << why.toStdString();
        primary.connectTimeoutSeconds = 2;
        db::UseServer(primary);
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        db::ServerConfig standby;
        ASSERT_TRUE(m_standby.startStandbyOf(m_primary, primary, &standby, &why))
            << why.toStdString();
        // The desk finds the site in its settings, as a real desk does: both hosts, one port each.
        ASSERT_TRUE(SaveSettings(
            {{QStringLiteral("DatabaseHost"), primary.host + QLatin1Char(',') + standby.host},
             {QStringLiteral("DatabasePort"),
              QStringLiteral("%1,%2").arg(primary.port).arg(standby.port)},
             {QStringLiteral("DatabaseName"), primary.database},
             {QStringLiteral("DatabaseUser"), primary.user},
             {QStringLiteral("DatabaseTLS"), QStringLiteral("disable")}}));
        db::ReleaseConnection();
        m_site = db::LoadDatabaseSettings();
        ASSERT_EQ(m_site.ports, QStringLiteral("%1,%2").arg(primary.port).arg(standby.port));
    }
    void TearDown() override {
        db::ReleaseConnection();
        if (m_shared.isServer()) {
            m_standby.stop();
            m_primary.stop();
            db::UseServer(m_shared);
        }
        DatabaseTest::TearDown();
    }

    // A check-in as the entry window stores it.
    static StationError checkIn(const QString& name) {
        db::NewVisit visit;
        visit.badgeName = QStringLiteral("Visitor");
        visit.name = name;
        visit.logInTime = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
        return db::RunInTransaction([&] { return db::AddVisit(visit).error; },
                                    db::WriteScope::newRows());
    }
    // Each visitor's name with the number of its visits, in name order.
    static QStringList storedNames() {
        db::RecordSet rows;
        const StationError error = db::RunSQLReturnRS(
            QStringLiteral("SELECT Name, COUNT(*) FROM Labels GROUP BY Name ORDER BY Name"), &rows);
        EXPECT_FALSE(error.isError()) << error;
        QStringList names;
        for (int row = 0; row < rows.rowCount(); ++row)
            names << rows.value(row, 0).toString() + QLatin1Char('*') +
                         rows.value(row, 1).toString();
        return names;
    }

    db::ServerConfig m_shared;
    db::ServerConfig m_site;
    test::OwnPgServer m_primary;
    test::OwnPgServer m_standby;
};

TEST_F(FailoverTest, AfterTheStandbyIsPromotedTheDeskWritesThereWithNothingLostOrDoubled) {
    for (const char* name : {"A", "B", "C"})
        ASSERT_FALSE(checkIn(QLatin1String(name)).isError()) << name;

    ASSERT_EQ(m_primary.run(QStringLiteral("halt")), 0);
    // Primary gone, standby not yet promoted: the desk never writes to the read-only standby,
    // and says that nothing was stored, naming both hosts. (The first call may meet the broken
    // connection; the second opens a new one and finds no host that takes writes.)
    for (const char* call : {"first", "second"}) {
        const StationError between = checkIn(QStringLiteral("Between"));
        EXPECT_EQ(between.number, db::kErrServerDown) << call << ": " << between;
        EXPECT_TRUE(between.description.contains(m_site.describe())) << call << ": " << between;
        EXPECT_TRUE(between.description.contains(QStringLiteral("Nothing was stored")))
            << call << ": " << between;
    }
    // Once the desk's new connection finds only the standby, the message says that is why.
    EXPECT_TRUE(checkIn(QStringLiteral("Between"))
                    .description.contains(QStringLiteral("standby that has not taken over yet")));

    ASSERT_EQ(m_standby.run(QStringLiteral("promote")), 0);
    // The next action works on the new primary without a restart; at most one call before it
    // may fail, and only saying nothing was stored.
    StationError after = checkIn(QStringLiteral("D"));
    if (after.isError()) {
        EXPECT_EQ(after.number, db::kErrServerDown) << after;
        after = checkIn(QStringLiteral("D"));
    }
    EXPECT_FALSE(after.isError()) << after;
    EXPECT_FALSE(checkIn(QStringLiteral("E")).isError());

    // Every visit reported stored is there once: those of the old primary came over.
    EXPECT_EQ(storedNames(),
              (QStringList{QStringLiteral("A*1"), QStringLiteral("B*1"), QStringLiteral("C*1"),
                           QStringLiteral("D*1"), QStringLiteral("E*1")}));
}

} // namespace
} // namespace zelkora
