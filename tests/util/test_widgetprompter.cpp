/*
 * Tests the Qt widgets prompter in several parts. They cover how a platform message code becomes
 * buttons, an icon, a default and an escape button, and which answer code each button gives. They
 * also cover how file filters are rewritten for Qt, and how the message box, input dialog and file
 * and folder dialogs behave when a test clicks, types or cancels. Every dialog test first arms
 * whenModal and then calls the prompter. The prompter's modal loop runs the armed action, which
 * must end the dialog so the call returns and its result can be checked.
 */
#include "devices/prompter/widgetprompter.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using B = QMessageBox::StandardButton;

// Runs `action` on the modal dialog the code under test opens, as soon as its event loop runs.
// A dialog the action leaves open is closed on the next turn of the loop so a broken case fails
// instead of hanging.
template <class Dialog>
void whenModal(std::function<void(Dialog*)> action) {
    // A zero-length timer fires only once control returns to an event loop, which here is the loop
    // the dialog's exec() starts.
    QTimer::singleShot(0, [action] {
        // QPointer becomes null if the dialog is deleted, so the later check never touches a
        // destroyed widget.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        Dialog* dialog = qobject_cast<Dialog*>(modal.data());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the expected kind";
            // A dialog of another kind is still closed, so the call under test returns and the
            // test goes on.
            if (auto* other = qobject_cast<QDialog*>(modal.data()))
                other->done(0);
            return;
        }
        action(dialog);
        QTimer::singleShot(0, [modal] {
            if (modal && modal->isVisible()) {
                ADD_FAILURE() << "dialog left open";
                if (auto* open = qobject_cast<QDialog*>(modal.data()))
                    open->done(0);
            }
        });
    });
}

// QFileDialog hides accept(); the public QDialog slot still runs its checks.
void accept(QFileDialog* dialog) {
    // accept() is virtual, so a call through QDialog still reaches the file dialog's own version,
    // which raises the missing-file warning checked in MustExistRefusesAMissingFile.
    static_cast<QDialog*>(dialog)->accept();
}

// Press and release go straight to the widget through sendEvent, so the widget handles the key
// before pressKey returns.
void pressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// One expected result of messageBoxLayout for a code: the buttons in order, the icon, the button
// Enter picks and the button Escape picks. The escape entry is NoButton where Escape does nothing.
struct LayoutCase {
    int code;
    QList<B> buttons;
    QMessageBox::Icon icon;
    B defaultButton;
    B escapeButton;
};

TEST(MessageBoxLayout, MapsPlatformCodes) {
    using I = QMessageBox::Icon;
    // In this table the low digit picks the buttons, and 6 falls back to Ok alone. 16, 48 and 64
    // give Critical, Warning and Information, 36 = 32 + 4 gives Question with Yes and No, and 80 =
    // 64 + 16 gives no icon. Adding 0x100 moves the default to the second button and 0x200 to the
    // third, so 0x100 + 4 defaults to No. 0x300, or a missing third button, falls back to the
    // first. Escape picks Cancel where there is one, else No, else Ok, and nothing for Abort,
    // Retry, Ignore.
    const std::vector<LayoutCase> cases = {
        {0, {B::Ok}, I::NoIcon, B::Ok, B::Ok},
        {1, {B::Ok, B::Cancel}, I::NoIcon, B::Ok, B::Cancel},
        {2, {B::Abort, B::Retry, B::Ignore}, I::NoIcon, B::Abort, B::NoButton},
        {3, {B::Yes, B::No, B::Cancel}, I::NoIcon, B::Yes, B::Cancel},
        {4, {B::Yes, B::No}, I::NoIcon, B::Yes, B::No},
        {5, {B::Retry, B::Cancel}, I::NoIcon, B::Retry, B::Cancel},
        {6, {B::Ok}, I::NoIcon, B::Ok, B::Ok},
        {16, {B::Ok}, I::Critical, B::Ok, B::Ok},
        {36, {B::Yes, B::No}, I::Question, B::Yes, B::No},
        {48, {B::Ok}, I::Warning, B::Ok, B::Ok},
        {51, {B::Yes, B::No, B::Cancel}, I::Warning, B::Yes, B::Cancel},
        {52, {B::Yes, B::No}, I::Warning, B::Yes, B::No},
        {64, {B::Ok}, I::Information, B::Ok, B::Ok},
        {65, {B::Ok, B::Cancel}, I::Information, B::Ok, B::Cancel},
        {80, {B::Ok}, I::NoIcon, B::Ok, B::Ok},
        {0x100 + 4, {B::Yes, B::No}, I::NoIcon, B::No, B::No},
        {0x100 + 3, {B::Yes, B::No, B::Cancel}, I::NoIcon, B::No, B::Cancel},
        {0x200 + 3, {B::Yes, B::No, B::Cancel}, I::NoIcon, B::Cancel, B::Cancel},
        {0x200 + 2, {B::Abort, B::Retry, B::Ignore}, I::NoIcon, B::Ignore, B::NoButton},
        // A default button the box does not have falls back to the first.
        {0x200 + 4, {B::Yes, B::No}, I::NoIcon, B::Yes, B::No},
        {0x300 + 3, {B::Yes, B::No, B::Cancel}, I::NoIcon, B::Yes, B::Cancel},
        {0x100 + 0, {B::Ok}, I::NoIcon, B::Ok, B::Ok},
    };
    for (const LayoutCase& c : cases) {
        const MessageBoxLayout layout = messageBoxLayout(c.code);
        EXPECT_EQ(layout.buttons, c.buttons) << c.code;
        EXPECT_EQ(layout.icon, c.icon) << c.code;
        EXPECT_EQ(layout.defaultButton, c.defaultButton) << c.code;
        EXPECT_EQ(layout.escapeButton, c.escapeButton) << c.code;
        // The default button is the answer a prompter-less run gives too.
        EXPECT_EQ(messageAnswerCode(layout.defaultButton), defaultAnswer(c.code)) << c.code;
    }
}

TEST(MessageAnswerCode, PlatformCodes) {
    // Each of these standard buttons maps to its platform answer code. A button outside that set,
    // such as Save, gives 0.
    const std::vector<std::pair<B, int>> cases = {
        {B::Ok, 1},     {B::Cancel, 2}, {B::Abort, 3}, {B::Retry, 4},
        {B::Ignore, 5}, {B::Yes, 6},    {B::No, 7},    {B::Save, 0},
    };
    for (const auto& [button, code] : cases)
        EXPECT_EQ(messageAnswerCode(button), code) << code;
}

struct FilterCase {
    const char* description;
    const char* patterns;
    const char* expected;
};

TEST(QtNameFilter, ConvertsFilterPairs) {
    // The result is the trimmed description, a space, and the patterns in brackets, split at
    // semicolons and joined by spaces. *.* becomes *, an empty pattern list gives *, and names.*
    // also adds names, so that a file without an extension matches. A bracket in the description
    // that already holds the patterns is replaced, so "All (*.*)" turns into "All (*)" instead of
    // carrying two brackets.
    const std::vector<FilterCase> cases = {
        {"All (*.*)", "*.*", "All (*)"},
        {"Text files", "*.txt", "Text files (*.txt)"},
        {"Pictures (*.jpg;*.bmp)", "*.jpg;*.bmp", "Pictures (*.jpg *.bmp)"},
        {"  Names  ", " *.txt ; *.csv ", "Names (*.txt *.csv)"},
        {"Names", "names.*", "Names (names.* names)"},
        // A bracket that holds no pattern belongs to the description.
        {"Export (tab separated)", "*.txt", "Export (tab separated) (*.txt)"},
        {"", "*.txt", "(*.txt)"},
        {"Anything", "", "Anything (*)"},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(qtNameFilter(QString::fromLatin1(c.description), QString::fromLatin1(c.patterns)),
                  QString::fromLatin1(c.expected))
            << c.description;
}

// What the test does to the box: click a button, or press a key.
struct ClickCase {
    int code;
    B click; // NoButton: press `key` instead
    int key;
    // The platform answer code that message() must return.
    int expected;
};

TEST(WidgetPrompter, MessageBoxReturnsThePlatformCodeOfTheButton) {
    const int none = 0;
    // Escape answers with the escape button and Return with the default one. On code 0, Escape
    // still gives Ok (1). With 0x101, Return gives Cancel (2), and with 0x103, Return gives No
    // (7).
    const std::vector<ClickCase> cases = {
        {0, B::Ok, none, 1},
        {0, B::NoButton, Qt::Key_Escape, 1},
        {1, B::Ok, none, 1},
        {1, B::Cancel, none, 2},
        {1, B::NoButton, Qt::Key_Escape, 2},
        {1, B::NoButton, Qt::Key_Return, 1},
        {0x101, B::NoButton, Qt::Key_Return, 2},
        {2, B::Abort, none, 3},
        {2, B::Retry, none, 4},
        {2, B::Ignore, none, 5},
        {0x202, B::NoButton, Qt::Key_Return, 5},
        {35, B::Yes, none, 6},
        {35, B::No, none, 7},
        {35, B::Cancel, none, 2},
        {35, B::NoButton, Qt::Key_Escape, 2},
        {0x103, B::NoButton, Qt::Key_Return, 7},
        {36, B::Yes, none, 6},
        {36, B::No, none, 7},
        {36, B::NoButton, Qt::Key_Escape, 7},
        {0x124, B::NoButton, Qt::Key_Return, 7}, // a destructive question: Enter says No
        {5, B::Retry, none, 4},
        {5, B::Cancel, none, 2},
        {5, B::NoButton, Qt::Key_Escape, 2},
    };
    WidgetPrompter prompter;
    for (const ClickCase& c : cases) {
        const MessageBoxLayout layout = messageBoxLayout(c.code);
        // The lambda takes c and layout by reference. That holds because it runs inside message()
        // below, within the same pass of the loop.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            QList<B> shown;
            // The buttons are compared as a set, since the box may order them by platform
            // convention instead of following the layout.
            for (QAbstractButton* button : box->buttons())
                shown.append(box->standardButton(button));
            EXPECT_EQ(shown.size(), layout.buttons.size()) << c.code;
            for (const B button : layout.buttons)
                EXPECT_TRUE(shown.contains(button)) << c.code;
            if (c.click != B::NoButton)
                box->button(c.click)->click();
            else
                pressKey(box, c.key);
        });
        // The three-field request leaves the owner flag and the captions at their defaults.
        EXPECT_EQ(
            prompter.message({QStringLiteral("Question?"), c.code, QStringLiteral("Zelkora")}),
            c.expected)
            << "code " << c.code << " key " << c.key;
    }
}

TEST(WidgetPrompter, AbortRetryIgnoreCannotBeEscaped) {
    WidgetPrompter prompter;
    whenModal<QMessageBox>([](QMessageBox* box) {
        // With no escape button, neither Escape nor close() ends the box; only a button click
        // does.
        pressKey(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible());
        box->close();
        EXPECT_TRUE(box->isVisible());
        box->button(B::Retry)->click();
    });
    EXPECT_EQ(prompter.message({QStringLiteral("Disk not ready."), 2, QStringLiteral("Backup")}),
              AnswerRetry);
}

TEST(WidgetPrompter, MessageBoxShowsTextTitleIconAndOwner) {
    // An owned box is parented to the active window, so the test shows a window and makes it
    // active first.
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);

    WidgetPrompter prompter;
    for (const bool owned : {true, false}) {
        whenModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Data backup complete."));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Zelkora"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->textFormat(), Qt::PlainText) << "messages quote visit data";
            EXPECT_EQ(box->parentWidget(), owned ? &window : nullptr);
            // Screen readers announce the message itself.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(accessible, nullptr);
            EXPECT_TRUE(accessible->text(QAccessible::Description)
                            .contains(QStringLiteral("Data backup complete.")))
                << qPrintable(accessible->text(QAccessible::Description));
            box->button(B::Ok)->click();
        });
        // 64 gives the Information icon with Ok alone, as the layout table maps it.
        EXPECT_EQ(prompter.message({QStringLiteral("Data backup complete."), 64,
                                    QStringLiteral("Zelkora"), owned}),
                  AnswerOk);
    }
}

TEST(WidgetPrompter, InputBoxReturnsTheTextOrNothing) {
    WidgetPrompter prompter;
    whenModal<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Type erase to confirm."));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Confirmation Needed"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("start"));
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "prompts are shown as typed";
        // Replacing the initial value shows that input() returns what the dialog holds when it is
        // accepted, not the text it started with.
        dialog->setTextValue(QStringLiteral("erase"));
        dialog->accept();
    });
    EXPECT_EQ(prompter.input(QStringLiteral("Type erase to confirm."),
                             QStringLiteral("Confirmation Needed"), QStringLiteral("start")),
              std::optional<QString>(QStringLiteral("erase")));

    // A rejected dialog gives nullopt, not an empty string.
    whenModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(prompter.input(QStringLiteral("p"), QStringLiteral("t"), QString()), std::nullopt);
}

// Each test gets a fresh temporary folder holding an empty names.txt. request() describes an
// import with every option set.
class FileDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file only has to exist for the mustExist check, so it is opened for writing and left
    // empty when the QFile goes out of scope.
    void SetUp() override {
        QFile file(path("names.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request() const {
        FileDialogRequest r;
        r.title = QStringLiteral("Import Names");
        r.folder = dir.path();
        r.proposedName = QStringLiteral("VRAX Names.txt");
        r.filters = {{QStringLiteral("Text (*.txt)"), QStringLiteral("*.txt")},
                     {QStringLiteral("All (*.*)"), QStringLiteral("*.*")}};
        // The index counts from one, so 2 selects the second filter, All.
        r.filterIndex = 2;
        r.mustExist = true;
        r.readOnly = true;
        r.defaultExtension = QStringLiteral("txt");
        return r;
    }
};

TEST_F(FileDialogTest, OpenFileSetsUpTheDialogAndReturnsTheChoice) {
    WidgetPrompter prompter;
    whenModal<QFileDialog>([this](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import Names"));
        // The filter pairs arrive as Qt filters, with *.* rewritten to *.
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("All (*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All (*)"));
        // mustExist turns into ExistingFile mode.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        dialog->selectNameFilter(QStringLiteral("Text (*.txt)"));
        dialog->selectFile(path("names.txt"));
        accept(dialog);
    });
    const std::optional<FileDialogAnswer> answer = prompter.openFile(request());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->path, path("names.txt"));
    // Choosing the first filter comes back as 1, counted from one like filterIndex in the request.
    EXPECT_EQ(answer->filterIndex, 1);
    // readOnly comes back as it was requested; the test does not change it in the dialog.
    EXPECT_TRUE(answer->readOnly);
}

TEST_F(FileDialogTest, MustExistRefusesAMissingFile) {
    WidgetPrompter prompter;
    whenModal<QFileDialog>([this](QFileDialog* dialog) {
        // Qt warns about the missing file in a box of its own, over the dialog.
        bool warned = false;
        // Armed inside the file dialog's action. The warning box opens its own modal loop during
        // accept(), and that loop fires this timer.
        whenModal<QMessageBox>([&warned](QMessageBox* warning) {
            warned = true;
            warning->done(0);
        });
        dialog->selectFile(path("missing.txt"));
        accept(dialog);
        // Checked after accept() returns, by which time the warning has been seen and dismissed.
        EXPECT_TRUE(warned);
        // The refusal leaves the file dialog open, so the test rejects the dialog itself.
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    EXPECT_EQ(prompter.openFile(request()), std::nullopt);
}

TEST_F(FileDialogTest, CancelledOpenFileGivesNothing) {
    WidgetPrompter prompter;
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(prompter.openFile(request()), std::nullopt);
}

TEST_F(FileDialogTest, BrowseFolderUsesThePromptAndReturnsTheFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("backup")));
    WidgetPrompter prompter;
    whenModal<QFileDialog>([this](QFileDialog* dialog) {
        // Here the prompt becomes the window title; test_promptinstructions checks that it also
        // appears inside the dialog.
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a folder to backup to."));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // Accepting in Directory mode returns the folder the dialog is showing.
        dialog->setDirectory(path("backup"));
        accept(dialog);
    });
    EXPECT_EQ(prompter.browseFolder(QStringLiteral("Select a folder to backup to.")),
              std::optional<QString>(path("backup")));

    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(prompter.browseFolder(QStringLiteral("Select a folder to export to.")), std::nullopt);
}

} // namespace
} // namespace zelkora
