/*
 * Tests the card register from the list model up to the window. It covers the model's sorting and
 * newest-card index, the order in which ValidateCard reports problems, and how SaveRFIDCard treats
 * duplicates and apostrophes. For the window it covers the two modes, messages, deletion, the
 * close prompt, captions and the keyboard-only path. Rows are seeded with registerCard or
 * SaveRFIDCard and counted in PredefinedList. Window tests answer dialogs through a
 * ScriptedPrompter, which records each message and reads its replies from messageAnswers, so a
 * test sets the answers before the action that asks.
 */
#include "cards/cardregistry.h"
#include "cards/gui/cardswindow.h"
#include "cardswipetest.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zelkora {
namespace {

using test::child;
using test::ScriptedPrompter;

class CardRegistryTest : public test::CardSwipeTest {
protected:
    void SetUp() override {
        CardSwipeTest::SetUp();
        ASSERT_FALSE(cVRAXSettings().LoadValues().isError()); // the seven type titles
    }
    int cardCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt();
    }
};

TEST_F(CardRegistryTest, ListIsSortedByLastThenFirstNameAndKnowsTheNewestCard) {
    // registerCard takes the first name before the last, so this row is shown as "lee Zoe".
    registerCard(QStringLiteral("1000000001"), QStringLiteral("Zoe"), QStringLiteral("lee"), 0);
    registerCard(QStringLiteral("1000000002"), QStringLiteral("Ann"), QStringLiteral("Lee"), 1);
    registerCard(QStringLiteral("1000000003"), QStringLiteral("Bob"), QStringLiteral("Adams"), 2);
    CardListModel model;
    // The tester checks the model's structural rules on every change and stops the test at the
    // first breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // -2 is neither a row nor the empty marker -1, so the checks below show that SetRecordset
    // wrote it.
    int newest = -2;
    ASSERT_FALSE(model.SetRecordset(&newest).isError());
    ASSERT_EQ(model.rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row).data().toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Adams Bob"), QStringLiteral("Lee Ann"),
                                  QStringLiteral("lee Zoe")}));
    // The last card inserted, Adams Bob, sorts to row 0, so newest is reported as a list row and
    // not as an insertion position.
    EXPECT_EQ(newest, 0);
    EXPECT_EQ(model.card(0)->cardId, QStringLiteral("1000000003"));
    // Qt::UserRole carries the row's PredefinedList id.
    EXPECT_EQ(model.index(1).data(Qt::UserRole).toLongLong(), model.card(1)->predListId);
    // Row 3 is past the end of three rows, and card() answers it with null.
    EXPECT_EQ(model.card(3), nullptr);

    ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM PredefinedList")));
    ASSERT_FALSE(model.SetRecordset(&newest).isError());
    EXPECT_EQ(model.rowCount(), 0);
    // With no rows, newest becomes -1.
    EXPECT_EQ(newest, -1);
}

// Each case fills in just enough to reach one check, so the table also fixes their order: badge
// type, card present, card length, leading *, last name, first name.
TEST(CardValidation, ChecksInTheirOrder) {
    struct Case {
        CardEntry entry;
        const char* text; // empty: accepted
        CardField focus;
    };
    const QString ten = QStringLiteral("0123456789");
    // Nine characters are refused as incomplete while fifteen pass, so ten is a minimum length.
    // Names made of one space count as entered, and badge types 0 and 6 both pass.
    const std::vector<Case> cases = {
        {{-1, QString(), QString(), QString()},
         "A Badge Type was not selected.",
         CardField::BadgeType},
        {{2, QString(), QString(), QString()},
         "The ID of the RFID Card was not entered.",
         CardField::CardId},
        {{2, ten.left(9), QString(), QString()},
         "The ID of the RFID Card is incomplete. It must be 10 characters length",
         CardField::CardId},
        {{2, QStringLiteral("*") + ten, QStringLiteral("Lee"), QStringLiteral("Ann")},
         "The ID of the RFID Card cannot begin with *, which marks a scanned visitor badge.",
         CardField::CardId},
        {{2, ten, QString(), QStringLiteral("Ann")},
         "The Person's Last Name was not entered.",
         CardField::LastName},
        {{2, ten, QStringLiteral("Lee"), QString()},
         "The Person's First Name was not entered.",
         CardField::FirstName},
        {{0, ten, QStringLiteral(" "), QStringLiteral(" ")}, "", CardField::BadgeType},
        {{6, ten + QStringLiteral("12345"), QStringLiteral("Lee"), QStringLiteral("Ann")},
         "",
         CardField::BadgeType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CardProblem> problem = ValidateCard(c.entry);
        // An empty text marks a case that must pass; its focus value is not checked.
        if (*c.text == '\0') {
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->text, QLatin1String(c.text));
        EXPECT_EQ(problem->focus, c.focus);
    }
    // missingData appends a blank line and a fixed request to the problem text, joined with CRLF
    // pairs.
    EXPECT_EQ(cardtext::missingData({QStringLiteral("X."), CardField::CardId}),
              QStringLiteral("X.\r\n\r\nPlease complete the respective field."));
}

TEST_F(CardRegistryTest, SaveRefusesDuplicatesAndStoresApostrophesAsTyped) {
    const CardEntry obrien{3, QStringLiteral("0012345678"), QStringLiteral("O'Brien"),
                           QStringLiteral("D'Arcy")};
    ASSERT_EQ(SaveRFIDCard(obrien).kind, SaveCardOutcome::Kind::Inserted);
    // Joining the columns in SQL shows the stored values exactly, apostrophes included, with type
    // 3 kept.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT LastName || '/' || FirstName || '/' || "
                                       "LabelTypeID FROM PredefinedList"))
                  .value(0)
                  .toString(),
              QStringLiteral("O'Brien/D'Arcy/3"));
    const CardEntry other{1, QStringLiteral("0012345678"), QStringLiteral("Lee"),
                          QStringLiteral("Ann")};
    // The same card number given to another person is reported as Duplicate and not inserted.
    EXPECT_EQ(SaveRFIDCard(other).kind, SaveCardOutcome::Kind::Duplicate);
    const CardEntry quote{1, QStringLiteral("0012345'78"), QStringLiteral("Lee"),
                          QStringLiteral("Ann")};
    // A quote inside the card number makes it a different number, so it is stored as a second
    // card.
    EXPECT_EQ(SaveRFIDCard(quote).kind, SaveCardOutcome::Kind::Inserted);
    EXPECT_EQ(cardCount(), 2);
    CardListModel model;
    ASSERT_FALSE(model.SetRecordset().isError());
    // Row 1, because "Lee Ann" sorts before "O'Brien D'Arcy".
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("O'Brien D'Arcy"));
}

class CardsWindowTest : public CardRegistryTest {
protected:
    std::unique_ptr<CardsWindow> openWindow() {
        auto window = std::make_unique<CardsWindow>();
        window->load();
        window->show();
        return window;
    }
    // A negative badge leaves the combo box untouched. Text goes in by key clicks rather than
    // setText, so the window counts it as typed and changed() turns true.
    static void type(const CardsWindow& window, int badge, const QString& card, const QString& last,
                     const QString& first) {
        if (badge >= 0)
            child<QComboBox>(window, "cboBadgeType")->setCurrentIndex(badge);
        QTest::keyClicks(child<QLineEdit>(window, "txtRFCardID"), card);
        QTest::keyClicks(child<QLineEdit>(window, "txtLastName"), last);
        QTest::keyClicks(child<QLineEdit>(window, "txtFIrstName"), first);
    }
    static void press(const CardsWindow& window, const char* button) {
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    }

    ScriptedPrompter prompter;
};

// With an empty PredefinedList the window opens for a new card. Cancel switches it to browsing,
// which makes it taller and shows the locate list.
TEST_F(CardsWindowTest, WithoutCardsItOpensForANewCardAndCancelShowsTheEmptyList) {
    auto window = openWindow();
    EXPECT_TRUE(window->newCardMode());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("New RFID Card"));
    EXPECT_EQ(window->modeHeight(), 2300);
    EXPECT_FALSE(child<QGroupBox>(*window, "fraLocateRec")->isVisible());
    EXPECT_EQ(child<QPushButton>(*window, "cmdSaveNew")->text(), QStringLiteral("Save"));
    // Seven entries, one for each type title loaded in SetUp.
    EXPECT_EQ(child<QComboBox>(*window, "cboBadgeType")->count(), 7);
    const int newCardHeight = window->height();

    press(*window, "cmdCancel");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->newCardMode());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RFID Card Management"));
    EXPECT_EQ(window->modeHeight(), 3380);
    EXPECT_GT(window->height(), newCardHeight);
    EXPECT_TRUE(child<QGroupBox>(*window, "fraLocateRec")->isVisible());
    EXPECT_EQ(child<QPushButton>(*window, "cmdSaveNew")->text(), QStringLiteral("New"));
    // There are no cards to act on, so Delete stays disabled, and the card number is read-only
    // while browsing.
    EXPECT_FALSE(child<QPushButton>(*window, "cmdDelete")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(*window, "txtRFCardID")->isReadOnly());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(CardsWindowTest, SavedCardIsListedSelectedAndTheNextNeedsItsOwnType) {
    registerCard(QStringLiteral("1000000001"), QStringLiteral("Zoe"), QStringLiteral("Young"), 0);
    auto window = openWindow();
    // With one card registered, the window opens browsing that card.
    EXPECT_FALSE(window->newCardMode());
    EXPECT_EQ(child<QLineEdit>(*window, "txtLastName")->text(), QStringLiteral("Young"));

    // The same button reads New while browsing and Save in new-card mode.
    press(*window, "cmdSaveNew"); // New
    ASSERT_TRUE(window->newCardMode());
    type(*window, 2, QStringLiteral("0012345678"), QStringLiteral("O'Hara"), QStringLiteral("Kim"));
    press(*window, "cmdSaveNew"); // Save
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(window->newCardMode());
    auto* list = child<QComboBox>(*window, "cboFilterSelection");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("O'Hara Kim"));
    // The saved card is selected and its own type, 2, is shown.
    EXPECT_EQ(child<QComboBox>(*window, "cboBadgeType")->currentIndex(), 2);
    EXPECT_TRUE(child<QPushButton>(*window, "cmdDelete")->isEnabled());

    press(*window, "cmdSaveNew"); // New: no type chosen
    // New clears the badge type to no selection rather than keeping the previous card's type.
    EXPECT_EQ(child<QComboBox>(*window, "cboBadgeType")->currentIndex(), -1);
    type(*window, -1, QStringLiteral("0099999999"), QStringLiteral("Lee"), QStringLiteral("Ann"));
    press(*window, "cmdSaveNew");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("A Badge Type was not selected.\r\n\r\nPlease complete the "
                             "respective field."));
    EXPECT_EQ(prompter.messages.at(0).code, 48);
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Missing Data"));
    EXPECT_TRUE(window->newCardMode());

    // The names typed earlier are still there, and 1000000001 already belongs to Young Zoe, so
    // this save fails as a duplicate. The count stays at two.
    child<QComboBox>(*window, "cboBadgeType")->setCurrentIndex(0);
    child<QLineEdit>(*window, "txtRFCardID")->setText(QStringLiteral("1000000001"));
    press(*window, "cmdSaveNew");
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(1).title, QStringLiteral("Data Error"));
    EXPECT_TRUE(prompter.messages.at(1).text.startsWith(
        QStringLiteral("The entered Card ID is already assigned.")));
    EXPECT_EQ(cardCount(), 2);
}

TEST_F(CardsWindowTest, DeletingTheLastCardEmptiesTheFields) {
    registerCard(QStringLiteral("1000000001"), QStringLiteral("Ann"), QStringLiteral("Lee"), 4);
    auto window = openWindow();
    // The first press is answered No and deletes nothing; the second press is answered Yes.
    prompter.messageAnswers = {AnswerNo};
    press(*window, "cmdDelete");
    EXPECT_EQ(cardCount(), 1);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("You are about to delete the RFID Card for Ann Lee\r\n\r\nDelete?"));
    EXPECT_EQ(prompter.messages.at(0).code, 52);

    prompter.messageAnswers = {AnswerYes};
    press(*window, "cmdDelete");
    EXPECT_EQ(cardCount(), 0);
    // With the only card deleted there is nothing to show, so the fields clear, the type drops to
    // none and Delete is disabled.
    EXPECT_TRUE(child<QLineEdit>(*window, "txtLastName")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(*window, "cboBadgeType")->currentIndex(), -1);
    EXPECT_FALSE(child<QPushButton>(*window, "cmdDelete")->isEnabled());
}

TEST_F(CardsWindowTest, ClosingWhileTypingAsksToSave) {
    auto window = openWindow();
    // Five digits and no first name: the entry counts as changed and is also invalid.
    type(*window, 1, QStringLiteral("00123"), QStringLiteral("Lee"), QString());
    EXPECT_TRUE(window->changed());

    // Answering Yes on Escape runs the save, which fails on the short card. That gives two
    // messages, and the window stays open.
    prompter.messageAnswers = {AnswerYes};
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(0).code, 51);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("The current data has not been saved.\r\n\r\nDo you want to save "
                             "the new record?"));
    EXPECT_TRUE(prompter.messages.at(1).text.startsWith(
        QStringLiteral("The ID of the RFID Card is incomplete.")));
    EXPECT_TRUE(window->isVisible());

    // Cancel keeps the window open; No then discards the entry and closes it, storing nothing.
    prompter.messageAnswers = {AnswerCancel};
    window->close();
    EXPECT_TRUE(window->isVisible());

    prompter.messageAnswers = {AnswerNo};
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(cardCount(), 0);
}

TEST_F(CardsWindowTest, EveryControlCarriesItsCaption) {
    auto window = openWindow();
    // Each caption only has to be contained in the accessible name, not equal to it.
    for (const auto& [field, caption] :
         {std::pair{"cboBadgeType", "Badge Type"}, std::pair{"txtRFCardID", "Card ID"},
          std::pair{"txtLastName", "Last Name"}, std::pair{"txtFIrstName", "First Name"},
          std::pair{"cboFilterSelection", "Locate Record"}, std::pair{"cmdDelete", "Delete"},
          std::pair{"cmdCancel", "Cancel"}, std::pair{"cmdSaveNew", "Save"}})
        EXPECT_TRUE(
            child<QWidget>(*window, field)->accessibleName().contains(QLatin1String(caption)))
            << field;
    // 15 matches the longest card number the validation accepts.
    EXPECT_EQ(child<QLineEdit>(*window, "txtRFCardID")->maxLength(), 15);
    EXPECT_EQ(child<QLineEdit>(*window, "txtLastName")->maxLength(), 30);
}

// The main path with the keyboard alone: the focus starts on the badge type, Tab walks the
// controls in their order past what is hidden or unavailable, Enter saves or presses the focused
// button, a refused entry puts the focus back on the field to correct, and Escape closes.
TEST_F(CardsWindowTest, KeyboardAloneRegistersLocatesDeletesAndCloses) {
    auto window = openWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Focus is read from the application, so these helpers act on whichever control has it.
    const auto focused = [] {
        const QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : std::string("(none)");
    };
    const auto key = [](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), pressed, modifiers);
    };
    const auto typed = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    // The controls Tab reaches from the focused one, once round the window.
    const auto tabWalk = [&](int steps) {
        std::vector<std::string> names;
        for (int i = 0; i < steps; ++i) {
            key(Qt::Key_Tab);
            names.push_back(focused());
        }
        return names;
    };
    // From the badge type, each text field in turn by Tab.
    const auto typeFields = [&](const QString& card, const QString& last, const QString& first) {
        for (const QString& text : {card, last, first}) {
            key(Qt::Key_Tab);
            typed(text);
        }
    };
    // Gives up after twelve presses, so a control that Tab never reaches fails the assertion
    // instead of looping forever.
    const auto tabTo = [&](const std::string& name) {
        for (int i = 0; i < 12 && focused() != name; ++i)
            key(Qt::Key_Tab);
        return focused() == name;
    };

    // A new card: the list is hidden and Delete unavailable, so Tab skips both.
    ASSERT_TRUE(window->newCardMode());
    EXPECT_EQ(focused(), "cboBadgeType");
    // Six steps go once round: the hidden list and the unavailable Delete are left out of the
    // chain.
    EXPECT_EQ(tabWalk(6), (std::vector<std::string>{"txtRFCardID", "txtLastName", "txtFIrstName",
                                                    "cmdSaveNew", "cmdCancel", "cboBadgeType"}));
    // Two Down presses from no selection land on index 1.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(child<QComboBox>(*window, "cboBadgeType")->currentIndex(), 1);
    typeFields(QStringLiteral("0012345678"), QStringLiteral("Lee"), QStringLiteral("Ann"));
    key(Qt::Key_Return); // Enter in a field saves once every field is filled
    EXPECT_TRUE(prompter.messages.isEmpty());
    ASSERT_FALSE(window->newCardMode());
    EXPECT_EQ(cardCount(), 1);
    auto* list = child<QComboBox>(*window, "cboFilterSelection");
    EXPECT_EQ(list->currentText(), QStringLiteral("Lee Ann"));

    // Browsing: the badge type is locked, so Tab passes it by; the list is reached now.
    EXPECT_EQ(focused(), "txtFIrstName");
    // Eight steps go once round, now reaching the list and Delete but passing over the badge type.
    EXPECT_EQ(tabWalk(8), (std::vector<std::string>{"cboFilterSelection", "cmdSaveNew", "cmdDelete",
                                                    "cmdCancel", "txtRFCardID", "txtLastName",
                                                    "txtFIrstName", "cboFilterSelection"}));

    // Shift+Tab from the list goes back to First Name, and the next Tab returns to the list.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "txtFIrstName");
    key(Qt::Key_Tab);

    // New from its button; a short card number is refused and the focus returns to it.
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), "cmdSaveNew");
    key(Qt::Key_Return);
    ASSERT_TRUE(window->newCardMode());
    EXPECT_EQ(focused(), "cboBadgeType");
    key(Qt::Key_Down);
    typeFields(QStringLiteral("123"), QStringLiteral("Young"), QStringLiteral("Zoe"));
    // Three digits are refused, and the focus goes back to the card field for correcting.
    key(Qt::Key_Return);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.startsWith(
        QStringLiteral("The ID of the RFID Card is incomplete.")));
    EXPECT_TRUE(window->newCardMode());
    EXPECT_EQ(focused(), "txtRFCardID");
    // End puts the cursor after 123, so seven more digits give the ten-digit 1234567890, which
    // saves with no further message.
    key(Qt::Key_End);
    typed(QStringLiteral("4567890"));
    key(Qt::Key_Return);
    EXPECT_EQ(prompter.messages.size(), 1);
    ASSERT_FALSE(window->newCardMode());
    EXPECT_EQ(cardCount(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("Young Zoe"));

    // Locating a card with the arrow keys shows it; Delete by Enter asks, then deletes it.
    ASSERT_TRUE(tabTo("cboFilterSelection"));
    // Up from Young Zoe selects Lee Ann, which sorts before it, and the fields show that card.
    key(Qt::Key_Up);
    EXPECT_EQ(child<QLineEdit>(*window, "txtLastName")->text(), QStringLiteral("Lee"));
    // Two Tabs: first New, then Delete.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), "cmdDelete");
    prompter.messageAnswers = {AnswerYes};
    key(Qt::Key_Return);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(1).text,
              QStringLiteral("You are about to delete the RFID Card for Ann Lee\r\n\r\nDelete?"));
    EXPECT_EQ(cardCount(), 1);
    // After the deletion the remaining card, Young Zoe, is shown.
    EXPECT_EQ(child<QLineEdit>(*window, "txtLastName")->text(), QStringLiteral("Young"));

    // Cancel by keyboard leaves a new card without asking; Escape then closes the window.
    ASSERT_TRUE(tabTo("cmdSaveNew"));
    key(Qt::Key_Return);
    ASSERT_TRUE(window->newCardMode());
    // One Tab from the badge type reaches the card field, and a single typed digit marks the entry
    // as changed.
    key(Qt::Key_Tab);
    typed(QStringLiteral("1"));
    EXPECT_TRUE(window->changed());
    ASSERT_TRUE(tabTo("cmdCancel"));
    // Cancel leaves new-card mode without the save prompt, so the message count stays at two.
    key(Qt::Key_Return);
    EXPECT_FALSE(window->newCardMode());
    // Nothing is unsaved while browsing, so Escape closes the window without asking.
    key(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(cardCount(), 1);
}

} // namespace
} // namespace zelkora
