#include "printing/labelfamily.h"

#include "printing/changeprinter.h"
#include "printing/ppdaccess.h"

#include <array>

namespace zelkora::printing {

namespace {

// One position of a family's Paper Size list: its caption and the names a queue may offer it
// under, tried in order (a PPD's paper text, its PageSize keyword, an IPP media name).
struct FamilyPaper {
    QString caption;
    QStringList names;
};

// Positions 1 and 2 of each family (0 is always the queue's default paper).
std::array<FamilyPaper, 2> familyPapers(LabelFamily family) {
    switch (family) {
    case LabelFamily::BrotherQl:
        return {{{QStringLiteral("62 x 100 mm Die-cut"), {QStringLiteral("62x100mm")}},
                 {QStringLiteral("62 mm Continuous"), {QStringLiteral("62mm")}}}};
    case LabelFamily::ZebraZpl:
        // The 2 in printers' badge and the 4 in printers' shipping label.
        return {{{QStringLiteral("2 x 4 in"), {QStringLiteral("w144h288")}},
                 {QStringLiteral("4 x 6 in"), {QStringLiteral("w288h432")}}}};
    case LabelFamily::IppEverywhere:
        // The printer's media names, then the keywords the scheduler gives them in the PPD it
        // makes for such a queue: DYMO's name badge or shipping label, the 2 in ZPL label.
        return {
            {{QStringLiteral("Badge Label"),
              {QStringLiteral("oe_name-badge-label_2.25x4in"),
               QStringLiteral("oe_shipping-label_2.3125x4in"), QStringLiteral("oe_2x4-label_2x4in"),
               QStringLiteral("2.25x4"), QStringLiteral("2.3125x4"), QStringLiteral("2x4")}},
             {QStringLiteral("4 x 6 in"),
              {QStringLiteral("oe_4x6-label_4x6in"), QStringLiteral("na_index-4x6_4x6in"),
               QStringLiteral("4x6")}}}};
    case LabelFamily::Dymo:
    case LabelFamily::Unknown:
        break;
    }
    const QStringList names = PaperSizeChoices();
    return {{{names.at(1), {names.at(1)}}, {names.at(2), {names.at(2)}}}};
}

} // namespace

LabelFamily RecogniseLabelFamily(const QString& makeAndModel, bool hasPpd) {
    const auto has = [&](const char* text) {
        return makeAndModel.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    // A driverless queue first: its name repeats the printer's, DYMO's or Zebra's among them.
    if (!hasPpd || has("IPP Everywhere") || has("driverless"))
        return LabelFamily::IppEverywhere;
    if (has("Brother QL-"))
        return LabelFamily::BrotherQl;
    if (has("Zebra") && has("ZPL"))
        return LabelFamily::ZebraZpl;
    if (has("DYMO LabelWriter"))
        return LabelFamily::Dymo;
    return LabelFamily::Unknown;
}

LabelFamily QueueLabelFamily(const QString& queue) {
    const auto info = FindQueue(queue);
    if (!info)
        return LabelFamily::Unknown;
    const PpdFacts ppd = ReadQueuePpd(queue);
    const QString model =
        ppd.found && !ppd.modelName.isEmpty() ? ppd.modelName : info->makeAndModel;
    // The make-and-model the scheduler gives a driverless queue names it; the PPD's model may not.
    return RecogniseLabelFamily(model + QLatin1Char(' ') + info->makeAndModel, ppd.found);
}

QString LabelFamilyName(LabelFamily family) {
    switch (family) {
    case LabelFamily::Dymo:
        return QStringLiteral("DYMO LabelWriter");
    case LabelFamily::BrotherQl:
        return QStringLiteral("Brother QL");
    case LabelFamily::ZebraZpl:
        return QStringLiteral("Zebra ZPL");
    case LabelFamily::IppEverywhere:
        return QStringLiteral("IPP Everywhere");
    case LabelFamily::Unknown:
        break;
    }
    return {};
}

QStringList FamilyPaperSizeChoices(LabelFamily family) {
    QStringList choices{PaperSizeChoices().at(0)};
    for (const FamilyPaper& paper : familyPapers(family))
        choices.append(paper.caption);
    return choices;
}

QString FamilyPaperKeyword(const QString& queue, LabelFamily family, int paperSize) {
    if (paperSize != 1 && paperSize != 2)
        return {};
    const FamilyPaper paper = familyPapers(family).at(static_cast<std::size_t>(paperSize - 1));
    // Asked once: a network printer answers each question over the network.
    const QList<PaperName> offered = QueuePaperNames(queue);
    for (const QString& name : paper.names) {
        for (const PaperName& p : offered) {
            if (p.keyword == name || p.text.compare(name, Qt::CaseInsensitive) == 0)
                return p.keyword;
        }
    }
    return {};
}

} // namespace zelkora::printing
