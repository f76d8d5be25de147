/*
 * Tests the check-out dialog logic. TimeCaptureOk checks the typed hours and minutes against the
 * elapsed minutes set by InitForm. It stores the captured minutes only when it returns a value.
 * RunCheckOut offers the visit's elapsed minutes to a capture callback, asks for confirmation and
 * writes LogOutTime. A ScriptedPrompter in scope records each message shown and answers from
 * messageAnswers in order.
 */
#include "checkout/checkoutlist.h"
#include "checkout/gui/checkoutflow.h"
#include "checkouttest.h"
#include "settings/settingsstore.h"
#include "support/scriptedprompter.h"
#include "support/timezone.h"
#include "util/dates.h"

namespace zelkora {
namespace {

using test::CheckoutTest;

// Minutes are hours * 60 + minutes, each rounded half to even first, so "1.5" hours gives 2 * 60 =
// 120. Non-numbers, and numbers beyond 16 bits such as 40000, are data errors. 546 * 60 + 7 =
// 32767 passes, but + 8 fails, and so does 600 * 60 = 36000, even with -30000 minutes. Above
// elapsed or below 0, Cancel gives 0 and OK keeps the dialog open.
TEST(TimeCaptureTest, OkChecksTheEntry) {
    struct Case {
        const char* name;
        qint16 elapsed;
        const char* hours;
        const char* minutes;
        QList<int> answers;           // the message boxes' buttons, in order
        std::optional<qint16> result; // nullopt: the dialog stays open
        const char* message;          // the message shown, or nullptr
        int code;
        const char* title;
    };
    const Case cases[] = {
        {"as proposed", 125, "2", "5", {}, 125, nullptr, 0, ""},
        {"empty hours count as 0", 125, "", "30", {}, 30, nullptr, 0, ""},
        {"blank hours count as 0", 125, "   ", "30", {}, 30, nullptr, 0, ""},
        {"blanks around numbers", 125, " 1 ", " 5 ", {}, 65, nullptr, 0, ""},
        {"zero is accepted", 125, "0", "0", {}, 0, nullptr, 0, ""},
        {"halves to even: 2.5", 125, "0", "2.5", {}, 2, nullptr, 0, ""},
        {"halves to even: 3.5", 125, "0", "3.5", {}, 4, nullptr, 0, ""},
        {"fraction of an hour", 125, "1.5", "0", {}, 120, nullptr, 0, ""},
        {"letters in minutes",
         125,
         "0",
         "abc",
         {},
         std::nullopt,
         kDataErrorText,
         16,
         kDataErrorTitle},
        {"letters in hours", 125, "x", "5", {}, std::nullopt, kDataErrorText, 16, kDataErrorTitle},
        {"beyond 16 bits",
         125,
         "40000",
         "0",
         {},
         std::nullopt,
         kDataErrorText,
         16,
         kDataErrorTitle},
        {"600 hours overflow", 125, "600", "0", {}, std::nullopt, kInvalidMinutesText, 16, ""},
        {"overflow in the product",
         32767,
         "600",
         "-30000",
         {},
         std::nullopt,
         kInvalidMinutesText,
         16,
         ""},
        {"overflow in the sum", 32767, "546", "8", {}, std::nullopt, kInvalidMinutesText, 16, ""},
        {"future, OK corrects", 125, "1", "70", {AnswerOk}, std::nullopt, kFutureText, 65, ""},
        {"future, Cancel gives 0", 125, "1", "70", {AnswerCancel}, 0, kFutureText, 65, ""},
        {"before check-in, OK",
         125,
         "0",
         "-5",
         {AnswerOk},
         std::nullopt,
         kBeforeCheckInText,
         65,
         ""},
        {"before check-in, Cancel", 125, "0", "-5", {AnswerCancel}, 0, kBeforeCheckInText, 65, ""},
        {"the whole of Elapsed", 32767, "546", "7", {}, 32767, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPrompter prompter;
        prompter.messageAnswers = c.answers;
        // 77 is set before each case to show whether TimeCaptureOk changed the captured minutes.
        SetCapturedMinutes(77);
        TimeCapture capture;
        capture.InitForm(c.elapsed);
        const std::optional<qint16> result =
            TimeCaptureOk(capture, QLatin1String(c.hours), QLatin1String(c.minutes));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(CapturedMinutes(), c.result ? *c.result : 77); // unchanged while open
        if (!c.message) {
            EXPECT_TRUE(prompter.messages.isEmpty());
            continue;
        }
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, QLatin1String(c.message));
        EXPECT_EQ(prompter.messages[0].code, c.code);
        // An empty title in the table stands for the default title "Zelkora".
        EXPECT_EQ(prompter.messages[0].title,
                  *c.title ? QLatin1String(c.title) : QLatin1String("Zelkora"));
        EXPECT_TRUE(prompter.messages[0].owned);
    }
}

class RunCheckOutTest : public CheckoutTest {
protected:
    // Runs a check-out on the first listed visit with `captured` from the time capture.
    CheckOutOutcome checkOut(qint32 id, qint16 captured, QList<qint16>* offered = nullptr) {
        // The stored check-in is handed to RunCheckOut with a callback. The callback notes each
        // elapsed value it is offered and answers `captured`.
        const QVariant checkIn =
            rawColumn(QStringLiteral("SELECT LogInTime FROM Labels WHERE ID = ?"), {id}).value(0);
        return RunCheckOut(id, checkIn, [&](qint16 elapsed) {
            if (offered)
                offered->append(elapsed);
            return captured;
        });
    }
};

// Check-out is check-in plus the captured minutes, keeping the check-in seconds: 10:00:30 + 95 =
// 11:35:30, and + 60 = 11:00:30. A capture of 0 counts as cancelled, and no confirmation is asked.
TEST_F(RunCheckOutTest, ConfirmedTimeIsStoredWithTheCheckInSeconds) {
    struct Case {
        const char* name;
        QTime checkIn;
        qint16 captured;
        QList<int> answers;
        CheckOutOutcome outcome;
        const char* stored; // nullptr: the visit stays open
        int messages;
    };
    const Case cases[] = {
        {"confirmed",
         QTime(10, 0, 30),
         95,
         {AnswerYes},
         CheckOutOutcome::CheckedOut,
         "2026-03-10 11:35:30",
         1},
        {"a corrected time",
         QTime(10, 0, 30),
         60,
         {AnswerYes},
         CheckOutOutcome::CheckedOut,
         "2026-03-10 11:00:30",
         1},
        {"No to the confirmation",
         QTime(10, 0, 30),
         95,
         {AnswerNo},
         CheckOutOutcome::Stayed,
         nullptr,
         1},
        {"time capture cancelled", QTime(10, 0, 30), 0, {}, CheckOutOutcome::Stayed, nullptr, 0},
        // Less than a minute in: Elapsed 0, and the 0 the dialog returns counts as cancelled.
        {"under a minute", QTime(11, 35, 2), 0, {}, CheckOutOutcome::Stayed, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPrompter prompter;
        prompter.messageAnswers = c.answers;
        const qint32 id = visit(0, QDateTime(QDate(2026, 3, 10), c.checkIn));
        QList<qint16> offered;
        EXPECT_EQ(checkOut(id, c.captured, &offered), c.outcome);
        ASSERT_EQ(offered.size(), 1);
        // Offered minutes are compared with MinuteBoundaries against the fixture's now(), so the
        // cases follow the fixture clock.
        EXPECT_EQ(offered[0], MinuteBoundaries(QDateTime(QDate(2026, 3, 10), c.checkIn), now()));
        if (c.stored)
            EXPECT_EQ(logOutOf(id).toString(), QLatin1String(c.stored));
        else
            EXPECT_TRUE(logOutOf(id).isNull());
        ASSERT_EQ(prompter.messages.size(), c.messages);
        if (c.messages) {
            // The confirmation text begins with the date as month/day/year without leading zeros.
            EXPECT_EQ(prompter.messages[0].code, 36);
            EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Confirmation Required"));
            EXPECT_TRUE(prompter.messages[0].text.startsWith(
                QStringLiteral("Are you sure you want to Check Out effective 3/10/2026 ")));
        }
    }
}

// Clocks go forward at 2:00 AM on 8 March 2026 in New York. A check-out time in the skipped hour
// is stored as the wall clock reads it, and a stored time in that hour reads back and shows.
TEST_F(RunCheckOutTest, SpringForwardHourWorksLikeAnyOther) {
    // Worked numbers: 01:30:30 to 03:45:10 counts 135 wall-clock minutes, skipped hour included.
    // 01:30:30 + 45 = 02:15:30 lands in the skipped hour.
    const test::ScopedTimeZone newYork("America/New_York");
    clock.set(QDateTime(QDate(2026, 3, 8), QTime(3, 45, 10)));
    const QDateTime checkIn(QDate(2026, 3, 8), QTime(1, 30, 30));
    const qint32 id = visit(0, checkIn);
    test::ScriptedPrompter prompter;
    prompter.messageAnswers = {AnswerYes};
    QList<qint16> offered;
    EXPECT_EQ(checkOut(id, 45, &offered), CheckOutOutcome::CheckedOut);
    EXPECT_EQ(offered, QList<qint16>{135}) << "wall-clock minutes, as the stored times count";
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Are you sure you want to Check Out effective 3/8/2026 2:15:30 AM?"));
    EXPECT_EQ(logOutOf(id).toString(), QStringLiteral("2026-03-08 02:15:30"));

    // A stored gap time must parse to a valid date and format back as month/day/year with a
    // 12-hour time.
    const QDateTime stored = db::DateFromStored(QStringLiteral("2026-03-08 02:15:30"));
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(generalDate(stored), QStringLiteral("3/8/2026 2:15:30 AM"));
    // A day back from just after the gap lands in it: the list's period stays valid.
    const CheckoutPeriod period = CheckoutPeriodAt(QDateTime(QDate(2026, 3, 9), QTime(2, 30)), 1);
    // One day back from 02:30 on 9 March is 02:30 on 8 March, inside the gap, and the period's
    // text keeps that wall-clock time.
    EXPECT_EQ(db::DateText(period.from), QStringLiteral("2026-03-08 02:30:00"));
}

// Each block has its own prompter and visit, and each must leave the visit's LogOutTime as it was.
TEST_F(RunCheckOutTest, RefusalsAndFailuresLeaveTheVisitAsItWas) {
    {
        SCOPED_TRACE("more than 32767 minutes");
        test::ScriptedPrompter prompter;
        // 23 days is 33120 minutes, beyond 32767, so the check-out is refused before the callback
        // runs and only that message appears.
        const qint32 id = visit(0, now().addDays(-23));
        QList<qint16> offered;
        EXPECT_EQ(checkOut(id, 5, &offered), CheckOutOutcome::Stayed);
        EXPECT_TRUE(offered.isEmpty());
        EXPECT_TRUE(logOutOf(id).isNull());
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, ElapsedTooLongText());
    }
    {
        SCOPED_TRACE("checked out elsewhere meanwhile");
        test::ScriptedPrompter prompter;
        prompter.messageAnswers = {AnswerYes};
        const qint32 id = visit(0, now().addSecs(-3600));
        const QDateTime elsewhere = now().addSecs(-600);
        // The visit is closed 10 minutes ago outside RunCheckOut. After the confirmation,
        // close()'s time stays, and a second message reports the visit was already closed.
        close(id, elsewhere);
        EXPECT_EQ(checkOut(id, 30), CheckOutOutcome::AlreadyClosed);
        EXPECT_EQ(logOutOf(id), QVariant(db::DateText(elsewhere)));
        ASSERT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(prompter.messages[1].text, AlreadyCheckedOutText());
    }
    if (!test::TestsOnServer()) { // the failure is injected with an SQLite trigger
        SCOPED_TRACE("the update fails");
        test::ScriptedPrompter prompter;
        prompter.messageAnswers = {AnswerYes};
        const qint32 id = visit(0, now().addSecs(-3600));
        // The trigger aborts every update on Labels with "disk on fire". That text must reach the
        // second message.
        ASSERT_TRUE(rawExec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Labels BEGIN "
                                           "SELECT RAISE(ABORT, 'disk on fire'); END")));
        closeRaw();
        EXPECT_EQ(checkOut(id, 30), CheckOutOutcome::Stayed);
        EXPECT_TRUE(logOutOf(id).isNull());
        ASSERT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(prompter.messages[1].code, 16);
        EXPECT_TRUE(prompter.messages[1].text.contains(QStringLiteral("disk on fire")));
    }
}

} // namespace
} // namespace zelkora
