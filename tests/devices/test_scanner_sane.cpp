// The SANE scanner back end: option values in the scanner's own units and ranges, pictures from
// SANE's bytes, SANE's codes as scanner messages, and, on SANE's test backend, the device search,
// the selection by model, a scan of the card area, a scan failure and the scanner's closing.
#include "devices/sane/saneconvert.h"
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "devices/scanner.h"
#include "support/sanebusy.h"
#include "support/sanetest.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace zelkora::capture::sane {
namespace {

using namespace std::chrono_literals;

// Scales by 2^SANE_FIXED_SCALE_SHIFT and truncates toward zero, as SANE's own fixed-point words
// do. With sane.h's shift of 16, fixed(1) is 65536 and fixed(0.5) is 32768.
constexpr SANE_Word fixed(double value) {
    return static_cast<SANE_Word>(value * (1 << SANE_FIXED_SCALE_SHIFT));
}

// Value-initialised, so the unit starts as SANE_UNIT_NONE and the constraint as
// SANE_CONSTRAINT_NONE, both zero in sane.h. The tests set only the parts they check on top of
// this one-word, software-settable number.
SANE_Option_Descriptor numberOption(SANE_Value_Type type) {
    SANE_Option_Descriptor d{};
    d.type = type;
    d.size = sizeof(SANE_Word);
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    return d;
}

// With a 1 mm step the asked value goes to the nearest whole step and is then kept inside 0 to
// 200.
TEST(SaneOptionWord, FixedMillimetresKeepToTheRangeAndItsSteps) {
    const SANE_Range range{fixed(0), fixed(200), fixed(1)};
    SANE_Option_Descriptor d = numberOption(SANE_TYPE_FIXED);
    d.unit = SANE_UNIT_MM;
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = &range;
    // 3.5 x 2.2 inches: 88.9 and 55.88 mm, taken as 89 and 56 by a scanner of whole millimetres.
    EXPECT_EQ(OptionWord(d, 88.9), fixed(89));
    EXPECT_EQ(OptionWord(d, 55.88), fixed(56));
    // Values past either end take that end, so 250 gives 200 and -3 gives 0, not an error.
    EXPECT_EQ(OptionWord(d, 250), fixed(200));
    EXPECT_EQ(OptionWord(d, -3), fixed(0));
    // WordValue turns the word back into a number, so a whole-step result reads back as exactly
    // 89.0.
    EXPECT_DOUBLE_EQ(WordValue(*OptionWord(d, 88.9), SANE_TYPE_FIXED), 89.0);

    // A quant of 0 means no steps, so 88.9 is kept. It is only as exact as a 1/65536 fixed-point
    // word allows, which is why the check uses a 1e-4 tolerance.
    const SANE_Range fine{fixed(0), fixed(215.9), 0};
    d.constraint.range = &fine;
    EXPECT_NEAR(WordValue(*OptionWord(d, 88.9), SANE_TYPE_FIXED), 88.9, 1e-4);
}

// In steps of 2, 88.9 is 0.9 from 88 and 1.1 from 90, so it gives 88. 89.1 is nearer 90, 55.88 is
// nearer 56, and 300 is held at the top of 216.
TEST(SaneOptionWord, IntegersRoundAndWordListsGiveTheNearestEntry) {
    const SANE_Range range{0, 216, 2};
    SANE_Option_Descriptor d = numberOption(SANE_TYPE_INT);
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = &range;
    EXPECT_EQ(OptionWord(d, 88.9), 88); // nearer 88 than 90
    EXPECT_EQ(OptionWord(d, 89.1), 90);
    EXPECT_EQ(OptionWord(d, 55.88), 56);
    EXPECT_EQ(OptionWord(d, 300), 216);

    // The DocketPORT 665's resolutions: 200 dpi asked, 150 taken.
    const SANE_Word resolutions[] = {4, 600, 300, 150, 75};
    // A SANE word list starts with its entry count (4 here), and the entries follow in any order.
    // 200 is 50 from 150 and 100 from 300, so it gives 150. 1000 is past every entry, so it takes
    // the largest, 600.
    d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    d.constraint.word_list = resolutions;
    EXPECT_EQ(OptionWord(d, 200), 150);
    EXPECT_EQ(OptionWord(d, 1000), 600);

    // With no constraint an integer is only rounded, so 99.5 gives 100. A string option has no
    // word at all.
    d.constraint_type = SANE_CONSTRAINT_NONE;
    EXPECT_EQ(OptionWord(d, 99.5), 100);
    d.type = SANE_TYPE_STRING;
    EXPECT_FALSE(OptionWord(d, 1).has_value());
}

// Builds one frame marked as the last one, so ScanImage gets each test's bytes with exactly the
// geometry given here.
ScanFrame frame(SANE_Frame format, int depth, int width, int lines, int bytesPerLine,
                QByteArray data) {
    ScanFrame f;
    f.parameters.format = format;
    f.parameters.last_frame = SANE_TRUE;
    f.parameters.depth = depth;
    f.parameters.pixels_per_line = width;
    f.parameters.lines = lines;
    f.parameters.bytes_per_line = bytesPerLine;
    f.data = std::move(data);
    return f;
}

TEST(SaneScanImage, GreyColourAndThreePassFrames) {
    // Two pixels a line and two lines, row by row: the bytes are 00 ff on the first line and 80 40
    // on the second. So (1,0) is ff and (0,1) is 0x80.
    const QImage grey =
        ScanImage({frame(SANE_FRAME_GRAY, 8, 2, 2, 2, QByteArray::fromHex("00ff8040"))});
    ASSERT_EQ(grey.size(), QSize(2, 2));
    EXPECT_EQ(qGray(grey.pixel(1, 0)), 255);
    EXPECT_EQ(qGray(grey.pixel(0, 1)), 0x80);

    // Line art: a set bit is black; lines padded to whole bytes.
    const QImage lineArt =
        ScanImage({frame(SANE_FRAME_GRAY, 1, 3, 1, 1, QByteArray::fromHex("a0"))});
    // The one byte 0xa0 is 1010 0000. Pixels 0 and 2 are set and so black, pixel 1 is clear and so
    // white, and the last five bits are padding.
    ASSERT_EQ(lineArt.size(), QSize(3, 1));
    EXPECT_EQ(qGray(lineArt.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(lineArt.pixel(1, 0)), 255);
    EXPECT_EQ(qGray(lineArt.pixel(2, 0)), 0);

    // 16-bit colour in the machine's byte order keeps the high byte; an unknown height is as
    // high as the whole lines read.
    QByteArray rgb16(12, '\0');
    // memcpy keeps the machine's byte order. Pixel 0 is ff00, 1000, 0000, so its high bytes are
    // ff, 10, 00. Pixel 1 is 0000, 8000, ffff, giving 00, 80, ff. Twelve bytes at 12 bytes a line
    // with lines = -1 make one line.
    const quint16 samples[] = {0xff00, 0x1000, 0x0000, 0x0000, 0x8000, 0xffff};
    std::memcpy(rgb16.data(), samples, sizeof samples);
    const QImage colour = ScanImage({frame(SANE_FRAME_RGB, 16, 2, -1, 12, rgb16)});
    ASSERT_EQ(colour.size(), QSize(2, 1));
    EXPECT_EQ(colour.pixelColor(0, 0), QColor(0xff, 0x10, 0x00));
    EXPECT_EQ(colour.pixelColor(1, 0), QColor(0x00, 0x80, 0xff));

    ScanFrame red = frame(SANE_FRAME_RED, 8, 1, 1, 1, QByteArray::fromHex("10"));
    ScanFrame green = frame(SANE_FRAME_GREEN, 8, 1, 1, 1, QByteArray::fromHex("20"));
    ScanFrame blue = frame(SANE_FRAME_BLUE, 8, 1, 1, 1, QByteArray::fromHex("30"));
    // The separate passes are matched to their colours by format, not by order: blue, red, green
    // given in that order still make (0x10, 0x20, 0x30).
    EXPECT_EQ(ScanImage({blue, red, green}).pixelColor(0, 0), QColor(0x10, 0x20, 0x30));

    // Without the blue pass there is no picture. A line of four 8-bit pixels does not fit the 2
    // bytes per line given, so that also gives a null image.
    EXPECT_TRUE(ScanImage({red, green}).isNull());
    EXPECT_TRUE(ScanImage({frame(SANE_FRAME_GRAY, 8, 4, 1, 2, QByteArray(2, 'x'))}).isNull());
}

// The message is SANE's status number (SANE_STATUS_JAMMED is 6), the station's text, then SANE's
// own wording for the status. A cancelled scan gives no message to show.
TEST(SaneStatusError, ReadsAsTheScannerMessage) {
    const StationError jammed =
        StatusError(SANE_STATUS_JAMMED, QStringLiteral("The scan could not be read."));
    EXPECT_EQ(ScannerErrorMessage(jammed),
              QStringLiteral("6: The scan could not be read.  Document feeder jammed"));
    EXPECT_FALSE(ScannerErrorMessage(StatusError(SANE_STATUS_CANCELLED, QString())).has_value())
        << "a cancelled scan is the silent code 1000";
}

// ---- On SANE's test backend

class SaneTestBackend : public ::testing::Test {
protected:
    // Skips when SANE's test config is missing. Otherwise it asks the shared session to discover
    // devices before each test.
    void SetUp() override {
        if (test::UseSaneTestBackend().isEmpty())
            GTEST_SKIP() << "SANE's test.conf is not installed";
        SaneSession::instance().discover();
    }
    // Draining in TearDown waits for the session's queued work, so no call from one test runs into
    // the next.
    void TearDown() override { ASSERT_TRUE(SaneSession::instance().drain(10s)); }

    // Model numbers passed to SelectScanner start at 1: 1 is the DocketPORT 665 and 2 is the test
    // backend's model.
    static QStringList models() {
        return {QStringLiteral("DocketPORT 665"), QLatin1String(test::kSaneTestModel)};
    }

    // Scans the card area and waits for its picture or failure.
    struct Outcome {
        QImage image;
        StationError error;
        bool onCallerThread = false;
        bool arrived = false;
    };
    // The handlers capture this local Outcome by reference. That is why they are cleared before
    // returning, so that no later callback writes into a finished frame. qWaitFor runs the event
    // loop for up to 20 s, which lets the queued result arrive.
    static Outcome scanCard(SaneIdScanner& scanner) {
        Outcome outcome;
        scanner.setImageHandler([&](const QImage& image) {
            outcome.image = image;
            outcome.onCallerThread = QThread::currentThread() == qApp->thread();
            outcome.arrived = true;
        });
        scanner.setErrorHandler([&](const StationError& error) {
            outcome.error = error;
            outcome.onCallerThread = QThread::currentThread() == qApp->thread();
            outcome.arrived = true;
        });
        EXPECT_FALSE(scanner.openSource().isError());
        EXPECT_FALSE(scanner.setScanArea(kIdCardArea).isError());
        EXPECT_FALSE(scanner.setShowDialog(false).isError());
        EXPECT_FALSE(scanner.startAcquisition().isError());
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.arrived; }, 20000));
        scanner.setImageHandler({});
        scanner.setErrorHandler({});
        return outcome;
    }
};

// The test backend lists two devices. Names are looked up by index from 0, so index 2 is past the
// end and gives no name.
TEST_F(SaneTestBackend, TheSearchListsTheTestDevicesByModel) {
    SaneScannerSources sources(10s);
    ASSERT_TRUE(sources.open());
    ASSERT_EQ(sources.sourceCount(), 2);
    EXPECT_EQ(sources.sourceName(0), QLatin1String(test::kSaneTestModel));
    EXPECT_EQ(sources.sourceName(2), std::nullopt);

    // Model 2, the test model, is found and picks test:0, the first device of that model.
    int model = 2;
    EXPECT_TRUE(SelectScanner(sources, model, models()));
    ASSERT_TRUE(sources.selected().has_value());
    EXPECT_EQ(sources.selected()->name, QStringLiteral("test:0"));
    EXPECT_EQ(sources.selected()->vendor, QStringLiteral("Noname"));

    model = 1;
    // Model 1 asks for a DocketPORT 665, which this backend does not have, so nothing is selected.
    EXPECT_FALSE(SelectScanner(sources, model, models())) << "no DocketPORT 665 here";
    model = 1;
    EXPECT_FALSE(SelectScanner(sources, model, {QStringLiteral("Frontend-Tester")}))
        << "names compare with their letter case";
    // 7 is past the two-entry list, so SelectScanner falls back to model 1 and writes 1 back into
    // the caller's variable.
    model = 7; // past the end: the first model, and the caller's number too
    EXPECT_FALSE(SelectScanner(sources, model, models()));
    EXPECT_EQ(model, 1);
}

TEST_F(SaneTestBackend, ScanOfTheCardAreaArrivesOnTheCallersThreadAtItsSize) {
    SaneScanOptions options;
    options.searchBound = 10s;
    options.resolution = 100;
    SaneIdScanner scanner(options);
    int model = 2;
    ASSERT_TRUE(SelectScanner(scanner, model, models()));
    EXPECT_EQ(scanner.selectedDevice()->name, QStringLiteral("test:0"));

    const Outcome outcome = scanCard(scanner);
    // The failure's description is printed with the check, so a broken scan shows why it broke.
    EXPECT_FALSE(outcome.error.isError()) << outcome.error.description.toStdString();
    EXPECT_TRUE(outcome.onCallerThread);
    // 89 x 56 mm (SANE's whole millimetres) at 100 dpi.
    EXPECT_EQ(outcome.image.size(), QSize(350, 220));
    EXPECT_EQ(outcome.image.format(), QImage::Format_RGB888) << "the Color mode is chosen";
    EXPECT_FALSE(scanner.isScanning());

    // A scanner opens once at a time: the next one gets it when this one closes.
    scanner.closeSource();

    // The default resolution, 200 dpi.
    SaneIdScanner finer(SaneScanOptions{10s, 200, true, {}});
    // Reset to 2 because SelectScanner can rewrite the number it is given.
    model = 2;
    ASSERT_TRUE(SelectScanner(finer, model, models()));
    // 89 mm is 3.504 in and 56 mm is 2.205 in. At 200 dpi that is 700.8 and 440.9 pixels,
    // truncated to 700 x 440. At 100 dpi the same sums give 350 x 220.
    EXPECT_EQ(scanCard(finer).image.size(), QSize(700, 440));
}

TEST_F(SaneTestBackend, AFailedScanArrivesAsAScannerMessage) {
    SaneScanOptions options{10s, 100, true, {}};
    SaneIdScanner scanner(options);
    // selectSource counts from 0, so 1 is the second device, test:1.
    ASSERT_TRUE(scanner.open());
    ASSERT_TRUE(scanner.selectSource(1));
    EXPECT_EQ(scanner.selectedDevice()->name, QStringLiteral("test:1"));
    {
        // Another program has the scanner.
        const test::BusySaneDevice busy(QStringLiteral("test:1"));
        // Checks that the other holder really has the device, so the busy error below comes from
        // this hold.
        ASSERT_TRUE(busy.held());
        const Outcome outcome = scanCard(scanner);
        EXPECT_TRUE(outcome.image.isNull());
        EXPECT_TRUE(outcome.onCallerThread);
        // SANE_STATUS_DEVICE_BUSY is 3. The failure still reaches the caller's thread, like a
        // picture does.
        EXPECT_EQ(ScannerErrorMessage(outcome.error),
                  QStringLiteral("3: The scanner could not be opened.  Device busy"));
    }
    // Nothing of the failed try stays behind: the next scan opens the scanner.
    EXPECT_FALSE(scanCard(scanner).image.isNull());

    // A scan without a selected scanner fails at once.
    SaneIdScanner unselected(options);
    ASSERT_TRUE(unselected.open());
    // Without a selection startAcquisition returns the error itself, with the station's own code
    // 101, instead of calling a handler.
    const StationError none = unselected.startAcquisition();
    EXPECT_EQ(ScannerErrorMessage(none),
              QStringLiteral("101: No scanner is selected.  The scanner model was not found "
                             "when the window opened."));
}

TEST_F(SaneTestBackend, TheScannerStaysOpenBetweenScansAndClosesWithCloseSource) {
    // Counted against the open devices already there, since other tests share the one session.
    const int before = SaneSession::instance().openDevices();
    {
        SaneIdScanner scanner(SaneScanOptions{10s, 50, false, {}});
        int model = 2;
        ASSERT_TRUE(SelectScanner(scanner, model, models()));
        EXPECT_FALSE(scanCard(scanner).image.isNull());
        EXPECT_FALSE(scanCard(scanner).image.isNull());
        ASSERT_TRUE(SaneSession::instance().drain(10s));
        // Two scans leave the device open once, not twice: the second scan reuses it.
        EXPECT_EQ(SaneSession::instance().openDevices(), before + 1);
        EXPECT_TRUE(scanner.isSourceOpen());

        scanner.closeSource();
        ASSERT_TRUE(SaneSession::instance().drain(10s));
        EXPECT_EQ(SaneSession::instance().openDevices(), before);
        EXPECT_FALSE(scanner.isSourceOpen());
        scanner.closeSource(); // harmless when closed

        // A scan left running when the scanner goes away delivers nothing and closes it.
        bool delivered = false;
        scanner.setImageHandler([&](const QImage&) { delivered = true; });
        // After closeSource the next scan opens the device again by itself.
        ASSERT_FALSE(scanner.startAcquisition().isError());
        EXPECT_TRUE(scanner.isScanning());
        // A second start while one scan runs is refused with SANE's busy code, and the first scan
        // carries on.
        EXPECT_EQ(ScannerErrorMessage(scanner.startAcquisition()),
                  QStringLiteral("3: A scan is already running.  Device busy"));
        scanner.closeSource();
        ASSERT_TRUE(SaneSession::instance().drain(10s));
        // Draining and then running the event loop would deliver any queued picture. The handler
        // staying unrun shows that closing dropped the scan's result.
        QCoreApplication::processEvents();
        EXPECT_FALSE(delivered);
    }
    // Leaving the block destroys the scanner, and the count must come back to where it started.
    ASSERT_TRUE(SaneSession::instance().drain(10s));
    QCoreApplication::processEvents();
    EXPECT_EQ(SaneSession::instance().openDevices(), before);
}

TEST_F(SaneTestBackend, AScannerDestroyedWhileScanningIsNeverCalledBack) {
    auto scanner = std::make_unique<SaneIdScanner>(SaneScanOptions{10s, 300, true, {}});
    int model = 2;
    ASSERT_TRUE(SelectScanner(*scanner, model, models()));
    ASSERT_FALSE(scanner->startAcquisition().isError());
    scanner.reset();
    // Waits up to 20 s for the session to finish the 300 dpi scan the destroyed scanner started.
    ASSERT_TRUE(SaneSession::instance().drain(20s));
    QCoreApplication::processEvents(); // would crash on a call to the destroyed scanner
    SUCCEED();
}

} // namespace
} // namespace zelkora::capture::sane
