#pragma once

#include "printing/report.h"
#include "printing/reportprint.h"
#include "util/error.h"
#include "util/job.h"

#include <QDialog>
#include <QImage>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace zelkora::printing {

// The modal preview of a report: shows one page at a time and lays out only the pages it
// shows, so a report of thousands of pages opens at once. From it the user prints on the
// report's printer or saves the report as a PDF file. Pages are laid out at the printer's
// resolution (at most 300 dpi), so what the preview shows is what prints.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    enum ZoomMode { FitPage, FitWidth, Percent };

    ReportPreview(Report& report, const PrinterSettings& settings, const QString& caption,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Runs the report-start event and lays out the first page. An error here means the preview
    // cannot be shown.
    StationError begin();

    // The error that ended the preview, if any.
    StationError error() const { return m_error; }

    int currentPage() const { return m_page; } // from 0
    // The number of pages once known: told by the report, counted while the first pages show,
    // or found by going past the end.
    std::optional<int> knownPageCount() const { return m_count; }
    // The report counts its pages on a worker thread while the preview shows them.
    bool countingPages() const { return m_counter && m_counter->isRunning(); }
    QString statusText() const;
    double scale() const { return m_scale; } // screen pixels per page pixel
    ZoomMode zoomMode() const { return m_zoomMode; }
    // The page as shown, in percent of its printed size on this screen.
    int shownPercent() const;

    // A print or PDF file of more pages than this shows its progress with Cancel; a cancelled
    // one ends the preview with error kErrCancelled. No progress is shown unless this is set.
    void setProgressThreshold(int pages) { m_progressPages = pages; }

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // Shows page `index` (from 0); false (and a note in the status line) when there is none.
    bool goToPage(int index);
    void setZoom(ZoomMode mode, int percent = 100);
    void zoomIn();
    void zoomOut();
    void printReport();
    void saveAsPdf();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showPage(int index);
    // The count the report left out of its start, learnt on a worker thread.
    void countPagesApart();
    void learnCount();
    bool pageExists(int index);
    void fail(const StationError& error);
    bool restart();
    void updateView();
    void updateControls();
    void setStatus(const QString& text);
    void chooseOpeningZoom();
    // Runs `rendering` (a print or a PDF file of every page) on a worker thread while the
    // window waits with its progress, and returns its error.
    StationError
    renderOffThread(const std::function<StationError(const RenderProgress& progress)>& rendering);

    Report& m_report;
    PrinterSettings m_settings;
    QString m_caption;
    PrintTarget m_target;
    int m_dpi = kDefaultResolution;
    QImage m_device; // the page device the report paints on, holding the page shown
    int m_page = 0;
    std::optional<int> m_count;
    StationError m_error;
    ZoomMode m_zoomMode = FitPage;
    int m_percent = 100;
    double m_scale = 1.0;
    bool m_openingZoomChosen = false;
    QString m_status;
    int m_progressPages = INT_MAX;

    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_print = nullptr;
    QAction* m_save = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageOf = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QLabel* m_statusLabel = nullptr;
    // Declared last, so destroyed first: its worker is waited for, and nothing delivered, before
    // the rest of the preview goes.
    std::unique_ptr<Job> m_counter;
};

// Shows `report` as a modal preview owned by `owner`, with `caption` as its title. Returns
// when the user closes it; an error of the report code or of printing ends the preview and
// is returned. `progressPages`: see ReportPreview::setProgressThreshold.
StationError PreviewReport(Report& report, const PrinterSettings& settings, QWidget* owner,
                           const QString& caption, int progressPages = INT_MAX);

} // namespace zelkora::printing
