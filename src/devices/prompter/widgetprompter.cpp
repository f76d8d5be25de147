/*
 * Shows the station's prompts as modal Qt dialogs built on the stack, each call blocking in exec
 * until the dialog ends. message turns a platform code into buttons, icon and default through
 * messageBoxLayout, maps the clicked button back through messageAnswerCode and falls back to
 * defaultAnswer when nothing was clicked. openFile turns each filter pair into a Qt name filter
 * and translates the caller's 1-based filter index both ways, and openFile and browseFolder repeat
 * their instruction inside the dialog.
 */
#include "devices/prompter/widgetprompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace zelkora {

namespace {

// A message box that can refuse Escape and the close box, for button sets without a safe answer;
// QMessageBox on its own would pick one of the buttons.
class StationMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Set by message from the layout; false only for Abort/Retry/Ignore, whose escape button is
    // NoButton, and then both handlers below keep the box open.
    bool escapeAllowed = true;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!escapeAllowed && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (!escapeAllowed) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

QWidget* ownerWindow(bool owned) {
    return owned ? QApplication::activeWindow() : nullptr;
}

QString widenPattern(const QString& pattern) {
    // Example: "*.*" becomes "*", "report.*" becomes "report.* report" so a file without an
    // extension matches too, and "*.txt" is kept as is.
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    if (pattern.endsWith(QLatin1String(".*")))
        return pattern + QLatin1Char(' ') + pattern.chopped(2);
    return pattern;
}

// A kiosk may show no window titles, so the instruction the caller put in the title also stands
// inside the dialog, above everything else. The dialog is Qt's own, whose layout can take it.
void showInstructionInside(QFileDialog& dialog, const QString& instruction) {
    // Set before the layout is read so the grid belongs to Qt's own dialog; it stays set on the
    // early return, so every dialog passed here is Qt's own even with an empty instruction.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr || instruction.isEmpty())
        return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    // Each item is taken out with its grid position, then re-added one row lower, freeing row 0
    // for the label, which spans every column (column span -1).
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.append(p);
    }
    auto* label = new QLabel(instruction, &dialog);
    label->setObjectName(QStringLiteral("lblInstruction"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

} // namespace

MessageBoxLayout messageBoxLayout(int code) {
    using B = QMessageBox::StandardButton;
    MessageBoxLayout layout;
    // The low nibble picks the same button sets, in the same order, as defaultAnswer, and 0 or any
    // unlisted value gives a lone OK, so the fallback answer in message is always one of the
    // buttons shown.
    switch (code & 0x0F) {
    case 1:
        layout.buttons = {B::Ok, B::Cancel};
        layout.escapeButton = B::Cancel;
        break;
    case 2:
        layout.buttons = {B::Abort, B::Retry, B::Ignore};
        layout.escapeButton = B::NoButton;
        break;
    case 3:
        layout.buttons = {B::Yes, B::No, B::Cancel};
        layout.escapeButton = B::Cancel;
        break;
    case 4:
        layout.buttons = {B::Yes, B::No};
        layout.escapeButton = B::No;
        break;
    case 5:
        layout.buttons = {B::Retry, B::Cancel};
        layout.escapeButton = B::Cancel;
        break;
    default:
        layout.buttons = {B::Ok};
        layout.escapeButton = B::Ok;
        break;
    }
    // Bits 8 and 9 give the default's index; example: code 0x134 gives Yes/No, index 1 picks No,
    // and 0x30 (48) picks the warning icon.
    const qsizetype index = (code & 0x300) >> 8;
    layout.defaultButton = layout.buttons.at(index < layout.buttons.size() ? index : 0);
    switch (code & 0xF0) {
    case 16:
        layout.icon = QMessageBox::Critical;
        break;
    case 32:
        layout.icon = QMessageBox::Question;
        break;
    case 48:
        layout.icon = QMessageBox::Warning;
        break;
    case 64:
        layout.icon = QMessageBox::Information;
        break;
    default:
        layout.icon = QMessageBox::NoIcon;
        break;
    }
    return layout;
}

// Returns 0 for any button outside the seven answers; message reads 0 as no answer given.
int messageAnswerCode(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Cancel:
        return AnswerCancel;
    case QMessageBox::Abort:
        return AnswerAbort;
    case QMessageBox::Retry:
        return AnswerRetry;
    case QMessageBox::Ignore:
        return AnswerIgnore;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    default:
        return 0;
    }
}

QString qtNameFilter(const QString& description, const QString& patterns) {
    // Splits on ";" and on whitespace runs, dropping empty pieces, so "*.txt; *.log" gives two
    // patterns; with none left the filter becomes "*".
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    static const QRegularExpression wildcardGroup(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)$"));
    QStringList widened;
    for (const QString& pattern : patterns.split(separators, Qt::SkipEmptyParts))
        widened.append(widenPattern(pattern));
    if (widened.isEmpty())
        widened.append(QStringLiteral("*"));
    // Example: "Pictures (*.jpg)" with "*.jpg;*.*" loses its trailing group and becomes "Pictures
    // (*.jpg *)"; an empty description gives only the group.
    QString text = description.trimmed();
    text.remove(wildcardGroup);
    const QString group = QLatin1Char('(') + widened.join(QLatin1Char(' ')) + QLatin1Char(')');
    return text.isEmpty() ? group : text + QLatin1Char(' ') + group;
}

int WidgetPrompter::message(const MessageRequest& request) {
    const MessageBoxLayout layout = messageBoxLayout(request.code);
    StationMessageBox box(ownerWindow(request.owned));
    box.setWindowTitle(request.title);
    // Messages quote settings and visit data: shown as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    // Qt 6.4 gives a message box no accessible description; screen readers announce this one.
    box.setAccessibleDescription(request.text);
    box.setIcon(layout.icon);
    // Captions are matched by answer code, so one for a button outside this layout is ignored and
    // a later pair for the same code wins.
    for (const QMessageBox::StandardButton button : layout.buttons) {
        QPushButton* added = box.addButton(button);
        for (const auto& [answer, caption] : request.captions) {
            if (answer == messageAnswerCode(button))
                added->setText(caption);
        }
    }
    box.setDefaultButton(layout.defaultButton);
    // With NoButton no escape button is set, and escapeAllowed below also blocks Escape and the
    // close box, so the box ends only through a button.
    if (layout.escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(layout.escapeButton);
    box.escapeAllowed = layout.escapeButton != QMessageBox::NoButton;
    box.exec();
    // Closed some other way (the application quitting): the answer nobody gave is the default.
    QAbstractButton* clicked = box.clickedButton();
    const int answer = clicked ? messageAnswerCode(box.standardButton(clicked)) : 0;
    // Zero means no standard answer came back, so defaultAnswer gives the very button the box had
    // marked as default.
    return answer != 0 ? answer : defaultAnswer(request.code);
}

std::optional<QString> WidgetPrompter::input(const QString& prompt, const QString& title,
                                             const QString& initial) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    // Every label in the dialog is set to plain text, so the prompt is shown as typed, not as
    // markup.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<FileDialogAnswer> WidgetPrompter::openFile(const FileDialogRequest& request) {
    QFileDialog dialog(ownerWindow(request.owned));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    showInstructionInside(dialog, request.title);
    // multiSelect wins over mustExist and always asks for existing files; only the first selected
    // file is returned below.
    if (request.multiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);

    QStringList filters;
    for (const auto& [description, patterns] : request.filters)
        filters.append(qtNameFilter(description, patterns));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The caller counts from 1; example: filterIndex 2 selects filters[1], while 0 or an index
        // past the end selects the first filter.
        const qsizetype index = request.filterIndex - 1;
        dialog.selectNameFilter(filters.at(index >= 0 && index < filters.size() ? index : 0));
    }
    dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogAnswer answer;
    answer.path = dialog.selectedFiles().constFirst();
    // The chosen filter is found by its text in the list built above and returned 1-based; when it
    // is not there the caller's index comes back unchanged.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    answer.filterIndex = chosen >= 0 ? int(chosen) + 1 : request.filterIndex;
    // Qt's dialog has no read-only check box; the caller's choice stands.
    answer.readOnly = request.readOnly;
    return answer;
}

std::optional<QString> WidgetPrompter::browseFolder(const QString& prompt) {
    // Starts in the home folder with the prompt as title, and showInstructionInside below repeats
    // it inside the dialog.
    QFileDialog dialog(QApplication::activeWindow(), prompt, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    showInstructionInside(dialog, prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // value(0) is an empty string when nothing is selected, which counts as cancelled like an
    // empty path.
    const QString folder = dialog.selectedFiles().value(0);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace zelkora
