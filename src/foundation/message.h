#pragma once

#include "util/error.h"

#include <QList>
#include <QString>
#include <utility>

namespace zelkora {

// The common message box. Writes "About to MsgBox...", shows the box through the installed
// prompter (owned by the active window when `owned`), and returns the platform code of the
// button pressed. Without a prompter (no GUI, a script) the message is logged and answered with
// its default button. An empty title means the program title.
int ShowMessage(const QString& prompt, int code = 0, const QString& title = {}, bool owned = false);

// The common message box with captions of the station's own on some of its buttons, by the
// answer code each button returns (AnswerIgnore: "Check in without a badge").
int ShowMessage(const QString& prompt, int code, const QString& title,
                const QList<std::pair<int, QString>>& captions);

// A failure told the same way everywhere: `what` went wrong, then the error's number and
// description on lines of their own, as a critical message owned by the active window.
void ShowFailure(const QString& what, const StationError& error, const QString& title = {});

// Message-box codes the system uses.
enum MessageCode {
    MsgOk = 0,
    MsgOkCancel = 1,
    MsgYesNoCancel = 3,
    MsgYesNo = 4,
    MsgCritical = 16,
    MsgQuestion = 32,
    MsgExclamation = 48,
    MsgInformation = 64,
    MsgDefaultButton2 = 256, // the second button is the default (Enter presses it)
    MsgDefaultButton3 = 512,
};

// A question whose Yes destroys data (erase, restore, clear): Yes and No with No the default, so
// that Enter never confirms it.
inline constexpr int kDestructiveQuestion = MsgYesNo | MsgQuestion | MsgDefaultButton2;

} // namespace zelkora
