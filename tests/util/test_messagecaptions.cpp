// A message box whose buttons carry the station's own captions still answers with the standard
// button's code.
#include "devices/prompter/widgetprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

// Each case opens the same box and clicks one button, and reads the captions before the click, so
// every case checks the labels as well as the answer.
TEST(MessageCaptions, OwnCaptionsReplaceTheStandardOnesAndKeepTheAnswers) {
    using B = QMessageBox::StandardButton;
    struct Case {
        B click;
        int answer;
    };
    const Case cases[] = {
        {B::Retry, AnswerRetry}, {B::Ignore, AnswerIgnore}, {B::Abort, AnswerAbort}};
    WidgetPrompter prompter;
    for (const Case& c : cases) {
        QStringList shown;
        // Fires once message() has entered the box's modal loop, which is when the box is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The captions are read in a fixed order, Abort, Retry, Ignore, whatever order the box
            // lays its buttons out in. The ampersands Qt may add as shortcut marks are dropped
            // before the texts are compared.
            for (const B button : {B::Abort, B::Retry, B::Ignore})
                shown.append(box->button(button)->text().remove(QLatin1Char('&')));
            box->button(c.click)->click();
        });
        // 2 | 16 asks for the Abort, Retry and Ignore buttons with the Critical icon, as
        // messageBoxLayout maps 2 and 16. The list pairs answer codes with captions, and Abort
        // gets none.
        const int answer =
            prompter.message({QStringLiteral("The badge did not print."),
                              2 | 16,
                              QStringLiteral("Zelkora"),
                              false,
                              {{AnswerIgnore, QStringLiteral("Check in without a badge")},
                               {AnswerRetry, QStringLiteral("Retry")}}});
        // The answer is the standard button's code, even for Ignore, whose caption was replaced.
        EXPECT_EQ(answer, c.answer);
        // The button without a caption of its own keeps Qt's.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Abort"), QStringLiteral("Retry"),
                                      QStringLiteral("Check in without a badge")}));
    }
}

} // namespace
} // namespace zelkora
