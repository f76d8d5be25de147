/*
 * A modal preview dialog renders a report page by page into an in-memory image and scales that
 * image into a scrolled label at the chosen zoom. The image matches the print target's page at no
 * more than 300 dpi. begin must run before exec: it starts the report on the image, shows the
 * first page and, for a report that counts later, starts a background count. m_count stays empty
 * until the report, the count job or a probe past the end fixes it; navigation, the page box and
 * the "of" label all read it. Any report error is kept in m_error, disables every action and
 * closes the dialog, and PreviewReport returns it.
 */
#include "printing/gui/reportpreview.h"

#include "devices/prompter.h"
#include "printing/changeprinter.h"
#include "util/gui/hourglass.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace zelkora::printing {

namespace {

// Page devices above this resolution cost memory without showing more on a screen.
constexpr int kMaxPreviewResolution = 300;
constexpr double kMetresPerInch = 0.0254;
// Ascending order matters: zoomIn takes the first step above the shown size and zoomOut the first
// below it, walking backwards.
const int kZoomSteps[] = {25, 50, 75, 100, 150, 200, 300, 400};
// Below this share of its printed size a page's small print cannot be read on a screen: the
// preview then opens at the width of its view instead of showing the whole page.
constexpr int kReadablePercent = 70;

// The button takes text, state and shortcut from its action; the accessible name drops the
// mnemonic ampersand, so "&First" reads "First" until a caller sets a fuller name.
QToolButton* toolButton(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAccessibleName(action->text().remove(QLatin1Char('&')));
    return button;
}

} // namespace

ReportPreview::ReportPreview(Report& report, const PrinterSettings& settings,
                             const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_settings(settings)
    , m_caption(caption)
    , m_target(ResolvePrintTarget(report, settings)) {
    setWindowTitle(caption);
    setAccessibleName(caption);
    setModal(true);
    setSizeGripEnabled(true);

    // The image covers the page's full rectangle at m_dpi: a 600 dpi target is clamped to 300, so
    // an A4 page becomes about 2480 by 3508 pixels.
    m_dpi = std::clamp(m_target.resolution, 1, kMaxPreviewResolution);
    const QSize pixels = m_target.layout.fullRectPixels(m_dpi).size();
    // If that size cannot be allocated the image is null, and begin reports it as an error.
    m_device = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Painting code that asks the image for its resolution gets m_dpi back: 300 / 0.0254 rounds to
    // 11811 dots per metre.
    const int dotsPerMetre = static_cast<int>(std::lround(m_dpi / kMetresPerInch));
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);

    // Every action is added to the dialog with window-wide shortcuts, so its keys work whichever
    // child has focus, and fail can disable all of them through actions(). The zoom actions have
    // no button and are reached by keys only.
    auto makeAction = [this](const QString& text, const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    m_first = makeAction(QStringLiteral("&First"),
                         {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)},
                         &ReportPreview::firstPage);
    m_previous = makeAction(QStringLiteral("&Previous"),
                            {QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_Left)},
                            &ReportPreview::previousPage);
    m_next = makeAction(QStringLiteral("&Next"),
                        {QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::Key_Right)},
                        &ReportPreview::nextPage);
    m_last = makeAction(QStringLiteral("&Last"),
                        {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)},
                        &ReportPreview::lastPage);
    m_print =
        makeAction(QStringLiteral("P&rint"), {QKeySequence::Print}, &ReportPreview::printReport);
    m_save =
        makeAction(QStringLiteral("&Save as PDF"), {QKeySequence::Save}, &ReportPreview::saveAsPdf);
    makeAction(QStringLiteral("Zoom In"),
               {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
               &ReportPreview::zoomIn);
    makeAction(QStringLiteral("Zoom Out"), {QKeySequence::ZoomOut}, &ReportPreview::zoomOut);
    m_first->setToolTip(QStringLiteral("First page (Home)"));
    m_previous->setToolTip(QStringLiteral("Previous page (Page Up)"));
    m_next->setToolTip(QStringLiteral("Next page (Page Down)"));
    m_last->setToolTip(QStringLiteral("Last page (End)"));
    // A tool tip renders markup when it finds some; the printer name from settings is escaped.
    m_print->setToolTip(settings.deviceName.isEmpty()
                            ? QStringLiteral("Print on the default printer (Ctrl+P)")
                            : QStringLiteral("<qt>Print on %1 (Ctrl+P)</qt>")
                                  .arg(settings.deviceName.toHtmlEscaped()));
    m_save->setToolTip(QStringLiteral("Save as a PDF file (Ctrl+S)"));

    auto* bar = new QHBoxLayout;
    auto* firstButton = toolButton(m_first, this);
    firstButton->setAccessibleName(QStringLiteral("First page"));
    auto* previousButton = toolButton(m_previous, this);
    previousButton->setAccessibleName(QStringLiteral("Previous page"));
    bar->addWidget(firstButton);
    bar->addWidget(previousButton);

    auto* pageLabel = new QLabel(QStringLiteral("Pa&ge"), this);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setAccessibleName(QStringLiteral("Page number"));
    m_pageBox->setMinimum(1);
    // With keyboard tracking off the page changes when typing ends, not on each digit.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setMinimumWidth(
        m_pageBox->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    pageLabel->setBuddy(m_pageBox);
    // updateControls blocks this signal, so only the user's entries arrive; the check skips the
    // page already shown.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (value - 1 != m_page)
            goToPage(value - 1);
    });
    m_pageOf = new QLabel(this);
    bar->addWidget(pageLabel);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageOf);

    auto* nextButton = toolButton(m_next, this);
    nextButton->setAccessibleName(QStringLiteral("Next page"));
    auto* lastButton = toolButton(m_last, this);
    lastButton->setAccessibleName(QStringLiteral("Last page"));
    bar->addWidget(nextButton);
    bar->addWidget(lastButton);
    bar->addSpacing(12);

    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom"), this);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    // Fit modes are stored as -mode - 1 and percentages as themselves. The activated handler reads
    // any code above zero as a percentage and reverses the mapping for the rest, and setZoom finds
    // rows by the same codes.
    m_zoomBox->addItem(QStringLiteral("Fit Page"), -int(FitPage) - 1);
    m_zoomBox->addItem(QStringLiteral("Fit Width"), -int(FitWidth) - 1);
    for (int percent : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    zoomLabel->setBuddy(m_zoomBox);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int row) {
        const int code = m_zoomBox->itemData(row).toInt();
        if (code > 0)
            setZoom(Percent, code);
        else
            setZoom(static_cast<ZoomMode>(-code - 1));
    });
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoomBox);
    bar->addStretch();

    auto* printButton = toolButton(m_print, this);
    printButton->setAccessibleName(QStringLiteral("Print"));
    auto* saveButton = toolButton(m_save, this);
    saveButton->setAccessibleName(QStringLiteral("Save as PDF"));
    auto* closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("&Close"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close the preview (Esc)"));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(printButton);
    bar->addWidget(saveButton);
    bar->addWidget(closeButton);

    // updateView resizes this label to the scaled page, and the scroll area's bars follow that
    // size.
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setAccessibleName(QStringLiteral("Page"));
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    m_scroll->setAccessibleName(QStringLiteral("Page view"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_statusLabel);

    // The fit is computed once the view has its real size: when the dialog is shown and whenever
    // the view changes size afterwards.
    m_scroll->viewport()->installEventFilter(this);
    // Starts at 760 by 860 pixels but no larger than the screen's available area.
    QSize size(760, 860);
    if (const QScreen* shownOn = screen())
        size = size.boundedTo(shownOn->availableGeometry().size());
    resize(size);
    m_scroll->setFocus();
}

ReportPreview::~ReportPreview() = default;

// A null image means the page could not be allocated. If page 0 cannot be shown without an error,
// the report is empty: the count becomes 0 and a blank page is shown. The background count starts
// only for a report that counts later whose count is still unknown after the first page.
StationError ReportPreview::begin() {
    if (m_device.isNull())
        return StationError{kErrPrinter,
                            QStringLiteral("The page of the report is too large to preview."),
                            QStringLiteral("Printing")};
    // A report whose count takes long shows its first page first.
    const bool countApart = m_report.countPagesLater();
    if (StationError error = StartReport(m_report, m_device); error.isError())
        return error;
    m_count = m_report.pageCount();
    m_page = 0;
    if (!showPage(0)) {
        if (m_error.isError())
            return m_error;
        m_count = 0;
        m_device.fill(Qt::white);
        setStatus(QStringLiteral("The report has no pages."));
    }
    if (countApart && !m_count)
        countPagesApart();
    updateControls();
    updateView();
    return {};
}

QString ReportPreview::statusText() const {
    return m_status;
}

void ReportPreview::setStatus(const QString& text) {
    m_status = text;
    m_statusLabel->setText(text);
}

// Stores the error for PreviewReport, disables every action so no shortcut runs on a failed
// report, and closes the dialog; goToPage and the actions check m_error before acting.
void ReportPreview::fail(const StationError& error) {
    m_error = error;
    for (QAction* action : actions())
        action->setEnabled(false);
    done(QDialog::Rejected);
}

// The worker counts on the report itself; its outcome reaches the second callback, where an error
// closes the dialog and success reads the count from the report.
void ReportPreview::countPagesApart() {
    m_counter = std::make_unique<Job>();
    // "of …" goes also when the count ends without one (a print started the report again).
    connect(m_counter.get(), &Job::finished, this, &ReportPreview::updateControls);
    m_counter->start([&report = m_report](JobControl&) { return CountReportPages(report); },
                     [this](const StationError& error) {
                         if (error.isError())
                             fail(error);
                         else
                             learnCount();
                     });
}

// A count already fixed, by probing or by a painted last page, is kept; a report still without one
// leaves the controls alone.
void ReportPreview::learnCount() {
    if (m_count)
        return;
    m_count = m_report.pageCount();
    if (m_count)
        updateControls();
}

// An index past a known count is refused without painting. A paint error closes the dialog and
// returns false.
bool ReportPreview::showPage(int index) {
    if (index < 0 || (m_count && index >= *m_count))
        return false;
    m_device.fill(Qt::white);
    StationError error;
    QPainter painter(&m_device);
    const bool painted = PaintReportPage(m_report, index, painter, &error);
    painter.end();
    if (error.isError()) {
        fail(error);
        return false;
    }
    // A report counting apart counts at once on a page where its rows end.
    if (!m_count)
        m_count = m_report.pageCount();
    if (!painted) {
        // Going one past the page shown finds the end of the report.
        if (!m_count && (index == m_page + 1 || index == 0))
            m_count = index;
        // Repaints the page still current so the image never stays blank for a missing index;
        // skipped when the missing index is the current page.
        if (index != m_page)
            showPage(m_page);
        return false;
    }
    m_page = index;
    return true;
}

// With a known count it answers from it; otherwise it asks the report to lay out the page on the
// preview image, leaving m_page unchanged, which lastPage's search relies on.
bool ReportPreview::pageExists(int index) {
    if (m_count)
        return index >= 0 && index < *m_count;
    StationError error;
    const bool exists = ReportHasPage(m_report, m_device, index, &error);
    if (error.isError())
        fail(error);
    return exists;
}

// Returns whether `index` is now shown; the current page counts as shown without repainting. A
// paint error has already closed the dialog, so nothing else is updated. A missing page keeps the
// old one and says so, e.g. "There is no page 12." for index 11.
bool ReportPreview::goToPage(int index) {
    if (m_error.isError())
        return false;
    const bool shown = index == m_page || showPage(index);
    if (m_error.isError())
        return false;
    if (!shown)
        setStatus(QStringLiteral("There is no page %1.").arg(index + 1));
    else
        setStatus({});
    updateControls();
    updateView();
    return shown;
}

void ReportPreview::firstPage() {
    goToPage(0);
}

void ReportPreview::previousPage() {
    if (m_page > 0)
        goToPage(m_page - 1);
}

// With no count, the next page is tried, and showPage finds the end if it is missing.
void ReportPreview::nextPage() {
    if (!m_count || m_page + 1 < *m_count)
        goToPage(m_page + 1);
}

void ReportPreview::lastPage() {
    if (!m_count && countingPages()) {
        // The count under way tells the end; waiting for it costs less than looking for it.
        cHourglass wait;
        if (StationError error = CountReportPages(m_report); error.isError()) {
            fail(error);
            return;
        }
        learnCount();
    }
    if (!m_count) {
        // Widen the step until a page is missing, then halve the gap: a few layouts find the
        // end of a report of thousands of pages.
        cHourglass wait;
        // Trace with 10 pages from index 3: probes 4, 6 and 10; 10 is missing, so halving between
        // 6 and 10 probes 8, then 9, and the count becomes 10.
        int present = m_page;
        int step = 1;
        // The bound keeps present + step within int.
        while (step < INT_MAX / 4 && pageExists(present + step)) {
            present += step;
            step *= 2;
        }
        // A failed probe has already closed the dialog; the count stays unknown.
        if (m_error.isError())
            return;
        int missing = present + step;
        while (missing - present > 1) {
            const int middle = present + (missing - present) / 2;
            (pageExists(middle) ? present : missing) = middle;
            if (m_error.isError())
                return;
        }
        m_count = present + 1;
    }
    // A count of 0 goes to index 0, the empty page already shown.
    goToPage(std::max(0, *m_count - 1));
}

// The percentage is kept within 10 to 1000. The box's signals are blocked while its row is set, so
// activated does not call setZoom again.
void ReportPreview::setZoom(ZoomMode mode, int percent) {
    m_zoomMode = mode;
    m_percent = std::clamp(percent, 10, 1000);
    const int code = mode == Percent ? m_percent : -int(mode) - 1;
    const int row = m_zoomBox->findData(code);
    const QSignalBlocker blocker(m_zoomBox);
    if (row >= 0) {
        m_zoomBox->setCurrentIndex(row);
    } else {
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(m_percent));
    }
    updateView();
}

// Compares the on-screen size with the printed size: m_dpi 300, logical dpi 96 and scale 0.32 give
// 0.32 × 300 / 96 × 100 = 100%.
int ReportPreview::shownPercent() const {
    return static_cast<int>(std::lround(m_scale * m_dpi / logicalDpiX() * 100));
}

// Steps from the size actually shown, so after Fit Page at 63% it goes to 75%; at 400% or more
// nothing happens.
void ReportPreview::zoomIn() {
    const int current = shownPercent();
    for (int percent : kZoomSteps) {
        if (percent > current) {
            setZoom(Percent, percent);
            return;
        }
    }
}

// At 25% or less nothing happens.
void ReportPreview::zoomOut() {
    const int current = shownPercent();
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
        if (*it < current) {
            setZoom(Percent, *it);
            return;
        }
    }
}

// Leaves a 4-pixel margin on each side. Fit Width also subtracts a vertical scroll bar's width,
// since a page fitted to width may scroll. Percent makes 100% the printed size: logical dpi 96 and
// m_dpi 300 give scale 0.32. The 0.01 floor and the 1×1 minimum keep a collapsed viewport from
// yielding an empty pixmap. Each call rescales the stored image, so zooming never repaints the
// report.
void ReportPreview::updateView() {
    if (m_device.isNull())
        return;
    const QSize page = m_device.size();
    const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
    switch (m_zoomMode) {
    case FitPage:
        m_scale =
            std::min(double(room.width()) / page.width(), double(room.height()) / page.height());
        break;
    case FitWidth:
        m_scale =
            double(room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / page.width();
        break;
    case Percent:
        m_scale = double(logicalDpiX()) / m_dpi * m_percent / 100.0;
        break;
    }
    m_scale = std::max(m_scale, 0.01);
    const QSize shown(std::max(1, int(std::lround(page.width() * m_scale))),
                      std::max(1, int(std::lround(page.height() * m_scale))));
    m_view->setPixmap(QPixmap::fromImage(
        m_device.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_view->resize(shown);
}

void ReportPreview::updateControls() {
    // With no count, Next and Last stay enabled and showPage discovers whether the page exists.
    const bool more = !m_count || m_page + 1 < *m_count;
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(more);
    m_last->setEnabled(more);
    {
        const QSignalBlocker blocker(m_pageBox);
        // With no count the user may enter any page up to INT_MAX / 4; max(1, …) keeps the maximum
        // at least the minimum for an empty report.
        m_pageBox->setMaximum(m_count ? std::max(1, *m_count) : INT_MAX / 4);
        m_pageBox->setValue(m_page + 1);
    }
    // While the report counts its pages: "of …" until the count fills in.
    const bool counting = !m_count && countingPages();
    const QString total = m_count ? QString::number(*m_count) : QStringLiteral("\u2026");
    const QString of = m_count || counting ? QStringLiteral("of %1").arg(total) : QString();
    m_pageOf->setText(of);
    const QString description = m_count || counting
                                    ? QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(total)
                                    : QStringLiteral("Page %1").arg(m_page + 1);
    m_view->setAccessibleDescription(description);
    m_scroll->setAccessibleDescription(description);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A fixed percentage keeps its scale when the dialog resizes; only the fit modes are redone.
    if (m_zoomMode != Percent)
        updateView();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // The viewport's own resizes re-fit the page as well as the dialog's, since the viewport can
    // change size apart from the dialog.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoomMode != Percent)
        updateView();
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Chosen on the first show only, when the viewport has its real size; later shows keep the
    // user's zoom.
    if (!m_openingZoomChosen) {
        m_openingZoomChosen = true;
        chooseOpeningZoom();
    }
}

void ReportPreview::chooseOpeningZoom() {
    // The whole page when it can be read that way, else the page's width.
    if (m_zoomMode != FitPage)
        return;
    // Fits the whole page first so that shownPercent measures that fit before it is compared with
    // kReadablePercent.
    updateView();
    if (shownPercent() < kReadablePercent)
        setZoom(FitWidth);
}

// Returns false only after an error has closed the dialog; an empty report has no page to repaint.
bool ReportPreview::restart() {
    // Printing ran the report on another device; lay the page shown out again on ours.
    if (StationError error = StartReport(m_report, m_device); error.isError()) {
        fail(error);
        return false;
    }
    if (m_count && *m_count == 0)
        return true;
    showPage(m_page);
    updateView();
    return !m_error.isError();
}

// The progress callback passes each page to the job and returns false once the user cancels;
// expected is -1 while the count is unknown.
StationError ReportPreview::renderOffThread(
    const std::function<StationError(const RenderProgress& progress)>& rendering) {
    // While the worker paints the report, the preview only repaints its own page image: the
    // progress dialog (or, below the threshold, held-back input) keeps its actions from running.
    return OutcomeOf(RunWithProgress(
        {.owner = this,
         .threshold = m_progressPages,
         .expected = m_count.value_or(-1),
         .label = [](qint64 pages) { return QStringLiteral("Preparing %1 pages...").arg(pages); }},
        [&rendering](JobControl& control) {
            return rendering([&control](int page, int pageCount) {
                control.progress(page, pageCount);
                return !control.cancelled();
            });
        }));
}

void ReportPreview::printReport() {
    if (m_error.isError())
        return;
    // A job number still 0 after a successful run is reported as nothing to print.
    int job = 0;
    if (StationError error = renderOffThread([this, &job](const RenderProgress& progress) {
            return PrintReport(m_report, m_settings, m_caption, &job, progress);
        });
        error.isError()) {
        fail(error);
        return;
    }
    // The status is set only after the report is back on the preview image; a restart error has
    // already closed the dialog.
    if (restart())
        setStatus(job ? QStringLiteral("Sent to %1.").arg(m_settings.deviceName)
                      : QStringLiteral("The report has no pages to print."));
}

void ReportPreview::saveAsPdf() {
    Prompter* prompter = Prompter::current();
    if (m_error.isError() || !prompter)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.proposedName = m_caption + QStringLiteral(".pdf");
    request.filters = {{QStringLiteral("PDF Files"), QStringLiteral("*.pdf")}};
    request.defaultExtension = QStringLiteral("pdf");
    request.save = true;
    request.owned = true;
    const auto answer = prompter->openFile(request);
    // A cancelled dialog or an empty path does nothing.
    if (!answer || answer->path.isEmpty())
        return;

    const QString path = answer->path;
    const StationError error = renderOffThread([this, &path](const RenderProgress& progress) {
        return SaveReportAsPdf(m_report, m_settings, path, m_caption, progress);
    });
    // A file-access error is not fatal: the report is still restarted, then the error is shown in
    // a message and the preview stays open; any other error closes it.
    if (error.isError() && error.number != kErrFileAccess) {
        fail(error);
        return;
    }
    if (!restart())
        return;
    if (error.isError()) {
        prompter->message(MessageRequest{error.description, 48, m_caption, true});
        return;
    }
    setStatus(QStringLiteral("Saved as %1.").arg(answer->path));
}

// `progressPages` is the threshold that renderOffThread passes to the progress runner; the
// returned error is empty unless a failure closed the dialog.
StationError PreviewReport(Report& report, const PrinterSettings& settings, QWidget* owner,
                           const QString& caption, int progressPages) {
    ReportPreview preview(report, settings, caption, owner);
    preview.setProgressThreshold(progressPages);
    if (StationError error = preview.begin(); error.isError())
        return error;
    preview.exec();
    return preview.error();
}

} // namespace zelkora::printing
