/*
 * Checks that the prompter's folder and file dialogs show the caller's text in a label inside the
 * dialog, above its buttons, and that a save request opens the dialog in save mode. look() first
 * schedules an inspection for the next turn of the event loop and then calls the prompter. The
 * prompter's dialog runs a modal loop, and during that loop the inspection records what it sees
 * and rejects the dialog. Every prompter call here therefore returns nothing.
 */
#include "devices/prompter/widgetprompter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

// What look() found. It keeps its defaults when no dialog or no instruction label turns up.
struct Seen {
    QString instruction;
    bool instructionOnTop = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
};

// Opens a dialog through `open`, records what it shows, and cancels it.
Seen look(const std::function<void()>& open) {
    Seen seen;
    // Capturing seen by reference holds because the timer fires inside open(), before look()
    // returns.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        seen.mode = dialog->acceptMode();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblInstruction"))) {
            seen.instruction = label->text();
            // Above the file list and the buttons, where a person reads first.
            const int top = label->mapTo(dialog, QPoint(0, 0)).y();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            seen.instructionOnTop = label->isVisible() && buttons != nullptr &&
                                    top < buttons->mapTo(dialog, QPoint(0, 0)).y();
        }
        // Rejecting ends the modal loop, so open() returns.
        dialog->reject();
    });
    open();
    return seen;
}

// Without a window manager no title shows: every file and folder dialog carries the caller's
// instruction inside itself.
TEST(PromptInstructions, FileAndFolderDialogsShowTheirInstructionInside) {
    QTemporaryDir dir;
    WidgetPrompter prompter;
    const QString restore =
        QStringLiteral("Select the backup to restore: a dated folder of the scheduled backup, or "
                       "the folder Backup Data wrote to.");
    const Seen folder = look([&] { EXPECT_EQ(prompter.browseFolder(restore), std::nullopt); });
    EXPECT_EQ(folder.instruction, restore);
    EXPECT_TRUE(folder.instructionOnTop);

    // For a file dialog, the request's title is the text expected inside the dialog.
    FileDialogRequest open;
    open.title = QStringLiteral("Import Names");
    open.folder = dir.path();
    const Seen opened = look([&] { EXPECT_EQ(prompter.openFile(open), std::nullopt); });
    EXPECT_EQ(opened.instruction, QStringLiteral("Import Names"));
    EXPECT_TRUE(opened.instructionOnTop);
    EXPECT_EQ(opened.mode, QFileDialog::AcceptOpen);

    // A copy of the open request that differs only in its title and the save flag.
    FileDialogRequest save = open;
    save.title = QStringLiteral("Save as PDF");
    save.save = true;
    const Seen saved = look([&] { EXPECT_EQ(prompter.openFile(save), std::nullopt); });
    EXPECT_EQ(saved.instruction, QStringLiteral("Save as PDF"));
    EXPECT_EQ(saved.mode, QFileDialog::AcceptSave);
}

} // namespace
} // namespace zelkora
