/*
 * Drives the restore prompt and the personal-data window against the test database, with a
 * scripted prompter whose folder, message and typed answers are set before each step and whose
 * shown messages are checked afterwards. The restore test backs up a database holding one visit
 * and then adds a second visit. It then checks four cases: No leaves both visits, Yes while
 * lifecycle work runs is refused, a plain Yes brings the count back to one, and a folder whose
 * database file is garbage is refused. The personal-data test finds a name's visits whatever their
 * letter case, exports them, and erases them only after the exact lowercase word is typed.
 */
#include "db/dbtestsupport.h"
#include "db/sqldialect.h"
#include "foundation/message.h"
#include "lifecyclework.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/gui/personaldatawindow.h"
#include "maintenance/gui/restorewindow.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::child;
using test::ScriptedPrompter;

class LifecycleWindowsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // gtest skips the test body after a fatal failure in SetUp, so a table that cannot be
        // created ends the test here.
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        ASSERT_FALSE(db::RunSQL(db::Dialect().createSettingsTable()).isError());
    }
    // Each call adds a separate closed one-hour visit with the name as the only bound value;
    // calling it twice with one name gives two rows, as the personal-data test needs.
    static void visit(const QString& name) {
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, LogOutTime) VALUES (0, 'Visitor', ?, "
                                               "'2026-03-10 09:00:00', '2026-03-10 10:00:00')"),
                                {name})
                         .isError());
    }
    static qint64 visits() {
        db::RecordSet rows;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
        return rows.value(0, 0).toLongLong();
    }

    // Tests clear its messages between steps, so indices 0 and 1 always refer to the step just
    // run.
    ScriptedPrompter prompter;
};

TEST_F(LifecycleWindowsTest, RestoreAsksWithWhatTheBackupHoldsAndRefusesABrokenOne) {
    visit(QStringLiteral("Ann Lee"));
    const QString backup = root() + QStringLiteral("/backup");
    ASSERT_FALSE(maintenance::BackupData(backup).isError());
    // The backup now holds 1 visit and the live data holds 2; each step below is judged against
    // these two counts.
    visit(QStringLiteral("Bob Ray"));

    // "No" changes nothing.
    prompter.folderAnswers = {backup};
    prompter.messageAnswers = {AnswerNo};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    // Only the confirmation is shown: answering No produces no result message.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("holds 1 visits")));
    // What it replaces: the station's file, or the site's data on the server.
    EXPECT_TRUE(prompter.messages[0].text.contains(
        test::TestsOnServer() ? QStringLiteral("replaces the 2 visits")
                              : QStringLiteral("replaces the station's 2 visits")))
        << prompter.messages[0].text.toStdString();
    EXPECT_EQ(visits(), 2);

    // "Yes" while a backup runs: refused, nothing changed.
    prompter.messages.clear();
    {
        // The restore is refused only while this object lives; the block ends it before the plain
        // Yes below.
        const test::LifecycleWorkRunning scheduledBackup;
        prompter.folderAnswers = {backup};
        prompter.messageAnswers = {AnswerYes};
        ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    }
    // Index 0 is the confirmation and index 1 the refusal, shown with OK and exclamation flags.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[1].text,
              QStringLiteral("A backup or the removal of old data is running; nothing was "
                             "changed. Try again in a minute."));
    EXPECT_EQ(prompter.messages[1].code, MsgOk | MsgExclamation);
    EXPECT_EQ(visits(), 2);

    prompter.messages.clear();
    prompter.folderAnswers = {backup};
    prompter.messageAnswers = {AnswerYes};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.startsWith(QStringLiteral("The backup is restored")));
    // The count of 1 means the restore brought back the backup's Ann Lee and dropped the later Bob
    // Ray.
    EXPECT_EQ(visits(), 1);

    prompter.messages.clear();
    const QString broken = root() + QStringLiteral("/broken");
    // A file of 4096 'x' bytes takes the database's place. No message answer is queued because the
    // broken backup gets no confirmation, only the single refusal.
    writeFile(broken + QStringLiteral("/orvsecuritybe.mdb"), QByteArray(4096, 'x'));
    prompter.folderAnswers = {broken};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].code, 16);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("nothing was changed")));
    EXPECT_EQ(visits(), 1);
}

TEST_F(LifecycleWindowsTest, PersonalDataIsFoundExportedAndErasedAfterTheTypedWord) {
    visit(QStringLiteral("Zebulon Quixotic"));
    visit(QStringLiteral("Zebulon Quixotic"));
    visit(QStringLiteral("Ann Lee"));
    PersonalDataWindow window;
    window.show();
    auto* erase = child<QPushButton>(window, "cmdErase");
    auto* name = child<QLineEdit>(window, "txtName");
    auto* find = child<QPushButton>(window, "cmdFind");
    auto* grid = child<QTreeWidget>(window, "lstFound");
    auto* exportButton = child<QPushButton>(window, "cmdExport");
    ASSERT_TRUE(erase && name && find && grid && exportButton);
    // Erase stays disabled until a search has found something to erase.
    EXPECT_FALSE(erase->isEnabled());
    // The whole name, letter case aside: its visits are ticked.
    name->setText(QStringLiteral("zebulon QUIXOTIC"));
    QTest::mouseClick(find, Qt::LeftButton);
    // Two rows mean both Zebulon Quixotic visits matched despite the different letter case, and
    // Ann Lee's visit did not.
    EXPECT_EQ(grid->topLevelItemCount(), 2);
    EXPECT_TRUE(erase->isEnabled());

    prompter.folderAnswers = {root() + QStringLiteral("/export")};
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1);
    // The single message names the exported file, whose name carries this prefix.
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("zelkora-personal-data-")));

    // A word other than "erase" stops it.
    prompter.messageAnswers = {AnswerYes};
    // The capitalised "Erase" is refused even after the Yes, so all 3 visits remain.
    prompter.inputAnswers = {QStringLiteral("Erase")};
    QTest::mouseClick(erase, Qt::LeftButton);
    EXPECT_EQ(visits(), 3);
    prompter.messageAnswers = {AnswerYes};
    prompter.inputAnswers = {QStringLiteral("erase")};
    QTest::mouseClick(erase, Qt::LeftButton);
    // The two matched visits are gone (3 − 2 = 1), leaving only Ann Lee's.
    EXPECT_EQ(visits(), 1);
    EXPECT_TRUE(prompter.messages.last().text.startsWith(QStringLiteral("Erased: 2 visits")));
    // After the erase the window is back to its state before a search: an empty grid and a
    // disabled Erase.
    EXPECT_EQ(grid->topLevelItemCount(), 0);
    EXPECT_FALSE(erase->isEnabled());
}

} // namespace
} // namespace zelkora
