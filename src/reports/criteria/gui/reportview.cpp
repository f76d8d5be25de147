// View: the label summary report of the chosen visits in the report preview.
#include "printing/gui/reportpreview.h"
#include "reports/criteria/gui/reportswindow.h"
#include "reports/summary/summaryreport.h"

#include <algorithm>
#include <climits>

namespace zelkora {

StationError ViewLabelSummary(QWidget* owner, const ReportViewRequest& request) {
    rptLabelSummary report(request.companyName, request.query.parameterText,
                           SummaryQuery{request.query.sql, request.query.values});
    printing::PrinterSettings settings;
    settings.deviceName = request.reportPrinter;
    // More rows than the threshold is more pages than this: a print or PDF file of them shows
    // its progress.
    const qint64 pages = request.progressThreshold / SummaryReport::kRowsPerPage;
    const StationError error =
        printing::PreviewReport(report, settings, owner, rptLabelSummary::caption(),
                                static_cast<int>(std::clamp<qint64>(pages, 0, INT_MAX)));
    // The user stopped a print or a PDF file; there is nothing to report.
    if (error.number == SummaryReport::kErrCancelled)
        return {};
    return error;
}

} // namespace zelkora
