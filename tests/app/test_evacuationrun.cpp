#include "app/gui/evacuationkey.h"
#include "db/dbtestsupport.h"
#include "foundation/log.h"
#include "printing/gui/reportpreview.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace zelkora::test {
namespace {

// The list as the key takes it, on a report printer that is not installed: the list is still
// saved, the failed print is told, and the list is shown in the preview.
class EvacuationRunTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        writeFile(LogFilePath(), {}); // the marker that switches file logging on
        ASSERT_TRUE(StartLog());
        ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Brightwater Labs")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label1Title"), QStringLiteral("Visitor")));
        ASSERT_TRUE(
            SaveSetting(QStringLiteral("ReportPrinter"), QStringLiteral("Zelkora-No-Such-Queue")));
        ASSERT_TRUE(
            rawExec(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime) VALUES "
                                   "(0, 'Visitor', 'Ada Quill', '2026-12-13 08:05:00')")));
        closeRaw();
    }
    void TearDown() override {
        ResetLog();
        DatabaseTest::TearDown();
    }
    FixedClock clock{at("2026-12-13 09:31:20")};
};

TEST_F(EvacuationRunTest, AFailedPrintStillSavesAndShowsTheList) {
    ScriptedPrompter prompter;
    QWidget home;
    home.setObjectName(QStringLiteral("frmMain"));
    home.show();

    // The preview is modal: whatever shows it, it is closed as soon as it is the modal window.
    QString shownCaption;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* preview =
                qobject_cast<printing::ReportPreview*>(QApplication::activeModalWidget())) {
            shownCaption = preview->windowTitle();
            preview->reject();
        }
    });
    closer.start(0);
    RunEvacuationList(&home);
    closer.stop();

    EXPECT_EQ(shownCaption, QStringLiteral("Evacuation List"));
    const QString pdf = stationDir() + QStringLiteral("evacuation/evacuation-2026-12-13-0931.pdf");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("could not be printed")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_TRUE(
        prompter.messages.at(0).text.contains(QStringLiteral("evacuation-2026-12-13-0931.pdf")));
    const QString log = QString::fromUtf8(readFile(LogFilePath()));
    EXPECT_TRUE(log.contains(QStringLiteral("Evacuation list taken: 1 on site")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Evacuation list not printed"))) << log.toStdString();
}

} // namespace
} // namespace zelkora::test
