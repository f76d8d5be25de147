#pragma once

// The label printer families the station lays badges out for, told apart by the queue's driver,
// and the paper sizes each offers for a label type's stored Paper Size position.

#include <QString>
#include <QStringList>

namespace zelkora::printing {

enum class LabelFamily {
    Unknown,      // any other queue: offered DYMO's paper names, which it may lack
    Dymo,         // DYMO LabelWriter with printer-driver-dymo's PPDs (the twin-roll rules)
    BrotherQl,    // Brother QL with printer-driver-ptouch
    ZebraZpl,     // Zebra ZPL with CUPS's rastertolabel PPD
    IppEverywhere // a driverless IPP label printer (e.g. one served by lprint)
};

// The family of a queue with `makeAndModel` (printer-make-and-model), `hasPpd` telling whether
// the scheduler gives the queue a PPD (an IPP Everywhere queue has none, or one the scheduler
// made from the printer's answers and says so in its name).
LabelFamily RecogniseLabelFamily(const QString& makeAndModel, bool hasPpd);

// The family of queue `queue` ("queue" or "queue/instance"); Unknown when there is no such queue.
LabelFamily QueueLabelFamily(const QString& queue);

// "DYMO LabelWriter", "Brother QL", "Zebra ZPL", "IPP Everywhere", or empty for Unknown.
QString LabelFamilyName(LabelFamily family);

// The Paper Size list of a label type whose printer is of `family`: "Default Paper Size" and
// the family's badge label and its long (continuous or large) label, in stored position order.
QStringList FamilyPaperSizeChoices(LabelFamily family);

// The paper of stored Paper Size position `paperSize` on `queue`: a PageSize keyword (or IPP
// media name) the queue offers; empty for the default paper, for a position out of range and
// when the queue offers none of the names the family's position stands for.
QString FamilyPaperKeyword(const QString& queue, LabelFamily family, int paperSize);

} // namespace zelkora::printing
