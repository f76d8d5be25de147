// The label printer families told apart by their drivers' make-and-model, and the Paper Size
// list each family offers.
#include "printing/labelfamily.h"

#include <gtest/gtest.h>

namespace zelkora::printing {
namespace {

TEST(LabelFamilyTest, TheDriverNamesTheFamily) {
    struct Case {
        const char* makeAndModel;
        bool hasPpd;
        LabelFamily family;
    };
    const Case cases[] = {
        {"DYMO LabelWriter Twin Turbo", true, LabelFamily::Dymo},
        {"DYMO LabelWriter 450 Twin Turbo", true, LabelFamily::Dymo},
        {"Brother QL-570 Foomatic/ptouch-ql (recommended)", true, LabelFamily::BrotherQl},
        {"Brother QL-820NWB", true, LabelFamily::BrotherQl},
        {"Zebra ZPL Label Printer", true, LabelFamily::ZebraZpl},
        // The scheduler's own PPD for a driverless printer repeats the printer's name.
        {"DYMO LabelWriter 450 - IPP Everywhere", true, LabelFamily::IppEverywhere},
        {"Zebra ZPL 2-inch/203dpi/Direct-Thermal, driverless, cups-filters", true,
         LabelFamily::IppEverywhere},
        {"Local Raw Printer", false, LabelFamily::IppEverywhere},
        // Brother's tape printers and Zebra's EPL printers are no label families of ours.
        {"Brother PT-P700", true, LabelFamily::Unknown},
        {"Zebra EPL2 Label Printer", true, LabelFamily::Unknown},
        {"Generic PostScript Printer", true, LabelFamily::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.makeAndModel);
        EXPECT_EQ(RecogniseLabelFamily(QLatin1String(c.makeAndModel), c.hasPpd), c.family);
    }
}

TEST(LabelFamilyTest, EachFamilyOffersTheDefaultPaperAndTwoOfItsOwn) {
    EXPECT_EQ(FamilyPaperSizeChoices(LabelFamily::Dymo),
              (QStringList{QStringLiteral("Default Paper Size"), QStringLiteral("30256 Shipping"),
                           QStringLiteral("Continuous, Wide")}));
    // A printer of no known family keeps the list a label type always had.
    EXPECT_EQ(FamilyPaperSizeChoices(LabelFamily::Unknown),
              FamilyPaperSizeChoices(LabelFamily::Dymo));
    EXPECT_EQ(
        FamilyPaperSizeChoices(LabelFamily::BrotherQl),
        (QStringList{QStringLiteral("Default Paper Size"), QStringLiteral("62 x 100 mm Die-cut"),
                     QStringLiteral("62 mm Continuous")}));
    EXPECT_EQ(FamilyPaperSizeChoices(LabelFamily::ZebraZpl),
              (QStringList{QStringLiteral("Default Paper Size"), QStringLiteral("2 x 4 in"),
                           QStringLiteral("4 x 6 in")}));
    // Out of range: the queue's default paper, as with position 0.
    EXPECT_TRUE(FamilyPaperKeyword(QStringLiteral("AnyQueue"), LabelFamily::Dymo, 3).isEmpty());
    EXPECT_TRUE(FamilyPaperKeyword(QStringLiteral("AnyQueue"), LabelFamily::Dymo, 0).isEmpty());
}

} // namespace
} // namespace zelkora::printing
