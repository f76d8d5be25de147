#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace zelkora::printing {

// One PageSize choice of a queue's PPD: its keyword ("w167h288"), its text ("30256 Shipping")
// and its size in points (width, length).
struct PpdPaper {
    QString keyword;
    QString text;
    QSizeF points;
    // The part the printer can mark (*ImageableArea), in points from the top-left corner of the
    // paper as it leaves the printer (width across, length along the feed).
    QRectF imageable;
};

// What the printing layer needs to know from a queue's PPD.
struct PpdFacts {
    bool found = false;     // the queue exists and its PPD could be read
    QString modelName;      // *ModelName, e.g. "DYMO LabelWriter Twin Turbo"
    QStringList inputSlots; // InputSlot choice keywords in PPD order, e.g. Auto, Left, Right
    QList<PpdPaper> papers; // PageSize choices in PPD order
    QString defaultPageSize;
    int resolution = 0; // dots per inch of the default resolution; 0 when the PPD names none
};

// Fetches the PPD of `queue` (a "name/instance" destination uses the queue's PPD) from the
// scheduler and reads it; `found` is false when the queue is unknown, has no PPD or the
// scheduler cannot be reached.
PpdFacts ReadQueuePpd(const QString& queue);

// A paper of a queue with the part of it the printer can mark, in points, upright as the
// driver names it (width across the feed, length along it; the rectangle from the top-left).
struct PaperArea {
    QString keyword; // the PageSize keyword (or media name) it was found under
    QSizeF size;
    QRectF imageable;
};

// The paper `paperKeyword` (a PageSize keyword such as "w167h288"; empty for the queue's
// default paper) of `queue` and its printable rectangle: from the PPD's *ImageableArea, or, for
// a queue without a PPD, from the media margins the printer reports over IPP. Nullopt when the
// queue is unknown, the scheduler cannot be reached or the queue has no such paper.
std::optional<PaperArea> QueuePaperArea(const QString& queue, const QString& paperKeyword);

// A paper a queue offers: its PageSize keyword (or IPP media name) and its text.
struct PaperName {
    QString keyword;
    QString text; // the PPD's text ("30256 Shipping"); the media name again over IPP
};

// The papers a queue offers, from its PPD, or, for a queue without a PPD, the media the printer
// reports over IPP (in one request). Empty when the queue is unknown or tells nothing.
QList<PaperName> QueuePaperNames(const QString& queue);

} // namespace zelkora::printing
