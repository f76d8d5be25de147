/*
 * Drives the Default Settings dialog through its widgets, as a user would, against a test database
 * and settings file, and checks what it shows and what reaches the settings store. The fixture
 * writes a [Settings] section, then opens and loads a window and shows it. It can read the store
 * back without the window's own placement keys. A scripted prompter takes the dialog's messages,
 * typed inputs and folder and file prompts: a test queues answers on it before the click that
 * asks, then reads what it recorded. Label type buttons count from 0, so labelButton(n) edits the
 * keys named Label(n+1).
 */
#include "db/dbtestsupport.h"
#include "printing/cupsserver.h"
#include "settings/gui/defaultswindow.h"
#include "settings/settingsstore.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::child;
using test::ScriptedPrompter;

// A station with a database, its settings store and the printers of the private scheduler.
class DefaultsWindowTest : public test::DatabaseTest {
protected:
    // Each line of `lines` must be a whole key=value pair ending in a newline, because the section
    // header is simply put in front of it.
    void writeStore(const QByteArray& lines) { writeFile(settingsFile(), "[Settings]\n" + lines); }

    std::unique_ptr<DefaultsWindow> openWindow() {
        auto window = std::make_unique<DefaultsWindow>();
        // A load error fails the test, but the window is still returned and shown, so the later
        // checks still report what they see.
        const StationError error = window->load();
        EXPECT_FALSE(error.isError()) << error;
        window->show();
        return window;
    }
    // The settings of the store, window positions left out.
    QHash<QString, QString> storedSettings() const {
        // The store is read directly rather than through the window, so a comparison sees only
        // what was actually written.
        QHash<QString, QString> values =
            SettingsStore(QStringLiteral("Zelkora")).readSection(QStringLiteral("Settings"));
        // The four placement keys are dropped so that a before-and-after comparison looks only at
        // setting values.
        for (const char* suffix : {"Left", "Top", "Width", "Height"})
            values.remove(QStringLiteral("frmDefaults") + QLatin1String(suffix));
        return values;
    }

    // Each test gets a fresh prompter, so its queued answers and recorded messages never carry
    // over between tests.
    ScriptedPrompter prompter;
};

TEST_F(DefaultsWindowTest, EveryControlIsNamedAndCarriesItsCaption) {
    auto window = openWindow();
    // Each control name the model reports must match a widget's object name, and that widget must
    // have an accessible name.
    for (const QString& name : window->model().controlNames()) {
        const QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name.toStdString();
    }
    // A button's visible caption must appear inside its accessible name, so the two cannot drift
    // apart.
    for (const auto* button : window->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            EXPECT_TRUE(button->accessibleName().contains(button->text()))
                << button->objectName().toStdString();
        }
    }
    // Accessible names follow the field's caption rather than its object name, as these two show.
    EXPECT_EQ(child<QLineEdit>(*window, "txtSchoolName")->accessibleName(),
              QStringLiteral("Company Name"));
    EXPECT_EQ(child<QLineEdit>(*window, "txtInfo2")->accessibleName(),
              QStringLiteral("Additional Info 2: Title"));
    // Three logout types are offered, and with the type a fresh store loads, the time list starts
    // disabled.
    EXPECT_EQ(child<QComboBox>(*window, "cboAutoLogoutType")->count(), 3);
    EXPECT_FALSE(child<QComboBox>(*window, "cboAutoLogoutTime")->isEnabled());
    // With no report printer stored, the combo selects nothing and the user sees the placeholder
    // text instead.
    EXPECT_EQ(child<QComboBox>(*window, "cmbReportPrinter")->currentText(), QString());
    EXPECT_EQ(child<QComboBox>(*window, "cmbReportPrinter")->placeholderText(),
              QStringLiteral("No Printer Selected"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Default Settings"));
}

TEST_F(DefaultsWindowTest, TwinRollAndPlainPrintersOfTheScheduler) {
    ZELKORA_REQUIRE_CUPS();
    // Type 1 is stored on a roll printer with roll 1 and type 2 on a plain printer, so the roll
    // box should start enabled, showing roll 1's caption.
    writeStore("Label1Printer=TwinOld\nLabel1PrinterPaperRoll=1\nLabel2Printer=Plain\n");
    auto window = openWindow();
    auto* printer = child<QComboBox>(*window, "cmbLabelPrinter");
    auto* roll = child<QComboBox>(*window, "cmbPaperRoll");
    EXPECT_EQ(printer->currentText(), QStringLiteral("TwinOld"));
    EXPECT_TRUE(roll->isEnabled());
    EXPECT_EQ(roll->currentText(), QStringLiteral("Left Paper Roll"));

    // Choosing a printer without rolls disables the roll box and resets it to its first entry, and
    // choosing a roll printer enables it again.
    printer->setCurrentIndex(printer->findText(QStringLiteral("Plain")));
    EXPECT_FALSE(roll->isEnabled());
    EXPECT_EQ(roll->currentIndex(), 0);
    printer->setCurrentIndex(printer->findText(QStringLiteral("Twin450")));
    EXPECT_TRUE(roll->isEnabled());
    // Roll 2 is set on type 1 before switching away, so the save below proves that the edit
    // survived the switch.
    roll->setCurrentIndex(2);

    // labelButton(1) is type 2, which holds Plain, so the roll box follows the printer of the type
    // now shown.
    QTest::mouseClick(window->labelButton(1), Qt::LeftButton);
    EXPECT_EQ(printer->currentText(), QStringLiteral("Plain"));
    EXPECT_FALSE(roll->isEnabled());
    QTest::mouseClick(child<QPushButton>(*window, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    // The save writes type 1's printer and its roll as the index number, and nothing in this
    // sequence raises a message.
    EXPECT_EQ(GetSetting(QStringLiteral("Label1Printer")), QStringLiteral("Twin450"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label1PrinterPaperRoll")), QStringLiteral("2"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(DefaultsWindowTest, MissingLogoutTimeIsToldOnSwitchAndOnOk) {
    auto window = openWindow();
    child<QLineEdit>(*window, "txtSchoolName")->setText(QStringLiteral("Acme"));
    // Logout type 2 fills the time list with 25 entries, but no time is chosen, which is what the
    // dialog complains about next.
    child<QComboBox>(*window, "cboAutoLogoutType")->setCurrentIndex(2);
    EXPECT_EQ(child<QComboBox>(*window, "cboAutoLogoutTime")->count(), 25);
    // A switch of label type is refused while the time is missing: one message with code 16
    // appears and the current type stays 0.
    QTest::mouseClick(window->labelButton(2), Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("Please select time at which to AutoLogout."));
    EXPECT_EQ(prompter.messages.at(0).code, 16);
    EXPECT_EQ(window->model().currentType(), 0);

    // OK runs the same check, adds a second message and leaves the dialog open. The company name
    // typed above is still found in the store.
    QTest::mouseClick(child<QPushButton>(*window, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GetSetting(QStringLiteral("CompanyName")), QStringLiteral("Acme"));
}

TEST_F(DefaultsWindowTest, ClosingWithoutOkWritesNothing) {
    writeStore("Label3Title=Visitor\nLabel5Title=Contractor\n");
    auto window = openWindow();
    // The baseline is taken after loading, so anything the window writes when it opens is already
    // part of it.
    const QHash<QString, QString> before = storedSettings();
    QTest::mouseClick(window->labelButton(2), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(*window, "txtTitle")->text(), QStringLiteral("Visitor"));
    // keyClicks appends to the loaded title, which gives Visitor Pass.
    QTest::keyClicks(child<QLineEdit>(*window, "txtTitle"), QStringLiteral(" Pass"));
    child<QCheckBox>(*window, "chkAllowNoName")->setChecked(true);
    // The switch keeps type 3's unsaved title in memory, and the type button's caption already
    // follows it before any save.
    QTest::mouseClick(window->labelButton(4), Qt::LeftButton);
    EXPECT_EQ(window->labelButton(2)->text(), QStringLiteral("Visitor Pass"));
    // The model holds the list with CR LF line ends, while the widget shows plain LF lines.
    child<QPlainTextEdit>(*window, "txtPreload")->setPlainText(QStringLiteral("Ann Lee\nBob Ray"));
    EXPECT_EQ(window->model().control(QStringLiteral("txtPreload")).text,
              QStringLiteral("Ann Lee\r\nBob Ray"));
    // Escape closes the dialog without OK, so none of the edits above may reach the store.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedSettings(), before);
}

TEST_F(DefaultsWindowTest, BarcodeBoxIsOffByDefaultAndBelongsToItsLabelType) {
    writeStore("Label5PrintBarcode=True\n");
    auto window = openWindow();
    auto* barcode = child<QCheckBox>(*window, "chkPrintBarcode");
    // Type 1 has no stored barcode key, so its box starts unchecked.
    EXPECT_FALSE(barcode->isChecked());
    QTest::mouseClick(window->labelButton(4), Qt::LeftButton);
    // labelButton(4) is type 5, whose stored value is True.
    EXPECT_TRUE(barcode->isChecked());
    QTest::mouseClick(window->labelButton(2), Qt::LeftButton);
    EXPECT_FALSE(barcode->isChecked());
    // Each type keeps its own checked state across switches: type 3 is set here, and type 5 is
    // cleared after the next switch.
    barcode->setChecked(true);
    QTest::mouseClick(window->labelButton(4), Qt::LeftButton);
    barcode->setChecked(false);
    QTest::mouseClick(child<QPushButton>(*window, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(GetSetting(QStringLiteral("Label3PrintBarcode")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label5PrintBarcode")), QStringLiteral("False"));
    // Type 1 was shown but never changed, and it is still written, as False.
    EXPECT_EQ(GetSetting(QStringLiteral("Label1PrintBarcode")), QStringLiteral("False"));
}

TEST_F(DefaultsWindowTest, RetentionBelongsToItsLabelTypeAndTheScheduleIsSavedWithOk) {
    writeStore("Label2KeepPicturesDays=1\nBackupTime=10:00 AM\n");
    auto window = openWindow();
    auto* visits = child<QSpinBox>(*window, "txtKeepVisitsDays");
    auto* pictures = child<QSpinBox>(*window, "txtKeepPicturesDays");
    // Zero days is shown as the special text "For ever" instead of a number.
    EXPECT_EQ(visits->value(), 0);
    EXPECT_EQ(visits->text(), QStringLiteral("For ever"));
    // Type 2 shows its stored picture days. The 365 visit days set next belong to type 2 alone,
    // because type 1 still shows 0 after switching back.
    QTest::mouseClick(window->labelButton(1), Qt::LeftButton);
    EXPECT_EQ(pictures->value(), 1);
    visits->setValue(365);
    QTest::mouseClick(window->labelButton(0), Qt::LeftButton);
    EXPECT_EQ(visits->value(), 0);
    pictures->setValue(30);

    auto* time = child<QComboBox>(*window, "cboBackupTime");
    // 96 times are offered, and the stored time is preselected. With no BackupKeep stored, the box
    // shows 7.
    EXPECT_EQ(time->count(), 96);
    EXPECT_EQ(time->currentText(), QStringLiteral("10:00 AM"));
    EXPECT_EQ(child<QSpinBox>(*window, "txtBackupKeep")->value(), 7);
    // The folder button asks the prompter for a folder and copies the answer into the folder
    // field.
    prompter.folderAnswers = {root() + QStringLiteral("/backups")};
    QTest::mouseClick(child<QPushButton>(*window, "cmdBackupFolder"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(*window, "txtBackupFolder")->text(),
              root() + QStringLiteral("/backups"));
    time->setCurrentIndex(time->findText(QStringLiteral("11:30 PM")));
    child<QSpinBox>(*window, "txtBackupKeep")->setValue(14);
    // The two literal pieces join into "No scheduled", which the status text must contain at this
    // point.
    EXPECT_TRUE(child<QLabel>(*window, "lblBackupStatus")
                    ->text()
                    .contains(QStringLiteral("No "
                                             "scheduled")));

    // OK writes the retention of every type, including 0 for type 3, which was never shown,
    // together with the station-wide backup schedule.
    QTest::mouseClick(child<QPushButton>(*window, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(GetSetting(QStringLiteral("Label2KeepVisitsDays")), QStringLiteral("365"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label2KeepPicturesDays")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label1KeepPicturesDays")), QStringLiteral("30"));
    EXPECT_EQ(GetSetting(QStringLiteral("Label3KeepVisitsDays")), QStringLiteral("0"));
    EXPECT_EQ(GetSetting(QStringLiteral("BackupFolder")), root() + QStringLiteral("/backups"));
    EXPECT_EQ(GetSetting(QStringLiteral("BackupTime")), QStringLiteral("11:30 PM"));
    EXPECT_EQ(GetSetting(QStringLiteral("BackupKeep")), QStringLiteral("14"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(DefaultsWindowTest, AFailedScheduledBackupIsToldWhenTheDialogOpens) {
    // A stored failure text is reported once when the dialog opens, with code 48 and the failing
    // path in the message.
    writeStore("BackupLastDone=2026-03-09 10:00:00\n"
               "BackupLastFailure=3/10/2026 10:00:00 AM: error 76, Path not found: /media/usb\n");
    auto window = openWindow();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("/media/usb")));
    EXPECT_EQ(prompter.messages[0].code, 48);
    // The status shows the last-done time rewritten from its stored form into month/day/year with
    // a 12-hour clock, and then the failure note.
    const QString status = child<QLabel>(*window, "lblBackupStatus")->text();
    EXPECT_TRUE(status.contains(QStringLiteral("3/9/2026 10:00:00 AM")));
    EXPECT_TRUE(status.contains(QStringLiteral("Last attempt failed")));
}

TEST_F(DefaultsWindowTest, BackupTellsEachOutcome) {
    auto window = openWindow();
    auto* backup = child<QPushButton>(*window, "cmdBackup");
    // No folder answer is queued, so the prompt yields nothing and the backup stops with a
    // message.
    QTest::mouseClick(backup, Qt::LeftButton); // no folder chosen
    ASSERT_EQ(prompter.folderPrompts, QStringList{QStringLiteral("Select a folder to backup to.")});
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text, QStringLiteral("No folder specified to backup to."));

    const QString target = root() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(target));
    // The answer ends in a slash, and the copy must still land directly in the folder, as the file
    // check below shows.
    prompter.folderAnswers = {target + QLatin1Char('/')};
    QTest::mouseClick(backup, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(1).text, QStringLiteral("Data backup complete."));
    EXPECT_EQ(prompter.messages.at(1).title, QStringLiteral("File Backup Complete."));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/orvsecuritybe.mdb")));

    // A plain file named blocker makes the folder below impossible to create, which drives the
    // failure branch.
    writeFile(root() + QStringLiteral("/blocker"), "x");
    prompter.folderAnswers = {root() + QStringLiteral("/blocker/backup")};
    QTest::mouseClick(backup, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 3);
    EXPECT_EQ(prompter.messages.at(2).title, QStringLiteral("Backup Incomplete."));
    EXPECT_EQ(prompter.messages.at(2).code, 16);
    EXPECT_TRUE(prompter.messages.at(2).text.startsWith(
        QStringLiteral("An error occured while backing up your data.")));
}

TEST_F(DefaultsWindowTest, ClearAsksTwiceAndNeedsTheExactWord) {
    // One row in Labels gives the erase something to remove.
    ASSERT_TRUE(rawExec(QStringLiteral("INSERT INTO Labels (TypeID, Name) VALUES (0, 'Ann')")));
    auto window = openWindow();
    auto* clear = child<QPushButton>(*window, "cmdClearData");
    const auto visits = [this] {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    };
    // Near misses of the confirmation word are refused, because letter case and a trailing blank
    // both count. The row survives each of them.
    for (const char* answer : {"Erase", "erase "}) {
        prompter.messageAnswers = {AnswerYes};
        prompter.inputAnswers = {QString::fromLatin1(answer)};
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_EQ(visits(), 1) << answer;
    }
    prompter.messageAnswers = {AnswerNo};
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(prompter.inputPrompts.size(), 2); // No stops before the typed confirmation

    // Messages are cleared so that the counts below cover only the successful erase: the question
    // and then the closing notice.
    prompter.messages.clear();
    prompter.messageAnswers = {AnswerYes};
    prompter.inputAnswers = {QStringLiteral("erase")};
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(visits(), 0);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("Are you sure you want to clear out your database?"));
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Confirmation Required"));
    EXPECT_EQ(prompter.messages.at(1).text, QStringLiteral("Your data has been erased."));
    EXPECT_EQ(prompter.messages.at(1).title, QStringLiteral("Confirmation"));
}

TEST_F(DefaultsWindowTest, ImportAndSortChangeOnlyTheList) {
    const QString file = root() + QStringLiteral("/names.txt");
    // The file has CR LF line ends and a lower-case first name, so both the import's line handling
    // and the sort's ordering show in the results.
    writeFile(file, "carl Adams\r\nBob Ray");
    auto window = openWindow();
    auto* list = child<QPlainTextEdit>(*window, "txtPreload");
    prompter.fileAnswers = {FileDialogAnswer{file, 1, false}};
    prompter.messageAnswers = {AnswerYes};
    // The import asks for an existing file and a Yes to its confirmation, and the imported names
    // follow a leading empty line.
    QTest::mouseClick(child<QPushButton>(*window, "btnImportNames"), Qt::LeftButton);
    ASSERT_EQ(prompter.fileRequests.size(), 1);
    EXPECT_TRUE(prompter.fileRequests.at(0).mustExist);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Confirmation Needed"));
    EXPECT_EQ(list->toPlainText(), QStringLiteral("\ncarl Adams\nBob Ray"));

    QTest::mouseClick(child<QPushButton>(*window, "cmdSortFirst"), Qt::LeftButton);
    // A first-name sort puts Bob before carl and drops the empty line. A last-name sort puts Adams
    // before Ray.
    EXPECT_EQ(list->toPlainText(), QStringLiteral("Bob Ray\ncarl Adams"));
    QTest::mouseClick(child<QPushButton>(*window, "cmdSortLast"), Qt::LeftButton);
    EXPECT_EQ(list->toPlainText(), QStringLiteral("carl Adams\nBob Ray"));
    // Neither the import nor the sorts put type 1's list into the store.
    EXPECT_EQ(GetSetting(QStringLiteral("Label1PreloadList")), QString());
}

} // namespace
} // namespace zelkora

namespace zelkora {
namespace {

TEST_F(DefaultsWindowTest, KeyboardAloneMovesThroughTheDialogAndEnterSaves) {
    auto window = openWindow();
    // The next control Tab reaches: the focus chain without what Tab skips.
    const auto next = [&window](const char* name) {
        QWidget* from = window->findChild<QWidget*>(QLatin1String(name));
        // The walk stops when it comes back to the start, so a chain with no match ends with an
        // empty name instead of looping.
        for (QWidget* w = from ? from->nextInFocusChain() : nullptr; w && w != from;
             w = w->nextInFocusChain()) {
            // A number box's own editor is the box itself for the keyboard.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window.get()) &&
                w->isEnabled() && !w->objectName().isEmpty() &&
                !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                return w->objectName();
        }
        return QString();
    };
    // Focus moves only inside the active window, so the test waits until this one is active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Tab moves through the page shown, then to OK; Ctrl+Tab or a tap on a page's tab goes on.
    auto* pages = child<QTabWidget>(*window, "tabSettings");
    auto* typePages = child<QTabWidget>(*window, "tabLabelType");
    // On the first page, Tab goes from the last type button into the type page, from the barcode
    // box to the printers, and from the last printer to OK.
    EXPECT_EQ(next("btnLabel6"), QStringLiteral("txtTitle"));
    EXPECT_EQ(next("chkPrintBarcode"), QStringLiteral("cmbLabelPrinter"));
    EXPECT_EQ(next("cmbFallbackPrinter"), QStringLiteral("cmdOK"));
    // With the names page shown, the same kind of start point leads elsewhere, so where Tab goes
    // depends on the page shown.
    typePages->setCurrentWidget(child<QWidget>(*window, "pgNamesAndDevices"));
    EXPECT_EQ(next("btnImportNames"), QStringLiteral("cmbWebCamMode"));
    EXPECT_EQ(next("cboAutoLogoutTime"), QStringLiteral("cmdOK"));
    pages->setCurrentWidget(child<QWidget>(*window, "pgStation"));
    EXPECT_EQ(next("txtSchoolName"), QStringLiteral("txtDirector"));
    EXPECT_EQ(next("cmdClearData"), QStringLiteral("txtBackupFolder"));
    EXPECT_EQ(next("txtBackupFolder"), QStringLiteral("cmdBackupFolder"));
    EXPECT_EQ(next("txtBackupKeep"), QStringLiteral("txtKeepVisitsDays"));
    EXPECT_EQ(next("txtKeepPicturesDays"), QStringLiteral("cmdOK"));
    // Tab in the names list moves focus instead of typing a tab character.
    EXPECT_TRUE(child<QPlainTextEdit>(*window, "txtPreload")->tabChangesFocus());

    auto* company = child<QLineEdit>(*window, "txtSchoolName");
    company->setFocus(); // as Tab would: the focused type button no longer takes Enter
    company->setText(QStringLiteral("Acme"));
    // Return in the company field accepts the dialog and saves, as OK does.
    QTest::keyClick(company, Qt::Key_Return);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(GetSetting(QStringLiteral("CompanyName")), QStringLiteral("Acme"));
}

// "Test connection" tells what it found, from the fields as they stand (not yet saved).
TEST_F(DefaultsWindowTest, TestConnectionTellsWhatItFound) {
    auto window = openWindow();
    // Each case gives the host and port as typed, the expected message code and the start of the
    // expected text.
    const struct {
        const char* what;
        const char* host;
        const char* port;
        int code;
        const char* startsWith;
    } cases[] = {
        {"no server named", "", "", 64,
         "No server is named: this station keeps its visits in its own database file."},
        {"a port nobody listens on", "127.0.0.1", "1", 48, "The database server 127.0.0.1:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        child<QLineEdit>(*window, "txtDatabaseHost")->setText(QLatin1String(c.host));
        child<QLineEdit>(*window, "txtDatabasePort")->setText(QLatin1String(c.port));
        // Messages are cleared for each case, so exactly one message belongs to each click.
        prompter.messages.clear();
        child<QPushButton>(*window, "cmdTestConnection")->click();
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].code, c.code);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(QLatin1String(c.startsWith)))
            << prompter.messages[0].text.toStdString();
        // No busy cursor may remain after the check, whichever way it ended.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Testing the connection never saves the host.
    EXPECT_EQ(GetSetting(QStringLiteral("DatabaseHost")), QString());
}

} // namespace
} // namespace zelkora
