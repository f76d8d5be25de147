// A station's SQLite database moved to the server: rows with their IDs, counts and checksums,
// sequences past the copied IDs, and a second run refused.
#include "db/engine.h"
#include "db/migration.h"
#include "dbtestsupport.h"

namespace zelkora {
namespace {

class MigrationTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        if (!test::TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: the file is copied to the server";
        StationTest::SetUp(); // the server's database stays empty
        m_server = db::CurrentServer();
        // The station as it was: its own file, with visits, cards and a gap in the IDs.
        db::UseEmbedded();
        ASSERT_TRUE(QDir().mkpath(stationDir()));
        QString why;
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        for (int i = 0; i < 25; ++i)
            ASSERT_FALSE(
                db::RunSP(QStringLiteral("qAddLabel"),
                          addLabelParameters(i % 7, QStringLiteral("Visitor"),
                                             QStringLiteral("Person %1").arg(i),
                                             at("2024-03-01 09:00:00"), {QStringLiteral("O'Neil")}))
                    .isError());
        ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = 25")).isError());
        ASSERT_FALSE(
            db::RunSP(QStringLiteral("qLogOut"), logOutParameters(at("2024-03-01 10:00:00"), 3))
                .isError());
        ASSERT_FALSE(
            db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, "
                                      "LastName, FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                       {2, QStringLiteral("Lovelace"), QStringLiteral("Ada"),
                        QStringLiteral("0001112223")})
                .isError());
        db::ReleaseConnection();
    }
    void TearDown() override {
        db::ReleaseConnection();
        if (m_server.isServer())
            db::UseServer(m_server);
        DatabaseTest::TearDown();
    }
    db::ServerConfig m_server;
};

TEST_F(MigrationTest, CopiesEveryRowWithItsIdVerifiesItAndRefusesASecondRun) {
    const db::MigrationReport report = db::MigrateToServer(databasePath(), m_server);
    ASSERT_FALSE(report.error.isError()) << report.error << report.lines.join(u'\n').toStdString();
    ASSERT_EQ(report.lines.size(), 4);
    for (const QString& line : report.lines)
        EXPECT_FALSE(line.contains(QStringLiteral("DIFFERENT"))) << line.toStdString();
    EXPECT_TRUE(report.lines.last().startsWith(QStringLiteral("Labels: 24 rows")))
        << report.lines.last().toStdString();

    // The server is in force: the rows are there with their IDs.
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Postgres);
    db::RecordSet rows;
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT ID, LogOutTime, Field1 FROM Labels "
                                                   "WHERE ID IN (3, 24) ORDER BY ID"),
                                    &rows)
                     .isError());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("2024-03-01 10:00:00"));
    EXPECT_EQ(rows.value(1, 2).toString(), QStringLiteral("O'Neil"));
    // The next visit's ID comes after the copied ones (25 was used before it was deleted).
    db::ExecResult added;
    ASSERT_FALSE(db::RunSP(QStringLiteral("qAddLabel"),
                           addLabelParameters(0, QStringLiteral("Visitor"), QStringLiteral("New"),
                                              at("2024-03-02 09:00:00")),
                           &added)
                     .isError());
    EXPECT_GE(added.returnedId.toInt(), 25);
    EXPECT_EQ(db::GetDBSetting(QStringLiteral("DBVersion"), {}).value.toString(),
              QStringLiteral("1"));

    // Twice: refused, nothing changed.
    const db::MigrationReport again = db::MigrateToServer(databasePath(), m_server);
    EXPECT_TRUE(again.refused);
    EXPECT_TRUE(again.error.isError());
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
    EXPECT_EQ(rows.value(0, 0).toInt(), 25);
}

} // namespace
} // namespace zelkora
