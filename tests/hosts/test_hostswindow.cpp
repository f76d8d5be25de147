// The host directory window offscreen: a host file imported through it with its report, the
// search, and a host made inactive and active again.
#include "db/dbtestsupport.h"
#include "hosts/gui/hostswindow.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace zelkora {
namespace {

using test::child;

// Fixture for the host list window; the prompter supplies file-dialog answers and records
// messages.
class HostsWindowTest : public test::DatabaseTest {
protected:
    // The display names of the hosts the window currently lists, in list order, for comparing with
    // expected lists.
    QStringList shownNames(const HostsWindow& window) {
        QStringList names;
        for (const db::Host& host : window.shown())
            names << host.displayName();
        return names;
    }
    // Answers the next host forms in turn, one for each entry of `forms`: its boxes filled with
    // the entry's texts and OK pressed, or cancelled for an empty entry.
    static void answerForms(const QList<QStringList>& forms) {
        // An empty list ends the chain, so no timer is left behind after the last form.
        if (forms.isEmpty())
            return;
        // Zero-delay timer that runs inside the host form's modal loop once the form is open; it
        // polls again while the active modal widget is not frmHost.
        QTimer::singleShot(0, [forms] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!form || form->objectName() != QLatin1String("frmHost")) {
                answerForms(forms); // not open yet
                return;
            }
            // The next answer is queued before this form closes, so a form the window opens right
            // after this one (after a refused save, for instance) is answered too.
            answerForms(forms.mid(1));
            const QStringList& values = forms.first();
            if (values.isEmpty()) {
                form->reject();
                return;
            }
            // Boxes are filled in findChildren order, which the tests take to be the form's field
            // order: last name, first name, department, e-mail, phone.
            const QList<QLineEdit*> boxes = form->findChildren<QLineEdit*>();
            for (int i = 0; i < boxes.size() && i < values.size(); ++i)
                boxes[i]->setText(values[i]);
            form->accept();
        });
    }
    test::ScriptedPrompter prompter;
};

// Import through the file dialog, with one report listing the rows that were skipped.
TEST_F(HostsWindowTest, ImportsAFileAndReportsTheSkippedRows) {
    const QString path = root() + QStringLiteral("/staff.csv");
    writeFile(path, "LastName;FirstName;Department\r\nM\xFCller;J\xFCrgen;Finance\r\n"
                    ";Nobody;Sales\r\nSvensson;Anna;Sales\r\n");
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());
    EXPECT_TRUE(window.shown().isEmpty());
    // The scripted answer to the file dialog that the Import button opens.
    prompter.fileAnswers << FileDialogAnswer{path};
    child<QPushButton>(window, "cmdImport")->click();
    // A single message carries the encoding note, the added and updated counts and each skipped
    // line.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("The host file was read as Latin-1.\n2 added, 0 updated.\n\n1 "
                             "skipped:\nline 3: no last name"));
    // Display names put the first name before the last name, and the rows are listed in the order
    // shown.
    EXPECT_EQ(shownNames(window),
              (QStringList{QStringLiteral("Jürgen Müller"), QStringLiteral("Anna Svensson")}));
    EXPECT_EQ(child<QTableWidget>(window, "lstHosts")->rowCount(), 2);
}

TEST_F(HostsWindowTest, SearchesAndDeactivatesWithoutDeleting) {
    // Three hosts in the same department, so only the last name separates them in the search.
    for (const char* name : {"Svensson", "Müller", "Berg"}) {
        db::Host host;
        host.lastName = QString::fromUtf8(name);
        host.department = QStringLiteral("Sales");
        qint32 id = 0;
        ASSERT_FALSE(db::AddHost(host, &id).isError());
    }
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());
    // "mu" matches only Müller, so the search ignores case and matches the typed u against ü.
    child<QLineEdit>(window, "txtSearch")->setText(QStringLiteral("mu"));
    EXPECT_EQ(shownNames(window), QStringList{QStringLiteral("Müller")});

    auto* list = child<QTableWidget>(window, "lstHosts");
    // The selected row sets the Activate/Deactivate button's caption.
    list->selectRow(0);
    auto* active = child<QPushButton>(window, "cmdActive");
    // An active host offers "&Deactivate".
    EXPECT_EQ(active->text(), QStringLiteral("&Deactivate"));
    active->click();
    EXPECT_TRUE(window.shown().isEmpty()); // inactive hosts are hidden at first
    child<QCheckBox>(window, "chkShowInactive")->setChecked(true);
    ASSERT_EQ(shownNames(window), QStringList{QStringLiteral("Müller")});
    EXPECT_FALSE(window.shown()[0].active);
    // Selected again, because the list was rebuilt when the checkbox changed.
    list->selectRow(0);
    EXPECT_EQ(active->text(), QStringLiteral("&Activate"));
    // Activating again, then clearing the search and hiding inactive hosts, shows all three in
    // name order; the deactivated host was kept and never deleted.
    active->click();
    child<QLineEdit>(window, "txtSearch")->clear();
    child<QCheckBox>(window, "chkShowInactive")->setChecked(false);
    EXPECT_EQ(shownNames(window), (QStringList{QStringLiteral("Berg"), QStringLiteral("Müller"),
                                               QStringLiteral("Svensson")}));
}

// A form without a last name is refused with a message; the next form adds a host, and an edit
// changes it in the database.
TEST_F(HostsWindowTest, AddsAndEditsAHostRefusingOneWithoutALastName) {
    HostsWindow window(nullptr);
    ASSERT_FALSE(window.reload().isError());
    // Last name, first name, department, e-mail, phone, in the form's order.
    answerForms({{QString(), QStringLiteral("Nobody")},
                 {QStringLiteral("Svensson"), QStringLiteral("Anna"), QStringLiteral("Sales"),
                  QStringLiteral("anna@example.test"), QStringLiteral("+1 555 0100")}});
    // The first form, which has no last name, produces the message below; the second form is then
    // answered and stored.
    child<QPushButton>(window, "cmdAdd")->click();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("The host cannot be stored: no last name."));
    // The refused form stored nothing, so only Anna Svensson is listed.
    ASSERT_EQ(window.shown().size(), 1);
    EXPECT_EQ(window.shown()[0].displayName(), QStringLiteral("Anna Svensson"));
    EXPECT_EQ(window.shown()[0].phone, QStringLiteral("+1 555 0100"));

    child<QTableWidget>(window, "lstHosts")->selectRow(0);
    // Only the first box, the last name, is filled; every other field keeps its loaded value.
    answerForms({{QStringLiteral("Svensson-Berg")}});
    child<QPushButton>(window, "cmdEdit")->click();
    std::optional<db::Host> stored;
    // The edit is checked in the database itself, not in the window's copy.
    ASSERT_FALSE(db::FindHost(window.shown()[0].id, &stored).isError());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastName, QStringLiteral("Svensson-Berg"));
    EXPECT_EQ(stored->eMail, QStringLiteral("anna@example.test"));

    // An empty entry rejects the form.
    answerForms({QStringList()}); // cancelled: nothing changes
    child<QPushButton>(window, "cmdAdd")->click();
    EXPECT_EQ(window.shown().size(), 1);
}

} // namespace
} // namespace zelkora
