// Several stations on one database at the same moment, each a process of its own
// (station_helper): on the SQLite file, and with ZELKORA_TEST_ENGINE=postgres on one server.
#include "db/dbtestsupport.h"
#include "db/engine.h"
#include "db/sqldialect.h"
#include "settings/settingsstore.h"

#include <QDateTime>
#include <QProcess>

namespace zelkora {
namespace {

class ConcurrencyTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        if (test::TestsOnServer()) {
            // The stations find the server in their settings, as a real station does.
            const db::ServerConfig server = db::CurrentServer();
            SaveSetting(QStringLiteral("DatabaseHost"), server.host);
            SaveSetting(QStringLiteral("DatabasePort"), QString::number(server.port));
            SaveSetting(QStringLiteral("DatabaseName"), server.database);
            SaveSetting(QStringLiteral("DatabaseUser"), server.user);
            SaveSetting(QStringLiteral("DatabasePassword"), QString());
            SaveSetting(QStringLiteral("DatabaseTLS"), QStringLiteral("disable"));
        }
    }

    // Runs `stations` helpers at once, each `times` times; their output lines, all together.
    QStringList runStations(int stations, const QString& action, const QString& card, int times) {
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 300;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < stations; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(STATION_HELPER),
                           {action, card, QString::number(times), QString::number(start)});
            processes.push_back(std::move(process));
        }
        QStringList lines;
        for (auto& process : processes) {
            EXPECT_TRUE(process->waitForFinished(60000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
            for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    lines << QString::fromUtf8(line);
            }
        }
        return lines;
    }
    int count(const QString& sql, const QVariantList& values = {}) {
        return rawColumn(sql, values).value(0).toInt();
    }
};

constexpr char kCard[] = "0004455667";

// Two stations swipe one card at the same moment: one opens the visit, the other closes it.
TEST_F(ConcurrencyTest, OneCardSwipedAtTwoStationsOpensOnceAndClosesOnce) {
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                           "FirstName, RFCardID) VALUES (0, 'L', 'A', ?)"),
                            {QString::fromLatin1(kCard)})
                     .isError());
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        QStringList lines = runStations(2, QStringLiteral("swipe"), QLatin1String(kCard), 1);
        lines.sort();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("in"), QStringLiteral("out")}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE Field4 = ?"),
                        {QString::fromLatin1(kCard)}),
                  round);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL")), 0);
    }
    // Four stations, ten swipes each: twenty visits, each opened once and closed once.
    const QStringList lines = runStations(4, QStringLiteral("swipe"), QLatin1String(kCard), 10);
    EXPECT_EQ(lines.count(QStringLiteral("in")), 20) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("out")), 20);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels")), 25);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL")), 0);
}

// A server whose default isolation is stricter than the stations need: each transaction states
// its own, so swipes of one card still open and close each visit once, and none fails with a
// serialization error.
TEST_F(ConcurrencyTest, SwipesHoldWhateverTheServersDefaultIsolation) {
    if (!test::TestsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's default isolation";
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                           "FirstName, RFCardID) VALUES (0, 'L', 'A', ?)"),
                            {QString::fromLatin1(kCard)})
                     .isError());
    int visits = 0;
    for (const char* isolation : {"repeatable read", "serializable"}) {
        SCOPED_TRACE(isolation);
        // New sessions (each station is a process of its own) take the database's default.
        ASSERT_FALSE(db::RunSQL(QStringLiteral("ALTER DATABASE %1 SET "
                                               "default_transaction_isolation = '%2'")
                                    .arg(db::SqlDialect::quoted(db::CurrentServer().database),
                                         QLatin1String(isolation)))
                         .isError());
        const QStringList lines = runStations(4, QStringLiteral("swipe"), QLatin1String(kCard), 6);
        EXPECT_EQ(lines.count(QStringLiteral("in")), 12) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("out")), 12) << lines.join(u'|').toStdString();
        visits += 12;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels")), visits);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL")), 0);
    }
}

// One card number registered at four stations at the same moment is stored once.
TEST_F(ConcurrencyTest, OneCardRegisteredAtFourStationsIsStoredOnce) {
    const QStringList lines = runStations(4, QStringLiteral("register"), QLatin1String(kCard), 1);
    EXPECT_EQ(lines.count(QStringLiteral("inserted")), 1) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("duplicate")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")), 1);
}

// The automatic logout from two stations at once closes every overdue visit once, at its time.
TEST_F(ConcurrencyTest, AutomaticLogoutFromTwoStationsClosesEachVisitOnceAtItsTime) {
    SaveSetting(QStringLiteral("Label1AutoLogoutType"), QStringLiteral("2")); // relative
    SaveSetting(QStringLiteral("Label1AutoLogoutTime"), QStringLiteral("+ 1:00 hr"));
    ASSERT_FALSE(db::RunInTransaction([] {
                     for (int i = 0; i < 300; ++i) {
                         if (StationError e = db::RunSQL(
                                 QStringLiteral("INSERT INTO Labels (TypeID, Name, LogInTime) "
                                                "VALUES (0, 'V', ?)"),
                                 {QStringLiteral("2024-03-01 %1:%2:00")
                                      .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'))});
                             e.isError())
                             return e;
                     }
                     return StationError{};
                 }).isError());
    const QStringList lines = runStations(2, QStringLiteral("logout"), QStringLiteral("-"), 3);
    EXPECT_EQ(lines.count(QStringLiteral("done")), 6) << lines.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL")), 0);
    // Each closed an hour after its check-in: no update lost or done with another's value.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM qLabelSummaryReport WHERE Minutes = 60")),
              300);
}

} // namespace
} // namespace zelkora
