/*
 * Tests card swipes from end to end against the test database: a swipe of a registered card opens
 * a visit row in Labels, the next one closes it, and cards that cannot be used write nothing.
 * CardSwipeTest supplies the helpers for registering cards, seeding open visits, reading columns
 * and moving the clock, while ProcessCardSwipe does one whole swipe and returns a CardSwipeResult.
 * CardSwipe holds the keys a reader types and runs the swipe when Enter follows a non-empty
 * buffer. Database failures, a full disk and the error message window are also covered here.
 */
#include "cards/gui/cardswipefilter.h"
#include "cardswipetest.h"
#include "support/scriptedprompter.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace zelkora {
namespace {

using Outcome = CardSwipeResult::Outcome;
using test::CardSwipeTest;

// The card text used by most tests; matching is exact apart from letter case, so its leading zeros
// count.
const QString kCard = QStringLiteral("0001234567");

TEST_F(CardSwipeTest, SwipesCheckInThenOutThenInAgain) {
    // The title for label index 2 is read from Label3Title, since index i maps to the setting
    // Label{i+1}Title, so this card's type 2 gets the badge name "Vendor".
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label3Title"), QStringLiteral("Vendor")));
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 2);

    // No title callback is passed, so the badge name comes from the stored label titles.
    const CardSwipeResult in = ProcessCardSwipe(kCard);
    ASSERT_EQ(in.outcome, Outcome::CheckedIn) << in.error;
    EXPECT_EQ(in.cardHolderName, QStringLiteral("Ada Lovelace"));
    // badgeId holds the new row's ID; the later checks read that row's columns.
    const qlonglong id = in.badgeId.toLongLong();
    EXPECT_EQ(visitCount(), 1);
    EXPECT_EQ(column(id, "TypeID").toInt(), 2);
    EXPECT_EQ(column(id, "BadgeName").toString(), QStringLiteral("Vendor"));
    EXPECT_EQ(column(id, "Name").toString(), QStringLiteral("Ada Lovelace"));
    // The check-in time is the fixture clock's starting time, which the check-out in the next test
    // also shows.
    EXPECT_EQ(column(id, "LogInTime").toString(), QStringLiteral("2024-03-05 08:30:00"));
    // Field4 holds the swiped card text, and check-outs look it up there.
    EXPECT_EQ(column(id, "Field4").toString(), kCard);
    EXPECT_TRUE(column(id, "LogOutTime").isNull());
    // Every other field column stays null; the names are the table's own columns.
    for (const char* empty : {"Field1", "Field2", "Fiedl3", "Field5", "Field6", "Field7", "Field8",
                              "Field9", "Field10"})
        EXPECT_TRUE(column(id, empty).isNull()) << empty;

    // The clock moves forward so that the check-out time differs from the check-in time.
    clock->set(at("2024-03-05 17:05:09"));
    const CardSwipeResult out = ProcessCardSwipe(kCard);
    ASSERT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
    EXPECT_EQ(out.badgeId.toLongLong(), id);
    EXPECT_EQ(out.cardHolderName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(column(id, "LogOutTime").toString(), QStringLiteral("2024-03-05 17:05:09"));
    // The check-out updates the open row and adds none.
    EXPECT_EQ(visitCount(), 1);

    // A closed card visit counts as closed: the next swipe opens a new one.
    const CardSwipeResult again = ProcessCardSwipe(kCard);
    ASSERT_EQ(again.outcome, Outcome::CheckedIn) << again.error;
    // The new visit has a new row ID, so the closed row is never opened again.
    EXPECT_NE(again.badgeId.toLongLong(), id);
    EXPECT_EQ(visitCount(), 2);
}

TEST_F(CardSwipeTest, ClosesOnlyTheLatestOpenCardVisit) {
    // Label index 0 is used, and the seeded visits below are opened directly without a swipe.
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 0);
    // The visit with the latest check-in was stored first, so its ID is the smaller one.
    const qlonglong latest = openVisit(kCard, "2024-03-05 07:00:00");
    // An older visit of the same card that was never closed.
    const qlonglong earlierDay = openVisit(kCard, "2024-03-04 09:00:00");
    // A visit with no card text, such as one entered by hand, must never match a card.
    const qlonglong formVisit = openVisit(QString(), "2024-03-05 07:30:00");
    const qlonglong otherCard = openVisit(QStringLiteral("0009999999"), "2024-03-05 07:45:00");

    // Of the three open rows with this card, the one with the latest LogInTime is closed, not the
    // one with the largest ID.
    const CardSwipeResult out = ProcessCardSwipe(kCard);
    ASSERT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
    EXPECT_EQ(out.badgeId.toLongLong(), latest);
    // No clock change, so the check-out carries the starting time.
    EXPECT_EQ(column(latest, "LogOutTime").toString(), QStringLiteral("2024-03-05 08:30:00"));
    for (qlonglong untouched : {earlierDay, formVisit, otherCard})
        EXPECT_TRUE(column(untouched, "LogOutTime").isNull()) << untouched;

    // The left-over visit of the earlier day is the open one now.
    const CardSwipeResult next = ProcessCardSwipe(kCard);
    ASSERT_EQ(next.outcome, Outcome::CheckedOut) << next.error;
    EXPECT_EQ(next.badgeId.toLongLong(), earlierDay);
    // Both swipes closed existing rows, so the four seeded rows are still the only ones.
    EXPECT_EQ(visitCount(), 4);
}

TEST_F(CardSwipeTest, UnregisteredAndUnusableCardsWriteNothing) {
    // An empty type value leaves the card without a label type.
    registerCard(QStringLiteral("0001111111"), QStringLiteral("No"), QStringLiteral("Type"), {});
    // Type 7 is outside the label indices 0 to 6 that have titles.
    registerCard(QStringLiteral("0002222222"), QStringLiteral("Bad"), QStringLiteral("Type"), 7);
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 1);
    struct Case {
        QString card;
        const char* why;
    };
    // Each case must be rejected with no row written. The card text is neither trimmed nor
    // searched as a pattern, and the quote cases are bound as plain values.
    const std::vector<Case> cases{
        {QStringLiteral("0007654321"), "not registered"},
        {QStringLiteral("x") + kCard, "a key typed by hand before the swipe"},
        {kCard + QLatin1Char(' '), "a trailing blank"},
        {QStringLiteral("' OR ''='"), "a quote in the card text is only a value"},
        {QStringLiteral("0001234567' OR '1'='1"), "a quote in the card text is only a value"},
        {QString(), "an empty card text"},
        {QStringLiteral("0001111111"), "a card without label type"},
        {QStringLiteral("0002222222"), "a card of no known label type"},
    };
    // visitCount() is checked after each case, so any single case that wrote a row is caught.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CardSwipeResult result = ProcessCardSwipe(c.card);
        EXPECT_EQ(result.outcome, Outcome::InvalidCard) << result.error;
        EXPECT_TRUE(result.cardHolderName.isEmpty());
        EXPECT_EQ(visitCount(), 0);
    }
}

// Card text keeps its quotes and wildcard characters, and only letter case is ignored when
// matching.
TEST_F(CardSwipeTest, CardTextsAreStoredAndMatchedAsTyped) {
    struct Case {
        QString registered;
        QString swiped;
        const char* why;
    };
    // The third case swipes in lower case a card that was registered in upper case.
    const std::vector<Case> cases{
        {QStringLiteral("AB'12345678"), QStringLiteral("AB'12345678"), "a single quote"},
        {QStringLiteral("ab%_\\123456"), QStringLiteral("ab%_\\123456"), "wildcard characters"},
        {QStringLiteral("ABCDEF1234"), QStringLiteral("abcdef1234"), "letter case is ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case registers its own card; the quote in the last name must survive into the
        // holder name.
        registerCard(c.registered, QStringLiteral("Pat"), QStringLiteral("O'Neil"), 4);
        const CardSwipeResult in = ProcessCardSwipe(c.swiped);
        ASSERT_EQ(in.outcome, Outcome::CheckedIn) << in.error;
        EXPECT_EQ(in.cardHolderName, QStringLiteral("Pat O'Neil"));
        // Field4 stores the text as swiped, not as registered.
        EXPECT_EQ(column(in.badgeId.toLongLong(), "Field4").toString(), c.swiped);
        // The check-out uses the registered spelling, so the lookup of the open visit ignores case
        // in the same way.
        const CardSwipeResult out = ProcessCardSwipe(c.registered);
        ASSERT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
        EXPECT_EQ(out.badgeId, in.badgeId);
    }
}

TEST_F(CardSwipeTest, BadgeNameComesFromTheButtonOfTheCardsLabelType) {
    // 30 + 1 + 30 = 61 characters of full name, longer than the 50 that the Name column takes.
    registerCard(kCard, QString(30, u'F'), QString(30, u'L'), 6);
    QList<int> asked;
    // The callback receives the card's label index and returns the badge title, which replaces the
    // stored settings.
    const CardSwipeResult in = ProcessCardSwipe(kCard, [&](int labelIndex) {
        asked << labelIndex;
        return QString(); // a label type without title
    });
    ASSERT_EQ(in.outcome, Outcome::CheckedIn) << in.error;
    // It is asked exactly once, with the card's TypeID of 6.
    EXPECT_EQ(asked, QList<int>{6});
    const qlonglong id = in.badgeId.toLongLong();
    EXPECT_EQ(column(id, "TypeID").toInt(), 6);
    // An empty title is stored as null, not as an empty string.
    EXPECT_TRUE(column(id, "BadgeName").isNull());
    // The 61 characters of the two name halves are cut to the column's 50; the welcome window
    // still gets the whole name.
    EXPECT_EQ(column(id, "Name").toString(), QString(30, u'F') + u' ' + QString(19, u'L'));
    EXPECT_EQ(in.cardHolderName.size(), 61);

    // The check-out needs no title.
    asked.clear();
    // A closed visit does not need a new title, so the callback must not run.
    const CardSwipeResult out = ProcessCardSwipe(kCard, [&](int labelIndex) {
        asked << labelIndex;
        return QString();
    });
    EXPECT_EQ(out.outcome, Outcome::CheckedOut) << out.error;
    EXPECT_TRUE(asked.isEmpty());
}

// LabelTitleFromSettings(i) reads Label{i+1}Title: index 0 reads Label1Title and index 6 reads
// Label7Title.
TEST_F(CardSwipeTest, DefaultBadgeTitlesAreTheStoredLabelTitles) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label1Title"), QStringLiteral("Visitor")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label7Title"), QStringLiteral("Guest")));
    EXPECT_EQ(LabelTitleFromSettings(0), QStringLiteral("Visitor"));
    EXPECT_EQ(LabelTitleFromSettings(6), QStringLiteral("Guest"));
    // An index with no saved title gives an empty string.
    EXPECT_TRUE(LabelTitleFromSettings(3).isEmpty());
    // Indices outside 0 to 6 give an empty string instead of reading a setting.
    EXPECT_TRUE(LabelTitleFromSettings(7).isEmpty());
    EXPECT_TRUE(LabelTitleFromSettings(-1).isEmpty());
}

TEST_F(CardSwipeTest, DatabaseErrorLeavesNothingHalfDoneAndTheStationGoesOn) {
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 0);
    // One open visit whose LogOutTime must still be null after the failed check-out.
    const qlonglong open = openVisit(kCard, "2024-03-05 07:00:00");
    db::ReleaseConnection();

    // Another program holds the write lock; the check-out cannot wait for it.
    db::SetBusyTimeout(0);
    // The lock is taken on a separate connection: PostgreSQL needs an explicit table lock, while
    // on SQLite BEGIN IMMEDIATE takes the write lock on the file.
    ASSERT_TRUE(rawExec(test::TestsOnServer()
                            ? QStringLiteral("BEGIN; LOCK TABLE Labels IN EXCLUSIVE MODE")
                            : QStringLiteral("BEGIN IMMEDIATE")));
    // A default-built CardSwipe is enough here because a check-out needs no title.
    CardSwipe swipe;
    for (QChar c : kCard)
        swipe.keyPressed(c.unicode(), Qt::NoModifier, QString(c));
    // Enter after a non-empty buffer runs the swipe and returns its result in KeyResult::swipe.
    const CardSwipe::KeyResult enter = swipe.keyPressed(Qt::Key_Return, Qt::NoModifier, {});
    EXPECT_TRUE(enter.swallowed);
    ASSERT_TRUE(enter.swipe);
    EXPECT_EQ(enter.swipe->outcome, Outcome::DatabaseError);
    EXPECT_TRUE(enter.swipe->error.isError());
    // The error source shows that the failure came from the database layer.
    EXPECT_TRUE(enter.swipe->error.source.contains(QStringLiteral("DAL--Database")))
        << enter.swipe->error;
    // The buffer is emptied even when the swipe fails, so the next card starts clean.
    EXPECT_TRUE(swipe.buffer().isEmpty());
    EXPECT_TRUE(enter.swipe->cardHolderName.isEmpty());
    // Releasing the lock shows that the failed check-out changed nothing.
    ASSERT_TRUE(rawExec(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(column(open, "LogOutTime").isNull());

    // The next swipe works.
    for (QChar c : kCard)
        swipe.keyPressed(c.unicode(), Qt::NoModifier, QString(c));
    // The same CardSwipe object goes on working without being rebuilt.
    const CardSwipe::KeyResult retry = swipe.keyPressed(Qt::Key_Return, Qt::NoModifier, {});
    ASSERT_TRUE(retry.swipe);
    EXPECT_EQ(retry.swipe->outcome, Outcome::CheckedOut) << retry.swipe->error;
    EXPECT_FALSE(column(open, "LogOutTime").isNull());
}

// The station folder on a small file system of its own, to be filled up.
class FullDiskSwipeTest : public CardSwipeTest {
protected:
    // The tmpfs is mounted before the base SetUp so that the station's database file is created on
    // the small file system. If mounting fails, the test is skipped and reports errno's text.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(stationDir()));
        if (::mount("tmpfs", QFile::encodeName(stationDir()).constData(), "tmpfs", 0,
                    "size=512k") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << strerror(errno);
        // mounted tells TearDown whether there is anything to unmount.
        mounted = true;
        CardSwipeTest::SetUp();
    }
    // The base TearDown runs first, and MNT_DETACH detaches the mount even if a file on it is
    // still open.
    void TearDown() override {
        CardSwipeTest::TearDown();
        if (mounted)
            ::umount2(QFile::encodeName(stationDir()).constData(), MNT_DETACH);
    }
    // stationDir() ends in a separator, since the file name is appended directly.
    QString filler() const { return stationDir() + QStringLiteral("filler"); }
    // Takes every free block of the disk.
    void fill() {
        QFile file(filler());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096-byte blocks are written until a short write or a failed flush shows that no space
        // is left.
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size() && file.flush()) {
        }
    }

    bool mounted = false;
};

TEST_F(FullDiskSwipeTest, SwipeOnAFullDiskSaysSoAndTheNextOneWorksOnceThereIsRoom) {
    // Skipped on the server engine, which has no database file on this disk.
    ZELKORA_SQLITE_ONLY("a full disk under the station's database file");
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 0);
    db::ReleaseConnection();
    // The disk fills up after the card is registered, so the swipe's own write is the one that
    // fails.
    fill();

    const CardSwipeResult full = ProcessCardSwipe(kCard);
    ASSERT_EQ(full.outcome, Outcome::DatabaseError);
    // CardSwipeErrorText gives the text the station shows, which is what gets checked.
    const QString text = CardSwipeErrorText(full.error);
    // SQLite tells a full disk in its own words when it notices before the system does.
    EXPECT_TRUE(text.contains(QStringLiteral("No space left on device")) ||
                text.contains(QStringLiteral("disk is full")))
        << text.toStdString();
    EXPECT_TRUE(full.cardHolderName.isEmpty());

    // Freeing the space is enough; the next swipe needs no restart.
    ASSERT_TRUE(QFile::remove(filler()));
    const CardSwipeResult next = ProcessCardSwipe(kCard);
    EXPECT_EQ(next.outcome, Outcome::CheckedIn) << next.error;
    // One row means the failed swipe left nothing behind.
    EXPECT_EQ(visitCount(), 1);
}

TEST_F(CardSwipeTest, CardLookUpFailureIsReported) {
    // Without the PredefinedList table the card lookup itself fails before any visit is touched.
    ASSERT_TRUE(dropTable(QStringLiteral("PredefinedList")));
    const CardSwipeResult result = ProcessCardSwipe(kCard);
    EXPECT_EQ(result.outcome, Outcome::DatabaseError);
    // The error's source names the table whose query failed.
    EXPECT_TRUE(result.error.source.contains(QStringLiteral("PredefinedList"))) << result.error;
    EXPECT_EQ(visitCount(), 0);
}

TEST(CardSwipeErrorTest, ShowsNumberAndDescription) {
    // The ScriptedPrompter captures the message that ShowCardSwipeError would otherwise show.
    test::ScriptedPrompter prompter;
    const StationError error{5, QStringLiteral("database is locked"), QStringLiteral("SQLite")};
    ShowCardSwipeError(error);
    ASSERT_EQ(prompter.messages.size(), 1);
    // The text is a fixed header, a blank line with CRLF endings, then the error number, two
    // blanks and the description.
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("An error was fired when processing the RFID card:\r\n\r\n"
                             "5  database is locked"));
    // The code and the owned flag are checked as the prompter records them.
    EXPECT_EQ(prompter.messages.at(0).code, 16);
    EXPECT_TRUE(prompter.messages.at(0).owned);
}

// The key rules, without a database: the swipe itself is never reached here.
TEST(CardSwipeKeyTest, KeysJoinTheBufferOrGoOn) {
    // One table row per key, applied in order to one CardSwipe, so the buffer builds up from row
    // to row.
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool swallowed;
        const char* buffer; // afterwards
    };
    const QString none;
    // The typed text is swallowed under no modifier, Shift or the keypad. Enter on an empty
    // buffer, editing and navigation keys, lone modifiers, function keys, and any Control or Alt
    // chord all pass through and leave the buffer as it is, Control+Return included.
    const std::vector<Key> keys{
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, ""}, // empty: goes on
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), false, ""},
        {Qt::Key_0, Qt::NoModifier, QStringLiteral("0"), true, "0"},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true, "0A"},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true, "0A "},
        {Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), true, "0A 5"},
        {Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"), true, "0A 5'"},
        {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), false, "0A 5'"},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), false, "0A 5'"},
        {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), false, "0A 5'"},
        {Qt::Key_Left, Qt::NoModifier, none, false, "0A 5'"},
        {Qt::Key_Shift, Qt::ShiftModifier, none, false, "0A 5'"},
        {Qt::Key_F1, Qt::NoModifier, none, false, "0A 5'"},
        {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), false, "0A 5'"},
        {Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), false, "0A 5'"},
        {Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"), false, "0A 5'"},
    };
    // The title callback is never called, since no row completes a swipe.
    CardSwipe swipe([](int) { return QString(); });
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        const CardSwipe::KeyResult result = swipe.keyPressed(k.key, k.modifiers, k.text);
        EXPECT_EQ(result.swallowed, k.swallowed);
        // No key here ever starts a swipe.
        EXPECT_FALSE(result.swipe);
        EXPECT_EQ(swipe.buffer(), QString::fromLatin1(k.buffer));
    }
}

// Each case types into the same CardSwipe, so every case depends on the buffer being emptied by
// the one before.
TEST_F(CardSwipeTest, EnterWithAFullBufferSwipesAndEmptiesIt) {
    registerCard(kCard, QStringLiteral("Ada"), QStringLiteral("Lovelace"), 0);
    CardSwipe swipe([](int) { return QStringLiteral("Visitor"); });
    struct Case {
        QString typed;
        int enterKey;
        Outcome outcome;
    };
    // Leading "9" makes the first text invalid; the empty buffer then lets the plain card check
    // in, and the keypad Enter checks it out.
    const std::vector<Case> cases{
        {QStringLiteral("9") + kCard, Qt::Key_Return, Outcome::InvalidCard}, // a key by hand first
        {kCard, Qt::Key_Return, Outcome::CheckedIn}, // the buffer started empty again
        {kCard, Qt::Key_Enter, Outcome::CheckedOut}, // the keypad's Enter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        for (QChar ch : c.typed)
            ASSERT_TRUE(swipe.keyPressed(ch.unicode(), Qt::NoModifier, QString(ch)).swallowed);
        EXPECT_EQ(swipe.buffer(), c.typed);
        const CardSwipe::KeyResult enter =
            swipe.keyPressed(c.enterKey, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_TRUE(enter.swallowed);
        ASSERT_TRUE(enter.swipe);
        EXPECT_EQ(enter.swipe->outcome, c.outcome) << enter.swipe->error;
        EXPECT_TRUE(swipe.buffer().isEmpty());
    }
    // One row with the callback's title: the invalid swipe wrote nothing, and the check-out kept
    // the badge name.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT BadgeName FROM Labels")),
              QVariantList{QStringLiteral("Visitor")});
}

} // namespace
} // namespace zelkora
