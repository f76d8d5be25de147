/*
 * Tests CheckAdminPassword in two forms. One takes a bypass value and an asker callback and only
 * decides. The other takes a parent widget, reads the bypass setting and shows the real
 * PasswordWindow modally. Any refusal must leave exactly one "Incorrect Password" message, which
 * ScriptedPrompter records while it is in scope. The window tests cannot type before the window
 * exists, so a zero-interval timer polls from inside the modal loop and acts once the window is
 * the active modal widget.
 */
#include "app/gui/passwordwindow.h"
#include "app/home/passwordgate.h"
#include "foundation/message.h"
#include "settings/settingsstore.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace zelkora {
namespace {

// The refusal text is compared exactly, so the two spaces after the first period are part of what
// the gate must show.
const QString kWrongPasswordText = QStringLiteral("Password Incorrect.  Please try again.");

// One row: the bypass value, what the asker returns, whether access is expected, and whether the
// asker should be called at all.
struct GateCase {
    const char* name;
    QString bypass;
    std::optional<QString> answer; // nullopt: Cancel
    bool allowed;
    bool asked;
};

class PasswordGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(PasswordGateTest, DecidesAndReportsARefusal) {
    const GateCase& c = GetParam();
    // The prompter must exist before the call so that the refusal message is recorded instead of
    // shown.
    test::ScriptedPrompter prompter;
    int asked = 0;
    // The lambda counts its calls, so the test can tell a bypass, which never asks, from an ask.
    const bool allowed = CheckAdminPassword(c.bypass, [&] {
        ++asked;
        return c.answer;
    });

    EXPECT_EQ(allowed, c.allowed);
    // The gate asks at most once per call; there is no retry loop on a wrong answer.
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    if (c.allowed) {
        EXPECT_TRUE(prompter.messages.isEmpty());
        return;
    }
    // Wrong text, empty text and Cancel all end in the same single message.
    ASSERT_EQ(prompter.messages.size(), 1);
    const MessageRequest& shown = prompter.messages.first();
    EXPECT_EQ(shown.text, kWrongPasswordText);
    EXPECT_EQ(shown.title, QStringLiteral("Incorrect Password"));
    // The code combines a button flag and an icon flag with bitwise OR.
    EXPECT_EQ(shown.code, MsgOk | MsgInformation);
    EXPECT_TRUE(shown.owned);
}

// Matching is exact: "trvk" fails on case and "TRVK " on the trailing blank. The bypass compares
// as text, not as a number. Only "0" asks here, while "00", which is numerically zero, and "0 "
// both skip the asker.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordGateTest,
    ::testing::Values(
        GateCase{"RightPassword", QStringLiteral("0"), QStringLiteral("TRVK"), true, true},
        GateCase{"LowerCaseRefused", QStringLiteral("0"), QStringLiteral("trvk"), false, true},
        GateCase{"TrailingBlankRefused", QStringLiteral("0"), QStringLiteral("TRVK "), false, true},
        GateCase{"EmptyRefused", QStringLiteral("0"), QString(), false, true},
        GateCase{"CancelRefused", QStringLiteral("0"), std::nullopt, false, true},
        GateCase{"BypassOne", QStringLiteral("1"), std::nullopt, true, false},
        GateCase{"BypassDoubleZero", QStringLiteral("00"), std::nullopt, true, false},
        GateCase{"BypassZeroWithBlank", QStringLiteral("0 "), std::nullopt, true, false}),
    [](const ::testing::TestParamInfo<GateCase>& row) { return std::string(row.param.name); });

// Each call is judged alone; no earlier answer carries over to the next.
TEST(PasswordGate, JudgesEachAskOnItsOwnAnswer) {
    test::ScriptedPrompter prompter;
    EXPECT_FALSE(CheckAdminPassword(QStringLiteral("0"), [] { return QStringLiteral("guess"); }));

    // Cancel is judged on nothing entered, not on the previous guess.
    EXPECT_FALSE(CheckAdminPassword(QStringLiteral("0"), [] { return std::optional<QString>(); }));

    // Nothing is remembered between guarded actions: the second one asks again.
    int asked = 0;
    const auto right = [&] {
        ++asked;
        return QStringLiteral("TRVK");
    };
    EXPECT_TRUE(CheckAdminPassword(QStringLiteral("0"), right));
    EXPECT_TRUE(CheckAdminPassword(QStringLiteral("0"), right));
    EXPECT_EQ(asked, 2);
    // Nor does a right password let a later Cancel through.
    EXPECT_FALSE(CheckAdminPassword(QStringLiteral("0"), [] { return std::optional<QString>(); }));
}

// A default-constructed, empty PasswordAsker is refused with the usual message rather than being
// called.
TEST(PasswordGate, WithoutAnAskerNobodyGetsThrough) {
    test::ScriptedPrompter prompter;
    EXPECT_FALSE(CheckAdminPassword(QStringLiteral("0"), PasswordAsker()));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.first().text, kWrongPasswordText);
}

// The real window, driven while its modal loop runs.
class PasswordWindowTest : public test::StationTest {
protected:
    // Runs `act` on the password window as soon as it is shown modally.
    void whenShown(std::function<void(PasswordWindow*)> act) {
        // The timer is parented to qApp and owns its own cleanup. With interval 0 it fires on
        // every pass of whatever event loop is running, including the modal loop that
        // CheckAdminPassword starts. That is why whenShown must be called before
        // CheckAdminPassword.
        auto* poll = new QTimer(qApp);
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act] {
            // activeModalWidget is null until the dialog's loop begins, and the cast fails for any
            // other modal widget, so those ticks just return.
            auto* window = qobject_cast<PasswordWindow*>(QApplication::activeModalWidget());
            if (!window)
                return;
            // The timer is stopped and deleted before act runs, so it cannot fire again and act
            // twice. deleteLater is used because this code runs inside the timer's own slot.
            poll->deleteLater();
            poll->stop();
            ++m_shown;
            act(window);
        });
        poll->start();
    }

    // sendEvent delivers both events synchronously, so the dialog has reacted by the time press
    // returns.
    static void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }

    // Finds the box by object name; callers that do not check may get null if the name changes.
    static QLineEdit* text(QWidget* window) {
        return window->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    }

    int m_shown = 0;
    test::ScriptedPrompter m_prompter;
};

TEST_F(PasswordWindowTest, BypassSettingSkipsTheWindow) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("BypassVRAXPassword"), QStringLiteral("00")));
    // The cast picks the overload that takes a parent widget, with no owner here.
    EXPECT_TRUE(CheckAdminPassword(static_cast<QWidget*>(nullptr)));
    EXPECT_EQ(m_shown, 0);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(PasswordWindowTest, EnterInTheTextBoxActsAsOk) {
    QWidget owner;
    owner.show();
    whenShown([&owner](PasswordWindow* window) {
        EXPECT_EQ(window->parentWidget(), &owner);
        EXPECT_TRUE(window->isModal());
        QLineEdit* box = text(window);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->setText(QStringLiteral("TRVK"));
        // Password echo mode masks each character, so four typed characters display as four
        // asterisks.
        EXPECT_EQ(box->displayText(), QStringLiteral("****"));
        press(box, Qt::Key_Return);
    });
    EXPECT_TRUE(CheckAdminPassword(&owner));
    EXPECT_EQ(m_shown, 1);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // Closing stores the window's position.
    EXPECT_FALSE(GetSetting(QStringLiteral("frmPasswordWidth")).isEmpty());
}

// Key_Enter is the keypad key, unlike Key_Return in the test above. With focus on Cancel it is
// still expected to accept.
TEST_F(PasswordWindowTest, EnterOnCancelStillActsAsOk) {
    whenShown([](PasswordWindow* window) {
        text(window)->setText(QStringLiteral("TRVK"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        cancel->setFocus();
        press(cancel, Qt::Key_Enter);
    });
    EXPECT_TRUE(CheckAdminPassword(static_cast<QWidget*>(nullptr)));
}

TEST_F(PasswordWindowTest, CancelAndEscapeRefuseWithTheMessage) {
    // The correct password is typed in both cases, so the refusal can only come from the way the
    // window was left.
    const std::vector<std::function<void(PasswordWindow*)>> ways = {
        [](PasswordWindow* window) {
            text(window)->setText(QStringLiteral("TRVK"));
            window->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        },
        [](PasswordWindow* window) {
            text(window)->setText(QStringLiteral("TRVK"));
            press(text(window), Qt::Key_Escape);
        },
    };
    for (const auto& way : ways) {
        // Cleared so that each way's message count starts at zero.
        m_prompter.messages.clear();
        // A fresh timer is needed each round, because the previous one deleted itself after
        // acting.
        whenShown(way);
        EXPECT_FALSE(CheckAdminPassword(static_cast<QWidget*>(nullptr)));
        ASSERT_EQ(m_prompter.messages.size(), 1);
        EXPECT_EQ(m_prompter.messages.first().text, kWrongPasswordText);
    }
}

TEST_F(PasswordWindowTest, WrongPasswordByOkButtonIsRefused) {
    whenShown([](PasswordWindow* window) {
        text(window)->setText(QStringLiteral("trvk"));
        window->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    EXPECT_FALSE(CheckAdminPassword(static_cast<QWidget*>(nullptr)));
    ASSERT_EQ(m_prompter.messages.size(), 1);
    EXPECT_EQ(m_prompter.messages.first().title, QStringLiteral("Incorrect Password"));
}

// This test does not call exec, so no modal loop runs; the window is only inspected.
TEST_F(PasswordWindowTest, ControlsCarryTheirNamesCaptionsAndTabOrder) {
    PasswordWindow window;
    EXPECT_EQ(window.objectName(), QStringLiteral("frmPassword"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Password Required"));
    auto* ok = window.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    QLineEdit* box = text(&window);
    ASSERT_TRUE(ok && cancel && box);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    // The tab order is box, then OK, then Cancel, as followed through the focus chain.
    EXPECT_EQ(box->nextInFocusChain(), ok);
    EXPECT_EQ(ok->nextInFocusChain(), cancel);
    EXPECT_FALSE(box->accessibleName().isEmpty());
    EXPECT_EQ(window.property("scaleWidth").toInt(), 5985);
    EXPECT_EQ(window.property("scaleHeight").toInt(), 2970);
}

} // namespace
} // namespace zelkora
