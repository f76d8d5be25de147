/*
 * Adapts an open-file request to the installed Prompter. The "|" or ":" separated filter string is
 * split into description/pattern pairs, and the boolean options are merged into the flag bits. The
 * answer is then written back into the same argument struct. A missing or empty answer resets the
 * out members; a chosen file sets path, title, flags, index and the chosen filter pair.
 * BrowseForFolder hands its prompt to the same prompter.
 */
#include "commondialog/commondialog.h"

#include "devices/prompter.h"

#include <QFileInfo>

namespace zelkora {

QList<std::pair<QString, QString>> openDialogFilterPairs(const QString& filter) {
    QString converted = filter;
    // Both separators become NUL so one split covers them: "Text|*.txt:All|*.*" gives four items
    // and two pairs.
    converted.replace(QLatin1Char('|'), QChar(0));
    converted.replace(QLatin1Char(':'), QChar(0));
    const QStringList items = converted.split(QChar(0));
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < items.size(); i += 2) {
        const QString& description = items.at(i);
        if (description.isEmpty())
            break;
        // A trailing description without a pattern ends the list, as an empty item does.
        const QString pattern = i + 1 < items.size() ? items.at(i + 1) : QString();
        if (pattern.isEmpty())
            break;
        pairs.append({description, pattern});
    }
    return pairs;
}

bool ShowOpenDialog(OpenDialogArgs& args) {
    // Hook and template bits are cleared before the options are ORed in, so a caller who passes
    // them gets neither.
    int flags = args.flags & ~(OfnEnableHook | OfnEnableTemplate);
    if (args.mustExist)
        flags |= OfnFileMustExist;
    if (args.multiSelect)
        flags |= OfnAllowMultiSelect;
    if (args.readOnly)
        flags |= OfnReadOnly;
    if (args.hideReadOnly)
        flags |= OfnHideReadOnly;

    const QList<std::pair<QString, QString>> pairs = openDialogFilterPairs(args.filter);

    FileDialogRequest request;
    request.title = args.dialogTitle;
    request.folder = args.initialDir;
    request.proposedName = args.fileName;
    for (const auto& [description, pattern] : pairs)
        request.filters.append({description.trimmed(), pattern.trimmed()});
    request.filterIndex = args.filterIndex;
    request.mustExist = args.mustExist;
    request.multiSelect = args.multiSelect;
    request.readOnly = args.readOnly;
    request.hideReadOnly = args.hideReadOnly;
    request.defaultExtension = args.defaultExt;
    request.owned = args.owned;

    Prompter* prompter = Prompter::current();
    const std::optional<FileDialogAnswer> answer =
        prompter ? prompter->openFile(request) : std::nullopt;
    if (!answer || answer->path.isEmpty()) {
        args.fileName.clear();
        args.fileTitle.clear();
        args.filter.clear();
        args.flags = 0;
        args.filterIndex = -1;
        return false;
    }

    // The read-only bit comes back as the user left the check box.
    flags = answer->readOnly ? flags | OfnReadOnly : flags & ~OfnReadOnly;
    args.fileName = answer->path;
    args.fileTitle = QFileInfo(answer->path).fileName();
    args.flags = flags;
    args.filterIndex = answer->filterIndex;
    // filterIndex is 1-based: an answer of 2 selects pairs[1]; 0 or anything past the last pair
    // leaves the filter empty.
    const qsizetype index = answer->filterIndex - 1;
    args.filter = index >= 0 && index < pairs.size()
                      ? pairs.at(index).first + QChar(0) + pairs.at(index).second
                      : QString();
    // Taken from the final flags, so it reflects the check box as the user left it, not the value
    // passed in.
    args.readOnly = (flags & OfnReadOnly) != 0;
    return true;
}

QString BrowseForFolder(bool owned, const QString& prompt) {
    Q_UNUSED(owned);
    Prompter* prompter = Prompter::current();
    const std::optional<QString> folder = prompter ? prompter->browseFolder(prompt) : std::nullopt;
    return folder.value_or(QString());
}

} // namespace zelkora
