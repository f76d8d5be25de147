// The badge through the real drivers of each label printer family on a private scheduler: the
// page the station submits goes through the queue's filter chain (cupsfilter with the queue's
// own PPD) to CUPS raster, which is decoded back into the page as the printer marks it. No ink
// of the submitted page may be lost, and the barcode must still read.
#include "../../printing/cupsraster.h"
#include "../../printing/cupsserver.h"
#include "checkin/label/securitylabel.h"
#include "foundation/badgecode.h"
#include "labeltest.h"
#include "printing/changeprinter.h"
#include "printing/labelfamily.h"
#include "printing/ppdaccess.h"
#include "printing/reportprint.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using printing::LabelFamily;

// Dark pixels of the submitted page with no dark raster pixel within `reach` pixels: ink the
// printer does not mark.
struct Comparison {
    int submittedInk = 0;
    int lost = 0;
    QPoint firstLost;
    int turn = 0; // the turn that brings the submitted page onto the printed one
};

bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

Comparison compare(const QImage& submitted, const QImage& printed, int reach) {
    Comparison c;
    for (int y = 0; y < submitted.height(); ++y) {
        for (int x = 0; x < submitted.width(); ++x) {
            if (!dark(submitted, x, y))
                continue;
            ++c.submittedInk;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy) {
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int px = x + dx, py = y + dy;
                    found = printed.rect().contains(px, py) && dark(printed, px, py);
                }
            }
            if (!found && c.lost++ == 0)
                c.firstLost = QPoint(x, y);
        }
    }
    return c;
}

QString zbar(const QString& png) {
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    EXPECT_TRUE(process.waitForFinished(30000)) << "zbarimg (zbar-tools) did not run";
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class DriverBadgeTest : public test::StationTest {
protected:
    static void SetUpTestSuite() {
        if (!test::CupsServer::running())
            return;
        // File-backed queues with the drivers Debian ships for each family.
        const QString ptouch = QStringLiteral("ptouch:0/ppd/ptouch-driver/");
        const QList<QStringList> queues = {
            {QStringLiteral("QL570"), ptouch + QStringLiteral("Brother-QL-570-ptouch-ql.ppd")},
            {QStringLiteral("QL820"), ptouch + QStringLiteral("Brother-QL-820NWB-ptouch-ql.ppd")},
            {QStringLiteral("Zebra203"), QStringLiteral("drv:///sample.drv/zebra.ppd"),
             QStringLiteral("Resolution=203dpi")},
            {QStringLiteral("Zebra300"), QStringLiteral("drv:///sample.drv/zebra.ppd"),
             QStringLiteral("Resolution=300dpi")},
        };
        for (const QStringList& q : queues) {
            QStringList arguments = {QStringLiteral("-p"),
                                     q.at(0),
                                     QStringLiteral("-E"),
                                     QStringLiteral("-v"),
                                     QStringLiteral("file:///dev/null"),
                                     QStringLiteral("-m"),
                                     q.at(1)};
            if (q.size() > 2)
                arguments << QStringLiteral("-o") << q.at(2);
            test::CupsServer::running()->lpadmin(arguments);
        }
    }

    void SetUp() override {
        StationTest::SetUp();
        ZELKORA_REQUIRE_CUPS();
        cupsfilter = QStandardPaths::findExecutable(
            QStringLiteral("cupsfilter"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (cupsfilter.isEmpty())
            GTEST_SKIP() << "cupsfilter (cups-client) is not installed";
        QDir().mkpath(stationDir());
        QImage portrait(300, 400, QImage::Format_RGB32);
        portrait.fill(Qt::black);
        photo = stationDir() + QStringLiteral("photo.png");
        ASSERT_TRUE(portrait.save(photo));
    }

    // Ink over the whole logo strip.
    static QImage blackLogo() {
        QImage logo(220, 25, QImage::Format_RGB32);
        logo.fill(Qt::black);
        return logo;
    }

    clsReportInfo visitor() const {
        clsReportInfo info;
        info.BadgeID = 4711;
        info.PersonsName = QStringLiteral("Maximiliana Wolkenstein-Oberhausen");
        info.CompanyName = QStringLiteral("Northwind Engineering and Precision Tooling");
        info.BadgeName = QStringLiteral("VISITOR");
        info.PrintedInfo1 = QStringLiteral("Host: Grace Hopper, Building 4, Room 1127");
        info.PrintedInfo2 = QStringLiteral("Escort required in all laboratory areas");
        info.PrintDate = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 7));
        info.ImagePath = photo;
        info.PrintBarcode = true;
        return info;
    }

    // The submitted page painted at `dpi`, landscape as the station lays it out.
    static QImage paint(rptSecurityLabel& report, int dpi) {
        const QSizeF page = report.pageLayout().fullRect(QPageLayout::Point).size();
        QImage image(qRound(page.width() * dpi / 72), qRound(page.height() * dpi / 72),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::white);
        EXPECT_FALSE(report.start(image).isError());
        QPainter painter(&image);
        StationError error;
        EXPECT_TRUE(report.paintPage(0, painter, &error));
        return image;
    }

    // The queue's PPD as the scheduler keeps it, in its server root.
    static QString queuePpd(const QString& queue) {
        QDir serverRoot = QFileInfo(test::CupsServer::running()->socketPath()).dir();
        serverRoot.cdUp();
        const QString path = serverRoot.filePath(QStringLiteral("ppd/%1.ppd").arg(queue));
        return QFileInfo::exists(path) ? path : QString();
    }

    // Runs the queue's filter chain on `pdf` up to CUPS raster.
    bool filter(const QString& ppd, const QString& pdf, const printing::JobOptions& options,
                const QString& raster) {
        QStringList arguments = {QStringLiteral("-p"), ppd, QStringLiteral("-m"),
                                 QStringLiteral("application/vnd.cups-raster")};
        for (const auto& [name, value] : options)
            arguments << QStringLiteral("-o") << name + QLatin1Char('=') + value;
        arguments << pdf;
        QProcess process;
        process.setStandardOutputFile(raster);
        process.setStandardErrorFile(raster + QStringLiteral(".log"));
        process.start(cupsfilter, arguments);
        return process.waitForFinished(120000) && process.exitCode() == 0;
    }

    // Prints `report` on `settings`' queue through its driver to raster: the printed page, and
    // how much of the submitted page's ink it lost.
    Comparison throughDriver(rptSecurityLabel& report, const printing::PrinterSettings& settings,
                             const QString& base, QImage* printedPage) {
        const printing::PrintTarget target = printing::ResolvePrintTarget(report, settings);
        const QString pdf = base + QStringLiteral(".pdf");
        const QString raster = base + QStringLiteral(".ras");
        EXPECT_FALSE(printing::RenderReportToPdf(report, pdf, target, rptSecurityLabel::caption())
                         .isError());
        const QString ppd = queuePpd(settings.deviceName);
        EXPECT_FALSE(ppd.isEmpty());
        EXPECT_TRUE(filter(ppd, pdf, target.jobOptions, raster));
        QString error;
        const QList<test::RasterPage> pages = test::ReadCupsRaster(raster, &error);
        EXPECT_EQ(pages.size(), 1) << error.toStdString();
        if (pages.isEmpty())
            return {};
        const test::RasterPage& printed = pages.front();
        EXPECT_EQ(printed.dpi, target.resolution);
        *printedPage = printed.image;

        // The driver turns the landscape page onto the roll one way or the other; a pixel may
        // move by the rounding of the raster's page size to whole points.
        const QImage submitted = paint(report, printed.dpi);
        Comparison best;
        best.lost = -1;
        for (const int turn : {90, -90}) {
            const QImage upright = submitted.transformed(QTransform().rotate(turn));
            EXPECT_LE(std::abs(upright.width() - printed.image.width()), 3);
            EXPECT_LE(std::abs(upright.height() - printed.image.height()), 3);
            Comparison tried = compare(upright, printed.image, 3);
            tried.turn = turn;
            if (best.lost < 0 || tried.lost < best.lost)
                best = tried;
        }
        return best;
    }

    QString photo;
    QString cupsfilter;
};

TEST_F(DriverBadgeTest, EveryOfferedLabelKeepsAllItsInkThroughTheRealDriver) {
    struct Case {
        const char* queue;
        LabelFamily family;
        int paperSize;
        const char* keyword;
    };
    const Case cases[] = {
        {"TwinOld", LabelFamily::Dymo, 1, "w167h288"},
        {"Twin450", LabelFamily::Dymo, 2, "w154h792"},
        {"QL570", LabelFamily::BrotherQl, 1, "62x100mm"},
        {"QL570", LabelFamily::BrotherQl, 2, "62mm"},
        {"QL820", LabelFamily::BrotherQl, 1, "62x100mm"},
        {"Zebra203", LabelFamily::ZebraZpl, 1, "w144h288"},
        {"Zebra203", LabelFamily::ZebraZpl, 2, "w288h432"},
        {"Zebra300", LabelFamily::ZebraZpl, 1, "w144h288"},
        {"Zebra300", LabelFamily::ZebraZpl, 2, "w288h432"},
    };
    for (const Case& c : cases) {
        const QString queue = QString::fromLatin1(c.queue);
        SCOPED_TRACE(queue.toStdString() + " paper " + std::to_string(c.paperSize));
        EXPECT_EQ(printing::QueueLabelFamily(queue), c.family);
        printing::PrinterSettings settings;
        ASSERT_FALSE(printing::LabelPrinterSettings(queue, 0, c.paperSize, &settings).isError());
        EXPECT_EQ(settings.paperSizeCode, QLatin1String(c.keyword));
        const auto paper = printing::QueuePaperArea(queue, settings.paperSizeCode);
        ASSERT_TRUE(paper.has_value());

        rptSecurityLabel report(visitor());
        report.setPaper(*paper);
        report.setLogo(blackLogo());
        QImage printed;
        const QString base = root() + QLatin1Char('/') + queue + QString::number(c.paperSize);
        const Comparison ink = throughDriver(report, settings, base, &printed);
        EXPECT_GT(ink.submittedInk, 0);
        EXPECT_EQ(ink.lost, 0) << "of " << ink.submittedInk << ", first at " << ink.firstLost.x()
                               << "," << ink.firstLost.y();

        const QString png = base + QStringLiteral(".png");
        ASSERT_TRUE(printed.save(png));
        EXPECT_EQ(zbar(png), BadgeCode(4711));
    }
}

// The documentation's sample badge of each family, as its driver prints it: written to the
// folder ZELKORA_DRIVER_SAMPLES names, turned to read as the badge is worn.
TEST_F(DriverBadgeTest, DocumentationSamples) {
    const QString folder = qEnvironmentVariable("ZELKORA_DRIVER_SAMPLES");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZELKORA_DRIVER_SAMPLES names no folder";
    const QString portrait = stationDir() + QStringLiteral("portrait.jpg");
    ASSERT_TRUE(test::SamplePortrait({600, 720}, QColor(0x7d, 0x9c, 0xb8), QColor(0x2d, 0x4a, 0x6e))
                    .save(portrait, "JPEG", 92));
    const std::pair<const char*, const char*> samples[] = {
        {"TwinOld", "badge-driver-dymo"},
        {"QL570", "badge-driver-brother-ql"},
        {"Zebra203", "badge-driver-zebra-zpl"},
    };
    for (const auto& [queue, file] : samples) {
        SCOPED_TRACE(queue);
        printing::PrinterSettings settings;
        ASSERT_FALSE(
            printing::LabelPrinterSettings(QLatin1String(queue), 0, 1, &settings).isError());
        const auto paper = printing::QueuePaperArea(settings.deviceName, settings.paperSizeCode);
        ASSERT_TRUE(paper.has_value());
        clsReportInfo info;
        info.CompanyName = QStringLiteral("Northwind Engineering");
        info.PersonsName = QStringLiteral("Maria Lindqvist");
        info.BadgeName = QStringLiteral("VISITOR");
        info.BadgeID = 1042;
        info.PrintedInfo1 = QStringLiteral("Host: Grace Hopper");
        info.PrintDate = QDateTime(QDate(2024, 3, 14), QTime(9, 5));
        info.ImagePath = portrait;
        info.PrintBarcode = true;
        rptSecurityLabel report(info);
        report.setPaper(*paper);
        report.setLogo(QImage()); // the station's own logo is the site's
        QImage printed;
        const QString base = root() + QLatin1Char('/') + QLatin1String(file);
        const Comparison ink = throughDriver(report, settings, base, &printed);
        EXPECT_GT(ink.submittedInk, 0);
        const QString png =
            folder + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(".png");
        ASSERT_TRUE(printed.transformed(QTransform().rotate(-ink.turn)).save(png));
        EXPECT_EQ(zbar(png), BadgeCode(1042));
    }
}

TEST_F(DriverBadgeTest, TheDesignAsLaidOutForTheLabelLosesInkInTheDymoDriversMargin) {
    // The comparison sees what the driver cuts: the badge not fitted to the printable area.
    printing::PrinterSettings settings;
    ASSERT_FALSE(
        printing::LabelPrinterSettings(QStringLiteral("TwinOld"), 0, 1, &settings).isError());
    rptSecurityLabel report(visitor());
    report.setLogo(blackLogo());
    QImage printed;
    const Comparison ink =
        throughDriver(report, settings, root() + QStringLiteral("/unfitted"), &printed);
    EXPECT_GT(ink.lost, 0);
}

} // namespace
} // namespace zelkora
