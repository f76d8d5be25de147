// The Print Settings group follows the label type's printer: its family's Paper Size list and a
// line that tells when the chosen label is too small for the badge.
#include "settings/defaultsmodel.h"
#include "settings/settingsstore.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

class PaperFitTest : public test::StationTest {
protected:
    // "Small" has a label too small for the badge under position 2; "Brother" offers its own
    // paper names.
    static DefaultsEnvironment environment() {
        DefaultsEnvironment env;
        env.printers = {QStringLiteral("Brother"), QStringLiteral("Small")};
        env.paperSizes = [](const QString& printer) {
            if (printer == QLatin1String("Brother"))
                return QStringList{QStringLiteral("Default Paper Size"),
                                   QStringLiteral("62 x 100 mm Die-cut"),
                                   QStringLiteral("62 mm Continuous")};
            return QStringList{};
        };
        env.paperNote = [](const QString& printer, int paperSize) {
            return printer == QLatin1String("Small") && paperSize == 2 ? QStringLiteral("too small")
                                                                       : QString();
        };
        return env;
    }
    static QString note(const DefaultsEditModel& model) {
        return model.control(DefaultsEditModel::kPaperNoteControl).text;
    }
};

TEST_F(PaperFitTest, TheNoteFollowsPrinterAndPaperAndEachTypeShowsItsOwn) {
    writeFile(settingsFile(), "[Settings]\nLabel1Printer=Small\nLabel1PrinterPaperSize=2\n"
                              "Label2Printer=Small\nLabel2PrinterPaperSize=1\n");
    DefaultsEditModel model(environment());
    ASSERT_FALSE(model.open().isError());
    EXPECT_EQ(note(model), QStringLiteral("too small"));

    model.choose(QStringLiteral("cmbPaperSize"), 1);
    EXPECT_TRUE(note(model).isEmpty());
    model.choose(QStringLiteral("cmbPaperSize"), 2);
    EXPECT_EQ(note(model), QStringLiteral("too small"));
    // Another printer whose paper fits.
    model.choose(QStringLiteral("cmbLabelPrinter"), 0);
    EXPECT_TRUE(note(model).isEmpty());
    model.choose(QStringLiteral("cmbLabelPrinter"), 1);
    EXPECT_EQ(note(model), QStringLiteral("too small"));

    ASSERT_TRUE(model.switchLabelType(1));
    EXPECT_TRUE(note(model).isEmpty());
    // A type without a printer has nothing to tell.
    ASSERT_TRUE(model.switchLabelType(2));
    EXPECT_TRUE(note(model).isEmpty());
}

TEST_F(PaperFitTest, ThePaperSizeListIsThePrintersFamilysAndThePositionIsKept) {
    writeFile(settingsFile(), "[Settings]\nLabel1Printer=Brother\nLabel1PrinterPaperSize=2\n");
    DefaultsEditModel model(environment());
    ASSERT_FALSE(model.open().isError());
    const QString sizes = QStringLiteral("cmbPaperSize");
    EXPECT_EQ(model.control(sizes).chosenText(), QStringLiteral("62 mm Continuous"));
    // A printer of no known family keeps the list it had.
    model.choose(QStringLiteral("cmbLabelPrinter"), 1);
    EXPECT_EQ(model.control(sizes).index, 2);
    model.choose(sizes, 1);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(GetSetting(QStringLiteral("Label1PrinterPaperSize"), QString()), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label1Printer"), QString()), QStringLiteral("Small"));
}

TEST_F(PaperFitTest, TheFallbacksNoneEntryHasACaptionAndStoresNothing) {
    writeFile(settingsFile(), "[Settings]\nLabel1Printer=Small\n");
    DefaultsEnvironment env = environment();
    // A queue may even be called like the caption: it is still a printer of its own.
    env.printers.append(DefaultsEditModel::kNoFallbackPrinter);
    DefaultsEditModel model(env);
    ASSERT_FALSE(model.open().isError());
    const QString combo = QStringLiteral("cmbFallbackPrinter");
    EXPECT_EQ(model.control(combo).index, 0);
    EXPECT_EQ(model.control(combo).chosenText(), DefaultsEditModel::kNoFallbackPrinter);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(GetSetting(QStringLiteral("Label1FallbackPrinter"), QStringLiteral("<absent>")),
              QString());

    model.choose(combo, 3);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(GetSetting(QStringLiteral("Label1FallbackPrinter"), QString()),
              DefaultsEditModel::kNoFallbackPrinter);
    DefaultsEditModel reopened(env);
    ASSERT_FALSE(reopened.open().isError());
    EXPECT_EQ(reopened.control(combo).index, 3);
}

} // namespace
} // namespace zelkora
