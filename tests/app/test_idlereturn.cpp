/*
 * Tests IdleReturn, which counts idle time while any window other than the home screen is open.
 * Near the end of the timeout it shows a countdown notice in the topmost window, and when the time
 * is up it closes the open windows as rejected and emits returnedHome. The fixture drives time
 * with a clock and a ticker that move only inside after(), so each check sees an exact elapsed
 * time. A second fixture checks how the timeout is read from the settings store and that a zero
 * timeout never starts the ticker.
 */
#include "cards/gui/cardswindow.h"
#include "checkout/gui/logoutwindow.h"
#include "db/dbtestsupport.h"
#include "db/sqldialect.h"
#include "settings/gui/defaultswindow.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"
#include "support/scriptedprompter.h"
#include "windowkit/idlereturn.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using namespace std::chrono_literals;
using test::child;

// The home screen with the idle return at two minutes, a clock that moves only when told and a
// ticker that ticks only when told.
class IdleReturnTest : public test::DatabaseTest {
protected:
    // The clock exists before IdleReturn starts, and TearDown destroys them in the reverse order.
    void SetUp() override {
        DatabaseTest::SetUp();
        clock = std::make_unique<test::FixedClock>(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)));
        home.setObjectName(QStringLiteral("home"));
        home.show();
        idle = std::make_unique<IdleReturn>(&home, IdleReturnOptions{120s, &ticker});
        idle->start();
    }
    void TearDown() override {
        idle.reset();
        clock.reset();
        DatabaseTest::TearDown();
    }
    // Moves the clock on by `seconds` and ticks once.
    void after(int seconds) {
        clock->advanceSeconds(seconds);
        ticker.fire();
    }
    // Window-position keys beginning with frm are dropped, and the lines are sorted so the
    // comparison ignores hash order and positions stored as windows close.
    QString storeWithoutPositions() const {
        QStringList lines;
        const QHash<QString, QString> values =
            SettingsStore(QStringLiteral("Zelkora")).readSection(QStringLiteral("Settings"));
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("frm")))
                lines << it.key() + QLatin1Char('=') + it.value();
        }
        lines.sort();
        return lines.join(QLatin1Char('\n'));
    }

    test::ScriptedPrompter prompter;
    std::unique_ptr<test::FixedClock> clock;
    test::ManualTicker ticker;
    QMainWindow home;
    std::unique_ptr<IdleReturn> idle;
};

TEST_F(IdleReturnTest, CountsDownInTheTopWindowAndInputKeepsItOpen) {
    QDialog form(&home);
    form.resize(600, 400);
    form.open();
    ASSERT_TRUE(ticker.running());
    EXPECT_EQ(ticker.interval(), 1s);

    // Timeline against the 120 s limit: at 100 s there is no notice; at 105 s, 15 s remain; at 111
    // s, 9 s remain. The notice must sit in the open dialog, not the home window.
    const struct {
        int advance;
        const char* notice; // empty: none shown
    } steps[] = {
        {100, ""},
        {5, "Returning to the home screen in 15 s — touch or press a key to stay"},
        {6, "Returning to the home screen in 9 s — touch or press a key to stay"},
    };
    for (const auto& step : steps) {
        after(step.advance);
        SCOPED_TRACE(step.advance);
        if (*step.notice == '\0') {
            EXPECT_EQ(idle->notice(), nullptr);
            continue;
        }
        ASSERT_NE(idle->notice(), nullptr);
        EXPECT_EQ(idle->notice()->text(), QString::fromUtf8(step.notice));
        EXPECT_EQ(idle->notice()->window(), &form);
    }

    // A key anywhere starts the time again and takes the notice away.
    QTest::keyClick(&form, Qt::Key_Shift);
    EXPECT_EQ(idle->notice(), nullptr);
    EXPECT_EQ(idle->idle(), 0ms);
    // Both the key and the click reset the idle time, so 119 s after each is one short of the
    // limit and the dialog stays open.
    after(119);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(&form, Qt::LeftButton);
    after(119);
    EXPECT_TRUE(form.isVisible());

    QSignalSpy returned(idle.get(), &IdleReturn::returnedHome);
    // The 120th second closes the dialog as rejected and emits returnedHome once.
    after(1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(returned.count(), 1);
    EXPECT_TRUE(home.isVisible());
}

// With only the home screen shown, neither the notice nor the return happens, even well past the
// limit.
TEST_F(IdleReturnTest, TheHomeScreenAloneIsLeftAsItIs) {
    QSignalSpy returned(idle.get(), &IdleReturn::returnedHome);
    after(110);
    EXPECT_EQ(idle->notice(), nullptr);
    after(600);
    EXPECT_EQ(returned.count(), 0);
    EXPECT_TRUE(home.isVisible());
}

// Each kind of window closes as its Cancel would, without its questions, and stores nothing: a
// half-typed card under a message, the settings with edits, the list of who is on site.
TEST_F(IdleReturnTest, EveryKindOfWindowClosesAndNothingIsStored) {
    // Every window is left in a state whose own Cancel would ask a question: an edited new card
    // under an open message box, edited defaults, and the on-site list.
    ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
    ASSERT_FALSE(cVRAXSettings().LoadValues().isError());
    const QString storeBefore = storeWithoutPositions();

    CardsWindow cards(&home);
    cards.load();
    cards.open();
    ASSERT_TRUE(cards.newCardMode());
    child<QComboBox>(cards, "cboBadgeType")->setCurrentIndex(1);
    child<QLineEdit>(cards, "txtRFCardID")->setText(QStringLiteral("0012345678"));
    child<QLineEdit>(cards, "txtLastName")->setText(QStringLiteral("Lee"));
    child<QLineEdit>(cards, "txtFIrstName")->setText(QStringLiteral("Ann"));
    ASSERT_TRUE(cards.changed());
    QMessageBox message(QMessageBox::Question, QStringLiteral("Confirmation"),
                        QStringLiteral("Save?"), QMessageBox::Yes | QMessageBox::No, &cards);
    message.open();

    DefaultsWindow defaults({}, &home);
    ASSERT_FALSE(defaults.load().isError());
    defaults.show();
    child<QLineEdit>(defaults, "txtSchoolName")->setText(QStringLiteral("Not kept"));

    LogOutWindow list(&home, DefaultLogOutServices());
    list.load();
    list.show();

    const qsizetype messagesBefore = prompter.messages.size(); // a server may tell one at load
    // 121 s is just past the limit, so every window must be closed after this one tick.
    after(121);
    for (const QWidget* window : {static_cast<QWidget*>(&message), static_cast<QWidget*>(&cards),
                                  static_cast<QWidget*>(&defaults), static_cast<QWidget*>(&list)})
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    EXPECT_EQ(prompter.messages.size(), messagesBefore) // no "save?" was asked
        << prompter.messages.last().text.toStdString();
    // No list row was written and no setting changed, so closing saved nothing.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt(), 0);
    EXPECT_EQ(storeWithoutPositions(), storeBefore);
}

class IdleReturnSettingTest : public test::StationTest {};

// A positive stored number is used as is, zero or a negative number switches the return off, and
// unreadable or empty text falls back to 120 s.
TEST_F(IdleReturnSettingTest, TimeoutFromTheStoreAndZeroSwitchesItOff) {
    EXPECT_EQ(IdleReturnTimeout(), 120s);
    const struct {
        const char* stored;
        std::chrono::seconds expected;
    } cases[] = {{"300", 300s}, {"0", 0s}, {"-5", 0s}, {"soon", 120s}, {"", 120s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(SaveSetting(QLatin1String(kIdleReturnSetting), QLatin1String(c.stored)));
        EXPECT_EQ(IdleReturnTimeout(), c.expected);
    }

    test::ManualTicker ticker;
    QWidget home;
    // With a zero timeout, start leaves the ticker stopped.
    IdleReturn off(&home, IdleReturnOptions{0s, &ticker});
    off.start();
    EXPECT_FALSE(ticker.running());
}

} // namespace
} // namespace zelkora
