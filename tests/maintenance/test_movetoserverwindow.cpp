// Utilities > Move to Server on a throwaway server: the move with its comparison, the refusal the
// second time, and a cancel in the middle of the copy.
#include "db/databasesettings.h"
#include "db/dbtestsupport.h"
#include "maintenance/gui/movetoserverwindow.h"
#include "settings/databasesettingsfor.h"
#include "settings/settingsstore.h"
#include "support/scriptedprompter.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::ScriptedPrompter;

class MoveToServerWindowTest : public test::StationFileBesideServerTest {
protected:
    void SetUp() override {
        StationFileBesideServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The station on its own file, the server named in its Database settings.
        for (int i = 0; i < 12; ++i)
            ASSERT_FALSE(db::RunSP(QStringLiteral("qAddLabel"),
                                   addLabelParametersFor(QStringLiteral("Person %1").arg(i)))
                             .isError());
        ASSERT_FALSE(
            db::RunSP(QStringLiteral("qLogOut"), logOutParameters(at("2024-03-01 10:00:00"), 1))
                .isError());
        db::ReleaseConnection();
        ASSERT_TRUE(test::SaveDatabaseSettingsFor(m_server));
    }

    // The visits on the server, whichever engine is in force.
    qint64 serverVisits() {
        const db::Engine engine = db::CurrentEngine();
        db::ReleaseConnection();
        db::UseServer(m_server);
        db::RecordSet rows;
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
        db::ReleaseConnection();
        if (engine == db::Engine::Sqlite)
            db::UseEmbedded();
        return rows.value(0, 0).toLongLong();
    }
    static QString text(const QWidget& window, const char* name) {
        const auto* label = window.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    ScriptedPrompter prompter;
};

TEST_F(MoveToServerWindowTest, MovesTheFileComparesBothSidesAndRefusesASecondMove) {
    MoveToServerWindow window;
    EXPECT_EQ(text(window, "lblCounts"), QStringLiteral("12 visits (11 of them open), 0 cards"));
    EXPECT_TRUE(text(window, "lblServer").startsWith(m_server.describe()));
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdMove"))->isEnabled());

    // Asked first; No changes nothing.
    prompter.messageAnswers = {AnswerNo};
    window.move();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(m_server.describe()));
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Sqlite);

    prompter.messageAnswers = {AnswerYes, AnswerOk};
    window.move();
    ASSERT_EQ(prompter.messages.size(), 3);
    EXPECT_TRUE(prompter.messages[2].text.contains(QStringLiteral("is on the server")))
        << prompter.messages[2].text.toStdString();
    EXPECT_TRUE(window.moved());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdMove"))->isEnabled());
    // Both sides of every table shown: the visits' rows and checksums alike.
    const auto* report = window.findChild<QTableWidget*>(QStringLiteral("grdReport"));
    ASSERT_EQ(report->rowCount(), 8); // the pictures last
    EXPECT_EQ(report->item(4, 0)->text(), QStringLiteral("Labels"));
    EXPECT_EQ(report->item(4, 1)->text(), QStringLiteral("12"));
    EXPECT_EQ(report->item(4, 2)->text(), QStringLiteral("12"));
    EXPECT_EQ(report->item(4, 3)->text().size(), 32);
    EXPECT_EQ(report->item(4, 3)->text(), report->item(4, 4)->text());
    // The station goes on with the server its settings name.
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Postgres);
    EXPECT_EQ(db::CurrentServer().describe(), db::DatabaseSettings().describe());
    EXPECT_EQ(serverVisits(), 12);

    // Again, from a new window: refused with its reason, nothing changed.
    MoveToServerWindow again;
    prompter.messages.clear();
    prompter.messageAnswers = {AnswerYes, AnswerOk};
    again.move();
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.contains(QStringLiteral("moved to the server before")))
        << prompter.messages[1].text.toStdString();
    EXPECT_FALSE(again.moved());
    EXPECT_EQ(serverVisits(), 12);
}

// Cancel pressed while the visits are copied: the progress dialog named the table it was at, and
// the server keeps nothing; the station stays on its file.
TEST_F(MoveToServerWindowTest, CancelInTheMiddleLeavesTheServerWithoutVisits) {
    MoveToServerWindow window;
    QString shown;
    window.setProgressObserver([&window, &shown](const db::MigrationProgress& p) {
        if (p.table != QLatin1String("Labels") || p.comparing || p.tableDone != 0)
            return;
        // The worker waits while the window's thread presses Cancel.
        QMetaObject::invokeMethod(
            &window,
            [&window, &shown] {
                auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("dlgProgress"));
                ASSERT_NE(dialog, nullptr);
                shown = dialog->labelText();
                auto* cancel = dialog->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                cancel->click();
            },
            Qt::BlockingQueuedConnection);
    });
    prompter.messageAnswers = {AnswerYes, AnswerOk};
    window.move();

    EXPECT_TRUE(shown.startsWith(QStringLiteral("Copying "))) << shown.toStdString();
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.contains(QStringLiteral("left as it was")))
        << prompter.messages[1].text.toStdString();
    EXPECT_FALSE(window.moved());
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Sqlite);
    EXPECT_EQ(serverVisits(), 0);
}

} // namespace
} // namespace zelkora
