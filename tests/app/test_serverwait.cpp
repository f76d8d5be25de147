// Waiting for a database server that is away: the wait's tries, countdown, back-off and log lines
// on a hand-driven clock and ticker, and the window that wires its buttons to it.
#include "app/serverwait/serverwait.h"
#include "app/serverwaitwindow.h"
#include "db/dberror.h"
#include "foundation/log.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"
#include "support/testenv.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <deque>

namespace zelkora {
namespace {

const QString kServer = QStringLiteral("db.example:5432/zelkora");

StationError down(const QString& reason = QStringLiteral("Connection refused")) {
    return {db::kErrServerDown,
            QStringLiteral("The database server %1 cannot be reached (%2). Nothing was stored; try "
                           "again once the server is back.")
                .arg(kServer, reason),
            QStringLiteral("DAL--Database")};
}

// A wait on a hand-driven clock and ticker whose tries answer from a script, at once.
class ServerWaitTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        services.clock = &clock;
        services.ticker = &ticker;
        services.server = kServer;
        services.probe = [this] {
            ++tries;
            if (answers.empty())
                return down();
            StationError next = answers.front();
            answers.pop_front();
            return next;
        };
        services.runner = [](ServerProbe probe, std::function<void(StationError)> done) {
            done(probe());
        };
    }
    void TearDown() override {
        ResetLog();
        StationTest::TearDown();
    }

    test::FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0))};
    test::ManualTicker ticker;
    ServerWaitServices services;
    std::deque<StationError> answers; // empty: the server stays away
    int tries = 0;
};

TEST_F(ServerWaitTest, WaitsTriesWhenDueAndGoesOnOnceTheServerAnswers) {
    ServerWait wait(services);
    QSignalSpy answered(&wait, &ServerWait::answered);
    wait.wait(down());
    EXPECT_EQ(wait.state(), ServerWait::State::Waiting);
    EXPECT_TRUE(ticker.running());
    EXPECT_EQ(ticker.interval(), ServerWait::kTickInterval);
    EXPECT_EQ(wait.failures(), 1);
    EXPECT_EQ(wait.secondsToNextTry(), 5);
    EXPECT_EQ(wait.text(), QStringLiteral("Waiting for the database server %1.\n\n%2\n\nTrying "
                                          "again in 5 seconds.")
                               .arg(kServer, down().description));

    // Ticks before the time only count down.
    clock.advanceSeconds(4);
    ticker.fire();
    EXPECT_EQ(tries, 0);
    EXPECT_TRUE(wait.text().endsWith(QStringLiteral("Trying again in 1 second.")))
        << wait.text().toStdString();

    // Due: a try, still away, and the next one 5 seconds later.
    clock.advanceSeconds(1);
    ticker.fire();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(wait.state(), ServerWait::State::Waiting);
    EXPECT_EQ(wait.failures(), 2);
    EXPECT_EQ(wait.nextTry(), clock.now().addSecs(5));

    // Back: the next try finds it, the ticking stops, and nothing is tried any more.
    answers.push_back({});
    clock.advanceSeconds(5);
    ticker.fire();
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(wait.state(), ServerWait::State::Answered);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_FALSE(answered.at(0).at(0).value<StationError>().isError());
    EXPECT_FALSE(ticker.running());
    wait.tryNow();
    EXPECT_EQ(tries, 2);
}

TEST_F(ServerWaitTest, AnAnswerWithAnotherErrorEndsTheWaitWithThatError) {
    ServerWait wait(services);
    QSignalSpy answered(&wait, &ServerWait::answered);
    wait.wait(down());
    answers.push_back({db::kErrNoTable, QStringLiteral("no such table: Labels"), {}});
    wait.tryNow();
    EXPECT_EQ(wait.state(), ServerWait::State::Answered);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered.at(0).at(0).value<StationError>().number, db::kErrNoTable);
}

TEST_F(ServerWaitTest, QuitEndsTheWaitAndForgetsATryThatStillRuns) {
    // A try that takes its time: its result arrives when the test says so.
    std::function<void(StationError)> pending;
    services.runner = [&pending](ServerProbe, std::function<void(StationError)> done) {
        pending = std::move(done);
    };
    ServerWait wait(services);
    QSignalSpy answered(&wait, &ServerWait::answered);
    wait.wait(down());
    wait.tryNow();
    EXPECT_EQ(wait.state(), ServerWait::State::Trying);
    EXPECT_TRUE(wait.text().endsWith(QStringLiteral("Trying again now...")));
    wait.tryNow(); // one try at a time
    wait.quit();
    EXPECT_EQ(wait.state(), ServerWait::State::Quit);
    EXPECT_FALSE(ticker.running());
    ASSERT_TRUE(pending);
    pending({});
    EXPECT_EQ(wait.state(), ServerWait::State::Quit);
    EXPECT_TRUE(answered.isEmpty());
}

TEST_F(ServerWaitTest, TheStationsOwnTriesRunOffTheWaitingThreadAndReportBackOnIt) {
    services.runner = nullptr; // a job per try
    const Qt::HANDLE waiting = QThread::currentThreadId();
    Qt::HANDLE probed = waiting;
    services.probe = [&probed] {
        probed = QThread::currentThreadId();
        return StationError{};
    };
    ServerWait wait(services);
    QSignalSpy answered(&wait, &ServerWait::answered);
    wait.wait(down());
    wait.tryNow();
    ASSERT_TRUE(answered.wait(10000)); // the job's delivery, not a timer
    EXPECT_NE(probed, waiting);
    EXPECT_EQ(wait.state(), ServerWait::State::Answered);

    // A wait that ends while its try runs is destroyed without hearing from it.
    {
        ServerWait ending(services);
        ending.wait(down());
        ending.tryNow();
    }
    SUCCEED();
}

TEST(ServerWaitDelay, QuickAtFirstThenGentler) {
    const std::pair<int, int> cases[] = {{1, 5}, {6, 5}, {7, 15}, {20, 15}, {21, 30}, {1000, 30}};
    for (const auto& [failures, seconds] : cases)
        EXPECT_EQ(ServerWait::DelayAfter(failures).count(), seconds) << failures;
}

TEST_F(ServerWaitTest, FailedTriesAreLoggedFirstEachThenOnceAMinuteAndTheReturnIsLogged) {
    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), {});
    ASSERT_TRUE(StartLog());
    ServerWait wait(services);
    wait.wait(down());
    // Each try when it is due: 5 seconds apart up to the seventh, then 15; the tenth is the first
    // a minute after the third.
    while (wait.failures() < 10) {
        clock.set(wait.nextTry());
        ticker.fire();
    }
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 1), QTime(8, 1, 15)));
    answers.push_back({});
    wait.tryNow();

    const QStringList lines =
        QString::fromLatin1(readFile(stationDir() + QStringLiteral("orvdebug.txt")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
            .filter(QStringLiteral("database server"));
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(lines.at(n - 1).contains(QStringLiteral("try %1 failed; next try in 5 s: "
                                                            "The database server %2 cannot be "
                                                            "reached")
                                                 .arg(n)
                                                 .arg(kServer)))
            << lines.at(n - 1).toStdString();
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("try 10 failed (6 more since the last line); "
                                                    "next try in 15 s")))
        << lines.at(3).toStdString();
    EXPECT_TRUE(lines.at(4).contains(QStringLiteral("The database server %1 answers again after 10 "
                                                    "failed tries")
                                         .arg(kServer)))
        << lines.at(4).toStdString();
}

TEST_F(ServerWaitTest, TheWindowTriesOnEnterQuitsOnEscapeAndClosesWhenTheServerAnswers) {
    // libpq's own words, long enough to wrap.
    const StationError refused = down(QStringLiteral(
        "connection to server at \"db.example\" (10.0.0.5), port 5432 failed: Connection refused "
        "Is the server running on that host and accepting TCP/IP connections?"));
    answers.assign(1, refused); // the try on Enter
    ServerWait wait(services);
    wait.wait(refused);
    ServerWaitWindow window(wait);
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("frmServerWait"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zelkora"));
    EXPECT_EQ(window.tryAgainButton()->objectName(), QStringLiteral("cmdTryAgain"));
    EXPECT_EQ(window.tryAgainButton()->text(), QStringLiteral("Try Again"));
    EXPECT_TRUE(window.tryAgainButton()->accessibleName().startsWith(QStringLiteral("Try Again")));
    EXPECT_EQ(window.quitButton()->objectName(), QStringLiteral("cmdQuit"));
    EXPECT_TRUE(window.quitButton()->accessibleName().startsWith(QStringLiteral("Quit")));
    EXPECT_EQ(window.heading()->text(),
              QStringLiteral("Waiting for the database server ") + kServer + QLatin1Char('.'));
    EXPECT_EQ(window.reason()->text(), refused.description);
    EXPECT_EQ(window.accessibleDescription(), wait.text());

    // The countdown shows as the clock moves.
    clock.advanceSeconds(2);
    ticker.fire();
    EXPECT_EQ(window.countdown()->text(), QStringLiteral("Trying again in 3 seconds."));

    // Enter: a try now, whoever has the focus.
    window.quitButton()->setFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(window.isVisible());

    // Screenshot for a person to look at (not compared).
    if (const QString shots = qEnvironmentVariable("ZELKORA_SCREENSHOTS"); !shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/serverwait.png"));

    answers.push_back({});
    window.tryAgainButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());

    // Escape gives up.
    ServerWait another(services);
    another.wait(down());
    ServerWaitWindow second(another);
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_EQ(second.result(), QDialog::Rejected);
    EXPECT_EQ(another.state(), ServerWait::State::Quit);
}

} // namespace
} // namespace zelkora
