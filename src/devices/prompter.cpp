/*
 * Keeps the installed prompter pointer for install and current, and derives the default button of
 * a message code.
 */
#include "devices/prompter.h"

namespace zelkora {

namespace {
Prompter* installedPrompter = nullptr;
}

int defaultAnswer(int code) {
    // Button sets in the order the platform lays them out.
    static const QList<QList<int>> buttonSets = {
        {AnswerOk},
        {AnswerOk, AnswerCancel},
        {AnswerAbort, AnswerRetry, AnswerIgnore},
        {AnswerYes, AnswerNo, AnswerCancel},
        {AnswerYes, AnswerNo},
        {AnswerRetry, AnswerCancel},
    };
    const int set = code & 0x0F;
    const QList<int>& buttons = set < buttonSets.size() ? buttonSets.at(set) : buttonSets.at(0);
    // Example: code 0x103 picks set 3 (Yes, No, Cancel) and index 1, so AnswerNo; an index or set
    // past the end falls back to the first entry.
    const int index = (code & 0x300) >> 8;
    return buttons.at(index < buttons.size() ? index : 0);
}

Prompter* Prompter::current() {
    return installedPrompter;
}

void Prompter::install(Prompter* prompter) {
    installedPrompter = prompter;
}

} // namespace zelkora
