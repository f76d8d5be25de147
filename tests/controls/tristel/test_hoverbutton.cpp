/*
 * Exercises HoverButton, a picture button whose child widget picBack receives the mouse, and its
 * tracker, which reports MouseOver, MouseHover and MouseOut. Tests send hand-made enter, move,
 * press, release and leave events to picBack. They then compare the button's event log, its state,
 * the picture it shows and whether the tracker is still tracking. The rest timer is a fake that
 * the test fires by hand, so MouseHover comes only when fire is called. Logged mouse events carry
 * a button code, a shift code and picBack-local coordinates. Later tests cover keys, focus,
 * accessibility, pointer shapes, picture fallback per state and one click through Qt's own input
 * path.
 */
#include "tristeltest.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <vector>

using namespace zelkora::controls;
using namespace zelkora::controls::test;

namespace {

// inside lies within picBack's 48 × 24 area; outside lies beyond the button but still within the
// 200 × 100 host.
const QPoint inside(20, 10);
const QPoint outside(120, 70);

// A shown button with three distinct pictures, its tracker on a fake rest timer.
class HoverButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 100);
        button = new HoverButton(&host);
        button->setGeometry(10, 10, 48, 24);
        button->setImageOut(out);
        button->setImageOver(over);
        button->setImageDown(down);
        // The returned timer exposes running, starts and interval for checks, and fire delivers
        // the rest at once.
        timer = installFakeTimer(*button->tracker());
        host.show();
        picBack = button->findChild<QWidget*>(QStringLiteral("picBack"));
        ASSERT_NE(picBack, nullptr);
        log = std::make_unique<EventLog>(*button);
    }

    // Names the shown picture by comparing QPixmap cache keys, which differ for the three
    // pictures; a null pixmap means nothing is shown.
    QString shown() const {
        const qint64 key = button->shownPicture().cacheKey();
        if (button->shownPicture().isNull())
            return QStringLiteral("none");
        if (key == out.cacheKey())
            return QStringLiteral("Out");
        if (key == over.cacheKey())
            return QStringLiteral("Over");
        if (key == down.cacheKey())
            return QStringLiteral("Down");
        return QStringLiteral("other");
    }

    QWidget host;
    HoverButton* button = nullptr;
    QWidget* picBack = nullptr;
    FakeHoverTimer* timer = nullptr;
    std::unique_ptr<EventLog> log;
    // Solid pictures in three colours, so each has its own cache key.
    QPixmap out = solidPicture(Qt::darkBlue);
    QPixmap over = solidPicture(Qt::cyan);
    QPixmap down = solidPicture(Qt::darkRed);
};

TEST_F(HoverButtonTest, ClickRaisesDownUpClickAndLeavesOverShown) {
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    sendRelease(picBack, inside);
    // The release over the button logs MouseUp before Click; the mouse is still on the button, so
    // Over returns and tracking continues.
    EXPECT_EQ(log->take(),
              events({"MouseOver", "MouseDown(1,0,20,10)", "MouseUp(1,0,20,10)", "Click"}));
    EXPECT_EQ(shown(), QStringLiteral("Over"));
    EXPECT_EQ(button->state(), HoverButton::ButtonState::Over);
    EXPECT_TRUE(button->tracker()->Tracking());
}

// Moves after the first report log nothing; only a leave ends the tracking and logs MouseOut, and
// a new entry brings a fresh MouseOver.
TEST_F(HoverButtonTest, MouseOverOnceUntilALeaveEndsTheTracking) {
    sendEnter(picBack, inside);
    sendMove(picBack, inside);
    sendMove(picBack, inside + QPoint(10, 3));
    sendMove(picBack, inside + QPoint(-10, 5));
    EXPECT_EQ(log->take(), events({"MouseOver"}));

    sendLeave(picBack);
    EXPECT_EQ(log->take(), events({"MouseOut"}));
    EXPECT_EQ(shown(), QStringLiteral("Out"));
    EXPECT_FALSE(button->tracker()->Tracking());

    // Coming back re-arms the tracking.
    sendEnter(picBack, inside);
    sendMove(picBack, inside);
    EXPECT_EQ(log->take(), events({"MouseOver"}));
    EXPECT_EQ(shown(), QStringLiteral("Over"));
}

// After a fire, a one-pixel move does not start the timer again, while a 12-pixel move does and
// gives a second MouseHover. The leave still logs MouseOut and stops the timer.
TEST_F(HoverButtonTest, HoverIsReportedOncePerRestAndTheLeaveStillComes) {
    sendMove(picBack, inside);
    ASSERT_TRUE(timer->running);
    timer->fire();
    EXPECT_EQ(log->take(), events({"MouseOver", "MouseHover"}));
    // The hover re-arms the tracking at once, but the same rest is not reported again.
    EXPECT_TRUE(button->tracker()->Tracking());
    EXPECT_FALSE(timer->running);
    sendMove(picBack, inside + QPoint(1, 1)); // a tremble is no new rest
    EXPECT_FALSE(timer->running);

    sendMove(picBack, inside + QPoint(12, 0));
    ASSERT_TRUE(timer->running);
    timer->fire();
    EXPECT_EQ(log->take(), events({"MouseHover"}));
    EXPECT_EQ(shown(), QStringLiteral("Over"));

    sendLeave(picBack);
    EXPECT_EQ(log->take(), events({"MouseOut"}));
    EXPECT_FALSE(timer->running);
}

// Each move before the rest restarts the timer with the tracker's hoverTime as its interval.
TEST_F(HoverButtonTest, MovingRestartsTheRestTimer) {
    sendMove(picBack, inside);
    const int starts = timer->starts;
    sendMove(picBack, inside + QPoint(5, 0));
    EXPECT_EQ(timer->starts, starts + 1);
    EXPECT_TRUE(timer->running);
    EXPECT_EQ(timer->interval, button->tracker()->hoverTime());
}

TEST_F(HoverButtonTest, LeaveWhileHeldWaitsForTheReleaseOutside) {
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    // Discards the over and down events so the checks below see only what the drag adds.
    log->take();

    // Dragging out with the button held keeps the button pressed.
    sendLeave(picBack);
    sendMove(picBack, outside, Qt::LeftButton);
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("Down"));
    EXPECT_EQ(button->state(), HoverButton::ButtonState::Down);

    // The release outside logs MouseUp at the picBack-local (120,70), then MouseOut, and no Click.
    sendRelease(picBack, outside);
    EXPECT_EQ(log->take(), events({"MouseUp(1,0,120,70)", "MouseOut"}));
    EXPECT_EQ(shown(), QStringLiteral("Out"));
    EXPECT_EQ(button->state(), HoverButton::ButtonState::Out);
    EXPECT_FALSE(button->tracker()->Tracking());

    // The leave Qt delivers after the release is not a second one.
    sendLeave(picBack);
    EXPECT_TRUE(log->take().isEmpty());
}

// Leaving and moving out while held log nothing, and coming back with the button held logs no
// second MouseOver, so the release inside still counts as a click.
TEST_F(HoverButtonTest, DragOutAndBackInStillClicks) {
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    sendLeave(picBack);
    sendMove(picBack, outside, Qt::LeftButton);
    sendEnter(picBack, inside);
    sendMove(picBack, inside, Qt::LeftButton);
    sendRelease(picBack, inside);
    EXPECT_EQ(log->take(),
              events({"MouseOver", "MouseDown(1,0,20,10)", "MouseUp(1,0,20,10)", "Click"}));
    EXPECT_EQ(shown(), QStringLiteral("Over"));
}

// With the capture method picBack grabs the mouse on the first move, so moves outside still reach
// it. With a button held the leave waits for the release, which also ends the grab.
TEST_F(HoverButtonTest, CaptureMethodLeavesOnlyAfterTheReleaseOutside) {
    button->tracker()->AttachMouseTracking(picBack, cMouseTrack::methodCapture);
    ASSERT_EQ(button->tracker()->Method(), cMouseTrack::methodCapture);

    sendMove(picBack, inside);
    EXPECT_EQ(QWidget::mouseGrabber(), picBack);
    sendMove(picBack, inside + QPoint(5, 5)); // still inside: no leave
    EXPECT_EQ(log->take(), events({"MouseOver"}));

    sendPress(picBack, inside);
    sendMove(picBack, outside, Qt::LeftButton);
    EXPECT_EQ(log->take(), events({"MouseDown(1,0,20,10)"}));
    EXPECT_EQ(QWidget::mouseGrabber(), picBack);

    sendRelease(picBack, outside);
    EXPECT_EQ(log->take(), events({"MouseUp(1,0,120,70)", "MouseOut"}));
    EXPECT_EQ(shown(), QStringLiteral("Out"));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// After a click under capture both the grab and the tracking stay. A plain move outside then logs
// MouseOut and releases the grab.
TEST_F(HoverButtonTest, CaptureMethodClickKeepsTrackingAndMoveOutLeaves) {
    button->tracker()->AttachMouseTracking(picBack, cMouseTrack::methodCapture);
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    sendRelease(picBack, inside);
    EXPECT_EQ(log->take(),
              events({"MouseOver", "MouseDown(1,0,20,10)", "MouseUp(1,0,20,10)", "Click"}));
    EXPECT_TRUE(button->tracker()->Tracking());
    EXPECT_EQ(QWidget::mouseGrabber(), picBack);

    sendMove(picBack, outside);
    EXPECT_EQ(log->take(), events({"MouseOut"}));
    EXPECT_FALSE(button->tracker()->Tracking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Qt's double-click event arrives in place of the second press. It logs DblClick instead of
// MouseDown and shows Down, and the following release logs MouseUp with no second Click.
TEST_F(HoverButtonTest, DoubleClickReportsDblClickInPlaceOfTheSecondDown) {
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    sendRelease(picBack, inside);
    sendDoubleClick(picBack, inside);
    EXPECT_EQ(shown(), QStringLiteral("Down"));
    sendRelease(picBack, inside);
    EXPECT_EQ(log->take(), events({"MouseOver", "MouseDown(1,0,20,10)", "MouseUp(1,0,20,10)",
                                   "Click", "DblClick", "MouseUp(1,0,20,10)"}));
}

TEST_F(HoverButtonTest, ButtonAndShiftCodes) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    // Button codes are left 1, right 2 and middle 4. Shift codes add shift 1, control 2 and alt 4,
    // so control with alt gives 6 and all three give 7.
    const std::vector<Case> cases = {
        {Qt::LeftButton, Qt::NoModifier, "MouseDown(1,0,20,10)"},
        {Qt::RightButton, Qt::ShiftModifier, "MouseDown(2,1,20,10)"},
        {Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, "MouseDown(4,6,20,10)"},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
         "MouseDown(1,7,20,10)"},
    };
    sendMove(picBack, inside);
    log->take();
    // Each press is followed by a release whose log is discarded, so every row checks only its own
    // MouseDown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        sendPress(picBack, inside, c.button, c.modifiers);
        EXPECT_EQ(log->take(), events({c.expected}));
        sendRelease(picBack, inside, c.button, c.modifiers);
        log->take();
    }
}

TEST_F(HoverButtonTest, OnlyALeftReleaseOnTheButtonClicks) {
    sendMove(picBack, inside);
    sendPress(picBack, inside, Qt::RightButton);
    sendRelease(picBack, inside, Qt::RightButton);
    // A right press and release log MouseDown and MouseUp with code 2 but no Click.
    EXPECT_EQ(log->take(), events({"MouseOver", "MouseDown(2,0,20,10)", "MouseUp(2,0,20,10)"}));

    // A release that is not over the button (the mouse is held by the button) is no click.
    sendPress(picBack, inside);
    // x = 60 lies past picBack's 48-pixel width.
    sendRelease(picBack, QPoint(60, 10));
    EXPECT_FALSE(log->take().contains(QStringLiteral("Click")));
}

// Even while Over is showing, a newly assigned out picture becomes the shown picture straight
// away.
TEST_F(HoverButtonTest, AssigningImageOutShowsItAtOnce) {
    sendMove(picBack, inside);
    ASSERT_EQ(shown(), QStringLiteral("Over"));
    const QPixmap other = solidPicture(Qt::yellow);
    button->setImageOut(other);
    EXPECT_EQ(button->shownPicture().cacheKey(), other.cacheKey());
}

TEST_F(HoverButtonTest, DesignModeIgnoresTheMouse) {
    button->setDesignMode(true);
    sendMove(picBack, inside);
    sendPress(picBack, inside);
    sendRelease(picBack, inside);
    // In design mode nothing is logged, the out picture stays and the tracker does not start.
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("Out"));
    EXPECT_FALSE(button->tracker()->Tracking());
}

TEST_F(HoverButtonTest, SpaceAndEnterPressTheFocusedButton) {
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    // Pressing Space shows Down and logs nothing; only the release logs Click and restores Out.
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_EQ(shown(), QStringLiteral("Down"));
    EXPECT_EQ(button->state(), HoverButton::ButtonState::Down);
    EXPECT_TRUE(log->take().isEmpty());
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(log->take(), events({"Click"}));
    EXPECT_EQ(shown(), QStringLiteral("Out"));

    // Return and Enter each click on a single key click, not only on release after a held press.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(log->take(), events({"Click", "Click"}));

    // With the mouse resting on it, the button returns to its over picture.
    sendMove(picBack, inside);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(log->take(), events({"MouseOver", "Click"}));
    EXPECT_EQ(shown(), QStringLiteral("Over"));
}

TEST_F(HoverButtonTest, LosingFocusCancelsASpacePress) {
    // A second focusable widget gives the focus somewhere to go. The FocusOut sent between the
    // press and release of Space leaves the release without a Click and the button back on Out.
    QWidget other(&host);
    other.setFocusPolicy(Qt::StrongFocus);
    host.activateWindow();
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(button, &focusOut);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_EQ(shown(), QStringLiteral("Out"));
}

TEST_F(HoverButtonTest, AccessibleAsAPushButtonWithAPressAction) {
    button->setToolTip(QStringLiteral("Check in"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // With no accessible name set, the tooltip serves as the accessible name; an explicit
    // accessible name then takes its place.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Check in"));
    button->setAccessibleName(QStringLiteral("Check in visitor"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Check in visitor"));
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_TRUE(accessible->state().focusable);

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents(); // the click is queued
    EXPECT_EQ(log->take(), events({"Click"}));

    sendMove(picBack, inside);
    sendPress(picBack, inside);
    // The pressed state follows the mouse press and clears on the release.
    EXPECT_TRUE(accessible->state().pressed);
    sendRelease(picBack, inside);
    EXPECT_FALSE(accessible->state().pressed);

    button->setEnabled(false);
    // A disabled button no longer offers the press action.
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(HoverButtonTest, MousePointerSetsThePointerOfPicBack) {
    button->setMousePointer(HoverButton::Hourglass);
    // Hourglass maps to Qt::WaitCursor and SizeWE to Qt::SizeHorCursor, set on picBack rather than
    // on the button.
    EXPECT_EQ(picBack->cursor().shape(), Qt::WaitCursor);
    button->setMousePointer(HoverButton::SizeWE);
    EXPECT_EQ(picBack->cursor().shape(), Qt::SizeHorCursor);

    // Custom needs a MouseIcon; without one the default pointer shows.
    button->setMousePointer(HoverButton::Custom);
    // WA_SetCursor unset means picBack has no cursor of its own and shows its parent's pointer;
    // assigning a MouseIcon then gives a bitmap cursor.
    EXPECT_FALSE(picBack->testAttribute(Qt::WA_SetCursor));
    button->setMouseIcon(solidPicture(Qt::black, {16, 16}));
    EXPECT_EQ(picBack->cursor().shape(), Qt::BitmapCursor);

    button->setMousePointer(HoverButton::Default);
    EXPECT_FALSE(picBack->testAttribute(Qt::WA_SetCursor));
}

TEST_F(HoverButtonTest, ResizingKeepsPicBackFillingTheButton) {
    button->resize(90, 40);
    // After a resize picBack covers the whole button, at 90 × 40 from its top-left corner.
    EXPECT_EQ(picBack->geometry(), QRect(0, 0, 90, 40));
}

// Which picture shows after a sequence of input, for buttons that lack some pictures.
TEST(HoverButtonPictures, PictureShownPerState) {
    // ReleaseOutside sends the leave before the release, as a drag out of the button would.
    enum Step { MoveIn, Press, Release, ReleaseOutside, Leave, Hover };
    struct Case {
        const char* name;
        bool hasOut, hasOver, hasDown;
        std::vector<Step> steps;
        const char* expected;
    };
    // Missing pictures fall back. Without Over, Out stays even after a release. Without Down, Over
    // stays while pressed. Without Out, nothing is shown once the mouse leaves.
    const std::vector<Case> cases = {
        {"created", true, true, true, {}, "Out"},
        {"mouse over", true, true, true, {MoveIn}, "Over"},
        {"held down", true, true, true, {MoveIn, Press}, "Down"},
        {"released", true, true, true, {MoveIn, Press, Release}, "Over"},
        {"left", true, true, true, {MoveIn, Leave}, "Out"},
        {"rested", true, true, true, {MoveIn, Hover}, "Over"},
        {"released outside", true, true, true, {MoveIn, Press, ReleaseOutside}, "Out"},
        {"no over picture keeps out", true, false, true, {MoveIn}, "Out"},
        {"no over picture: released shows out, not down",
         true,
         false,
         true,
         {MoveIn, Press, Release},
         "Out"},
        {"no down picture keeps over", true, true, false, {MoveIn, Press}, "Over"},
        {"only out", true, false, false, {MoveIn, Press, Release}, "Out"},
        {"no out picture: blank again after leave", false, true, true, {MoveIn, Leave}, "none"},
        {"no pictures", false, false, false, {MoveIn, Press}, "none"},
    };
    const QPixmap out = solidPicture(Qt::darkBlue);
    const QPixmap over = solidPicture(Qt::cyan);
    const QPixmap down = solidPicture(Qt::darkRed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its own host, button and timer, so no state carries from one row to the
        // next.
        QWidget host;
        host.resize(200, 100);
        auto* button = new HoverButton(&host);
        button->setGeometry(10, 10, 48, 24);
        if (c.hasOut)
            button->setImageOut(out);
        if (c.hasOver)
            button->setImageOver(over);
        if (c.hasDown)
            button->setImageDown(down);
        FakeHoverTimer* timer = installFakeTimer(*button->tracker());
        host.show();
        auto* picBack = button->findChild<QWidget*>(QStringLiteral("picBack"));
        int mouseOvers = 0;
        QObject::connect(button, &HoverButton::MouseOver, button, [&] { ++mouseOvers; });
        for (Step step : c.steps) {
            switch (step) {
            case MoveIn:
                sendMove(picBack, inside);
                break;
            case Press:
                sendPress(picBack, inside);
                break;
            case Release:
                sendRelease(picBack, inside);
                break;
            case ReleaseOutside:
                sendLeave(picBack);
                sendRelease(picBack, outside);
                break;
            case Leave:
                sendLeave(picBack);
                break;
            case Hover:
                timer->fire();
                break;
            }
        }
        const QPixmap shown = button->shownPicture();
        // Same cache-key naming as the fixture's shown().
        const char* actual = shown.isNull()                        ? "none"
                             : shown.cacheKey() == out.cacheKey()  ? "Out"
                             : shown.cacheKey() == over.cacheKey() ? "Over"
                             : shown.cacheKey() == down.cacheKey() ? "Down"
                                                                   : "other";
        EXPECT_STREQ(actual, c.expected);
        // The over event comes whether or not there is a picture for it.
        if (!c.steps.empty()) {
            EXPECT_EQ(mouseOvers, 1);
        }
    }
}

} // namespace

namespace {

// The same click through Qt's own input path (window-system events), not hand-made events.
TEST(HoverButtonInput, ClickThroughQtInput) {
    QWidget host;
    host.resize(200, 100);
    auto* button = new HoverButton(&host);
    button->setGeometry(10, 10, 48, 24);
    installFakeTimer(*button->tracker());
    host.show();
    // Waits until the host window is exposed, so the input QTest sends through the window system
    // reaches a shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EventLog log(*button);
    auto* picBack = button->findChild<QWidget*>(QStringLiteral("picBack"));
    QTest::mouseMove(picBack, QPoint(20, 10));
    QTest::mouseClick(picBack, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(log.take(),
              events({"MouseOver", "MouseDown(1,0,20,10)", "MouseUp(1,0,20,10)", "Click"}));
    // The click also gives the button keyboard focus, in line with its StrongFocus policy.
    EXPECT_TRUE(button->hasFocus());
}

} // namespace
