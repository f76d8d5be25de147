/*
 * Tells whether a label is too small for the badge design. BadgeFitNote takes the scale PlaceBadge
 * would give the badge on the paper and words a warning below kMinimumBadgeScale.
 * LabelPaperFitNote first resolves the printer's settings and the queue's paper area, returning
 * empty if either step yields nothing.
 */
#include "checkin/label/badgefit.h"

#include "checkin/label/securitylabel.h"
#include "printing/changeprinter.h"

#include <cmath>

namespace zelkora::label {

QString BadgeFitNote(const printing::PaperArea& paper) {
    const double scale = PlaceBadge(paper).scale;
    if (scale >= kMinimumBadgeScale)
        return {};
    return QStringLiteral("The label is too small for the badge: it prints at %1% of its size "
                          "and may be hard to read. Choose a larger label.")
        .arg(std::lround(scale * 100));
}

QString LabelPaperFitNote(const QString& printer, int paperSize) {
    printing::PrinterSettings settings;
    if (printing::LabelPrinterSettings(printer, 0, paperSize, &settings).isError())
        return {};
    const auto paper = printing::QueuePaperArea(settings.deviceName, settings.paperSizeCode);
    return paper ? BadgeFitNote(*paper) : QString();
}

} // namespace zelkora::label
