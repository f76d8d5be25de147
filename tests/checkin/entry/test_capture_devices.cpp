// The entry window with the real capture back ends: the GStreamer camera on its test picture
// (videotestsrc in place of the camera) and the SANE scanner on SANE's test backend. The photo
// area's size rule, freeze and restart, the availability flag across windows, a camera that stops
// by itself, the video-format dialog, the scan and its enabling rules in both orders, a scan
// failure's message, the scanner closed at window close, and the commit that saves both pictures
// as JPEG files and prints the photo on the badge.
#include "app/home/homelayout.h"
#include "checkin/gui/labeldatawindow.h"
#include "checkin/label/labeltest.h"
#include "checkin/label/securitylabel.h"
#include "db/dbtestsupport.h"
#include "devices/gstreamer/gstcamera.h"
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "devices/videoformat/videoformatdialog.h"
#include "foundation/log.h"
#include "foundation/programstate.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/sanebusy.h"
#include "support/sanetest.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace zelkora {
namespace {

using test::child;
using namespace std::chrono_literals;
using capture::VideoFormat;

// Builds a YUY2 format of the given size and rate; the tests use it to set the camera, pick a
// dialog entry and compare the camera's format.
VideoFormat yuy2(int width, int height, int rate) {
    return {QSize(width, height), rate, 1, QStringLiteral("YUY2")};
}

// Prints the badge through the security label report into a PDF, as the printer would get it.
class PdfBadgePrinter final : public BadgePrinter {
public:
    // Keeps the path of the PDF file that every printBadge call renders into.
    explicit PdfBadgePrinter(QString path)
        : m_path(std::move(path)) {}
    // Ignores the printer settings and the flag, keeps a copy of the report info for the test's
    // checks, then renders the security label report as a PDF and returns the render's result as
    // the print's error.
    StationError printBadge(const clsReportInfo& info, const printing::PrinterSettings&,
                            bool) override {
        printed = info;
        rptSecurityLabel report(info);
        // An empty logo and a sink that drops every log line leave the page and the output to the
        // info passed in.
        report.setLogo({});
        report.setLogSink([](const QString&) {});
        return test::RenderReportPdf(report, m_path, 300);
    }
    // Empty until the first print; after that, the info of the latest badge.
    std::optional<clsReportInfo> printed;

private:
    QString m_path;
};

// Runs the entry window on the real GStreamer camera and SANE scanner; each test sets the options
// below before it opens a window, because the factories read them only when a window calls them.
class CaptureDevicesTest : public test::DatabaseTest {
protected:
    // The skip comes before any SANE session call, which is why TearDown drains only tests that
    // were not skipped.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (test::UseSaneTestBackend().isEmpty())
            GTEST_SKIP() << "SANE's test.conf is not installed";
        // A test may clear this flag, so it is set here and again in TearDown; each test's first
        // window then starts with the photo area shown.
        programState().webCamAvailable = true;
        // The model list as the home screen's load makes it from ScannerModels.
        programState().scannerModels = home::ScannerModelList(QLatin1String(test::kSaneTestModel));
        // The number of SANE devices open before the test, so the close test can compare the count
        // against it.
        before = capture::sane::SaneSession::instance().openDevices();

        // The options are copied at call time, so a test can change them between two windows and
        // the next window's camera uses the new ones; camera is left pointing at the newest
        // source, which belongs to the caller of the factory.
        services.camera = [this]() -> std::unique_ptr<capture::FrameSource> {
            capture::gst::GstCameraOptions options = cameraOptions;
            auto source = std::make_unique<capture::gst::GstFrameSource>(options);
            camera = source.get();
            return source;
        };
        // Like the camera factory: each call builds a scanner from the current scanOptions and
        // remembers it in scanner.
        services.scanner = [this] {
            auto source = std::make_unique<capture::sane::SaneIdScanner>(scanOptions);
            scanner = source.get();
            return source;
        };
        // Shows the real video-format dialog for the window's frame source, so a test drives it
        // while it is the active modal widget.
        services.videoFormatDialog = [](capture::FrameSource& c, QWidget* owner) {
            capture::ShowVideoFormatDialog(c, owner);
        };
        // A recording printer by default; the badge test swaps in its own before it opens a
        // window.
        services.printer = printer;
        // The test picture stands in for a device; 640 x 480 at 30 fps is the size most tests wait
        // for.
        cameraOptions.source = capture::gst::CameraSource::TestPicture;
        cameraOptions.format = yuy2(640, 480, 30);
        scanOptions.searchBound = 10s;
        scanOptions.resolution = 100;
    }
    void TearDown() override {
        // The SANE session must drain within ten seconds, so no scanner work of one test runs on
        // into the next; the processed events then deliver what the drain queued.
        if (!IsSkipped()) {
            EXPECT_TRUE(capture::sane::SaneSession::instance().drain(10s));
            QCoreApplication::processEvents();
        }
        programState().webCamAvailable = true;
        // Puts back a model list of a single entry, the state the test starts from outside this
        // fixture.
        programState().scannerModels = QStringList{QStringLiteral("DocketPORT 665")};
        DatabaseTest::TearDown();
    }

    // Label type 1 with the capture modes given, scanning with the second model of the list.
    void configure(int webCamMode, int scannerMode,
                   const std::function<void(cVRAXSettings&)>& more = {}) {
        // Loads the stored settings, changes label type 1 and saves them again, so a window opened
        // afterwards reads them; call it before open.
        cVRAXSettings s;
        ASSERT_FALSE(s.LoadValues().isError());
        s.setDefaultScanner(2);
        s.setLabel1Title(QStringLiteral("VISITOR"));
        // In these tests, mode 1 makes the capture required for check-in, mode 2 offers it without
        // gating, and tests that only scan pass 0 for the camera.
        s.setLabel1WebCamMode(static_cast<qint16>(webCamMode));
        s.setLabel1ScannerMode(static_cast<qint16>(scannerMode));
        if (more)
            more(s);
        ASSERT_FALSE(s.SaveValues().isError());
    }

    // Each call builds a new window from the services; once it returns, scanner already points at
    // that window's scanner, which the scan tests use at once.
    std::unique_ptr<LabelDataWindow> open() {
        auto window = std::make_unique<LabelDataWindow>(nullptr, services);
        EXPECT_FALSE(window->InitLabelData(0).isError());
        window->show();
        return window;
    }

    static QPushButton* button(const QWidget& w, const char* name) {
        return child<QPushButton>(w, name);
    }
    static QLabel* photo(const QWidget& w) { return child<QLabel>(w, "picWebCam2"); }
    static bool checkInEnabled(const QWidget& w) { return button(w, "cmdCheckIn")->isEnabled(); }

    // Waits for the live picture to show a frame of `size`.
    bool liveFrameOf(QSize size) {
        // Polls the event loop for up to ten seconds; a camera not yet created or not running
        // counts as "not yet".
        return QTest::qWaitFor(
            [&] { return camera && camera->isRunning() && camera->currentFrame().size() == size; },
            10000);
    }
    // Returns once the scan came in or a message was shown, so it returns on success and failure
    // alike; the caller checks which of the two happened.
    bool scanArrived(const LabelDataWindow& w) {
        return QTest::qWaitFor([&] { return w.idScanned() || !prompter.messages.isEmpty(); },
                               20000);
    }

    CheckInServices services;
    capture::gst::GstCameraOptions cameraOptions;
    capture::sane::SaneScanOptions scanOptions;
    // Raw pointers to the newest window's devices; they stay set after that window is destroyed,
    // so the tests use them only while it is still open.
    capture::gst::GstFrameSource* camera = nullptr;
    capture::sane::SaneIdScanner* scanner = nullptr;
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    // Collects the messages the window shows; tests that scan twice clear it in between.
    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2010-12-03 09:05:07")};
    // Filled in SetUp from the SANE session's open-device count.
    int before = 0;
};

TEST_F(CaptureDevicesTest, ThePhotoAreaShowsTheVideoAtItsSizeUpTo320x240) {
    configure(2, 0);
    {
        // The first window lives in its own scope, so it and its camera are gone before the format
        // is changed for the second window.
        auto w = open();
        ASSERT_TRUE(liveFrameOf({640, 480}));
        // A short wait lets the window show the frame the camera already has.
        QTest::qWait(100);
        EXPECT_EQ(camera->sourceElement(), QStringLiteral("videotestsrc"));
        // The area keeps the aspect and shows at most 320 x 240: 640 x 480 is halved to 320 x 240,
        // while 160 x 120 fits and is shown unscaled.
        EXPECT_EQ(photo(*w)->contentsRect().size(), QSize(320, 240))
            << "640 x 480 is shown smaller";
        EXPECT_EQ(photo(*w)->pixmap().size(), QSize(320, 240));
    }
    // Changing the options here affects only windows opened from now on.
    cameraOptions.format = yuy2(160, 120, 15);
    auto w = open();
    ASSERT_TRUE(liveFrameOf({160, 120}));
    QTest::qWait(100);
    EXPECT_EQ(photo(*w)->contentsRect().size(), QSize(160, 120)) << "160 x 120 is shown as it is";
    EXPECT_EQ(photo(*w)->pixmap().size(), QSize(160, 120));
}

TEST_F(CaptureDevicesTest, TakePictureFreezesTheFrameAndRestartVideoGoesLiveAgain) {
    configure(1, 0);
    auto w = open();
    QPushButton* take = button(*w, "cmdTakePicture");
    EXPECT_FALSE(checkInEnabled(*w)) << "a required photo gates the buttons";
    ASSERT_TRUE(liveFrameOf({640, 480}));

    // The first click freezes the frame and relabels the button; the second click restarts the
    // video and takes the photo away again.
    take->click();
    EXPECT_TRUE(w->pictureTaken());
    EXPECT_FALSE(camera->isRunning()) << "the camera stops with the frozen frame";
    EXPECT_EQ(take->text(), QStringLiteral("Restart Video"));
    EXPECT_TRUE(checkInEnabled(*w));
    const QImage frozen = photo(*w)->pixmap().toImage();
    // Any live frame arriving in these 300 ms would have replaced the pixmap.
    QTest::qWait(300);
    EXPECT_EQ(photo(*w)->pixmap().toImage(), frozen) << "the frozen frame stays";

    take->click();
    EXPECT_FALSE(w->pictureTaken());
    EXPECT_TRUE(camera->isRunning());
    EXPECT_EQ(take->text(), QStringLiteral("Take Picture"));
    EXPECT_FALSE(checkInEnabled(*w));
    EXPECT_TRUE(programState().webCamAvailable);

    // The window object is still alive after reject, so camera still points at its source.
    w->reject();
    EXPECT_FALSE(camera->isRunning()) << "the camera stops when the window closes";
}

TEST_F(CaptureDevicesTest, TheAvailabilityFlagDecidesThePhotoAreaOfTheNextWindow) {
    configure(1, 0);
    cameraOptions.source = capture::gst::CameraSource::Device;
    // With a ten-second search bound the first window gives up on the camera and clears the
    // availability flag.
    cameraOptions.device = 99; // no such camera on any machine
    cameraOptions.searchBound = 10s;
    {
        auto first = open();
        EXPECT_FALSE(programState().webCamAvailable);
        // The flag is read when a window is set up, so the window that cleared it still shows the
        // area.
        EXPECT_FALSE(photo(*first)->isHidden()) << "the first window still shows the area";
        button(*first, "cmdTakePicture")->click();
        EXPECT_TRUE(checkInEnabled(*first)) << "freezing the empty picture enables check-in";
    }
    {
        // This window reads the cleared flag: with no photo area and no button, the required photo
        // can never be taken.
        auto second = open();
        EXPECT_TRUE(photo(*second)->isHidden());
        EXPECT_TRUE(button(*second, "cmdTakePicture")->isHidden());
        EXPECT_FALSE(checkInEnabled(*second)) << "only Cancel is possible";
    }
    // A camera that starts sets the flag again (the area is shown once more the window after).
    cameraOptions.source = capture::gst::CameraSource::TestPicture;
    // The third window hides the area because the flag was still clear when it opened, yet its
    // camera starts and sets the flag, which the fourth window then reads.
    auto third = open();
    EXPECT_TRUE(photo(*third)->isHidden());
    EXPECT_TRUE(programState().webCamAvailable);
    auto fourth = open();
    EXPECT_FALSE(photo(*fourth)->isHidden());
}

TEST_F(CaptureDevicesTest, ACameraUnpluggedWhileTheWindowIsOpenLeavesItUsable) {
    configure(1, 0);
    // Ten test frames, then the picture ends on its own.
    cameraOptions.testFrameLimit = 10; // the picture ends, as when the camera is pulled out
    auto w = open();
    // A camera that stops by itself clears the availability flag, which only later windows read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programState().webCamAvailable; }, 10000));
    EXPECT_FALSE(camera->isRunning());
    EXPECT_FALSE(photo(*w)->pixmap().isNull()) << "the last frame stays in view";
    // Freezing after the camera stopped keeps its last frame; that frame is saved at the camera's
    // full 640 x 480, not at the 320 x 240 shown.
    button(*w, "cmdTakePicture")->click();
    EXPECT_TRUE(w->pictureTaken());
    EXPECT_TRUE(checkInEnabled(*w));
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    button(*w, "cmdCheckIn")->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(QImageReader(w->checkInCommit()->photoPath()).size(), QSize(640, 480));
}

TEST_F(CaptureDevicesTest, TheVideoFormatDialogListsTheFormatsAndAppliesTheChosenOne) {
    configure(2, 0);
    auto w = open();
    ASSERT_TRUE(liveFrameOf({640, 480}));
    QStringList listed;
    // The click below runs the modal dialog in its own event loop; this zero-delay timer fires
    // inside that loop, so it must be queued before the click. An ASSERT inside the lambda leaves
    // only the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<capture::VideoFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Video Format"));
        auto* list = child<QListWidget>(*dialog, "lstVideoFormat");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // The dialog opens with the camera's current format selected.
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("640 x 480, 30 fps, YUY2"));
        EXPECT_TRUE(dialog->choose(yuy2(160, 120, 15)));
        dialog->accept();
    });
    child<QToolButton>(*w, "pctWebCamSettings")->click();
    // The formats are listed from the largest size down, and for one size from the higher rate
    // down.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("1280 x 720, 30 fps, YUY2"),
                                   QStringLiteral("640 x 480, 30 fps, YUY2"),
                                   QStringLiteral("640 x 480, 15 fps, YUY2"),
                                   QStringLiteral("320 x 240, 30 fps, YUY2"),
                                   QStringLiteral("160 x 120, 30 fps, YUY2"),
                                   QStringLiteral("160 x 120, 15 fps, YUY2")}));
    EXPECT_EQ(camera->format(), yuy2(160, 120, 15));
    // The area is resized as soon as the dialog is accepted, before any frame of the new size has
    // arrived.
    EXPECT_EQ(photo(*w)->contentsRect().size(), QSize(160, 120)) << "sized at once";
    ASSERT_TRUE(liveFrameOf({160, 120}));

    // Cancel leaves the format as it is.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<capture::VideoFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->choose(yuy2(1280, 720, 30));
        dialog->reject();
    });
    child<QToolButton>(*w, "pctWebCamSettings")->click();
    EXPECT_EQ(camera->format(), yuy2(160, 120, 15));
}

TEST_F(CaptureDevicesTest, ScanIdSelectsTheModelAndShowsTheCard) {
    // Scanner mode 2: the scan is offered, but check-in does not wait for it.
    configure(0, 2);
    auto w = open();
    EXPECT_TRUE(w->scannerReady()) << "frontend-tester is model 2 of the list";
    EXPECT_EQ(scanner->selectedDevice()->name, QStringLiteral("test:0"));
    EXPECT_TRUE(checkInEnabled(*w)) << "a scan that is not required does not gate";
    button(*w, "cmdScanID")->click();
    ASSERT_TRUE(scanArrived(*w));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(w->idScanned());
    // The scanned card is shown in its own label as soon as it arrives.
    EXPECT_FALSE(child<QLabel>(*w, "picIDCard")->pixmap().isNull());
}

TEST_F(CaptureDevicesTest, ADifferentlyCasedModelIsNotSelected) {
    // Model names are matched with their case as written, so neither spelling selects the test
    // device; with scanner mode 1 the required scan can then never be made, and check-in stays
    // disabled.
    programState().scannerModels =
        home::ScannerModelList(QStringLiteral("Frontend-Tester\r\nFRONTEND-TESTER"));
    configure(0, 1);
    auto w = open();
    EXPECT_FALSE(w->scannerReady());
    EXPECT_TRUE(button(*w, "cmdScanID")->isHidden());
    EXPECT_FALSE(checkInEnabled(*w));
}

TEST_F(CaptureDevicesTest, RequiredPhotoAndScanEnableCheckInInEitherOrder) {
    configure(1, 1);
    {
        auto w = open();
        // The photo comes first here and the scan second; the next window does the two in the
        // opposite order.
        ASSERT_TRUE(liveFrameOf({640, 480}));
        button(*w, "cmdTakePicture")->click();
        EXPECT_FALSE(checkInEnabled(*w)) << "the scan is still missing";
        button(*w, "cmdScanID")->click();
        ASSERT_TRUE(scanArrived(*w));
        EXPECT_TRUE(checkInEnabled(*w));
        // Check-out may be hidden for this label type; either way it must not stay disabled once
        // check-in is enabled.
        EXPECT_TRUE(button(*w, "cmdCheckOut")->isEnabled() ||
                    button(*w, "cmdCheckOut")->isHidden());
    }
    // The first window's scanner has to be released before the second window opens the same
    // device.
    ASSERT_TRUE(capture::sane::SaneSession::instance().drain(10s));
    {
        auto w = open();
        button(*w, "cmdScanID")->click();
        ASSERT_TRUE(scanArrived(*w));
        EXPECT_FALSE(checkInEnabled(*w)) << "the photo is still missing";
        ASSERT_TRUE(liveFrameOf({640, 480}));
        button(*w, "cmdTakePicture")->click();
        EXPECT_TRUE(checkInEnabled(*w));
        // Restarting the video takes the photo away again.
        button(*w, "cmdTakePicture")->click();
        EXPECT_FALSE(checkInEnabled(*w));
    }
}

TEST_F(CaptureDevicesTest, AScanFailureShowsItsCodeAndTextAndTheWindowStaysUsable) {
    configure(0, 1);
    auto w = open();
    {
        // Another program has the scanner.
        const test::BusySaneDevice busy(QStringLiteral("test:0"));
        ASSERT_TRUE(busy.held());
        button(*w, "cmdScanID")->click();
        ASSERT_TRUE(scanArrived(*w));
        EXPECT_EQ(prompter.messages.size(), 1);
        // The message shows the error code, a colon, the window's text and the scanner's status
        // text.
        EXPECT_EQ(prompter.messages.value(0).text,
                  QStringLiteral("3: The scanner could not be opened.  Device busy"));
        EXPECT_EQ(prompter.messages.value(0).code, 0) << "OK button, no icon";
        EXPECT_FALSE(w->idScanned());
        EXPECT_FALSE(checkInEnabled(*w));
        EXPECT_TRUE(button(*w, "cmdScanID")->isEnabled()) << "the user may scan again";
    }
    // Once the other program lets go, the same window scans.
    prompter.messages.clear();
    button(*w, "cmdScanID")->click();
    ASSERT_TRUE(scanArrived(*w));
    EXPECT_TRUE(w->idScanned());
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(checkInEnabled(*w));
}

TEST_F(CaptureDevicesTest, TheScannerIsClosedWhenTheWindowCloses) {
    configure(0, 2);
    auto w = open();
    button(*w, "cmdScanID")->click();
    ASSERT_TRUE(scanArrived(*w));
    ASSERT_TRUE(capture::sane::SaneSession::instance().drain(10s));
    // The window keeps its scanner open after the scan: one device more than at the start, and
    // back to the starting count once the window closes; the drains make sure the count comes
    // after pending SANE work.
    EXPECT_EQ(capture::sane::SaneSession::instance().openDevices(), before + 1);
    w->reject();
    ASSERT_TRUE(capture::sane::SaneSession::instance().drain(10s));
    EXPECT_EQ(capture::sane::SaneSession::instance().openDevices(), before);
}

TEST_F(CaptureDevicesTest, CheckInSavesBothPicturesAsJpegAndPrintsThePhotoOnTheBadge) {
    // "Use Webcam Image" puts the saved photo on the badge.
    configure(1, 1, [](cVRAXSettings& s) {
        s.setLabel1GraphicOption(QStringLiteral("Use Webcam Image"));
    });
    // The next visit is badge 57.
    rawExec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Labels'"));
    // SQLite's AUTOINCREMENT hands out the next ID after the stored sequence, so 56 here makes the
    // new visit 57, which names the files below.
    rawExec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('Labels', 56)"));
    // The raw connection is closed before the window writes through its own.
    closeRaw();
    const QString pdf = root() + QStringLiteral("/badge.pdf");
    auto badge = std::make_shared<PdfBadgePrinter>(pdf);
    // Must be set before open, because the window takes its services when it is built.
    services.printer = badge;

    auto w = open();
    ASSERT_TRUE(liveFrameOf({640, 480}));
    button(*w, "cmdTakePicture")->click();
    button(*w, "cmdScanID")->click();
    ASSERT_TRUE(scanArrived(*w));
    ASSERT_TRUE(checkInEnabled(*w));
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Guest One"));
    button(*w, "cmdCheckIn")->click();
    ASSERT_EQ(w->result(), QDialog::Accepted) << prompter.messages.value(0).text.toStdString();

    // Files are named badge ID, underscore, visitor name; the ID card adds _ID: 57 and "Guest One"
    // give "57_Guest One.jpg" and "57_Guest One_ID.jpg".
    const QString photoPath = stationDir() + QStringLiteral("photos/57_Guest One.jpg");
    const QString idPath = stationDir() + QStringLiteral("photos/57_Guest One_ID.jpg");
    QImageReader photoFile(photoPath);
    EXPECT_EQ(photoFile.format(), QByteArray("jpeg"));
    EXPECT_EQ(photoFile.size(), QSize(640, 480));
    QImageReader idFile(idPath);
    EXPECT_EQ(idFile.format(), QByteArray("jpeg"));
    EXPECT_EQ(idFile.size(), QSize(350, 220));
    // Ordinary baseline JPEG files: the start of image marker and a JFIF header.
    QFile raw(photoPath);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.read(12).startsWith(QByteArray::fromHex("ffd8ffe0")));

    ASSERT_TRUE(badge->printed.has_value());
    EXPECT_EQ(badge->printed->BadgeID, 57);
    // The badge prints the very photo file that was saved.
    EXPECT_EQ(badge->printed->ImagePath, photoPath);
    // The test picture's colour bars are on the printed badge.
    const QImage page = test::PdfPageImage(pdf, 100);
    ASSERT_FALSE(page.isNull());
    // Counts strongly magenta and strongly cyan pixels of the page; more than 20 of each shows
    // that the colour picture itself was printed.
    int magenta = 0;
    int cyan = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The comparisons are 0 or 1, so each pixel adds at most one to each count.
            magenta += c.red() > 140 && c.blue() > 140 && c.green() < 60;
            cyan += c.green() > 140 && c.blue() > 140 && c.red() < 60;
        }
    }
    EXPECT_GT(magenta, 20);
    EXPECT_GT(cyan, 20);
}

} // namespace
} // namespace zelkora
