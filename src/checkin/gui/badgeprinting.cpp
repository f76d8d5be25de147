/*
 * Supplies the check-in layer's printing: a badge printer that fits the security label report to
 * what the chosen queue can mark on its paper, then prints it or previews it; a paper selector
 * that turns a label type's roll and size numbers into printer settings; and an installer that
 * puts both, with the printer health reader, into the shared check-in services.
 */
#include "checkin/gui/badgeprinting.h"

#include "checkin/checkinservices.h"
#include "checkin/label/securitylabel.h"
#include "printing/changeprinter.h"
#include "printing/gui/reportpreview.h"
#include "printing/ppdaccess.h"
#include "printing/printerhealth.h"
#include "printing/reportprint.h"

#include <QApplication>

namespace zelkora {

StationError ReportBadgePrinter::printBadge(const clsReportInfo& info,
                                            const printing::PrinterSettings& printer,
                                            bool preview) {
    rptSecurityLabel report(info);
    // Laid out inside what the queue can mark on the chosen paper; a queue that tells nothing
    // gets the label as designed.
    if (const auto paper = printing::QueuePaperArea(printer.deviceName, printer.paperSizeCode))
        report.setPaper(*paper);
    if (!preview)
        return printing::PrintReport(report, printer, rptSecurityLabel::caption());
    // The preview is parented to the open modal dialog, such as the entry window, and only without
    // one to the active window.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    return printing::PreviewReport(report, printer, owner, rptSecurityLabel::caption());
}

PaperSelector LabelPaperSelector() {
    return [](qint16 paperRoll, qint16 paperSize, printing::PrinterSettings& settings) {
        return printing::LabelPrinterSettings(settings.deviceName, paperRoll, paperSize, &settings);
    };
}

void InstallCheckInPrinting() {
    checkInServices().printer = std::make_shared<ReportBadgePrinter>();
    checkInServices().paper = LabelPaperSelector();
    checkInServices().health = printing::ReadPrinterHealth;
}

} // namespace zelkora
