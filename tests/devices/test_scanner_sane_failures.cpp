// Scans that fail on SANE's test backend, while its reader thread runs: the scanner thread is
// never left stuck, the next scan works, and a failure starts a new device search.
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "devices/scanner.h"
#include "support/sanetest.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace zelkora::capture::sane {
namespace {

using namespace std::chrono_literals;

class SaneFailures : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::UseSaneTestBackend().isEmpty())
            GTEST_SKIP() << "SANE's test.conf is not installed";
        SaneSession::instance().discover();
    }
    void TearDown() override { ASSERT_TRUE(SaneSession::instance().drain(20s)); }

    struct Outcome {
        QImage image;
        StationError error;
        bool arrived = false;
    };
    // Scans the card area and waits for its picture or failure; a scanner thread that hangs
    // shows as an outcome that never arrives.
    static Outcome scanCard(SaneIdScanner& scanner) {
        Outcome outcome;
        scanner.setImageHandler([&](const QImage& image) {
            outcome.image = image;
            outcome.arrived = true;
        });
        scanner.setErrorHandler([&](const StationError& error) {
            outcome.error = error;
            outcome.arrived = true;
        });
        EXPECT_FALSE(scanner.startAcquisition().isError());
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.arrived; }, 20000));
        scanner.setImageHandler({});
        scanner.setErrorHandler({});
        return outcome;
    }

    static SaneScanOptions testOptions(QList<std::pair<QString, QString>> extra) {
        return SaneScanOptions{10s, 50, true, std::move(extra)};
    }
    static void select(SaneIdScanner& scanner) {
        int model = 1;
        ASSERT_TRUE(SelectScanner(scanner, model, {QLatin1String(test::kSaneTestModel)}));
    }
};

// The backend fails sane_read as soon as its reader has been started; with a select descriptor
// and without one (then the station cannot see when the reader is going).
TEST_F(SaneFailures, AReadFailureIsFollowedByAWorkingScanTimeAfterTime) {
    const struct {
        const char* status;
        const char* selectFd;
        const char* message;
    } cases[] = {
        {"SANE_STATUS_JAMMED", "true", "6: The scan could not be read.  Document feeder jammed"},
        {"SANE_STATUS_IO_ERROR", "false",
         "9: The scan could not be read.  Error during device I/O"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SaneIdScanner failing(
            testOptions({{QStringLiteral("select-fd"), QLatin1String(c.selectFd)},
                         {QStringLiteral("read-return-value"), QLatin1String(c.status)}}));
        SaneIdScanner working(
            testOptions({{QStringLiteral("select-fd"), QLatin1String(c.selectFd)},
                         {QStringLiteral("read-return-value"), QStringLiteral("Default")}}));
        select(failing);
        select(working);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            const Outcome failed = scanCard(failing);
            ASSERT_TRUE(failed.arrived);
            EXPECT_TRUE(failed.image.isNull());
            EXPECT_EQ(ScannerErrorMessage(failed.error), QLatin1String(c.message));
            EXPECT_FALSE(failing.isScanning());

            const Outcome scanned = scanCard(working);
            ASSERT_TRUE(scanned.arrived);
            EXPECT_FALSE(scanned.error.isError()) << scanned.error.description.toStdString();
            EXPECT_EQ(scanned.image.size(), QSize(175, 110));
            working.closeSource(); // the failing scanner opens the same device next
        }
    }
}

TEST_F(SaneFailures, AFailedScanStartsANewSearchAndClosesTheScanner) {
    SaneSession& session = SaneSession::instance();
    ASSERT_TRUE(session.devices(10s).has_value());
    ASSERT_TRUE(session.drain(10s));
    const int opened = session.openDevices();

    SaneIdScanner working(testOptions({}));
    select(working);
    int searches = session.searchesDone();
    ASSERT_FALSE(scanCard(working).image.isNull());
    ASSERT_TRUE(session.drain(10s));
    EXPECT_EQ(session.searchesDone(), searches) << "a scan that worked keeps the list";
    working.closeSource();

    SaneIdScanner failing(testOptions(
        {{QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_NO_DOCS")}}));
    select(failing);
    searches = session.searchesDone();
    EXPECT_TRUE(scanCard(failing).error.isError());
    ASSERT_TRUE(session.drain(10s));
    EXPECT_EQ(session.searchesDone(), searches + 1);
    EXPECT_EQ(session.openDevices(), opened) << "the failed scanner is opened afresh next time";
    // The next scan finds the scanner again by its model in the new list.
    const Outcome again = scanCard(failing);
    EXPECT_TRUE(again.arrived);
    EXPECT_EQ(failing.selectedDevice()->model, QLatin1String(test::kSaneTestModel));
}

} // namespace
} // namespace zelkora::capture::sane
