// A PostgreSQL server that goes away in the middle of a check-in and comes back: a clear error,
// no half-stored visit, and the next call works again without a restart. The test runs a server
// of its own (the run's shared one must stay up for the other tests).
#include "db/engine.h"
#include "db/pgengine.h"
#include "db/visitwrites.h"
#include "dbtestsupport.h"
#include "ownpgserver.h"
#include "util/errorcodes.h"

namespace zelkora {
namespace {

class ServerDownTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!test::TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: the station's database server stops and restarts";
        m_shared = db::CurrentServer();
        db::ServerConfig own;
        QString why;
        ASSERT_TRUE(m_server.start(m_shared, &own, &why)) << why.toStdString();
        own.connectTimeoutSeconds = 2;
        db::UseServer(own);
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    }
    void TearDown() override {
        db::ReleaseConnection();
        if (m_shared.isServer()) {
            m_server.stop();
            db::UseServer(m_shared);
        }
        DatabaseTest::TearDown();
    }
    static StationError checkIn(const QString& name) {
        return db::RunSP(QStringLiteral("qAddLabel"), addLabelParametersFor(name));
    }
    static int visits() {
        db::RecordSet rows;
        const StationError error =
            db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows);
        return error.isError() ? -1 : rows.value(0, 0).toInt();
    }

    db::ServerConfig m_shared;
    test::OwnPgServer m_server;
};

TEST_F(ServerDownTest, ServerStoppedMidCheckInStoresNothingSaysSoAndTheNextCheckInWorks) {
    ASSERT_FALSE(checkIn(QStringLiteral("Before")).isError());
    ASSERT_EQ(visits(), 1);

    // The visit is inserted, then the server goes away before the commit.
    const StationError halfway = db::RunInTransaction([&]() -> StationError {
        if (StationError e = checkIn(QStringLiteral("Halfway")); e.isError())
            return e;
        EXPECT_EQ(m_server.run(QStringLiteral("halt")), 0);
        return db::RunSP(QStringLiteral("qLogOut"),
                         {{QStringLiteral("@LogOutTime"), db::ParamTime, 8,
                           QDateTime(QDate(2024, 3, 1), QTime(10, 0))},
                          {QStringLiteral("@ID"), db::ParamInteger, 4, 1}});
    });
    ASSERT_TRUE(halfway.isError());
    EXPECT_EQ(halfway.number, db::kErrServerDown) << halfway;
    EXPECT_TRUE(halfway.description.contains(QStringLiteral("cannot be reached"))) << halfway;
    EXPECT_TRUE(halfway.source.contains(QStringLiteral("DAL--Database"))) << halfway;

    // While it is down every call says so, at once.
    const StationError down = checkIn(QStringLiteral("While down"));
    EXPECT_EQ(down.number, db::kErrServerDown) << down;
    EXPECT_TRUE(down.description.contains(QStringLiteral("cannot be reached"))) << down;

    // Back again: the station goes on without a restart, and nothing of the half visit is there.
    ASSERT_EQ(m_server.run(QStringLiteral("resume")), 0);
    const StationError after = checkIn(QStringLiteral("After"));
    EXPECT_FALSE(after.isError()) << after;
    db::RecordSet names;
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT Name FROM Labels ORDER BY ID"), &names)
                     .isError());
    ASSERT_EQ(names.rowCount(), 2);
    EXPECT_EQ(names.value(0, 0).toString(), QStringLiteral("Before"));
    EXPECT_EQ(names.value(1, 0).toString(), QStringLiteral("After"));
}

TEST_F(ServerDownTest, TheFirstCallAfterARestartWorksAndALostCommitIsToldAsUnknown) {
    ASSERT_FALSE(checkIn(QStringLiteral("Before")).isError());
    // The connection stays open and idle while the server restarts: it still reads as fine.
    ASSERT_EQ(m_server.run(QStringLiteral("halt")), 0);
    ASSERT_EQ(m_server.run(QStringLiteral("resume")), 0);
    const StationError first = checkIn(QStringLiteral("First after the restart"));
    EXPECT_FALSE(first.isError()) << first;
    EXPECT_EQ(visits(), 2);

    // The server goes away while the COMMIT is under way: the insert may or may not have been
    // stored, and the desk is told exactly that, never "Nothing was stored".
    QString key;
    const StationError commit = db::RunInTransaction([&]() -> StationError {
        db::NewVisit visit;
        visit.name = QStringLiteral("In doubt");
        visit.logInTime = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
        const db::AddedVisit added = db::AddVisit(visit);
        key = added.writeKey;
        if (added.error.isError())
            return added.error;
        EXPECT_EQ(m_server.run(QStringLiteral("halt")), 0);
        return {};
    });
    EXPECT_EQ(commit.number, kErrInDoubt) << commit;
    EXPECT_FALSE(commit.description.contains(QStringLiteral("Nothing was stored"))) << commit;

    // The desk's key of the write finds the truth once the server answers: unknown while it is
    // away; here the server rolled the open transaction back, so not stored.
    qint32 id = 0;
    StationError asked;
    EXPECT_EQ(db::FindAddedVisit(key, &id, &asked), db::WriteOutcome::Unknown);
    ASSERT_EQ(m_server.run(QStringLiteral("resume")), 0);
    EXPECT_EQ(db::FindAddedVisit(key, &id, &asked), db::WriteOutcome::NotStored) << asked;

    // A visit that did land is found by its key, with its ID.
    db::NewVisit landed;
    landed.name = QStringLiteral("Landed");
    landed.logInTime = QDateTime(QDate(2024, 3, 1), QTime(9, 5));
    db::AddedVisit added;
    ASSERT_FALSE(db::RunInTransaction([&] {
                     added = db::AddVisit(landed);
                     return added.error;
                 }).isError());
    ASSERT_FALSE(added.writeKey.isEmpty());
    EXPECT_EQ(db::FindAddedVisit(added.writeKey, &id, &asked), db::WriteOutcome::Stored) << asked;
    EXPECT_EQ(id, added.id);
}

// Sign-in and TLS failures are not an unreachable server: each is told by its cause and what to do.
TEST_F(ServerDownTest, RefusedSignInAndRefusedTlsAreToldByTheirCause) {
    struct Case {
        const char* what;
        QString user;
        QString tls;
        long number;
        QString words;
    };
    const db::ServerConfig good = db::CurrentServer();
    const Case cases[] = {
        {"an unknown user", QStringLiteral("nobody-here"), QStringLiteral("disable"),
         kErrServerRefused, QStringLiteral("refused the station's sign-in")},
        {"TLS required by a server without it", good.user, QStringLiteral("require"), kErrServerTls,
         QStringLiteral("encrypted connection")},
    };
    for (const Case& c : cases) {
        db::ServerConfig config = good;
        config.user = c.user;
        config.tlsMode = c.tls;
        db::UseServer(config);
        const StationError error = checkIn(QStringLiteral("Refused"));
        EXPECT_EQ(error.number, c.number) << c.what << ": " << error;
        EXPECT_TRUE(error.description.contains(c.words)) << c.what << ": " << error;
        EXPECT_TRUE(error.description.contains(good.describe())) << c.what << ": " << error;
    }
    db::UseServer(good);
    EXPECT_EQ(visits(), 0);
}

} // namespace
} // namespace zelkora
