/*
 * Drives the cards window the way a card reader would, using key clicks on a shown, active window
 * in new-card mode. It checks where the focus goes after Enter and whether a card is stored. One
 * table-driven test fills the four fields in many combinations, presses Return and keypad Enter in
 * a chosen field, and expects the focus on the next empty field with nothing saved. A second test
 * types a swipe and the names in turn and saves on the last Enter. It then shows that a short
 * number is refused through the prompter even when every field is filled.
 */
#include "cards/gui/cardswindow.h"
#include "cardswipetest.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace zelkora {
namespace {

using test::child;

// A card reader types the number and Enter into Card ID: Enter moves on to the next empty field
// and stores nothing until every field is filled.
class CardsEnterTest : public test::CardSwipeTest {
protected:
    void SetUp() override {
        CardSwipeTest::SetUp();
        // The settings supply the badge type titles the window lists, so they are loaded before
        // the window is built.
        ASSERT_FALSE(cVRAXSettings().LoadValues().isError());
        window = std::make_unique<CardsWindow>();
        window->load();
        window->show();
        window->activateWindow();
        // Keyboard focus follows the active window, so every focus check below depends on this
        // wait succeeding.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // No cards are registered yet, so the window opens for a new card.
        ASSERT_TRUE(window->newCardMode());
    }
    void TearDown() override {
        window.reset();
        CardSwipeTest::TearDown();
    }
    int cardCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt();
    }
    static std::string focused() {
        const QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : std::string("(none)");
    }

    test::ScriptedPrompter prompter;
    std::unique_ptr<CardsWindow> window;
};

TEST_F(CardsEnterTest, EnterMovesToTheNextEmptyFieldAndNeverSavesAnIncompleteCard) {
    struct Case {
        const char* name;
        int badge; // -1: none picked
        const char* card;
        const char* last;
        const char* first;
        const char* enterIn;
        const char* expected;
    };
    // In "skips a filled field" the card and last name are filled, so Enter in the card field
    // passes over Last Name and lands on First Name. In "wraps round to the card" only the card is
    // empty, so Enter in First Name goes back to it.
    const std::vector<Case> cases = {
        {"reader first, nothing else", -1, "0012345678", "", "", "txtRFCardID", "txtLastName"},
        {"reader after the type", 2, "0012345678", "", "", "txtRFCardID", "txtLastName"},
        {"names typed before the swipe", -1, "0012345678", "Lee", "Ann", "txtRFCardID",
         "cboBadgeType"},
        {"skips a filled field", 2, "0012345678", "Lee", "", "txtRFCardID", "txtFIrstName"},
        {"wraps round to the card", 2, "", "Lee", "Ann", "txtFIrstName", "txtRFCardID"},
        {"the type, then the card", 2, "", "", "", "cboBadgeType", "txtRFCardID"},
        {"the only empty field stays", 2, "0012345678", "Lee", "", "txtFIrstName", "txtFIrstName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with both the main Return key and the keypad Enter, which Qt reports with
        // KeypadModifier.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // All four fields are set again before each key press, so the Return run cannot leak
            // state into the Enter run; setCurrentIndex(-1) clears the badge type.
            child<QComboBox>(*window, "cboBadgeType")->setCurrentIndex(c.badge);
            child<QLineEdit>(*window, "txtRFCardID")->setText(QLatin1String(c.card));
            child<QLineEdit>(*window, "txtLastName")->setText(QLatin1String(c.last));
            child<QLineEdit>(*window, "txtFIrstName")->setText(QLatin1String(c.first));
            QWidget* field = child<QWidget>(*window, c.enterIn);
            field->setFocus();
            QTest::keyClick(field, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(focused(), c.expected);
            EXPECT_TRUE(window->newCardMode());
        }
    }
    // Incomplete entries are passed over silently: no prompt is shown and no row is stored.
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(cardCount(), 0);
}

TEST_F(CardsEnterTest, ASwipeThenTypedNamesSaveOnTheLastEnter) {
    child<QComboBox>(*window, "cboBadgeType")->setCurrentIndex(1);
    auto* card = child<QLineEdit>(*window, "txtRFCardID");
    card->setFocus();
    QTest::keyClicks(card, QStringLiteral("0012345678"));
    QTest::keyClick(card, Qt::Key_Return);
    // The first Return moved the focus to Last Name, so keys go to whatever widget holds the focus
    // rather than to a named field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lee"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // First Name is still empty, so this Return only moves the focus.
    EXPECT_EQ(cardCount(), 0);
    ASSERT_EQ(focused(), "txtFIrstName");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ann"));
    // Every field is now filled, so this Return stores the card, leaves new-card mode and selects
    // the card in the list as "last first".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(window->newCardMode());
    EXPECT_EQ(cardCount(), 1);
    EXPECT_EQ(child<QComboBox>(*window, "cboFilterSelection")->currentText(),
              QStringLiteral("Lee Ann"));

    // A short number with every field filled goes through the checks as Save does.
    QTest::mouseClick(child<QWidget>(*window, "cmdSaveNew"), Qt::LeftButton);
    child<QComboBox>(*window, "cboBadgeType")->setCurrentIndex(0);
    // Only three characters: the same checks as the Save button refuse it with one message, and
    // the count stays at one.
    child<QLineEdit>(*window, "txtRFCardID")->setText(QStringLiteral("123"));
    child<QLineEdit>(*window, "txtLastName")->setText(QStringLiteral("Young"));
    child<QLineEdit>(*window, "txtFIrstName")->setText(QStringLiteral("Zoe"));
    QTest::keyClick(child<QLineEdit>(*window, "txtLastName"), Qt::Key_Return);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.startsWith(
        QStringLiteral("The ID of the RFID Card is incomplete.")));
    EXPECT_EQ(cardCount(), 1);
}

} // namespace
} // namespace zelkora
