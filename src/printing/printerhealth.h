#pragma once

// The health of a label printer's CUPS queue as the desk needs to know it: whether a badge
// sent there now comes out, and if not, why, in words the desk understands.

#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::printing {

// Why a queue will not print a badge now; None when it will.
enum class PrinterProblem {
    None,
    Stopped,    // the queue is stopped (cupsdisable, or a job failed and stopped it)
    Offline,    // the printer does not answer
    OutOfMedia, // no labels loaded (media-empty, media-needed)
    Paused,     // the queue is about to stop
    Jammed,     // a label is stuck
    Other,      // another reason the printer gives (its keyword is kept)
    NotFound,   // no such queue, or no queue named and no default
    Unreachable // the print service does not answer
};

struct PrinterHealth {
    QString queue; // the queue asked about (the default queue's name when none was named)
    PrinterProblem problem = PrinterProblem::None;
    QStringList reasons; // printer-state-reasons as the scheduler gave them

    bool ok() const { return problem == PrinterProblem::None; }
    // A badge sent there would not come out soon: another queue should take it.
    bool needsFallback() const {
        return problem == PrinterProblem::Stopped || problem == PrinterProblem::Offline ||
               problem == PrinterProblem::OutOfMedia || problem == PrinterProblem::NotFound ||
               problem == PrinterProblem::Unreachable;
    }
};

// The IPP printer-state values (RFC 8011).
inline constexpr int kPrinterIdle = 3;
inline constexpr int kPrinterProcessing = 4;
inline constexpr int kPrinterStopped = 5;

// Judges a queue from its printer-state and printer-state-reasons keywords. A reason counts
// when it has no severity suffix or ends in "-error"; "-warning" reasons never do, and
// "-report" ones only for offline. The first cause in this order wins: out of media, jammed,
// offline, stopped, paused, other.
PrinterHealth JudgePrinterState(const QString& queue, int state, const QStringList& reasons);

// Asks the scheduler for the state of `queue` ("queue" or "queue/instance"; empty for the
// default queue). Never blocks on a window: meant for a worker thread (libcups keeps one
// connection per thread).
PrinterHealth ReadPrinterHealth(const QString& queue);

// Reads the health of a queue: ReadPrinterHealth, or a stand-in in tests.
using HealthReader = std::function<PrinterHealth(const QString& queue)>;

// Where a label type's badge goes now: its own queue, or its fallback queue when its own is
// stopped, offline, out of labels or missing and the fallback is well.
struct BadgeQueue {
    PrinterHealth first;    // the label type's own queue
    QString fallbackQueue;  // empty when the label type names none
    PrinterHealth fallback; // asked only when the first queue needs it
    bool useFallback = false;

    // The queue the badge goes to.
    QString queue() const { return useFallback ? fallbackQueue : first.queue; }
    // What the desk is told, without the label type: "printer A is stopped; badges print on
    // printer B"; empty when the own queue is well.
    QString notice() const;
};

// The notice of a label type's printers for the desk: "Visitor badges: printer TwinTurbo is out
// of labels" (with "; badges print on printer Spare" when the fallback takes over); empty when
// its queue is well. Without a title it starts with "Printer".
QString LabelPrinterNotice(const QString& labelTitle, const BadgeQueue& queue);

// Asks `read` about `printer` and, when it needs it, about `fallbackQueue`.
BadgeQueue ChooseBadgeQueue(const QString& printer, const QString& fallbackQueue,
                            const HealthReader& read);

// The problem in the desk's words, naming the queue: "printer TwinTurbo is out of labels";
// empty when there is none.
QString PrinterProblemText(const PrinterHealth& health);

} // namespace zelkora::printing
