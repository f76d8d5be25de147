/*
 * Turns a CUPS queue's printer-state and printer-state-reasons into a single PrinterProblem and
 * into wording for the desk, and chooses between a label type's queue and its fallback.
 * ReadPrinterHealth asks the local scheduler with Get-Printer-Attributes and passes the answer
 * through judgeResponse to JudgePrinterState. When the scheduler sees no problem, it also asks a
 * network IPP device directly. splitReason and benign are shared by the judging and by
 * PrinterProblemText, so the keywords counted as faults are the ones the notice names.
 * ChooseBadgeQueue reads the fallback only when the first queue needs it, and BadgeQueue::notice
 * and LabelPrinterNotice build the text from that choice.
 */
#include "printing/printerhealth.h"

#include "printing/changeprinter.h"
#include "printing/cupshandles.h"
#include "printing/ippdevice.h"

#include <QByteArray>
#include <QUrl>
#include <cups/cups.h>
#include <optional>

namespace zelkora::printing {

namespace {

// A reason keyword without its severity suffix, and whether it counts as a fault.
struct Reason {
    QString keyword;
    // fault is set for an "-error" suffix or for no suffix at all, and report only for "-report".
    // A "-warning" reason leaves both false.
    bool fault = false;
    bool report = false;
};

// Tries the three suffixes in turn and cuts off the first that matches. For example,
// "media-empty-error" gives keyword "media-empty" with fault true, and "cover-open-warning" gives
// "cover-open" with neither flag set.
Reason splitReason(const QString& reason) {
    for (const char* suffix : {"-error", "-warning", "-report"}) {
        if (reason.endsWith(QLatin1String(suffix))) {
            const QString keyword = reason.left(reason.size() - int(qstrlen(suffix)));
            return {keyword, qstrcmp(suffix, "-error") == 0, qstrcmp(suffix, "-report") == 0};
        }
    }
    // A reason without a known suffix, such as "media-jam", is kept whole and counts as a fault.
    return {reason, true, false};
}

// Reasons that describe the scheduler's own doings, never a fault of the printer.
bool benign(const QString& keyword) {
    // The cups- entries match by prefix, so any keyword that begins with them is skipped. The
    // low-supply entries match only exactly, so "toner-low" is skipped but "toner-empty" is not.
    return keyword == QLatin1String("none") || keyword == QLatin1String("connecting-to-device") ||
           keyword.startsWith(QLatin1String("cups-waiting-for-job-completed")) ||
           keyword.startsWith(QLatin1String("cups-remote-")) ||
           keyword == QLatin1String("media-low") || keyword == QLatin1String("toner-low") ||
           keyword == QLatin1String("marker-supply-low");
}

} // namespace

// Collects flags over all reasons first, then picks one problem by a fixed precedence, so the
// order of the reasons never matters. For example, {"offline-report", "media-jam-error"} sets both
// offline and jam; jam ranks higher, so the result is Jammed.
PrinterHealth JudgePrinterState(const QString& queue, int state, const QStringList& reasons) {
    PrinterHealth health{queue, PrinterProblem::None, reasons};
    bool media = false, jam = false, offline = false, paused = false, other = false;
    for (const QString& raw : reasons) {
        // Trimmed before splitting, so whitespace around a reason cannot hide its suffix or its
        // keyword.
        const Reason r = splitReason(raw.trimmed());
        if (benign(r.keyword))
            continue;
        // Checked before the fault test so that "offline-report", which is not a fault, still
        // marks the printer offline; "offline-warning" does not.
        if (r.keyword == QLatin1String("offline") && (r.fault || r.report))
            offline = true;
        // From here on only "-error" and suffix-less reasons count. The offline keyword is
        // excluded from other below because it was handled above.
        if (!r.fault)
            continue;
        if (r.keyword == QLatin1String("media-empty") || r.keyword == QLatin1String("media-needed"))
            media = true;
        else if (r.keyword == QLatin1String("media-jam"))
            jam = true;
        else if (r.keyword == QLatin1String("paused") ||
                 r.keyword == QLatin1String("moving-to-paused"))
            paused = true;
        else if (r.keyword != QLatin1String("offline"))
            other = true;
    }
    // A stopped state ranks below media, jam and offline reasons but above paused. A stopped queue
    // that is out of labels therefore reports OutOfMedia, and a stopped state with no counted
    // reason reports Stopped.
    if (media)
        health.problem = PrinterProblem::OutOfMedia;
    else if (jam)
        health.problem = PrinterProblem::Jammed;
    else if (offline)
        health.problem = PrinterProblem::Offline;
    else if (state == kPrinterStopped)
        health.problem = PrinterProblem::Stopped;
    else if (paused)
        health.problem = PrinterProblem::Paused;
    else if (other)
        health.problem = PrinterProblem::Other;
    // With no counted reason and a state other than stopped, the problem stays None.
    return health;
}

namespace {

// The printer-state and printer-state-reasons of a Get-Printer-Attributes response, judged.
PrinterHealth judgeResponse(const QString& name, ipp_t* response) {
    // Defaults to idle when the answer lacks printer-state, so a missing state alone never
    // produces Stopped.
    int state = kPrinterIdle;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state = ippGetInteger(a, 0);
    QStringList reasons;
    // Only a keyword-typed printer-state-reasons attribute is read, and each of its values becomes
    // one entry.
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i)
            reasons.append(QString::fromUtf8(ippGetString(a, i, nullptr)));
    }
    return JudgePrinterState(name, state, reasons);
}

// The state a network IPP printer reports itself, which its queue learns only while printing;
// nullopt when the queue's device is no IPP printer.
std::optional<PrinterHealth> ippDeviceHealth(const QString& name, const QByteArray& deviceUri) {
    // Returning nullopt lets ReadPrinterHealth keep the scheduler's verdict.
    if (!IsIppDevice(deviceUri))
        return std::nullopt;
    // Short: the desk waits for this before Check In.
    const HttpHandle http = ConnectIppDevice(deviceUri, 3000);
    // A device that cannot be connected to is judged Offline, with an "offline-report" reason that
    // JudgePrinterState would also read as offline.
    if (!http)
        return PrinterHealth{name, PrinterProblem::Offline, {QStringLiteral("offline-report")}};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 deviceUri.constData());
    // The count of 2 passed below must match the number of entries in this array.
    static const char* const kAttributes[] = {"printer-state", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  kAttributes);
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.constData(), scheme, sizeof scheme, user,
                    sizeof user, host, sizeof host, &port, resource, sizeof resource);
    const IppHandle response(cupsDoRequest(http.get(), request, resource));
    // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are outside the IPP success range. A device
    // that fails the request is treated like one that cannot be reached.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return PrinterHealth{name, PrinterProblem::Offline, {QStringLiteral("offline-report")}};
    return judgeResponse(name, response.get());
}

} // namespace

PrinterHealth ReadPrinterHealth(const QString& queue) {
    // Drops an instance suffix: "Labels/wide" asks about "Labels".
    QString name = queue.section(QLatin1Char('/'), 0, 0);
    if (name.isEmpty()) {
        // An empty name means the default queue. Its name replaces the empty one so that the
        // result and the notice can name it.
        const std::optional<QueueInfo> fallback = DefaultQueue();
        if (!fallback) {
            // The empty queue is returned unchanged, so PrinterProblemText says that no printer is
            // selected when the problem is NotFound.
            const bool down = cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
            return {queue, down ? PrinterProblem::Unreachable : PrinterProblem::NotFound, {}};
        }
        name = fallback->name.section(QLatin1Char('/'), 0, 0);
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // Percent-encoding keeps a queue name containing spaces or reserved characters a valid path
    // segment of the URI.
    const QByteArray uri = (QStringLiteral("ipp://localhost/printers/") +
                            QString::fromUtf8(QUrl::toPercentEncoding(name)))
                               .toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    static const char* const kAttributes[] = {"printer-state", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  kAttributes);
    // cupsDoRequest frees the request.
    const IppHandle response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    // Read straight after the request, before any other CUPS call on this thread can replace it.
    const ipp_status_t status = cupsLastError();
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Only an explicit not-found status means the queue is missing. Any other failure,
        // including an empty response, is taken to mean the service does not answer.
        const bool missing = status == IPP_STATUS_ERROR_NOT_FOUND;
        return {name, missing ? PrinterProblem::NotFound : PrinterProblem::Unreachable, {}};
    }
    const PrinterHealth scheduler = judgeResponse(name, response.get());
    // A problem the scheduler already sees is returned without contacting the device.
    if (!scheduler.ok())
        return scheduler;
    // For a healthy queue on a network IPP printer, the printer's own report wins over the
    // scheduler's.
    return ippDeviceHealth(name, QueueDeviceUri(name.toUtf8())).value_or(scheduler);
}

QString PrinterProblemText(const PrinterHealth& health) {
    const QString printer = QStringLiteral("printer ") + health.queue;
    switch (health.problem) {
    case PrinterProblem::None:
        return {};
    case PrinterProblem::Stopped:
        return printer + QStringLiteral(" is stopped");
    case PrinterProblem::Offline:
        return printer + QStringLiteral(" is offline");
    case PrinterProblem::OutOfMedia:
        return printer + QStringLiteral(" is out of labels");
    case PrinterProblem::Paused:
        return printer + QStringLiteral(" is paused");
    case PrinterProblem::Jammed:
        return printer + QStringLiteral(" has a label jam");
    // Lists only the keywords that JudgePrinterState would count. For example, {"door-open-error",
    // "cover-open-warning"} gives "(door-open)".
    case PrinterProblem::Other: {
        QStringList faults;
        for (const QString& reason : health.reasons) {
            const Reason r = splitReason(reason);
            if (r.fault && !benign(r.keyword))
                faults.append(r.keyword);
        }
        return printer + QStringLiteral(" reports a fault (") + faults.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    case PrinterProblem::NotFound:
        // An empty queue here comes from ReadPrinterHealth finding no default queue.
        return health.queue.isEmpty() ? QStringLiteral("no printer is selected")
                                      : printer + QStringLiteral(" is not installed");
    case PrinterProblem::Unreachable:
        return QStringLiteral("the print service does not answer for ") + printer;
    }
    // Reached only for a value outside the enum.
    return {};
}

QString BadgeQueue::notice() const {
    QString text = PrinterProblemText(first);
    // useFallback is set only when ChooseBadgeQueue found the fallback healthy. When the first
    // queue is well, no fallback is used and the text stays empty.
    if (useFallback)
        text += QStringLiteral("; badges print on printer ") + fallbackQueue;
    return text;
}

QString LabelPrinterNotice(const QString& labelTitle, const BadgeQueue& queue) {
    QString text = queue.notice();
    if (text.isEmpty())
        return text;
    if (labelTitle.trimmed().isEmpty()) {
        // Capitalises the first letter, so a notice without a title reads "Printer …", "No printer
        // …" or "The print service …".
        text[0] = text.at(0).toUpper();
        return text;
    }
    return labelTitle.trimmed() + QStringLiteral(": ") + text;
}

BadgeQueue ChooseBadgeQueue(const QString& printer, const QString& fallbackQueue,
                            const HealthReader& read) {
    BadgeQueue choice;
    choice.first = read(printer);
    // A reader that leaves the queue empty gets the asked name filled in, so that the comparison
    // below and the notice have a name.
    if (choice.first.queue.isEmpty())
        choice.first.queue = printer;
    choice.fallbackQueue = fallbackQueue;
    // The fallback is not read when the first queue's problem does not call for it (Paused, Jammed
    // and Other do not), when no fallback is named, or when it is the same queue. The comparison
    // uses the first queue's resolved name, so an empty printer resolved to default "X" matches a
    // fallback "X".
    if (!choice.first.needsFallback() || fallbackQueue.isEmpty() ||
        fallbackQueue == choice.first.queue)
        return choice;
    choice.fallback = read(fallbackQueue);
    // A fallback with any problem, even Paused, is not used, and the badge stays with the first
    // queue.
    choice.useFallback = choice.fallback.ok();
    return choice;
}

} // namespace zelkora::printing
