/*
 * Renders a Report into a PDF file and can submit that file to a CUPS queue. Every call into
 * report code is wrapped so that exceptions become StationErrors. ResolvePrintTarget combines the
 * report's page layout with the queue's PPD and the settings into a layout, a resolution and job
 * options. RenderReportToPdf calls StartReport, then paints the pages in order, probing with
 * ReportHasPage when the count is unknown. PrintReport renders to a temporary file and passes it
 * to SubmitPrintFile, while SaveReportAsPdf renders straight to the chosen path.
 */
#include "printing/reportprint.h"

#include "printing/changeprinter.h"
#include "printing/cupshandles.h"
#include "printing/ppdaccess.h"
#include "printing/probedevice.h"
#include "util/safefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <exception>

namespace zelkora::printing {

namespace {

const QString kSource = QStringLiteral("Printing");

StationError printerError(const QString& description) {
    return StationError{kErrPrinter, description, kSource};
}

// Runs a call into report code, turning an escaping exception into an error: report code is
// called from window events, where nothing may be thrown through.
template <typename F>
bool guarded(F&& call, StationError* error) {
    // Without an exception the call's own result passes through, so the caller must still check
    // any error the call set itself.
    try {
        return call();
    } catch (const std::exception& e) {
        *error = printerError(
            QStringLiteral("The report failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        *error = printerError(QStringLiteral("The report failed."));
    }
    return false;
}

} // namespace

StationError StartReport(Report& report, QPaintDevice& device) {
    StationError error;
    // The lambda returns true only to fit guarded. The outcome is in error, set either by start()
    // or by guarded.
    guarded(
        [&] {
            error = report.start(device);
            return true;
        },
        &error);
    return error;
}

StationError CountReportPages(Report& report) {
    StationError error;
    guarded(
        [&] {
            error = report.countPages();
            return true;
        },
        &error);
    return error;
}

bool PaintReportPage(Report& report, int index, QPainter& painter, StationError* error) {
    // A page counts as painted only when paintPage returns true and leaves no error set, so a true
    // return with an error still ends the rendering. error must not be null.
    return guarded([&] { return report.paintPage(index, painter, error); }, error) &&
           !error->isError();
}

PrintTarget ResolvePrintTarget(const Report& report, const PrinterSettings& settings) {
    PrintTarget target;
    target.layout = report.pageLayout();
    // Without a queue name the PPD is not read.
    const PpdFacts ppd =
        settings.deviceName.isEmpty() ? PpdFacts{} : ReadQueuePpd(settings.deviceName);
    if (ppd.resolution > 0)
        target.resolution = ppd.resolution;

    if (!settings.paperSizeCode.isEmpty()) {
        // The paper size is passed to the job only when the PPD lists it, or when there is no PPD.
        // A code the PPD lacks is dropped, and the report's own page size stays.
        bool offered = !ppd.found; // without a PPD the scheduler decides
        for (const PpdPaper& paper : ppd.papers) {
            if (paper.keyword != settings.paperSizeCode)
                continue;
            offered = true;
            // The PPD's dimensions in points replace the layout's page size, so the PDF pages
            // match the paper the queue will use.
            if (!paper.points.isEmpty())
                target.layout.setPageSize(
                    QPageSize(paper.points, QPageSize::Point, paper.text, QPageSize::ExactMatch));
            break;
        }
        if (offered)
            target.jobOptions.append({QStringLiteral("PageSize"), settings.paperSizeCode});
    }
    // Applied to whichever page size was chosen above; an orientation of 0 keeps the report's own.
    if (settings.orientation == 1)
        target.layout.setOrientation(QPageLayout::Portrait);
    else if (settings.orientation == 2)
        target.layout.setOrientation(QPageLayout::Landscape);
    if (!settings.paperBin.isEmpty())
        target.jobOptions.append({QStringLiteral("InputSlot"), settings.paperBin});
    return target;
}

bool ReportHasPage(Report& report, const QPaintDevice& model, int index, StationError* error) {
    // The probe copies the writer's metrics, so the page is laid out as it would be for real while
    // nothing reaches the PDF.
    ProbeDevice probe(model);
    QPainter painter;
    if (!painter.begin(&probe))
        return false;
    const bool exists = PaintReportPage(report, index, painter, error);
    painter.end();
    return exists;
}

StationError RenderReportToPdf(Report& report, const QString& path, const PrintTarget& target,
                               const QString& title, int* pages, const RenderProgress& progress) {
    if (pages)
        *pages = 0;
    // Written beside the target and renamed over it when complete: owner-only whatever the
    // umask (reports name visitors), and a cancelled or failed report leaves the old file alone.
    ReplacingFile file(path);
    if (!file.open())
        return StationError{
            kErrFileAccess,
            QStringLiteral("The file \"%1\" cannot be written (%2).").arg(path, file.errorString()),
            kSource};
    QPdfWriter writer(&file.device());
    writer.setResolution(target.resolution);
    writer.setPageLayout(target.layout);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Zelkora"));

    // start() receives the writer after its resolution and layout are set, so the report measures
    // with the values the pages will have.
    if (StationError error = StartReport(report, writer); error.isError())
        return error;

    QPainter painter;
    if (!painter.begin(&writer))
        return StationError{kErrFileAccess,
                            QStringLiteral("The file \"%1\" cannot be written.").arg(path),
                            kSource};

    const std::optional<int> known = report.pageCount();
    StationError error;
    int count = 0;
    // With a known count the loop stops at it. Without one, it runs until ReportHasPage finds no
    // page, painting fails or progress cancels.
    for (int index = 0; !known || index < *known; ++index) {
        // Without a known count, learn first whether the page exists, so the file does not end
        // in a blank page.
        if (!known && !ReportHasPage(report, writer, index, &error))
            break;
        // progress receives the page index and the total, or -1 when the total is unknown;
        // returning false cancels the rendering.
        if (progress && !progress(index, known.value_or(-1))) {
            error =
                StationError{kErrCancelled, QStringLiteral("The report was cancelled."), kSource};
            break;
        }
        // QPdfWriter begins with one page, so a new page is added only before the second and later
        // pages.
        if (index > 0 && !writer.newPage())
            break;
        if (!PaintReportPage(report, index, painter, &error))
            break;
        ++count;
    }
    // The painter is ended even after an error or a cancel, so that the writer finishes before the
    // file is dropped.
    const bool ended = painter.end();
    if (error.isError())
        return error; // the unfinished file goes with `file`
    // commit() puts the finished file in place at path. The page count is reported only after that
    // succeeds, so *pages stays 0 on every failure.
    if (!ended || !file.commit())
        return StationError{kErrFileAccess,
                            QStringLiteral("The file \"%1\" cannot be written.").arg(path),
                            kSource};
    if (pages)
        *pages = count;
    return {};
}

int SubmitPrintFile(const QString& queue, const QString& path, const QString& title,
                    const JobOptions& options, StationError* error) {
    CupsOptions cupsOptions;
    // Each pair becomes a CUPS name=value option, such as the PageSize and InputSlot options from
    // ResolvePrintTarget.
    for (const auto& [name, value] : options)
        cupsOptions.add(name.toUtf8().constData(), value.toUtf8().constData());
    // Only the queue part of "queue/instance" is sent to cupsPrintFile2.
    const QByteArray queueName = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray jobTitle = title.toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queueName.constData(), file.constData(),
                                   jobTitle.constData(), cupsOptions.count(), cupsOptions.get());
    // On a non-positive job id the function returns 0 and error holds the scheduler's message.
    if (job <= 0) {
        *error = printerError(QStringLiteral("The printer \"%1\" did not accept the job: %2")
                                  .arg(queue, QString::fromUtf8(cupsLastErrorString())));
        return 0;
    }
    return job;
}

StationError PrintReport(Report& report, const PrinterSettings& settings, const QString& title,
                         int* jobId, const RenderProgress& progress) {
    if (jobId)
        *jobId = 0;
    // Works on a copy so that the caller's settings stay as given. The checked copy is what the
    // target and the submission use.
    PrinterSettings checked = settings;
    if (StationError error = SetDeviceName(checked, settings.deviceName); error.isError())
        return error;

    const PrintTarget target = ResolvePrintTarget(report, checked);
    // The file is only created and closed here so that RenderReportToPdf can write to its path.
    // QTemporaryFile removes it when this function returns, which is after submission.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zelkora-print-XXXXXX.pdf"));
    if (!file.open())
        return StationError{kErrFileAccess,
                            QStringLiteral("No temporary file can be made for printing."), kSource};
    file.close();

    int pages = 0;
    if (StationError error =
            RenderReportToPdf(report, file.fileName(), target, title, &pages, progress);
        error.isError())
        return error;
    // A report with no pages sends no job and returns no error, leaving *jobId at 0.
    if (pages == 0)
        return {};

    StationError error;
    const int job =
        SubmitPrintFile(checked.deviceName, file.fileName(), title, target.jobOptions, &error);
    if (jobId)
        *jobId = job;
    return error;
}

StationError SaveReportAsPdf(Report& report, const PrinterSettings& settings, const QString& path,
                             const QString& title, const RenderProgress& progress) {
    // Saving uses the same target that printing would, so the PDF matches the queue's paper, but
    // nothing is submitted.
    return RenderReportToPdf(report, path, ResolvePrintTarget(report, settings), title, nullptr,
                             progress);
}

} // namespace zelkora::printing
