/*
 * Checks ReportPreview, the modal preview dialog, against a PagedReport test double that records
 * the pages it painted, probed and counted and the resolutions its start ran at. Each test builds
 * a preview, calls begin() before anything else, then drives navigation, zoom, keys, saving or
 * printing. It then checks what the report saw and what the preview exposes through currentPage,
 * knownPageCount, statusText and error. File prompts and messages go through a ScriptedPrompter
 * that answers from a queue and records each request. The print tests sit in a fixture whose SetUp
 * applies ZELKORA_REQUIRE_CUPS and reads jobs back from the running CupsServer.
 */
#include "cupsserver.h"
#include "pagedreport.h"
#include "pdfpages.h"
#include "printing/changeprinter.h"
#include "printing/gui/printerlistcontrol.h"
#include "printing/gui/reportpreview.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelkora;
using namespace zelkora::printing;
using zelkora::test::CupsServer;
using zelkora::test::PagedReport;
using zelkora::test::ScriptedPrompter;

namespace {

// Default PrinterSettings with no device name. Only the print tests pass real settings, so every
// other preview here is built without a chosen printer.
PrinterSettings noPrinter() {
    return {};
}

} // namespace

// The false argument gives a report whose page count the preview is not told, so the end must be
// found rather than read.
TEST(ReportPreview, AHugeReportOpensLayingOutOnlyThePagesShown) {
    PagedReport report(100000, false);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Label Summary"));
    ASSERT_FALSE(preview.begin().isError());
    // begin() lays out page 0 alone: nothing is probed and the count stays unknown.
    EXPECT_EQ(report.painted, (QList<int>{0}));
    EXPECT_TRUE(report.probed.isEmpty());
    EXPECT_FALSE(preview.knownPageCount().has_value());

    preview.nextPage();
    preview.nextPage();
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 1);
    // painted logs every layout in order, and stepping back to page 1 paints it again, so shown
    // pages are laid out afresh rather than kept.
    EXPECT_EQ(report.painted, (QList<int>{0, 1, 2, 1}));

    // The end is found with a few layouts on a stand-in, not by laying out every page.
    preview.lastPage();
    EXPECT_EQ(preview.currentPage(), 99999);
    EXPECT_EQ(preview.knownPageCount(), 100000);
    // The bound only demands far fewer probes than pages; for scale, log2 of 100000 is about 17.
    EXPECT_LT(report.probed.size(), 40);
    EXPECT_EQ(report.painted.last(), 99999);
    // One start at the default resolution covers all the navigation and probing above.
    EXPECT_EQ(report.startResolutions, (QList<int>{kDefaultResolution}));
}

// A report whose count takes long shows its first page at once; the count, run on a worker,
// fills in "of …" when it arrives, and the last page waits for it instead of looking for it.
TEST(ReportPreview, AReportCountingApartShowsPageOneFirstAndFillsInTheCount) {
    // True when some QLabel shows pageOf and some widget, not necessarily the same one, has
    // description as its accessible description.
    const auto shows = [](const ReportPreview& preview, const QString& pageOf,
                          const QString& description) {
        bool label = false;
        bool described = false;
        for (const QWidget* widget : preview.findChildren<QWidget*>()) {
            const auto* text = qobject_cast<const QLabel*>(widget);
            label = label || (text && text->text() == pageOf);
            described = described || widget->accessibleDescription() == description;
        }
        return label && described;
    };
    {
        PagedReport report(37);
        report.countsApart = true;
        ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
        ASSERT_FALSE(preview.begin().isError());
        EXPECT_EQ(report.painted, (QList<int>{0}));
        EXPECT_FALSE(preview.knownPageCount().has_value());
        // The count runs on a worker, so the count is still unknown while the first page is
        // already on screen.
        EXPECT_TRUE(preview.countingPages());
        EXPECT_TRUE(
            shows(preview, QStringLiteral("of \u2026"), QStringLiteral("Page 1 of \u2026")));
        // qWaitFor keeps the event loop running so the worker's result can be delivered; it fails
        // after its default timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.countingPages(); }));
        EXPECT_EQ(preview.knownPageCount(), 37);
        // counted is read with load() because the worker thread bumps it; exactly one count ran.
        EXPECT_EQ(report.counted.load(), 1);
        EXPECT_TRUE(shows(preview, QStringLiteral("of 37"), QStringLiteral("Page 1 of 37")));
    }
    {
        PagedReport report(37);
        report.countsApart = true;
        ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
        ASSERT_FALSE(preview.begin().isError());
        // lastPage while the count is pending waits for it, so nothing is probed and only pages 0
        // and 36 are laid out.
        preview.lastPage();
        EXPECT_EQ(preview.currentPage(), 36);
        EXPECT_EQ(preview.knownPageCount(), 37);
        EXPECT_TRUE(report.probed.isEmpty());
        EXPECT_EQ(report.painted, (QList<int>{0, 36}));
    }
}

TEST(ReportPreview, GoingPastTheEndOfAnUncountedReportFindsItsLength) {
    PagedReport report(2, false);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
    ASSERT_FALSE(preview.begin().isError());
    preview.nextPage();
    // Page indexes are zero-based: 2 is the third page, which a two-page report lacks. The failed
    // try fixes the count at 2, and the status text names it one-based as page 3.
    EXPECT_FALSE(preview.goToPage(2));
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(preview.knownPageCount(), 2);
    EXPECT_EQ(preview.statusText(), QStringLiteral("There is no page 3."));
    // Snapshot so the next step can prove that no page is laid out once the end is known.
    const int paintedBefore = static_cast<int>(report.painted.size());
    preview.nextPage(); // the end is known now: nothing is laid out
    EXPECT_EQ(report.painted.size(), paintedBefore);
    EXPECT_EQ(preview.currentPage(), 1);
}

TEST(ReportPreview, KeyboardNavigatesPagesAndZoom) {
    PagedReport report(5);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
    ASSERT_FALSE(preview.begin().isError());
    // Key clicks reach only the active window, so the test waits for activation before sending
    // any.
    preview.show();
    preview.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));

    struct Step {
        QKeyCombination key;
        int page;
    };
    // Each page is the one expected after that key, applied in sequence from page 0; PageDown on
    // the last page (4) stays on 4.
    const std::vector<Step> steps = {
        {Qt::Key_PageDown, 1}, {Qt::Key_Right, 2}, {Qt::Key_End, 4},  {Qt::Key_PageDown, 4},
        {Qt::Key_PageUp, 3},   {Qt::Key_Left, 2},  {Qt::Key_Home, 0},
    };
    for (const Step& step : steps) {
        // keyClick takes the key and its modifiers apart, so the combination is split.
        QTest::keyClick(&preview, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(preview.currentPage(), step.page) << step.key.key();
    }

    // Pinning 100 percent gives a known base. Ctrl+Plus goes 100 → 150, and the two Ctrl+Minus go
    // 150 → 100 → 75, so zoom moves through steps rather than one constant factor.
    preview.setZoom(ReportPreview::Percent, 100);
    const double atHundred = preview.scale();
    QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(preview.scale(), atHundred * 1.5, 1e-9);
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(preview.scale(), atHundred * 0.75, 1e-9);

    // Escape hides the dialog without recording an error.
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_FALSE(preview.error().isError());
}

// The fit is computed on the view's real size, not on the size it had before the dialog was
// shown: a badge fits whole and large; a letter page in a view too small to read it whole opens
// at the view's width.
TEST(ReportPreview, OpensAtAReadableZoomOnceTheViewHasItsSize) {
    struct Case {
        const char* name;
        QPageLayout layout;
        ReportPreview::ZoomMode opening;
    };
    // A 4 × 2.3125 inch landscape badge and a portrait letter page, each expected to open in its
    // own zoom mode.
    const Case cases[] = {
        {"badge",
         QPageLayout(QPageSize(QSizeF(4.0, 2.3125), QPageSize::Inch), QPageLayout::Landscape,
                     QMarginsF()),
         ReportPreview::FitPage},
        {"letter", QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()),
         ReportPreview::FitWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagedReport report(1);
        report.layout = c.layout;
        ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
        // The size is set before begin() and show(), so the opening fit must be worked out after
        // the view gets its real size.
        preview.resize(740, 790);
        ASSERT_FALSE(preview.begin().isError());
        preview.show();
        EXPECT_EQ(preview.zoomMode(), c.opening);
        EXPECT_GE(preview.shownPercent(), 70);
        const auto* view = preview.findChild<QScrollArea*>();
        ASSERT_NE(view, nullptr);
        const auto* page = qobject_cast<QLabel*>(view->widget());
        ASSERT_NE(page, nullptr);
        // The page fills the view in one direction at least.
        EXPECT_TRUE(page->width() > view->viewport()->width() * 3 / 4 ||
                    page->height() > view->viewport()->height() * 3 / 4)
            << page->width() << "x" << page->height();
        // When ZELKORA_PREVIEW_PNG is set, its value is the prefix for a screenshot named after
        // the case, e.g. prefix + "badge.png".
        if (const QByteArray shot = qgetenv("ZELKORA_PREVIEW_PNG"); !shot.isEmpty())
            preview.grab().save(QString::fromLocal8Bit(shot) + QLatin1String(c.name) +
                                QStringLiteral(".png"));

        // Growing the window refits the page.
        const double before = preview.scale();
        preview.resize(1000, 1000);
        // processEvents delivers the resize, so the fit mode can recompute the scale before it is
        // read.
        QCoreApplication::processEvents();
        EXPECT_GT(preview.scale(), before);
    }
}

TEST(ReportPreview, ControlsHaveAccessibleNames) {
    PagedReport report(3);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Report"));
    ASSERT_FALSE(preview.begin().isError());
    QStringList names;
    // Collects the accessible name of every tool button so that each expected control can be
    // looked up by name.
    for (const QToolButton* button : preview.findChildren<QToolButton*>())
        names.append(button->accessibleName());
    for (const char* name :
         {"First page", "Previous page", "Next page", "Last page", "Print", "Save as PDF", "Close"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    const auto* page = preview.findChild<QWidget*>();
    ASSERT_NE(page, nullptr);
    bool described = false;
    // With a counted 3-page report the description reads "Page 1 of 3" from the start.
    for (const QWidget* widget : preview.findChildren<QWidget*>())
        described = described || widget->accessibleDescription() == QLatin1String("Page 1 of 3");
    EXPECT_TRUE(described);
}

TEST(ReportPreview, ErrorsOfTheReportEndTheModalPreviewAndReachTheCaller) {
    struct Case {
        const char* name;
        bool failStart;
        int failAt;
        int throwAt;
        long number;
    };
    // failAt is the page index whose layout returns an error, throwAt the one whose layout throws;
    // -1 means none. A throwing page surfaces as kErrPrinter.
    const std::vector<Case> cases = {
        {"start fails", true, -1, -1, 1001},
        {"first page fails", false, 0, -1, 1002},
        {"third page fails", false, 2, -1, 1002},
        {"second page throws", false, -1, 1, kErrPrinter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagedReport report(4);
        report.failStart = c.failStart;
        report.failAtPage = c.failAt;
        report.throwAtPage = c.throwAt;
        bool shown = false;
        // Walks through the pages of the modal preview once it is shown.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            shown = true;
            // Three steps reach page index 3, past each failing page. An error there ends the
            // dialog, which is why it is rejected only if still visible.
            preview->nextPage();
            preview->nextPage();
            preview->nextPage();
            if (preview->isVisible())
                preview->reject();
        });
        const StationError error =
            PreviewReport(report, noPrinter(), nullptr, QStringLiteral("Report"));
        EXPECT_EQ(error.number, c.number);
        // The dialog appears only when both start and page 0 succeed.
        EXPECT_EQ(shown, c.failAt != 0 && !c.failStart);
        QApplication::processEvents(); // lets a timer left over from a preview never shown go
    }
}

TEST(ReportPreview, SavesAsPdfThroughTheFileDialogAndReportsAnUnwritableFile) {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    // Two answers are queued: a writable path, then one in a folder that does not exist. The third
    // save finds the queue empty and counts as cancelled.
    prompter.fileAnswers.append(FileDialogAnswer{path, 1, false});
    prompter.fileAnswers.append(
        FileDialogAnswer{dir.filePath(QStringLiteral("no/such/folder.pdf")), 1, false});

    PagedReport report(3, false);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Label Summary"));
    ASSERT_FALSE(preview.begin().isError());
    preview.nextPage();
    // Saved from page 1 so the test can check that saving neither moves the preview nor limits the
    // file to the pages seen.
    preview.saveAsPdf();
    ASSERT_EQ(prompter.fileRequests.size(), 1);
    EXPECT_EQ(prompter.fileRequests[0].title, QStringLiteral("Save as PDF"));
    EXPECT_EQ(prompter.fileRequests[0].proposedName, QStringLiteral("Label Summary.pdf"));
    // The PDF holds all 3 pages, although only pages 0 and 1 were ever shown.
    EXPECT_EQ(zelkora::test::readPdf(path).pages, 3);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(preview.statusText(), QStringLiteral("Saved as %1.").arg(path));
    // Saving ran the report start again on the PDF, then again on the preview's page.
    EXPECT_EQ(report.startResolutions.size(), 3);

    preview.saveAsPdf();
    ASSERT_EQ(prompter.messages.size(), 1);
    // The unwritable path is reported as a message, and the preview's own error stays clear, so
    // the dialog stays open.
    EXPECT_EQ(prompter.messages[0].code, 48);
    EXPECT_FALSE(preview.error().isError());

    preview.saveAsPdf(); // cancelled: nothing happens
    // The cancelled save still asked for a file, giving three requests, but it adds no message.
    EXPECT_EQ(prompter.fileRequests.size(), 3);
    EXPECT_EQ(prompter.messages.size(), 1);
}

// A PDF file of more pages than the threshold is written off the UI thread under a progress
// dialog; its Cancel stops the rendering, removes the file and ends the preview as cancelled.
TEST(ReportPreview, ALongSaveShowsProgressAndCancelLeavesNoFile) {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    prompter.fileAnswers.append(FileDialogAnswer{path, 1, false});
    PagedReport report(100000);
    ReportPreview preview(report, noPrinter(), QStringLiteral("Label Summary"));
    // A threshold of 10 against 100000 pages forces the background save with its progress dialog.
    preview.setProgressThreshold(10);
    ASSERT_FALSE(preview.begin().isError());
    bool sawProgress = false;
    // Pressed once the wait for the rendering has begun.
    QTimer::singleShot(0, &preview, [&] {
        auto* progress = preview.findChild<QProgressDialog*>(QStringLiteral("dlgProgress"));
        // ASSERT inside the lambda only returns from the lambda; the later checks still run.
        ASSERT_NE(progress, nullptr);
        sawProgress = progress->isVisible();
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    preview.saveAsPdf();
    EXPECT_TRUE(sawProgress);
    // Cancelling sets the preview's error to kErrCancelled.
    EXPECT_EQ(preview.error().number, kErrCancelled);
    EXPECT_LT(report.painted.size(), 100000);
    EXPECT_FALSE(QFile::exists(path));
    // The progress dialog is gone after the save returns.
    EXPECT_EQ(preview.findChild<QProgressDialog*>(QStringLiteral("dlgProgress")), nullptr);
}

class PreviewPrintTest : public ::testing::Test {
protected:
    void SetUp() override { ZELKORA_REQUIRE_CUPS(); }
};

TEST_F(PreviewPrintTest, PrintsOnTheReportsPrinterWithItsRollAndPaper) {
    PrinterSettings settings;
    // Twin450 with roll 2 and size 1 gives InputSlot Right and PageSize w167h288, checked on the
    // job below.
    ASSERT_FALSE(LabelPrinterSettings(QStringLiteral("Twin450"), 2, 1, &settings).isError());
    PagedReport report(2);
    ReportPreview preview(report, settings, QStringLiteral("Security Label"));
    ASSERT_FALSE(preview.begin().isError());
    // Job ids before and after prove exactly one job was submitted.
    const QList<int> before = CupsServer::running()->jobIds();
    preview.printReport();
    ASSERT_FALSE(preview.error().isError()) << preview.error().description.toStdString();
    EXPECT_EQ(preview.statusText(), QStringLiteral("Sent to Twin450."));
    const QList<int> after = CupsServer::running()->jobIds();
    ASSERT_EQ(after.size(), before.size() + 1);
    const auto attributes = CupsServer::running()->jobAttributes(after.last());
    EXPECT_EQ(attributes.value(QStringLiteral("InputSlot")), QLatin1String("Right"));
    EXPECT_EQ(attributes.value(QStringLiteral("PageSize")), QLatin1String("w167h288"));
}

TEST_F(PreviewPrintTest, APrinterThatIsGoneEndsThePreviewWithError484) {
    PrinterSettings settings;
    settings.deviceName = QStringLiteral("Gone");
    PagedReport report(1);
    ReportPreview preview(report, settings, QStringLiteral("Report"));
    ASSERT_FALSE(preview.begin().isError());
    preview.printReport();
    // A device name with no queue behind it becomes kErrPrinterNotFound on the preview.
    EXPECT_EQ(preview.error().number, kErrPrinterNotFound);
}

TEST_F(PreviewPrintTest, PrinterListFillsListControls) {
    QComboBox combo;
    combo.addItem(QStringLiteral("already there"));
    // The returned count and the item at index 3 come from the PrinterPorts section of the test
    // setup.
    EXPECT_EQ(PrinterList(combo, QStringLiteral("PrinterPorts")), 4);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("TwinOld"));

    QListWidget list;
    // A section that does not exist adds nothing and returns 0.
    EXPECT_EQ(PrinterList(list, QStringLiteral("NoSuchSection")), 0);
}
