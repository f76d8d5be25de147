// The Hosts window's Directory Settings... and Entry Form... dialogs offscreen, each answered by
// the test while it is open.
#include "checkin/labeldatasettings.h"
#include "db/dbtestsupport.h"
#include "hosts/gui/hostswindow.h"
#include "hosts/ldapsync.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace zelkora {
namespace {

using test::child;

// Fixture for the Hosts window's dialog tests on the database test base; the prompter records any
// message the window shows, and each test checks prompter.messages to prove a step stayed silent
// or reported once.
class HostsDialogsTest : public test::DatabaseTest {
protected:
    // Once the modal dialog `name` is open, hands it to `answer`, which accepts or rejects it;
    // `seen` tells whether it opened at all.
    static void answerDialog(const char* name, std::function<void(QDialog&)> answer, bool* seen) {
        // A zero-delay single shot runs on the next pass of whichever event loop is active; once
        // the button click has started the dialog's modal loop, that is the dialog's own loop, so
        // the callback runs while click() is still blocked.
        QTimer::singleShot(0, [name, answer = std::move(answer), seen]() mutable {
            // Before the dialog is shown, the active modal widget is null or some other dialog, so
            // the name check decides whether this pass is the right moment.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String(name)) {
                // Re-arms with a fresh zero timer, polling once per event-loop pass until the
                // named dialog is the active modal one.
                answerDialog(name, std::move(answer), seen); // not open yet
                return;
            }
            *seen = true;
            // The answer has to end the dialog with accept() or reject(); the modal loop only
            // returns, and the click with it, once the dialog is closed.
            answer(*dialog);
        });
    }
    // Reloads the settings store on every call, so the result shows what the Entry Form saved
    // rather than a copy held in memory; index 0 is the first label type.
    static LabelDataSettings labelType(int index) {
        cVRAXSettings settings;
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_FALSE(settings.LoadValues().isError());
        return ReadLabelDataSettings(settings, index);
    }
    test::ScriptedPrompter prompter;
};

// Stored directory settings must appear in the form; edits are kept only when the form is
// accepted.
TEST_F(HostsDialogsTest, DirectorySettingsShowsTheStoredOnesAndSavesOnlyOnOk) {
    hosts::LdapSettings stored;
    stored.uri = QStringLiteral("ldap://directory.example.test");
    stored.baseDn = QStringLiteral("ou=people,dc=example,dc=test");
    stored.bindDn = QStringLiteral("cn=reader,dc=example,dc=test");
    stored.password = QStringLiteral("s3cret");
    // Saved before the window is built, so the form has values to load when it opens.
    ASSERT_TRUE(hosts::SaveLdapSettings(stored, nullptr));
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());

    bool seen = false;
    // Queued before the click because click() does not return until the dialog closes.
    answerDialog(
        "frmHostDirectory",
        [](QDialog& form) {
            EXPECT_EQ(child<QLineEdit>(form, "txtLdapUri")->text(),
                      QStringLiteral("ldap://directory.example.test"));
            auto* password = child<QLineEdit>(form, "txtLdapPassword");
            EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
            EXPECT_EQ(password->echoMode(), QLineEdit::Password); // never shown
            EXPECT_FALSE(child<QCheckBox>(form, "chkStartTls")->isChecked());
            child<QCheckBox>(form, "chkStartTls")->setChecked(true);
            child<QLineEdit>(form, "txtLdapCaFile")->setText(QStringLiteral(" /etc/staff-ca.pem "));
            child<QLineEdit>(form, "txtLdapDepartment")->setText(QStringLiteral("ou"));
            form.accept();
        },
        &seen);
    child<QPushButton>(window, "cmdDirectory")->click();
    // Without this, a dialog that never opened would leave every check inside the lambda unrun and
    // the test would still pass.
    ASSERT_TRUE(seen);
    hosts::LdapSettings read = hosts::ReadLdapSettings();
    EXPECT_TRUE(read.startTls);
    EXPECT_EQ(read.caFile, QStringLiteral("/etc/staff-ca.pem"));
    EXPECT_EQ(read.department, QStringLiteral("ou"));
    // The password was loaded into the form and not edited, so accepting writes the same value
    // back.
    EXPECT_EQ(read.password, QStringLiteral("s3cret"));
    // Comes back as "mail" although neither the stored settings nor the form set an e-mail
    // attribute.
    EXPECT_EQ(read.eMail, QStringLiteral("mail"));

    seen = false;
    answerDialog(
        "frmHostDirectory",
        [](QDialog& form) {
            // The second opening shows the STARTTLS choice accepted the first time.
            EXPECT_TRUE(child<QCheckBox>(form, "chkStartTls")->isChecked());
            child<QLineEdit>(form, "txtLdapUri")->setText(QStringLiteral("ldap://elsewhere"));
            form.reject();
        },
        &seen);
    child<QPushButton>(window, "cmdDirectory")->click();
    ASSERT_TRUE(seen);
    // Rejecting discarded the edited URI; the stored one is unchanged, and no message was shown.
    EXPECT_EQ(hosts::ReadLdapSettings().uri, QStringLiteral("ldap://directory.example.test"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Sync needs a configured directory and reports a connection failure without touching the host
// list.
TEST_F(HostsDialogsTest, SyncAsksForTheDirectoryFirstAndTellsAFailure) {
    qint32 id = 0;
    db::Host local;
    local.lastName = QStringLiteral("Berg");
    // One local host whose state is checked after the failed sync.
    ASSERT_FALSE(db::AddHost(local, &id).isError());
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());

    // No directory set: the sync opens its settings instead, and Cancel leaves it unset.
    bool seen = false;
    answerDialog(
        "frmHostDirectory", [](QDialog& form) { form.reject(); }, &seen);
    // With no directory configured, the sync button opens the directory form instead of syncing.
    child<QPushButton>(window, "cmdSync")->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // Cancelling that form saved nothing, so the settings still count as unconfigured.
    EXPECT_FALSE(hosts::ReadLdapSettings().configured());

    // A directory nobody answers at: the failure is shown, the hosts stay as they were.
    hosts::LdapSettings s;
    s.uri = QStringLiteral("ldap://127.0.0.1:1");
    s.baseDn = QStringLiteral("dc=example,dc=test");
    s.password = QStringLiteral("s3cret");
    // Written straight to the store, so the next click finds a configured directory and attempts
    // the sync.
    ASSERT_TRUE(hosts::SaveLdapSettings(s, nullptr));
    child<QPushButton>(window, "cmdSync")->click();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QLatin1String("The staff directory at")))
        << prompter.messages[0].text.toStdString();
    // The failure text must not carry the bind password saved above.
    EXPECT_FALSE(prompter.messages[0].text.contains(QLatin1String("s3cret")));
    // The failed sync leaves the one host listed, unchanged and still active.
    ASSERT_EQ(window.shown().size(), 1);
    EXPECT_EQ(window.shown()[0].lastName, QStringLiteral("Berg"));
    EXPECT_TRUE(window.shown()[0].active);
}

// The Entry Form stores, per label type, which info field is the host question and whether free
// text is allowed.
TEST_F(HostsDialogsTest, EntryFormBindsAQuestionOfEachLabelTypeOnOk) {
    cVRAXSettings settings;
    ASSERT_FALSE(settings.LoadValues().isError());
    // Label type 1's two info titles become the numbered choices of its host-question combo box.
    settings.setLabel1Title(QStringLiteral("Visitor"));
    settings.setLabel1Info1Title(QStringLiteral("Company"));
    settings.setLabel1Info2Title(QStringLiteral("Host"));
    ASSERT_FALSE(settings.SaveValues().isError());
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());

    bool seen = false;
    answerDialog(
        "frmHostQuestions",
        [](QDialog& form) {
            // cmbHostQuestion1 belongs to the first label type: three entries, a leading one at
            // index 0 followed by the numbered info titles.
            auto* question = child<QComboBox>(form, "cmbHostQuestion1");
            EXPECT_EQ(question->currentIndex(), 0);
            EXPECT_EQ(question->count(), 3);
            EXPECT_EQ(question->itemText(1), QStringLiteral("1: Company"));
            EXPECT_EQ(question->itemText(2), QStringLiteral("2: Host"));
            EXPECT_TRUE(child<QCheckBox>(form, "chkHostFreeText1")->isChecked());
            question->setCurrentIndex(2);
            child<QCheckBox>(form, "chkHostFreeText1")->setChecked(false);
            form.accept();
        },
        &seen);
    child<QPushButton>(window, "cmdEntryForm")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(labelType(0).hostQuestion, 1);
    EXPECT_FALSE(labelType(0).hostFreeText);
    EXPECT_EQ(labelType(1).hostQuestion, -1); // the other types keep no host question
    EXPECT_TRUE(labelType(1).hostFreeText);

    // Opened again it shows what was stored; Cancel changes nothing.
    seen = false;
    answerDialog(
        "frmHostQuestions",
        [](QDialog& form) {
            auto* question = child<QComboBox>(form, "cmbHostQuestion1");
            // Reopened, the combo shows index 2 for the stored value 1, so loading maps the value
            // back by adding one.
            EXPECT_EQ(question->currentIndex(), 2);
            EXPECT_FALSE(child<QCheckBox>(form, "chkHostFreeText1")->isChecked());
            question->setCurrentIndex(0);
            child<QComboBox>(form, "cmbHostQuestion2")->setCurrentIndex(1);
            form.reject();
        },
        &seen);
    child<QPushButton>(window, "cmdEntryForm")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(labelType(0).hostQuestion, 1);
    EXPECT_EQ(labelType(1).hostQuestion, -1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
} // namespace zelkora
