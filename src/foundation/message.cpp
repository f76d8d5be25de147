/*
 * Every message box goes through showRequest. Both ShowMessage overloads log first, swap an empty
 * title for the program title and pack a MessageRequest. ShowFailure builds an error text and
 * sends it through the first overload as a critical, owned box.
 */
#include "foundation/message.h"

#include "devices/prompter.h"
#include "foundation/log.h"
#include "util/product.h"

#include <cstdio>

namespace zelkora {

namespace {

int showRequest(const MessageRequest& request) {
    const QString& prompt = request.text;
    const int code = request.code;
    // When a prompter is installed, its answer is returned unchanged; the fallback below runs only
    // when current() yields null.
    if (Prompter* prompter = Prompter::current())
        return prompter->message(request);

    // Nobody to ask: keep the message where support staff find it and take the default button.
    WriteLog(QStringLiteral("MsgBox without a display: ") + request.title + QStringLiteral(": ") +
             prompt);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(prompt));
    // defaultAnswer gets the whole combined code, so the button set and any default-button flag
    // are both in it.
    return defaultAnswer(code);
}

QString titleOrProgram(const QString& title) {
    // Example: ShowMessage(text) with its default empty title shows kProgramTitle.
    return title.isEmpty() ? QString::fromLatin1(kProgramTitle) : title;
}

} // namespace

int ShowMessage(const QString& prompt, int code, const QString& title, bool owned) {
    WriteLog(QStringLiteral("About to MsgBox..."));
    return showRequest({prompt, code, titleOrProgram(title), owned});
}

int ShowMessage(const QString& prompt, int code, const QString& title,
                const QList<std::pair<int, QString>>& captions) {
    WriteLog(QStringLiteral("About to MsgBox..."));
    // owned is always false here, so a box with custom captions is never tied to the active
    // window.
    return showRequest({prompt, code, titleOrProgram(title), false, captions});
}

void ShowFailure(const QString& what, const StationError& error, const QString& title) {
    const QString crLf = QStringLiteral("\r\n");
    // Example: "Save failed" with error 53 gives "Save failed", a blank line, "Error: 53", then
    // "Description: " and the text, with CR LF breaks.
    ShowMessage(what + crLf + crLf + QStringLiteral("Error: ") + QString::number(error.number) +
                    crLf + QStringLiteral("Description: ") + error.description,
                MsgOk | MsgCritical, title, true);
}

} // namespace zelkora
