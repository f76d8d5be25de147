/*
 * Maps the station's printer choices onto CUPS destinations. Lookups by "queue/instance" name, the
 * default queue and the list of all queues go through cupsGetNamedDest or cupsGetDests2. Their
 * results are wrapped in CupsDests, so the array is freed on every return. The fixed roll and size
 * positions become an InputSlot choice and a family paper keyword, and the twin-roll test weighs
 * the make-and-model against the queue's PPD input slots. LabelPrinterSettings chains these: it
 * resolves the queue first, derives bin and paper code from the resolved name, and writes the
 * caller's settings only once the queue was found.
 */
#include "printing/changeprinter.h"

#include "printing/cupshandles.h"
#include "printing/labelfamily.h"
#include "printing/ppdaccess.h"

#include <QByteArray>
#include <cups/cups.h>

namespace zelkora::printing {

namespace {

const QString kTwinTurboModel = QStringLiteral("DYMO LabelWriter Twin Turbo");

// A null pointer from libcups, such as an absent instance or option, yields an empty QString.
QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Gives the name as users pick it: an instance follows a slash, e.g. queue "Labels" with instance
// "left" gives "Labels/left", the form FindQueue splits again.
QString destName(const cups_dest_t& dest) {
    QString name = text(dest.name);
    if (dest.instance)
        name += QLatin1Char('/') + text(dest.instance);
    return name;
}

// Searches only the destination's own options; a missing option gives an empty string.
QString destOption(const cups_dest_t& dest, const char* option) {
    return text(cupsGetOption(option, dest.num_options, dest.options));
}

QueueInfo queueInfo(const cups_dest_t& dest) {
    return {destName(dest), destOption(dest, "device-uri"),
            destOption(dest, "printer-make-and-model")};
}

// An empty name means the default queue was asked for and none exists, so the CUPS error text is
// added only when a named queue was looked up.
StationError notFound(const QString& name) {
    const QString description = name.isEmpty()
                                    ? QStringLiteral("No printer is selected.")
                                    : QStringLiteral("The printer \"%1\" is not installed: %2")
                                          .arg(name, text(cupsLastErrorString()));
    return StationError{kErrPrinterNotFound, description, QStringLiteral("CHangePrinter")};
}

} // namespace

QStringList PaperRollChoices() {
    return {QStringLiteral("Default Paper Roll"), QStringLiteral("Left Paper Roll"),
            QStringLiteral("Right Paper Roll")};
}

QStringList PaperSizeChoices() {
    return {QStringLiteral("Default Paper Size"), QStringLiteral("30256 Shipping"),
            QStringLiteral("Continuous, Wide")};
}

// Positions 1 and 2 index straight into PaperSizeChoices; 0, the default entry, and any
// out-of-range value never reach at().
QString PaperSizeName(int paperSize) {
    if (paperSize == 1 || paperSize == 2)
        return PaperSizeChoices().at(paperSize);
    return {};
}

QString PaperBinForRoll(int paperRoll, bool twinRoll) {
    if (!twinRoll)
        return {};
    switch (paperRoll) {
    case 1:
        return QStringLiteral("Left");
    case 2:
        return QStringLiteral("Right");
    default:
        return QStringLiteral("Auto");
    }
}

// Splits at the first slash: "Labels/left" gives queue "Labels" and instance "left", while
// "Labels" alone leaves the instance empty and passes null to CUPS. An empty queue part (empty
// name or leading slash) is refused before CUPS is asked.
std::optional<QueueInfo> FindQueue(const QString& name) {
    const QString queue = name.section(QLatin1Char('/'), 0, 0);
    const QString instance = name.section(QLatin1Char('/'), 1);
    if (queue.isEmpty())
        return std::nullopt;
    const QByteArray queueName = queue.toUtf8();
    const QByteArray instanceName = instance.toUtf8();
    // cupsGetNamedDest hands back one destination or null; CupsDests frees it on each return and
    // counts a null result as zero entries.
    const CupsDests dest(1,
                         cupsGetNamedDest(CUPS_HTTP_DEFAULT, queueName.constData(),
                                          instance.isEmpty() ? nullptr : instanceName.constData()));
    if (!dest)
        return std::nullopt;
    return queueInfo(dest[0]);
}

std::optional<QueueInfo> DefaultQueue() {
    const CupsDests dest(1, cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        return std::nullopt;
    return queueInfo(dest[0]);
}

// Only the two accepted section names read CUPS. Each name keeps CUPS's order and carries its
// instance as "queue/instance". With no destinations the loop runs zero times and the list comes
// back empty.
QStringList PrinterList(const QString& section) {
    QStringList names;
    if (section.compare(QLatin1String("PrinterPorts"), Qt::CaseInsensitive) != 0 &&
        section.compare(QLatin1String("Devices"), Qt::CaseInsensitive) != 0)
        return names;
    cups_dest_t* list = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
    const CupsDests dests(count, list);
    for (int i = 0; i < dests.count(); ++i)
        names.append(destName(dests[i]));
    return names;
}

// `driverName` is filled before any verdict, so it is set even when the answer is false. The exact
// model match skips reading the PPD; otherwise a printer of another known family is refused even
// when its PPD lists Left and Right, and an unrecognised one is judged by those slots alone.
bool TwinRollTest(const QString& printerName, QString* driverName) {
    const auto queue = FindQueue(printerName);
    if (!queue)
        return false;
    if (driverName)
        *driverName = queue->makeAndModel;
    if (queue->makeAndModel == kTwinTurboModel)
        return true;
    const PpdFacts ppd = ReadQueuePpd(printerName);
    // Two rolls are DYMO's alone: another family's Left and Right are no label rolls.
    const LabelFamily family = RecogniseLabelFamily(queue->makeAndModel, ppd.found);
    if (family != LabelFamily::Dymo && family != LabelFamily::Unknown)
        return false;
    return ppd.inputSlots.contains(QLatin1String("Left")) &&
           ppd.inputSlots.contains(QLatin1String("Right"));
}

// Compares upper-cased texts, so "30256 shipping" matches "30256 Shipping"; the first matching
// paper wins, and an empty name returns before the PPD is read.
QString PaperCodeLookup(const QString& paperName, const QString& deviceName) {
    const QString wanted = paperName.toUpper();
    if (wanted.isEmpty())
        return {};
    const PpdFacts ppd = ReadQueuePpd(deviceName);
    for (const PpdPaper& paper : ppd.papers) {
        if (paper.text.toUpper() == wanted)
            return paper.keyword;
    }
    return {};
}

StationError SetDeviceName(PrinterSettings& settings, const QString& name) {
    // No printer named: the CUPS default queue, as a print without a choice goes there.
    const auto queue = name.isEmpty() ? DefaultQueue() : FindQueue(name);
    if (!queue)
        return notFound(name);
    settings.deviceName = queue->name;
    settings.port = queue->deviceUri;
    return {};
}

StationError LabelPrinterSettings(const QString& printer, int paperRoll, int paperSize,
                                  PrinterSettings* settings) {
    // Built in a local copy so that *settings is written only when the queue lookup succeeded.
    PrinterSettings result;
    if (StationError error = SetDeviceName(result, printer); error.isError())
        return error;
    // The twin-roll test and the family lookup take the resolved name, so an empty `printer` is
    // tested as the default queue.
    result.paperBin = PaperBinForRoll(paperRoll, TwinRollTest(result.deviceName));
    // Each family offers its own papers under the stored position.
    result.paperSizeCode =
        FamilyPaperKeyword(result.deviceName, QueueLabelFamily(result.deviceName), paperSize);
    *settings = result;
    return {};
}

} // namespace zelkora::printing
