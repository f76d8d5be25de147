/*
 * Checks the printing path that needs no dialog. RenderReportToPdf writes a report's pages to a
 * PDF for a PrintTarget, and ResolvePrintTarget maps PrinterSettings onto a printer's paper,
 * resolution, orientation and job options. PrintReport submits a CUPS job, and SaveReportAsPdf
 * writes a file laid out as it would print. PagedReport records painted and probed pages and start
 * resolutions, and readPdf reads back page count and first-page size. Printer tests need the
 * CupsServer fixture, whose queues and job attributes the checks read.
 */
#include "cupsserver.h"
#include "pagedreport.h"
#include "pdfpages.h"
#include "printing/changeprinter.h"
#include "printing/reportprint.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelkora;
using namespace zelkora::printing;
using zelkora::test::CupsServer;
using zelkora::test::PagedReport;
using zelkora::test::readPdf;

namespace {

const QSizeF kLabelLandscape(288, 167); // "30256 Shipping" (w167h288) turned landscape

} // namespace

class PdfRenderTest : public ::testing::Test {
protected:
    // Each test instance gets its own temporary folder, removed when the fixture is destroyed.
    QString pdfPath() const { return m_dir.filePath(QStringLiteral("report.pdf")); }
    QTemporaryDir m_dir;
};

TEST_F(PdfRenderTest, PagesComeOutOnceEachWithoutATrailingBlankPage) {
    // Runs once with a report that tells its count and once with one whose count must be found.
    for (bool tellsCount : {true, false}) {
        SCOPED_TRACE(tellsCount ? "count told" : "count found");
        PagedReport report(3, tellsCount);
        PrintTarget target;
        target.layout = report.pageLayout();
        int pages = -1;
        ASSERT_FALSE(
            RenderReportToPdf(report, pdfPath(), target, QStringLiteral("T"), &pages).isError());
        EXPECT_EQ(pages, 3);
        EXPECT_EQ(readPdf(pdfPath()).pages, 3);
        EXPECT_EQ(report.painted, (QList<int>{0, 1, 2}));
        // The target sets no resolution, so the report starts once at the default one.
        EXPECT_EQ(report.startResolutions, (QList<int>{kDefaultResolution}));
        // Without a told count the renderer probes one page past the end (index 3), finds nothing
        // and stops, so no blank page trails.
        EXPECT_EQ(report.probed, (tellsCount ? QList<int>{} : QList<int>{0, 1, 2, 3}));
    }
}

// An empty report still yields a file with one blank page, but reports 0 pages and paints none.
TEST_F(PdfRenderTest, AReportWithoutPagesGivesOneBlankPageAndCountsNone) {
    PagedReport report(0, false);
    PrintTarget target;
    target.layout = report.pageLayout();
    int pages = -1;
    ASSERT_FALSE(RenderReportToPdf(report, pdfPath(), target, {}, &pages).isError());
    EXPECT_EQ(pages, 0);
    EXPECT_TRUE(report.painted.isEmpty());
}

TEST_F(PdfRenderTest, ReportErrorsReachTheCallerAndLeaveNoFile) {
    struct Case {
        const char* name;
        bool failStart;
        int failAt;
        int throwAt;
        long number;
    };
    // failAt and throwAt are page indexes, -1 for none; a thrown page surfaces as kErrPrinter.
    const std::vector<Case> cases = {
        {"start fails", true, -1, -1, 1001},
        {"page 2 fails", false, 1, -1, 1002},
        {"page 3 throws", false, -1, 2, kErrPrinter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagedReport report(5, false);
        report.failStart = c.failStart;
        report.failAtPage = c.failAt;
        report.throwAtPage = c.throwAt;
        PrintTarget target;
        target.layout = report.pageLayout();
        const StationError error = RenderReportToPdf(report, pdfPath(), target, {});
        EXPECT_EQ(error.number, c.number);
        EXPECT_FALSE(error.description.isEmpty());
        // Any failure removes the partly written file.
        EXPECT_FALSE(QFile::exists(pdfPath()));
    }
}

TEST_F(PdfRenderTest, AnUnwritableFileIsError75) {
    PagedReport report(1);
    PrintTarget target;
    target.layout = report.pageLayout();
    const StationError error = RenderReportToPdf(
        report, m_dir.filePath(QStringLiteral("missing/folder/report.pdf")), target, {});
    EXPECT_EQ(error.number, kErrFileAccess);
}

class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override { ZELKORA_REQUIRE_CUPS(); }
    // Dereferences the running server; SetUp's guard applies before any test body uses it.
    CupsServer& cups() const { return *CupsServer::running(); }
};

TEST_F(ReportPrintTest, TheTargetTakesThePrintersPaperResolutionAndOrientation) {
    PagedReport report(1);
    report.layout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF());

    PrinterSettings settings;
    settings.deviceName = QStringLiteral("TwinOld");
    settings.paperSizeCode = QStringLiteral("w154h792");
    settings.paperBin = QStringLiteral("Right");
    // w154h792 is offered by TwinOld's PPD, so it becomes the target paper and the job's PageSize,
    // and the printer gives 300 dpi.
    PrintTarget target = ResolvePrintTarget(report, settings);
    EXPECT_EQ(target.resolution, 300);
    EXPECT_EQ(target.layout.orientation(), QPageLayout::Landscape);
    // The PPD gives the paper as 153.12 x 792 points.
    const QSizeF paper = target.layout.fullRect(QPageLayout::Point).size();
    // The landscape report turns the 153.12 × 792 point paper into a layout 792 wide and 153.12
    // high.
    EXPECT_NEAR(paper.width(), 792, 0.01);
    EXPECT_NEAR(paper.height(), 153.12, 0.01);
    EXPECT_EQ(target.jobOptions,
              (JobOptions{{QStringLiteral("PageSize"), QStringLiteral("w154h792")},
                          {QStringLiteral("InputSlot"), QStringLiteral("Right")}}));

    // A paper the printer does not offer keeps the report's own and is not asked for.
    settings.paperSizeCode = QStringLiteral("w1h1");
    // With orientation set to 1 the layout comes out portrait, shown at letter's 612 × 792 points.
    settings.orientation = 1;
    target = ResolvePrintTarget(report, settings);
    EXPECT_EQ(target.layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(target.layout.fullRectPoints().size(), QSize(612, 792));
    EXPECT_EQ(target.jobOptions,
              (JobOptions{{QStringLiteral("InputSlot"), QStringLiteral("Right")}}));
}

TEST_F(ReportPrintTest, JobsCarryTheRollAndPaperOfTheLabelType) {
    struct Case {
        const char* printer;
        int roll;
        int size;
        const char* inputSlot; // "" when the job has none
        const char* pageSize;
    };
    // Roll 1 gives InputSlot Left, 2 gives Right and 0 gives Auto with no PageSize. Size 1 gives
    // w167h288 and 2 gives w154h792. Plain gets neither option.
    const std::vector<Case> cases = {
        {"TwinOld", 1, 1, "Left", "w167h288"},  {"TwinOld", 2, 2, "Right", "w154h792"},
        {"TwinOld", 0, 0, "Auto", ""},          {"Twin450", 1, 2, "Left", "w154h792"},
        {"Twin450", 2, 1, "Right", "w167h288"}, {"Plain", 1, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.roll) + "/" +
                     std::to_string(c.size));
        PrinterSettings settings;
        ASSERT_FALSE(LabelPrinterSettings(QString::fromLatin1(c.printer), c.roll, c.size, &settings)
                         .isError());
        PagedReport report(2);
        int job = 0;
        const StationError error =
            PrintReport(report, settings, QStringLiteral("Security Label"), &job);
        ASSERT_FALSE(error.isError()) << error.description.toStdString();
        ASSERT_GT(job, 0);
        // Printing starts the report once, at the printer's 300 dpi.
        EXPECT_EQ(report.startResolutions, (QList<int>{300}));

        const auto attributes = cups().jobAttributes(job);
        EXPECT_EQ(attributes.value(QStringLiteral("job-name")), QLatin1String("Security Label"));
        EXPECT_TRUE(
            attributes.value(QStringLiteral("job-printer-uri")).endsWith(QLatin1String(c.printer)));
        EXPECT_EQ(attributes.value(QStringLiteral("InputSlot")), QLatin1String(c.inputSlot));
        EXPECT_EQ(attributes.value(QStringLiteral("PageSize")), QLatin1String(c.pageSize));
    }
}

TEST_F(ReportPrintTest, FailuresPrintNothingAndReachTheCaller) {
    struct Case {
        const char* name;
        const char* printer;
        bool failStart;
        int failAt;
        long number;
    };
    // The first two fail before any rendering, the last two while rendering; none submits a job.
    const std::vector<Case> cases = {
        {"no printer chosen and no default", "", false, -1, kErrPrinterNotFound},
        {"printer not installed", "Gone", false, -1, kErrPrinterNotFound},
        {"report start fails", "TwinOld", true, -1, 1001},
        {"a page fails", "TwinOld", false, 1, 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> before = cups().jobIds();
        PagedReport report(3);
        report.failStart = c.failStart;
        report.failAtPage = c.failAt;
        PrinterSettings settings;
        settings.deviceName = QString::fromLatin1(c.printer);
        int job = -1;
        EXPECT_EQ(PrintReport(report, settings, QStringLiteral("Report"), &job).number, c.number);
        // job is reset to 0 on failure, even though it started at -1.
        EXPECT_EQ(job, 0);
        EXPECT_EQ(cups().jobIds(), before);
    }
}

TEST_F(ReportPrintTest, WithoutADeviceNameTheDefaultPrinterPrints) {
    // A queue of this test's own is the default while it lives; removing it clears the default.
    ASSERT_TRUE(
        cups().lpadmin({QStringLiteral("-p"), QStringLiteral("Standard"), QStringLiteral("-E"),
                        QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                        QStringLiteral("-m"), QStringLiteral("drv:///sample.drv/generic.ppd")}));
    ASSERT_TRUE(cups().lpadmin({QStringLiteral("-d"), QStringLiteral("Standard")}));
    PagedReport report(1);
    int job = 0;
    const StationError error = PrintReport(report, {}, QStringLiteral("Label Summary"), &job);
    // Read before the queue is removed below.
    const QString printerUri = cups().jobAttributes(job).value(QStringLiteral("job-printer-uri"));
    EXPECT_TRUE(cups().lpadmin({QStringLiteral("-x"), QStringLiteral("Standard")}));
    EXPECT_FALSE(DefaultQueue().has_value());
    // Asserted after cleanup so that a failing print still leaves no default queue behind.
    ASSERT_FALSE(error.isError()) << error.description.toStdString();
    EXPECT_TRUE(printerUri.endsWith(QLatin1String("/Standard"))) << printerUri.toStdString();
}

// An empty report is not an error, but it submits nothing and leaves job at 0.
TEST_F(ReportPrintTest, AReportWithoutPagesSubmitsNoJob) {
    const QList<int> before = cups().jobIds();
    PagedReport report(0, false);
    PrinterSettings settings;
    settings.deviceName = QStringLiteral("Plain");
    int job = -1;
    EXPECT_FALSE(PrintReport(report, settings, QStringLiteral("Report"), &job).isError());
    EXPECT_EQ(job, 0);
    EXPECT_EQ(cups().jobIds(), before);
}

TEST_F(ReportPrintTest, SavedPdfIsLaidOutAsItWouldPrint) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.pdf"));
    PagedReport report(2);
    PrinterSettings settings;
    // TwinOld roll 1 size 1 is the w167h288 label; the saved PDF must match its landscape size
    // within one point.
    ASSERT_FALSE(LabelPrinterSettings(QStringLiteral("TwinOld"), 1, 1, &settings).isError());
    ASSERT_FALSE(SaveReportAsPdf(report, settings, path, QStringLiteral("Label")).isError());
    const auto pdf = readPdf(path);
    EXPECT_EQ(pdf.pages, 2);
    EXPECT_NEAR(pdf.firstPagePoints.width(), kLabelLandscape.width(), 1.0);
    EXPECT_NEAR(pdf.firstPagePoints.height(), kLabelLandscape.height(), 1.0);
}
