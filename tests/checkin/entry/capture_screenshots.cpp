// Renders, through the real capture back ends, the entry window with GStreamer's live test
// picture and a card scanned on SANE's test backend (entry-capture.png), and the badge printed
// with the frozen picture (badge-webcam.png), into the folder given:
//   capture_screenshots <folder>
// A throwaway station and settings folder are used; SANE is pointed at its test backend.
#include "checkin/gui/labeldatawindow.h"
#include "checkin/label/labeltest.h"
#include "checkin/label/securitylabel.h"
#include "devices/gstreamer/gstcamera.h"
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "foundation/programstate.h"
#include "settings/vraxsettings.h"
#include "support/sanetest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace zelkora;

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exit code 2 marks a usage mistake, apart from the 1 returned for every later failure.
    if (argc < 2) {
        QTextStream(stderr) << "usage: capture_screenshots <folder>\n";
        return 2;
    }
    // The folder is made absolute and given a trailing slash so file names can be appended
    // directly, e.g. "shots" run from /work becomes "/work/shots/".
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(out);
    // Both variables point into this temporary folder, so the settings saved below and the station
    // files land there and are removed when home is destroyed as main returns.
    QTemporaryDir home;
    qputenv("ZELKORA_HOME", (home.path() + QStringLiteral("/station/")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/station"));
    // An empty answer from the helper is taken as SANE's test backend being unavailable, and the
    // scan below could not succeed without it.
    if (test::UseSaneTestBackend().isEmpty()) {
        QTextStream(stderr) << "SANE's test.conf is missing\n";
        return 1;
    }

    // Settings are loaded, changed and saved before the window exists, because the window reads
    // its label type from the stored values in InitLabelData.
    cVRAXSettings s;
    if (s.LoadValues().isError())
        return 1;
    s.setCompanyName(QStringLiteral("Northwind Engineering"));
    s.setDefaultScanner(2);
    s.setLabel1Title(QStringLiteral("VISITOR"));
    s.setLabel1Info1Title(QStringLiteral("Visiting"));
    s.setLabel1Info1Printed(true);
    s.setLabel1Info2Title(QStringLiteral("Company"));
    s.setLabel1WebCamMode(1);
    s.setLabel1ScannerMode(1);
    s.setLabel1GraphicOption(QStringLiteral("Use Webcam Image"));
    if (s.SaveValues().isError())
        return 1;
    // The known scanner model names are replaced by this two-entry list, which includes the SANE
    // test model's name.
    programState().scannerModels = {QStringLiteral("DocketPORT 665"),
                                    QLatin1String(test::kSaneTestModel)};

    // The camera takes GStreamer's test picture at 640x480 in YUY2, so no real device is needed.
    capture::gst::GstCameraOptions camera;
    camera.source = capture::gst::CameraSource::TestPicture;
    camera.format = capture::VideoFormat{QSize(640, 480), 30, 1, QStringLiteral("YUY2")};
    capture::sane::SaneScanOptions scan;
    scan.searchBound = std::chrono::seconds(10);
    scan.resolution = 100;
    scan.extraOptions = {{QStringLiteral("test-picture"), QStringLiteral("Color pattern")}};

    // The camera factory records a raw pointer to the source it hands over; the window owns the
    // source, so this pointer is valid only while the window lives.
    capture::gst::GstFrameSource* source = nullptr;
    CheckInServices services;
    services.camera = [&] {
        auto made = std::make_unique<capture::gst::GstFrameSource>(camera);
        source = made.get();
        return made;
    };
    services.scanner = [&] { return std::make_unique<capture::sane::SaneIdScanner>(scan); };
    // An empty format dialog keeps any video format prompt from blocking the run.
    services.videoFormatDialog = [](capture::FrameSource&, QWidget*) {};

    QImage photo;
    {
        // The window lives in its own block so that it, and the camera and scanner it owns, are
        // gone before the SANE session is drained.
        LabelDataWindow window(nullptr, services);
        if (window.InitLabelData(0).isError())
            return 1;
        window.show();
        window.findChild<QComboBox*>(QStringLiteral("cmbName"))
            ->setEditText(QStringLiteral("Guest One"));
        // The click starts a real scan on the test backend. The wait polls events for up to 20
        // seconds, and the && reads source only once the scan is in.
        window.findChild<QPushButton*>(QStringLiteral("cmdScanID"))->click();
        const bool ready = QTest::qWaitFor(
            [&] { return window.idScanned() && !source->currentFrame().isNull(); }, 20000);
        if (!ready) {
            QTextStream(stderr) << "no picture or no scan\n";
            return 1;
        }
        QTest::qWait(300); // a few live frames
        if (!window.grab().save(out + QStringLiteral("entry-capture.png")))
            return 1;
        // The frame is copied out now because source dangles once the window's block ends.
        photo = source->currentFrame();
        // reject closes the entry window without checking anyone in.
        window.reject();
    }
    // Pending SANE work is given up to ten seconds to finish before the badge is rendered and the
    // process exits.
    capture::sane::SaneSession::instance().drain(std::chrono::seconds(10));

    // The badge as the check-in prints it with the frozen picture.
    const QString photoPath = home.path() + QStringLiteral("/57_Guest One.jpg");
    // The JPEG's name carries the same 57 and person's name that the badge info below uses.
    if (!photo.save(photoPath, "JPEG", 90))
        return 1;
    clsReportInfo info;
    info.CompanyName = QStringLiteral("Northwind Engineering");
    info.PersonsName = QStringLiteral("Guest One");
    info.BadgeName = QStringLiteral("VISITOR");
    info.BadgeID = 57;
    info.PrintDate = QDateTime(QDate(2024, 3, 14), QTime(9, 5));
    info.PrintedInfo1 = QStringLiteral("Visiting: Daniel Okafor");
    // ImagePath points at the JPEG just written, so the badge shows the frozen frame.
    info.ImagePath = photoPath;
    rptSecurityLabel report(info);
    // The sink discards the report's log lines.
    report.setLogSink([](const QString&) {});
    const QString pdf = home.path() + QStringLiteral("/badge.pdf");
    if (test::RenderReportPdf(report, pdf).isError())
        return 1;
    // The PDF page is turned into the PNG, and the exit code is 0 only if that conversion
    // succeeds.
    return test::PdfPageToPng(pdf, out + QStringLiteral("badge-webcam.png"), 200) ? 0 : 1;
}
