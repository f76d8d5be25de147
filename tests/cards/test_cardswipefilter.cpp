/*
 * Tests CardSwipeFilter, which is installed on a main window and feeds it key presses aimed at
 * that window or its controls into its CardSwipe. A completed swipe is swallowed and reported
 * through the cardSwiped signal with a CardSwipeResult, while keys that the swipe rules do not
 * take still reach the control. Keys in a dialog or in another top-level window are left alone. A
 * scanned BadgeCode of an open visit ID checks that visit out directly, with no registered card.
 */
#include "cards/gui/cardswipefilter.h"
#include "cardswipetest.h"
#include "foundation/badgecode.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace zelkora {
namespace {

using Outcome = CardSwipeResult::Outcome;

// A control of the main window that records the keys it receives.
class KeyRecorder final : public QWidget {
public:
    using QWidget::QWidget;
    // Key codes in the order they arrived, to prove which keys got past the filter.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        // The accepted event goes no further up to the window.
        event->accept();
    }
};

// A main window with one focusable control, watched by an installed filter.
class CardSwipeFilterTest : public test::CardSwipeTest {
protected:
    // The filter's title callback always answers "Guest", and the card has label index 6.
    void SetUp() override {
        CardSwipeTest::SetUp();
        window = std::make_unique<QWidget>();
        control = new KeyRecorder(window.get());
        filter =
            CardSwipeFilter::install(window.get(), [](int) { return QStringLiteral("Guest"); });
        registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 6);
    }
    // The window is destroyed before the base TearDown, taking its child control with it.
    void TearDown() override {
        window.reset();
        CardSwipeTest::TearDown();
    }

    // A reader types the characters and then Return; QTest sends them to the given widget.
    void swipeInto(QWidget* target, const QString& text) {
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // The same text the swipe tests use, registered in SetUp.
    const QString kCard = QStringLiteral("0001234567");
    std::unique_ptr<QWidget> window;
    KeyRecorder* control = nullptr;
    CardSwipeFilter* filter = nullptr;
};

// QSignalSpy records each cardSwiped emission, and argument 0 is the CardSwipeResult.
TEST_F(CardSwipeFilterTest, SwipeOnAControlIsSwallowedAndReported) {
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    swipeInto(control, kCard);
    ASSERT_EQ(swiped.size(), 1);
    const auto in = swiped.at(0).at(0).value<CardSwipeResult>();
    EXPECT_EQ(in.outcome, Outcome::CheckedIn) << in.error;
    EXPECT_EQ(in.cardHolderName, QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(control->keys.isEmpty()); // neither the digits nor Enter reached it
    EXPECT_TRUE(filter->cardSwipe().buffer().isEmpty());

    // Keys sent to the window itself count the same; the second swipe checks out.
    swipeInto(window.get(), kCard);
    ASSERT_EQ(swiped.size(), 2);
    EXPECT_EQ(swiped.at(1).at(0).value<CardSwipeResult>().outcome, Outcome::CheckedOut);
    // A single row whose badge name came from the filter's callback.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT BadgeName FROM Labels")),
              QVariantList{QStringLiteral("Guest")});
}

TEST_F(CardSwipeFilterTest, EnterOnAnEmptyBufferAndNonTypingKeysReachTheControl) {
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    // Enter on an empty buffer and a navigation key pass through to the control.
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Left);
    QTest::keyClick(control, Qt::Key_Space); // typed: swallowed into the buffer
    EXPECT_EQ(control->keys, (QList<int>{Qt::Key_Return, Qt::Key_Left}));
    EXPECT_EQ(filter->cardSwipe().buffer(), QStringLiteral(" "));
    EXPECT_TRUE(swiped.isEmpty());

    // The blank typed by hand spoils the next card number.
    swipeInto(control, kCard);
    ASSERT_EQ(swiped.size(), 1);
    EXPECT_EQ(swiped.at(0).at(0).value<CardSwipeResult>().outcome, Outcome::InvalidCard);
    EXPECT_EQ(visitCount(), 0);
}

// A dialog is a top-level window of its own even with the main window as parent, so its keys are
// never buffered.
TEST_F(CardSwipeFilterTest, KeysOfAWindowOverTheMainWindowAreLeftAlone) {
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    QDialog dialog(window.get());
    auto* edit = new QLineEdit(&dialog);
    swipeInto(edit, kCard);
    // The line edit receives the whole text, and its Return does not trigger a swipe.
    EXPECT_EQ(edit->text(), kCard);
    EXPECT_TRUE(filter->cardSwipe().buffer().isEmpty());
    EXPECT_TRUE(swiped.isEmpty());

    // A window that is unrelated to the main window is ignored as well.
    QWidget otherWindow;
    auto* otherControl = new KeyRecorder(&otherWindow);
    QTest::keyClick(otherControl, Qt::Key_7);
    EXPECT_EQ(otherControl->keys, QList<int>{Qt::Key_7});
    EXPECT_TRUE(filter->cardSwipe().buffer().isEmpty());
}

TEST_F(CardSwipeFilterTest, DatabaseErrorIsReportedWithAnEmptyBuffer) {
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    // Dropping PredefinedList makes the card lookup fail.
    ASSERT_TRUE(dropTable(QStringLiteral("PredefinedList")));
    swipeInto(control, kCard);
    ASSERT_EQ(swiped.size(), 1);
    const auto failed = swiped.at(0).at(0).value<CardSwipeResult>();
    EXPECT_EQ(failed.outcome, Outcome::DatabaseError);
    EXPECT_TRUE(failed.error.isError());
    EXPECT_TRUE(filter->cardSwipe().buffer().isEmpty());
    // Even on failure the filter swallows the keys and empties the buffer.
    EXPECT_TRUE(control->keys.isEmpty());
}

TEST_F(CardSwipeFilterTest, ScannedBadgeOfAnOpenVisitChecksItOutAtOnce) {
    // Two open visits with no card text, which only a badge code can reach.
    const qlonglong visit = openVisit(QString(), "2024-03-05 07:30:00");
    const qlonglong other = openVisit(QString(), "2024-03-05 07:40:00");
    clock->set(at("2024-03-05 16:45:10"));
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);

    // BadgeCode of the row ID selects that one visit, and the other visit stays open.
    swipeInto(control, BadgeCode(static_cast<qint32>(visit)));
    ASSERT_EQ(swiped.size(), 1);
    const auto out = swiped.at(0).at(0).value<CardSwipeResult>();
    EXPECT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
    EXPECT_EQ(out.badgeId.toLongLong(), visit);
    // "Someone" is the name that openVisit stores for the visit.
    EXPECT_EQ(out.cardHolderName, QStringLiteral("Someone"));
    EXPECT_EQ(column(visit, "LogOutTime").toString(), QStringLiteral("2024-03-05 16:45:10"));
    EXPECT_TRUE(column(other, "LogOutTime").isNull());
    EXPECT_EQ(visitCount(), 2);
    EXPECT_TRUE(control->keys.isEmpty());
    EXPECT_TRUE(filter->cardSwipe().buffer().isEmpty());

    // Scanned again, the badge's visit is closed: the invalid-card window, nothing written.
    clock->set(at("2024-03-05 17:00:00"));
    // The badge's visit is already closed, so the code names no open visit.
    swipeInto(control, BadgeCode(static_cast<qint32>(visit)));
    ASSERT_EQ(swiped.size(), 2);
    EXPECT_EQ(swiped.at(1).at(0).value<CardSwipeResult>().outcome, Outcome::InvalidCard);
    EXPECT_TRUE(swiped.at(1).at(0).value<CardSwipeResult>().cardHolderName.isEmpty());
    EXPECT_EQ(column(visit, "LogOutTime").toString(), QStringLiteral("2024-03-05 16:45:10"));
}

TEST_F(CardSwipeFilterTest, ScannedBadgeOfAVisitWithoutANameSaysGoodByeToItsTitle) {
    const qlonglong visit = openVisit(QString(), "2024-03-05 07:30:00");
    // With Name null, the holder name must come from somewhere else.
    ASSERT_TRUE(rawExec(QStringLiteral("UPDATE Labels SET Name = NULL")));
    const CardSwipeResult out = ProcessCardSwipe(BadgeCode(static_cast<qint32>(visit)));
    EXPECT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
    // An empty name would make the window say "Invalid RFID Card".
    EXPECT_EQ(out.cardHolderName, QStringLiteral("Visitor"));
}

// Only the exact badge form of an open visit's ID closes anything; every other code here is an
// invalid card and writes nothing.
TEST_F(CardSwipeFilterTest, CodesThatNameNoOpenVisitCheckNothingOut) {
    const qlonglong open = openVisit(QString(), "2024-03-05 07:30:00");
    const qlonglong closed = openVisit(QString(), "2024-03-05 07:35:00");
    // The second visit is closed directly in SQL to set up the closed-visit case.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("UPDATE Labels SET LogOutTime = ? WHERE ID = ?"),
                            {at("2024-03-05 08:00:00"), closed})
                     .isError());
    const QString openId = QString::number(open);
    // The last four codes carry the open visit's ID with zero padding, a leading zero, no prefix
    // or a trailing letter.
    const QString cases[] = {
        BadgeCode(static_cast<qint32>(closed)),      // a closed visit
        BadgeCode(static_cast<qint32>(closed + 50)), // no such visit
        openId.rightJustified(10, QLatin1Char('0')), // a card number ending in the open ID
        QStringLiteral("*0") + openId,               // the ID spelt with a leading zero
        openId,                                      // the bare ID, without the prefix
        QStringLiteral("*") + openId + QStringLiteral("A"),
    };
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    for (const QString& code : cases) {
        SCOPED_TRACE(code.toStdString());
        // The spy is cleared for each code, so index 0 is always the current result.
        swiped.clear();
        swipeInto(control, code);
        ASSERT_EQ(swiped.size(), 1);
        EXPECT_EQ(swiped.at(0).at(0).value<CardSwipeResult>().outcome, Outcome::InvalidCard);
        EXPECT_TRUE(swiped.at(0).at(0).value<CardSwipeResult>().cardHolderName.isEmpty());
        EXPECT_TRUE(column(open, "LogOutTime").isNull());
        EXPECT_EQ(column(closed, "LogOutTime").toString(), QStringLiteral("2024-03-05 08:00:00"));
        EXPECT_EQ(visitCount(), 2);
        EXPECT_TRUE(control->keys.isEmpty());
    }
}

// Inside a dialog, a badge code is ordinary text and the visit stays open.
TEST_F(CardSwipeFilterTest, ScannedBadgeInAWindowOverTheMainWindowIsTypedThere) {
    const qlonglong visit = openVisit(QString(), "2024-03-05 07:30:00");
    QSignalSpy swiped(filter, &CardSwipeFilter::cardSwiped);
    QDialog dialog(window.get());
    auto* edit = new QLineEdit(&dialog);
    const QString code = BadgeCode(static_cast<qint32>(visit));
    swipeInto(edit, code);
    EXPECT_EQ(edit->text(), code);
    EXPECT_TRUE(swiped.isEmpty());
    EXPECT_TRUE(column(visit, "LogOutTime").isNull());
}

} // namespace
} // namespace zelkora
