// Expected visits on the station's database (and, as test_expected_pg, on a server): the table,
// the codes, the arrival's checks and the no-show rule.
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "expected/arrival.h"
#include "expected/expectedday.h"
#include "expected/visitcodes.h"
#include "foundation/visitcode.h"
#include "maintenance/retention.h"
#include "support/fixedclock.h"
#include "util/errorcodes.h"

#include <QSet>

namespace zelkora {
namespace {

using db::ExpectedStatus;
using db::ExpectedVisit;
using expected::ArrivalCheck;

// kToday anchors every test: visit days, arrival times and report ranges are all built from it, so
// no result depends on the real date.
const QDate kToday(2026, 12, 14);

// Every moment the tests store or compare is built here as UTC on a given day, so stored and
// expected date-times always share one time spec.
QDateTime wall(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute), Qt::UTC);
}

// The fixture works on a test database. add stores a visit through the real API and byCode reads
// it back, so assertions check the stored row and not the struct the test built.
class ExpectedVisitsTest : public test::DatabaseTest {
protected:
    // A visit of `day` from `from` to `to` (null: the whole day), stored with a new code.
    ExpectedVisit add(const QString& last, const QDate& day, QTime from = {}, QTime to = {},
                      const QString& host = QStringLiteral("Ann Lee")) {
        ExpectedVisit visit;
        visit.day = day;
        visit.from = from;
        visit.to = to;
        visit.lastName = last;
        visit.firstName = QStringLiteral("Sam");
        // Label type 2 is the one later queried by ExpectedNamesForDay(2, …) and given a retention
        // rule; a test needing another type changes the index after adding and then updates the
        // row.
        visit.labelIndex = 2;
        visit.hostName = host;
        visit.code = expected::NewVisitCode();
        // The creation time is the same morning moment for every visit, whatever day the visit
        // itself is on.
        visit.created = wall(kToday, 8);
        // AddExpectedVisit fills in visit.id; the positive id asserted next is what the arrival
        // and cancel calls later look the row up by.
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        EXPECT_GT(visit.id, 0);
        return visit;
    }

    static ExpectedVisit byCode(const QString& code) {
        std::optional<ExpectedVisit> found;
        EXPECT_FALSE(db::FindExpectedByCode(code, &found).isError());
        // When no row matches, the result is a default ExpectedVisit with id 0; the retention test
        // relies on this, since byCode(old.code).id == 0 shows the row is gone.
        return found.value_or(ExpectedVisit{});
    }
};

TEST(VisitCodeTest, NewCodesAreRecognisedAndDoNotRepeat) {
    QSet<QString> seen;
    // Two thousand fresh codes must each come back unchanged from VisitCodeFromTyped, in either
    // case, and the set must end with 2000 entries, which proves none repeated.
    for (int i = 0; i < 2000; ++i) {
        const QString code = expected::NewVisitCode();
        ASSERT_EQ(VisitCodeFromTyped(code), code);
        // A scanner with Caps Lock on types the other case.
        ASSERT_EQ(VisitCodeFromTyped(code.toLower()), code);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(VisitCodeTest, OtherTypedTextIsNoCode) {
    // Each of these typed strings must yield an empty result: the empty string, a badge-style ID,
    // a card number, and strings shaped near a visit code but not one.
    for (const char* typed :
         {"", "*1042", "0004213377", "ZV", "ZV7KQ2M9XW4HT3RBNP6", "ZV7KQ2M9XW4HT3RBNP6YY",
          "ZV7KQ2M9XW4HT3RBNP6O", "ZV7KQ2M9XW4HT3RBNP61", "XV7KQ2M9XW4HT3RBNP6Y",
          "ZV7KQ2M9XW4HT3RB P6Y"})
        EXPECT_TRUE(VisitCodeFromTyped(QLatin1String(typed)).isEmpty()) << typed;
}

TEST_F(ExpectedVisitsTest, AVisitIsStoredEditedAndCancelled) {
    ExpectedVisit visit = add(QStringLiteral("Okafor"), kToday, QTime(9, 0), QTime(11, 30));
    // The lookup uses the lowercased code, so it also shows that finding a visit by code ignores
    // case.
    ExpectedVisit stored = byCode(visit.code.toLower());
    EXPECT_EQ(stored.id, visit.id);
    EXPECT_EQ(stored.day, kToday);
    EXPECT_EQ(stored.from, QTime(9, 0));
    EXPECT_EQ(stored.to, QTime(11, 30));
    EXPECT_EQ(stored.fullName(), QStringLiteral("Sam Okafor"));
    EXPECT_EQ(stored.labelIndex, 2);
    // Only a host name was given when adding, so hostId reads back as a null value until the edit
    // below sets it.
    EXPECT_TRUE(stored.hostId.isNull());
    EXPECT_EQ(stored.status, ExpectedStatus::Expected);

    stored.company = QStringLiteral("Brightwater Ltd");
    stored.hostId = 17;
    // A null QTime stored as `to` reads back invalid; the window then has no end.
    stored.to = QTime();
    ASSERT_FALSE(db::UpdateExpectedVisit(stored).isError());
    const ExpectedVisit edited = byCode(visit.code);
    EXPECT_EQ(edited.company, QStringLiteral("Brightwater Ltd"));
    EXPECT_EQ(edited.hostId.toInt(), 17);
    EXPECT_FALSE(edited.to.isValid());

    ASSERT_FALSE(db::CancelExpectedVisit(visit.id).isError());
    EXPECT_EQ(byCode(visit.code).status, ExpectedStatus::Cancelled);
    // A cancelled visit is no longer edited or cancelled again.
    EXPECT_EQ(db::UpdateExpectedVisit(edited).number, kErrExpectedTaken);
    // Once the status is Cancelled, both an update and a second cancel return kErrExpectedTaken
    // instead of succeeding.
    EXPECT_EQ(db::CancelExpectedVisit(visit.id).number, kErrExpectedTaken);
}

TEST_F(ExpectedVisitsTest, ACodeIsTakenOnce) {
    const ExpectedVisit visit = add(QStringLiteral("Okafor"), kToday);
    // The first arrival (visit 41 at 9:05) is stored; the second (42 at 9:06) is refused. The
    // stored row then keeps 41 and 9:05, so the first arrival wins.
    ASSERT_FALSE(db::MarkExpectedArrived(visit.id, 41, wall(kToday, 9, 5)).isError());
    EXPECT_EQ(db::MarkExpectedArrived(visit.id, 42, wall(kToday, 9, 6)).number, kErrExpectedTaken);
    const ExpectedVisit arrived = byCode(visit.code);
    EXPECT_EQ(arrived.status, ExpectedStatus::Arrived);
    EXPECT_EQ(arrived.visitId, 41);
    EXPECT_EQ(arrived.arrived, wall(kToday, 9, 5));
}

TEST_F(ExpectedVisitsTest, TheArrivalChecksTheCodesVisitDayWindowAndStatus) {
    // One visit per outcome: today's has a 10:00–11:00 window, and the others are on other days,
    // already used, or cancelled.
    const ExpectedVisit today = add(QStringLiteral("Today"), kToday, QTime(10, 0), QTime(11, 0));
    const ExpectedVisit tomorrow = add(QStringLiteral("Tomorrow"), kToday.addDays(1));
    const ExpectedVisit yesterday = add(QStringLiteral("Yesterday"), kToday.addDays(-1));
    const ExpectedVisit used = add(QStringLiteral("Used"), kToday);
    ASSERT_FALSE(db::MarkExpectedArrived(used.id, 7, wall(kToday, 8, 30)).isError());
    const ExpectedVisit cancelled = add(QStringLiteral("Cancelled"), kToday);
    ASSERT_FALSE(db::CancelExpectedVisit(cancelled.id).isError());

    using O = ArrivalCheck::Outcome;
    // A margin of -1 skips the time window, so a 7:00 scan of a 10:00–11:00 visit is welcome. With
    // margin 30 the window widens to 9:30–11:30: 9:30 passes, while 9:29 and 11:31 fall outside.
    struct Case {
        const char* what;
        QString code;
        QDateTime now;
        int margin;
        O outcome;
    } cases[] = {
        {"its day, whole day", today.code, wall(kToday, 7, 0), -1, O::Welcome},
        {"its day, inside the margin", today.code, wall(kToday, 9, 30), 30, O::Welcome},
        {"its day, before the margin", today.code, wall(kToday, 9, 29), 30, O::OutsideWindow},
        {"its day, after the margin", today.code, wall(kToday, 11, 31), 30, O::OutsideWindow},
        {"tomorrow's code today", tomorrow.code, wall(kToday, 9), -1, O::NotToday},
        {"yesterday's code today", yesterday.code, wall(kToday, 9), -1, O::NotToday},
        {"a used code", used.code, wall(kToday, 9), -1, O::Used},
        {"a cancelled code", cancelled.code, wall(kToday, 9), -1, O::Cancelled},
        {"an unknown code", expected::NewVisitCode(), wall(kToday, 9), -1, O::Unknown},
    };
    // Each outcome except Welcome must carry a message for the desk, and Welcome carries none.
    for (const Case& c : cases) {
        const ArrivalCheck check = expected::CheckArrivalCode(c.code, c.now, c.margin);
        EXPECT_EQ(check.outcome, c.outcome) << c.what;
        if (c.outcome == O::Welcome)
            EXPECT_TRUE(check.message().isEmpty()) << c.what;
        else
            EXPECT_FALSE(check.message().isEmpty()) << c.what;
    }
    // A used code's message must say the code has already been used.
    EXPECT_TRUE(expected::CheckArrivalCode(used.code, wall(kToday, 9), -1)
                    .message()
                    .contains(QStringLiteral("already been used")));
}

TEST_F(ExpectedVisitsTest, AVisitNotArrivedWhenItsWindowEndsIsANoShow) {
    // Beside the two visits tracked here, one visit arrives and one, under a second host, is
    // cancelled; neither may appear among those awaited. A next-day visit is added but is also
    // absent from today's list.
    const ExpectedVisit morning = add(QStringLiteral("Morning"), kToday, QTime(9, 0), QTime(10, 0));
    const ExpectedVisit allDay = add(QStringLiteral("AllDay"), kToday);
    const ExpectedVisit came = add(QStringLiteral("Came"), kToday, QTime(9, 0), QTime(10, 0));
    ASSERT_FALSE(db::MarkExpectedArrived(came.id, 3, wall(kToday, 9, 10)).isError());
    const ExpectedVisit off =
        add(QStringLiteral("Off"), kToday, QTime(9, 0), QTime(10, 0), QStringLiteral("Bo Chen"));
    ASSERT_FALSE(db::CancelExpectedVisit(off.id).isError());
    add(QStringLiteral("Later"), kToday.addDays(1));

    // At 9:59 the morning visit is still Expected. At exactly 10:00, its window's end, it turns
    // NoShow, so the end is exclusive. The whole-day visit stays Expected through 23:59.
    struct Case {
        QDateTime now;
        QStringList awaited; // last names, by window and name
        QList<ExpectedStatus> statuses;
    } cases[] = {
        {wall(kToday, 9, 59),
         {QStringLiteral("AllDay"), QStringLiteral("Morning")},
         {ExpectedStatus::Expected, ExpectedStatus::Expected}},
        {wall(kToday, 10, 0),
         {QStringLiteral("AllDay"), QStringLiteral("Morning")},
         {ExpectedStatus::Expected, ExpectedStatus::NoShow}},
        {wall(kToday, 23, 59),
         {QStringLiteral("AllDay"), QStringLiteral("Morning")},
         {ExpectedStatus::Expected, ExpectedStatus::NoShow}},
    };
    for (const Case& c : cases) {
        // While in scope, FixedClock makes Clock::current() return c.now, so each case reads the
        // awaited list as of its own moment.
        test::FixedClock clock(c.now);
        QList<ExpectedVisit> awaited;
        ASSERT_FALSE(expected::ReadAwaitedToday(Clock::current().now(), &awaited).isError());
        QStringList names;
        QList<ExpectedStatus> statuses;
        for (const ExpectedVisit& visit : awaited) {
            names << visit.lastName;
            statuses << visit.status;
        }
        EXPECT_EQ(names, c.awaited) << c.now.toString().toStdString();
        EXPECT_EQ(statuses, c.statuses) << c.now.toString().toStdString();
    }
    // The whole-day visit is a no-show once its day is over.
    EXPECT_EQ(expected::StatusAt(allDay, wall(kToday.addDays(1), 0)), ExpectedStatus::NoShow);
    // At 9:00, inside its 9–10 window, the morning visit is still Expected.
    EXPECT_EQ(expected::StatusAt(morning, wall(kToday, 9)), ExpectedStatus::Expected);

    QList<expected::ExpectedReportLine> lines;
    // The report at noon spans kToday through the next day inclusive. For the default host on
    // kToday the line reads 3 visits (morning, whole-day, arrived), 1 arrived and 1 no-show (the
    // morning one). The cancelled visit shows only in the last column, under its own host, whose
    // visit count stays 0.
    ASSERT_FALSE(expected::ReadExpectedReport(kToday, kToday.addDays(1), wall(kToday, 12), &lines)
                     .isError());
    const QList<expected::ExpectedReportLine> wanted{
        {kToday, QStringLiteral("Ann Lee"), 3, 1, 1, 0},
        {kToday, QStringLiteral("Bo Chen"), 0, 0, 0, 1},
        {kToday.addDays(1), QStringLiteral("Ann Lee"), 1, 0, 0, 0},
    };
    EXPECT_EQ(lines, wanted);
    // The CSV rows are joined by CRLF; row 0 is a header, so value(1) is the first report line,
    // its fields comma-joined in struct order.
    EXPECT_EQ(expected::ExpectedReportCsv(lines).split(QStringLiteral("\r\n")).value(1),
              QStringLiteral("2026-12-14,Ann Lee,3,1,1,0"));
}

TEST_F(ExpectedVisitsTest, TheEntryFormListsTheDaysStillExpectedVisitorsOfItsType) {
    // A start at 8:00 is listed before one at 9:00 even though its name sorts later, so the list
    // is ordered by time. Arrived visits and next-day visits are left out, and type 3 has none.
    add(QStringLiteral("Zed"), kToday, QTime(8, 0));
    add(QStringLiteral("Able"), kToday, QTime(9, 0));
    const ExpectedVisit came = add(QStringLiteral("Came"), kToday);
    ASSERT_FALSE(db::MarkExpectedArrived(came.id, 1, wall(kToday, 8)).isError());
    add(QStringLiteral("Tomorrow"), kToday.addDays(1));
    QStringList names;
    ASSERT_FALSE(db::ExpectedNamesForDay(2, kToday, &names).isError());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Sam Zed"), QStringLiteral("Sam Able")}));
    ASSERT_FALSE(db::ExpectedNamesForDay(3, kToday, &names).isError());
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(ExpectedVisitsTest, TheRetentionPurgeTakesThePlansOfItsLabelTypesOldVisits) {
    const ExpectedVisit old = add(QStringLiteral("Old"), kToday.addDays(-31));
    const ExpectedVisit recent = add(QStringLiteral("Recent"), kToday.addDays(-30));
    ExpectedVisit otherType = add(QStringLiteral("OtherType"), kToday.addDays(-400));
    otherType.labelIndex = 3;
    ASSERT_FALSE(db::UpdateExpectedVisit(otherType).isError());
    // Only type 2 gets a 30-day rule; type 3 keeps the value-initialised default. At noon on
    // kToday, the visit 31 days old is purged and the one 30 days old is kept, while the type 3
    // visit, 400 days old, survives.
    maintenance::RetentionRules rules{};
    rules.at(2).keepVisitsDays = 30;
    ASSERT_FALSE(maintenance::PurgeExpired(rules, wall(kToday, 12)).isError());
    QList<ExpectedVisit> left;
    ASSERT_FALSE(db::ReadExpectedVisits(kToday.addDays(-500), kToday, &left).isError());
    QStringList names;
    for (const ExpectedVisit& visit : left)
        names << visit.lastName;
    // The read returns visits by day, so the 400-day-old row comes before the recent one.
    EXPECT_EQ(names, (QStringList{QStringLiteral("OtherType"), QStringLiteral("Recent")}));
    EXPECT_EQ(byCode(old.code).id, 0);
    EXPECT_EQ(byCode(recent.code).id, recent.id);
}

TEST(ExpectedReportCsvTest, AHostThatLooksLikeAFormulaIsExportedAsText) {
    // A host starting with '=' is written quoted, with an apostrophe in front and its inner quotes
    // doubled, so a spreadsheet shows the text instead of evaluating it.
    const QString csv =
        expected::ExpectedReportCsv({{kToday, QStringLiteral("=HYPERLINK(\"x\")"), 1, 0, 0, 0}});
    EXPECT_TRUE(csv.contains(QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\""))) << csv.toStdString();
}

} // namespace
} // namespace zelkora
