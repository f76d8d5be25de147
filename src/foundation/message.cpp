#include "foundation/message.h"

#include "devices/prompter.h"
#include "foundation/log.h"
#include "util/product.h"

#include <cstdio>

namespace zelkora {

int ShowMessage(const QString& prompt, int code, const QString& title, bool owned) {
    WriteLog(QStringLiteral("About to MsgBox..."));
    const MessageRequest request{
        prompt, code, title.isEmpty() ? QString::fromLatin1(kProgramTitle) : title, owned};
    if (Prompter* prompter = Prompter::current())
        return prompter->message(request);

    // Nobody to ask: keep the message where support staff find it and take the default button.
    WriteLog(QStringLiteral("MsgBox without a display: ") + request.title + QStringLiteral(": ") +
             prompt);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(prompt));
    return defaultAnswer(code);
}

void ShowFailure(const QString& what, const StationError& error, const QString& title) {
    const QString crLf = QStringLiteral("\r\n");
    ShowMessage(what + crLf + crLf + QStringLiteral("Error: ") + QString::number(error.number) +
                    crLf + QStringLiteral("Description: ") + error.description,
                MsgOk | MsgCritical, title, true);
}

} // namespace zelkora
