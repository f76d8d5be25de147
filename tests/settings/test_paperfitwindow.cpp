// Default Settings on the private scheduler: the Paper Size list of the label type's printer
// family, the line that tells a label too small for the badge, and the fallback's "(none)".
#include "db/dbtestsupport.h"
#include "printing/cupsserver.h"
#include "settings/gui/defaultswindow.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::child;

class PaperFitWindowTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ZELKORA_REQUIRE_CUPS();
        auto& cups = *test::CupsServer::running();
        // A LabelWriter whose default paper is the 11356 name badge, too small for the design.
        ASSERT_TRUE(
            cups.lpadmin({QStringLiteral("-p"), QStringLiteral("Small"), QStringLiteral("-E"),
                          QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                          QStringLiteral("-m"), QStringLiteral("dymo:0/cups/model/lw450.ppd"),
                          QStringLiteral("-o"), QStringLiteral("PageSize=w118h252")}));
        ASSERT_TRUE(cups.lpadmin(
            {QStringLiteral("-p"), QStringLiteral("QL570"), QStringLiteral("-E"),
             QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
             QStringLiteral("ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd")}));
    }
    void TearDown() override {
        if (test::CupsServer::running()) {
            for (const char* queue : {"Small", "QL570"})
                test::CupsServer::running()->lpadmin({QStringLiteral("-x"), QLatin1String(queue)});
        }
        DatabaseTest::TearDown();
    }

    test::ScriptedPrompter prompter;
};

TEST_F(PaperFitWindowTest, PrintSettingsFollowThePrintersFamilyAndTellATooSmallLabel) {
    writeFile(settingsFile(), "[Settings]\nLabel1Printer=Small\nLabel2Printer=QL570\n"
                              "Label2PrinterPaperSize=1\n");
    DefaultsWindow window;
    ASSERT_FALSE(window.load().isError());
    window.show();
    auto* note = child<QLabel>(window, "lblPaperFit");
    auto* sizes = child<QComboBox>(window, "cmbPaperSize");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("The label is too small for the badge: it "
                                                       "prints at 70% of its size")))
        << note->text().toStdString();
    EXPECT_EQ(sizes->itemText(1), QStringLiteral("30256 Shipping"));

    // The shipping label fits.
    sizes->setCurrentIndex(1);
    EXPECT_FALSE(note->isVisible());
    sizes->setCurrentIndex(0);
    EXPECT_TRUE(note->isVisible());

    // The Brother printer offers its own papers under the same positions.
    QTest::mouseClick(window.labelButton(1), Qt::LeftButton);
    EXPECT_EQ(sizes->currentText(), QStringLiteral("62 x 100 mm Die-cut"));
    EXPECT_EQ(sizes->itemText(2), QStringLiteral("62 mm Continuous"));
    EXPECT_FALSE(note->isVisible());

    auto* fallback = child<QComboBox>(window, "cmbFallbackPrinter");
    EXPECT_EQ(fallback->currentText(), QStringLiteral("(none)"));
    window.reject();
}

} // namespace
} // namespace zelkora
