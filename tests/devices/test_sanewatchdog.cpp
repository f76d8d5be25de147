// The watchdog of the SANE session, on SANE's test backend: a call that runs past the bound is
// reported while it runs, and no longer once it has returned.
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "devices/sane/sanewatchdog.h"
#include "devices/scanner.h"
#include "support/manualticker.h"
#include "support/sanetest.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace zelkora::capture::sane {
namespace {

using namespace std::chrono_literals;

class SaneWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::UseSaneTestBackend().isEmpty())
            GTEST_SKIP() << "SANE's test.conf is not installed";
        ASSERT_TRUE(SaneSession::instance().devices(10s).has_value());
        ASSERT_TRUE(SaneSession::instance().drain(10s));
    }
    void TearDown() override { ASSERT_TRUE(SaneSession::instance().drain(30s)); }

    test::ManualTicker ticker;
    QList<std::chrono::milliseconds> reports;
};

TEST_F(SaneWatchdogTest, AnIdleSessionIsNeverStuck) {
    SaneWatchdog dog(SaneSession::instance(), [this](auto busy) { reports.append(busy); },
                     {1ms, 1s, &ticker});
    dog.start();
    EXPECT_TRUE(ticker.running());
    for (int i = 0; i < 3; ++i)
        ticker.fire();
    EXPECT_EQ(SaneSession::instance().busyFor(), 0ms);
    EXPECT_FALSE(dog.stuck());
    EXPECT_TRUE(reports.isEmpty());
    dog.stop();
    EXPECT_FALSE(ticker.running());
}

// A scan slowed down by the backend holds the SANE thread past the bound: the
// watchdog reports it on every tick while it lasts, with the time so far, and stops once the
// scan has come back.
TEST_F(SaneWatchdogTest, ACallPastTheBoundIsReportedUntilItReturns) {
    SaneWatchdog dog(SaneSession::instance(), [this](auto busy) { reports.append(busy); },
                     {300ms, 1s, &ticker});
    dog.start();
    // Each buffer the test backend's reader hands over waits 0.2 s: a 300 dpi card takes
    // about two seconds inside one scan call.
    SaneIdScanner slow(
        SaneScanOptions{10s,
                        300,
                        false,
                        {{QStringLiteral("read-delay"), QStringLiteral("true")},
                         {QStringLiteral("read-delay-duration"), QStringLiteral("200000")}}});
    int model = 1;
    ASSERT_TRUE(SelectScanner(slow, model, {QLatin1String(test::kSaneTestModel)}));
    bool arrived = false;
    slow.setImageHandler([&](const QImage&) { arrived = true; });
    StationError failed;
    slow.setErrorHandler([&](const StationError& error) {
        failed = error;
        arrived = true;
    });
    ASSERT_FALSE(slow.startAcquisition().isError());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return arrived || SaneSession::instance().busyFor() >= 400ms; }, 10000));
    ASSERT_FALSE(arrived) << failed.description.toStdString();
    ticker.fire();
    ticker.fire();
    EXPECT_TRUE(dog.stuck());
    ASSERT_EQ(reports.size(), 2);
    EXPECT_GE(reports.at(0), 300ms);
    EXPECT_GE(reports.at(1), reports.at(0));

    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived; }, 60000));
    ASSERT_TRUE(SaneSession::instance().drain(30s));
    ticker.fire();
    EXPECT_FALSE(dog.stuck());
    EXPECT_EQ(reports.size(), 2);
    slow.closeSource();
}

} // namespace
} // namespace zelkora::capture::sane
