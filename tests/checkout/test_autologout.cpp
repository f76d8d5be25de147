/*
 * Tests reading auto-logout rules and the run that closes open visits by them. ParseAutoLogoutRule
 * turns a label's type and time texts into a rule for the type one below the label number. The
 * database tests store those texts as Label<n>AutoLogoutType and Label<n>AutoLogoutTime settings
 * and add open visits through qAddLabel. They then set the fixed clock, call RunAutoLogout and
 * read back each LogOutTime, where null means still open.
 */
#include "checkout/autologout.h"
#include "db/dbtestsupport.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/timezone.h"

namespace zelkora {
namespace {

// Relative times read "+ H:MM" as H * 60 + MM minutes, so "+ 1:30 hr" gives 90. Absolute times are
// a 12-hour clock time. A case without a kind expects no rule.
TEST(AutoLogoutRuleTest, ParsesTheDialogsValues) {
    struct Case {
        const char* type;
        const char* time;
        std::optional<AutoLogoutRule::Kind> kind;
        int minutes;
        QTime clock;
    };
    using K = AutoLogoutRule::Kind;
    const Case cases[] = {
        {"2", "+ 0:01 min", K::Relative, 1, {}},
        {"2", "+ 0:30 min", K::Relative, 30, {}},
        {"2", "+ 1:30 hr", K::Relative, 90, {}},
        {"2", "+ 12:00 hr", K::Relative, 720, {}},
        {"2", "+ 130 hr", std::nullopt, 0, {}}, // no ":" in the five characters
        {"1", "05:00 PM", K::Absolute, 0, QTime(17, 0)},
        {"1", "12:00 AM", K::Absolute, 0, QTime(0, 0)},
        {"1.6", "11:45 PM", K::Relative, 45, {}}, // rounds to 2: ":45 P" read as an interval
        {"1.4", "11:45 PM", K::Absolute, 0, QTime(23, 45)},
        {"1", "soon", std::nullopt, 0, {}},
        {"0", "05:00 PM", std::nullopt, 0, {}},
        {"", "05:00 PM", std::nullopt, 0, {}},
        {"x", "+ 1:30 hr", std::nullopt, 0, {}},
        // Not a positive number of minutes: such a rule would close visits before they began.
        {"2", "+ -999:00", std::nullopt, 0, {}},
        {"2", "+ -1:30 hr", std::nullopt, 0, {}},
        {"2", "+ 0:00 min", std::nullopt, 0, {}},
        // Type numbers no int holds are no rule, not undefined behaviour.
        {"100000000000000000000", "05:00 PM", std::nullopt, 0, {}},
        {"-99999999999", "+ 1:30 hr", std::nullopt, 0, {}},
        {"99999999999", "05:00 PM", std::nullopt, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.time);
        // Label 3 is passed, so every accepted rule must carry typeId 2.
        const auto rule =
            ParseAutoLogoutRule(3, QString::fromLatin1(c.type), QString::fromLatin1(c.time));
        ASSERT_EQ(rule.has_value(), c.kind.has_value());
        if (!rule)
            continue;
        EXPECT_EQ(rule->typeId, 2);
        EXPECT_EQ(rule->kind, *c.kind);
        if (rule->kind == K::Relative)
            EXPECT_EQ(rule->minutes, c.minutes);
        else
            EXPECT_EQ(rule->clockTime, c.clock);
    }
}

class AutoLogoutTest : public test::DatabaseTest {
protected:
    // A visit of `typeId` that began at `logIn`; returns its ID.
    qlonglong visit(int typeId, const char* logIn) {
        db::ExecResult result;
        const StationError error =
            db::RunSP(QStringLiteral("qAddLabel"),
                      addLabelParameters(typeId, QStringLiteral("Visitor"),
                                         QStringLiteral("O'Neil"), QString::fromLatin1(logIn)),
                      &result);
        EXPECT_FALSE(error.isError()) << error;
        return result.returnedId.toLongLong();
    }
    QVariant logOutOf(qlonglong id) {
        // A missing row gives an invalid QVariant and a null LogOutTime gives a null one; both
        // read as isNull.
        const QVariantList rows =
            rawColumn(QStringLiteral("SELECT LogOutTime FROM Labels WHERE ID = ?"), {id});
        return rows.value(0);
    }
    void rule(int label, const char* type, const char* time) {
        SaveSetting(QStringLiteral("Label%1AutoLogoutType").arg(label), QString::fromLatin1(type));
        SaveSetting(QStringLiteral("Label%1AutoLogoutTime").arg(label), QString::fromLatin1(time));
    }

    // Every test starts at 16:55 on 10 March 2026 and moves the clock with set or advanceSeconds.
    test::FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(16, 55))};
};

// Label 3's 5:00 PM rule closes type 2 visits at 17:00 on their check-in day, once that time has
// passed. The 9 March visit closes at once, and the 16:50 one only after the clock reaches 17:01.
// Type 1 has no rule.
TEST_F(AutoLogoutTest, AbsoluteRuleClosesAtTheClockTimeOfTheCheckInDay) {
    rule(1, "0", "");
    rule(3, "1", "05:00 PM");
    const qlonglong earlierDay = visit(2, "2026-03-09 08:00:00");
    const qlonglong today = visit(2, "2026-03-10 16:50:00");
    const qlonglong otherType = visit(1, "2026-03-09 08:00:00");

    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(earlierDay).toString(), QStringLiteral("2026-03-09 17:00:00"));
    EXPECT_TRUE(logOutOf(today).isNull()) << "5:00 PM has not passed yet";
    EXPECT_TRUE(logOutOf(otherType).isNull());

    clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 1)));
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(today).toString(), QStringLiteral("2026-03-10 17:00:00"));
}

// A visit begun after its day's clock time closes at that time the next day, so 18:30 on 9 March
// closes at 17:00 on 10 March. A 00:00 check-in under the midnight rule closes at the following
// midnight, not at its own check-in instant.
TEST_F(AutoLogoutTest, VisitBegunAfterTheClockTimeClosesTheNextDayNeverBeforeItBegan) {
    rule(1, "1", "05:00 PM");
    rule(2, "1", "12:00 AM");
    const qlonglong late = visit(0, "2026-03-09 18:30:00");
    const qlonglong lateToday = visit(0, "2026-03-10 16:55:00");
    const qlonglong midnightRule = visit(1, "2026-03-09 00:00:00");
    const qlonglong midnightRuleToday = visit(1, "2026-03-10 09:00:00");

    clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 30)));
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(late).toString(), QStringLiteral("2026-03-10 17:00:00"));
    EXPECT_EQ(logOutOf(lateToday).toString(), QStringLiteral("2026-03-10 17:00:00"));
    EXPECT_EQ(logOutOf(midnightRule).toString(), QStringLiteral("2026-03-10 00:00:00"));
    EXPECT_TRUE(logOutOf(midnightRuleToday).isNull()) << "its midnight is tonight";
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime < LogInTime"))
                  .value(0)
                  .toInt(),
              0);
}

// Worked numbers: 15:20 + 90 minutes = 16:50, which is past the 16:55 clock, so that visit closes.
// 15:30 + 90 = 17:00 is still ahead.
TEST_F(AutoLogoutTest, RelativeRuleClosesAtCheckInPlusItsMinutes) {
    rule(1, "2", "+ 1:30 hr");
    const qlonglong old = visit(0, "2026-03-10 15:20:00");
    const qlonglong recent = visit(0, "2026-03-10 15:30:00");
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(old).toString(), QStringLiteral("2026-03-10 16:50:00"));
    EXPECT_TRUE(logOutOf(recent).isNull()) << "16:55 is not past 17:00";
}

// Clocks go forward at 2:00 AM on 8 March 2026 in New York: the hour from 2:00 to 3:00 is
// skipped, yet a visit may be stored in it and closed into it, as the wall clock reads.
TEST_F(AutoLogoutTest, SpringForwardHourWorksLikeAnyOther) {
    // 01:30:30 + 45 minutes = 02:15:30, and the 02:30 AM rule on a 01:00 visit gives 02:30. Both
    // fall in the skipped hour and are stored as wall-clock text. 02:40 + 45 gives 03:25.
    const test::ScopedTimeZone newYork("America/New_York");
    rule(1, "2", "+ 0:45 min");
    rule(2, "1", "02:30 AM");
    const qlonglong relative = visit(0, "2026-03-08 01:30:30");
    const qlonglong inTheGap = visit(0, "2026-03-08 02:40:00");
    const qlonglong absolute = visit(1, "2026-03-08 01:00:00");
    clock.set(QDateTime(QDate(2026, 3, 8), QTime(3, 5)));
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(relative).toString(), QStringLiteral("2026-03-08 02:15:30"));
    EXPECT_TRUE(logOutOf(inTheGap).isNull()) << "3:25 is not past 3:05 on the wall clock";
    EXPECT_EQ(logOutOf(absolute).toString(), QStringLiteral("2026-03-08 02:30:00"));
}

// These texts parse to no rule, so neither visit closes even 30 days later (30 * 86400 seconds).
TEST_F(AutoLogoutTest, NegativeRelativeRuleClosesNothing) {
    rule(1, "0", "");
    rule(2, "2", "+ -999:00");
    rule(3, "2", "+ 0:00 min");
    const qlonglong contractor = visit(1, "2026-03-10 08:00:00");
    const qlonglong vendor = visit(2, "2026-03-10 08:00:00");
    clock.advanceSeconds(30 * 86400);
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_TRUE(logOutOf(contractor).isNull());
    EXPECT_TRUE(logOutOf(vendor).isNull());
}

// Label 2's rule alone closes nothing. Once label 1 has a type, even "0", the type 1 visit closes
// at 08:00 + 1 minute. A rerun three days later must leave every LogOutTime unchanged.
TEST_F(AutoLogoutTest, NoRulesWhileTheFirstTypeIsEmptyAndASecondRunChangesNothing) {
    rule(2, "2", "+ 0:01 min");
    const qlonglong id = visit(1, "2026-03-10 08:00:00");
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_TRUE(logOutOf(id).isNull());

    rule(1, "0", "");
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(logOutOf(id).toString(), QStringLiteral("2026-03-10 08:01:00"));

    clock.advanceSeconds(3 * 86400);
    const QVariantList before = rawColumn(QStringLiteral("SELECT LogOutTime FROM Labels"));
    ASSERT_FALSE(RunAutoLogout().isError());
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT LogOutTime FROM Labels")), before);
}

TEST_F(AutoLogoutTest, DatabaseErrorReachesTheCaller) {
    rule(1, "2", "+ 0:30 min");
    // Dropping the Labels table makes the run fail, and the error's source must name the database
    // layer.
    ASSERT_TRUE(dropTable(QStringLiteral("Labels")));
    const StationError error = RunAutoLogout();
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(error.source.contains(QStringLiteral("[DAL--Database]"))) << error;
}

} // namespace
} // namespace zelkora
