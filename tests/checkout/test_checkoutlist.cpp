/*
 * Checks which open visits CheckoutListModel lists for the current period and check-out type list,
 * the ten sort choices and their columns, paging with fetchMore, the grid's headings and date
 * text, and the helpers for elapsed minutes, effective time and printed texts. The helpers at the
 * top build a query from the LogoutDays period and the loaded type list, read every page, and
 * reduce the model to a list of visit ids. Most tests can therefore compare id lists in expected
 * order. The CheckoutTest fixture supplies visit, close, oneStepTypes and its fixed clock now().
 */
#include "checkout/checkoutlist.h"
#include "checkout/checkoutlistmodel.h"
#include "checkouttest.h"
#include "settings/settingsstore.h"
#include "support/timezone.h"

#include <QAbstractItemModelTester>

namespace zelkora {
namespace {

using test::CheckoutTest;

// Only rows already loaded are read, so a caller that wants every page calls fetchAll first.
QList<qint32> idsOf(const CheckoutListModel& model) {
    QList<qint32> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.value(row, kCheckoutId).toInt();
    return ids;
}

// Each fetchMore appends the next page, and the loop ends once the model says nothing is left.
void fetchAll(CheckoutListModel& model) {
    while (model.canFetchMore())
        model.fetchMore();
}

// A setQuery error fails the test but does not stop it, and the ids still come back in the model's
// order across all pages.
QList<qint32> listed(const CheckoutQuery& query) {
    CheckoutListModel model;
    const StationError error = model.setQuery(query);
    EXPECT_FALSE(error.isError()) << error;
    fetchAll(model);
    return idsOf(model);
}

// The period is centred on the fixture clock and is LogoutDays wide on each side. One-step types
// are left out of the type list, as the first two tests show.
CheckoutQuery currentQuery(const CheckoutSort& sort = DefaultCheckoutSort()) {
    QList<int> types;
    EXPECT_FALSE(LoadCheckoutTypeList(&types).isError());
    return CheckoutQuery(CheckoutPeriodAt(CheckoutTest::now(), LogoutDays()), types, sort);
}

TEST_F(CheckoutTest, ListsOpenVisitsOfThePeriodAndOfTypesWithoutOneStep) {
    oneStepTypes({2});
    const QDateTime n = now();
    // At 25 hours back this visit falls outside a one-day period but inside the two-day period of
    // the second case.
    const qint32 tooEarly = visit(0, n.addSecs(-25 * 3600));
    const qint32 dayAgo = visit(6, n.addDays(-1));
    const qint32 recent = visit(0, n.addSecs(-23 * 3600));
    const qint32 ahead = visit(0, n.addSecs(23 * 3600));
    visit(0, n.addSecs(25 * 3600));       // beyond To
    close(visit(0, n.addSecs(-3600)), n); // closed visits never show
    visit(1, n.addSecs(-3600));           // label 2 checks in and out in one step

    struct Case {
        const char* logoutDays; // nullptr: the setting is absent
        QList<qint32> expected;
    };
    // The cases run in order and the saved setting is not undone, so the absent case must come
    // first. The absent case lists exactly the -24h to +23h visits. The dayAgo visit sits on From
    // itself and is listed, so From is inclusive.
    const Case cases[] = {
        {nullptr, {dayAgo, recent, ahead}},
        {"2", {tooEarly, dayAgo, recent, ahead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logoutDays ? c.logoutDays : "absent");
        if (c.logoutDays) {
            ASSERT_TRUE(SaveSetting(QStringLiteral("LogoutDays"), QLatin1String(c.logoutDays)));
        }
        // The default sort is by check-in time ascending, so tooEarly leads, then dayAgo at -24h,
        // recent at -23h and ahead.
        EXPECT_EQ(listed(currentQuery()), c.expected);
    }
    EXPECT_EQ(CheckoutPeriodAt(n, 1).from, n.addDays(-1));
    EXPECT_EQ(CheckoutPeriodAt(n, 1).to, n.addDays(1));
}

TEST_F(CheckoutTest, AllSevenOneStepGiveAnEmptyListNotAnError) {
    oneStepTypes({1, 2, 3, 4, 5, 6, 7});
    visit(0, now().addSecs(-60));
    // The list is seeded with 99 to prove that LoadCheckoutTypeList replaces its contents rather
    // than appending to them.
    QList<int> types{99};
    ASSERT_FALSE(LoadCheckoutTypeList(&types).isError());
    EXPECT_TRUE(types.isEmpty());
    CheckoutListModel model;
    const StationError error = model.setQuery(currentQuery());
    EXPECT_FALSE(error.isError()) << error;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 6);
    // The print-out reads the same query: it must run and name its columns.
    db::RecordSet rows;
    // Runs the model's SQL with its bound values directly. This proves that an empty type list
    // still yields valid SQL and that the result names its six columns.
    ASSERT_FALSE(db::RunSQLReturnRS(model.query().sql(), &rows, model.query().values()).isError());
    EXPECT_EQ(rows.fieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("Badge Name"),
                                              QStringLiteral("Name"), QStringLiteral("Check In"),
                                              QStringLiteral("Info1"), QStringLiteral("Info2")}));
}

// Three open visits take distinct values in every sort column. The closed "Aaron" visit would sort
// first in several orders, so its absence proves that closed visits are filtered.
TEST_F(CheckoutTest, TenSortOrders) {
    const QDateTime n = now();
    const qint32 v1 = visit(0, n.addSecs(-3 * 3600), QStringLiteral("carol"), QStringLiteral("x"),
                            QStringLiteral("m"), QStringLiteral("B"));
    const qint32 v2 = visit(0, n.addSecs(-1 * 3600), QStringLiteral("Alice"), QStringLiteral("z"),
                            QVariant(), QStringLiteral("C"));
    const qint32 v3 = visit(0, n.addSecs(-2 * 3600), QStringLiteral("bob"), QStringLiteral("y"),
                            QStringLiteral("Z"), QStringLiteral("A"));
    close(visit(0, n.addSecs(-1800), QStringLiteral("Aaron"), QStringLiteral("a"),
                QStringLiteral("a"), QStringLiteral("A")),
          n);

    struct Case {
        const char* choice;
        const char* column;
        bool descending;
        QList<qint32> expected;
    };
    // The Info 2 rows show two rules. A missing value sorts first ascending and last descending,
    // and "m" sorts before "Z", so text compares without regard to case.
    const Case cases[] = {
        {"Date", "Labels.LogInTime", false, {v1, v3, v2}},
        {"Badge Name", "Labels.BadgeName", false, {v3, v1, v2}},
        {"Name", "Labels.Name", false, {v2, v3, v1}},
        {"Info 1", "Labels.Field9", false, {v1, v3, v2}},
        {"Info 2", "Labels.Field10", false, {v2, v1, v3}},
        {"Date Descending", "Labels.LogInTime", true, {v2, v3, v1}},
        {"Badge Name Descending", "Labels.BadgeName", true, {v2, v1, v3}},
        {"Name Descending", "Labels.Name", true, {v1, v3, v2}},
        {"Info 1 Descending", "Labels.Field9", true, {v2, v3, v1}},
        {"Info 2 Descending", "Labels.Field10", true, {v3, v1, v2}},
    };
    // The loop pairs cases[i] with CheckoutSortChoices().at(i), so the table must match both the
    // count and the order of the choices.
    ASSERT_EQ(CheckoutSortChoices().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.choice);
        const CheckoutSort& sort = CheckoutSortChoices().at(static_cast<qsizetype>(i));
        EXPECT_EQ(sort.choice, QLatin1String(c.choice)); // list order
        EXPECT_EQ(sort.column, QLatin1String(c.column));
        EXPECT_EQ(sort.descending, c.descending);
        // Looking up a sort by its choice text must succeed for every listed choice. An unknown
        // text such as "Shoe Size" gives an empty result.
        ASSERT_TRUE(CheckoutSortFor(sort.choice));
        EXPECT_EQ(listed(currentQuery(sort)), c.expected);
    }
    EXPECT_FALSE(CheckoutSortFor(QStringLiteral("Shoe Size")));
}

TEST_F(CheckoutTest, PagesFollowEachOtherInEveryOrderWithoutSkippingRows) {
    // More rows than a page, with repeated and missing sort values, so pages must continue
    // within runs of equal values.
    const QStringList infos{QString(), QStringLiteral("a"), QStringLiteral("B"),
                            QStringLiteral("c")};
    ASSERT_FALSE(db::RunInTransaction([&]() -> StationError {
                     // Writing 2 * kPageRows + 50 rows forces at least three pages. Check-in times
                     // repeat every 37 rows, names every 5, and info values cycle through a
                     // missing value and mixed case, so page edges fall inside runs of ties.
                     for (int i = 0; i < 2 * CheckoutListModel::kPageRows + 50; ++i)
                         visit(0, now().addSecs(-60 * (i % 37)), QStringLiteral("N%1").arg(i % 5),
                               infos.at(i % 4), infos.at((i / 3) % 4));
                     return {};
                 }).isError());

    for (const CheckoutSort& sort : CheckoutSortChoices()) {
        SCOPED_TRACE(sort.choice.toStdString());
        const CheckoutQuery query = currentQuery(sort);
        db::RecordSet whole;
        // The expected order comes from running the whole query at once. A page that skips or
        // repeats a tied row therefore shows up as a mismatch.
        ASSERT_FALSE(db::RunSQLReturnRS(query.sql(), &whole, query.values()).isError());
        QList<qint32> expected;
        for (int r = 0; r < whole.rowCount(); ++r)
            expected << whole.value(r, 0).toInt();

        CheckoutListModel model;
        ASSERT_FALSE(model.setQuery(query).isError());
        EXPECT_EQ(model.rowCount(), CheckoutListModel::kPageRows); // the first screenful only
        EXPECT_TRUE(model.canFetchMore());
        // The tester watches the model's signals and structure while fetchAll appends rows, and
        // Fatal mode aborts at the first inconsistency.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        fetchAll(model);
        EXPECT_EQ(idsOf(model), expected);
    }
}

// setQuery loads only the first page, and later pages are read after two visits are closed.
TEST_F(CheckoutTest, AVisitClosedBetweenPagesIsNeitherRepeatedNorCostsAnotherRow) {
    ASSERT_FALSE(db::RunInTransaction([&]() -> StationError {
                     for (int i = 0; i < CheckoutListModel::kPageRows + 20; ++i)
                         visit(0, now().addSecs(-i * 60));
                     return {};
                 }).isError());
    CheckoutListModel model;
    ASSERT_FALSE(model.setQuery(currentQuery()).isError());
    // The before list holds only the rows of the first page.
    const QList<qint32> before = idsOf(model);
    // Another station checks out a visit already shown and one not read yet.
    close(before.at(3), now());
    const QList<qint32> whole = listed(currentQuery());
    // Fifth from the end of the full list, this row lies on a later page that has not been fetched
    // yet.
    const qint32 unread = whole.at(whole.size() - 5);
    close(unread, now());
    fetchAll(model);
    // The expected list is the first page unchanged, then every later row except the one closed
    // before it was read. A following page must not come up one row short.
    QList<qint32> expected = before;
    for (qint32 id : whole) {
        if (!before.contains(id) && id != unread)
            expected << id;
    }
    EXPECT_EQ(idsOf(model), expected);
}

// The check-in time 10:00:30 on 3/10/2026 is shown in general date form with a 12-hour clock,
// while value() returns the stored text.
TEST_F(CheckoutTest, GridShowsHeadingsAndTheCheckInInGeneralDateForm) {
    const qint32 id = visit(0, QDateTime(QDate(2026, 3, 10), QTime(10, 0, 30)),
                            QStringLiteral("Pat O'Neil"), QStringLiteral("Room 4"));
    CheckoutListModel model;
    ASSERT_FALSE(model.setQuery(currentQuery()).isError());
    ASSERT_EQ(model.rowCount(), 1);
    const QStringList headings{QStringLiteral("ID"),    QStringLiteral("Badge Name"),
                               QStringLiteral("Name"),  QStringLiteral("Check In"),
                               QStringLiteral("Info1"), QStringLiteral("Info2")};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headings.at(c));
    // The vertical header counts rows from 1, not 0.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1); // rows counted from 1
    EXPECT_EQ(model.data(model.index(0, kCheckoutId)).toString(), QString::number(id));
    EXPECT_EQ(model.data(model.index(0, kCheckoutName)).toString(), QStringLiteral("Pat O'Neil"));
    EXPECT_EQ(model.data(model.index(0, kCheckoutCheckIn)).toString(),
              QStringLiteral("3/10/2026 10:00:30 AM"));
    EXPECT_EQ(model.data(model.index(0, kCheckoutInfo1)).toString(), QStringLiteral("Room 4"));
    EXPECT_EQ(model.data(model.index(0, kCheckoutInfo2)).toString(), QString());
    EXPECT_EQ(model.value(0, kCheckoutCheckIn), QVariant(QStringLiteral("2026-03-10 10:00:30")));
}

// MinuteBoundaries counts minute marks crossed rather than whole 60-second spans. From 10:00:30 to
// 11:35:10 it crosses 10:01 through 11:35, which gives 95. A check-in later than now gives a
// negative count, or 0 within the same minute.
TEST(CheckoutTimesTest, ElapsedCountsMinuteBoundaries) {
    struct Case {
        QTime checkIn;
        QTime now;
        qint64 minutes;
    };
    const Case cases[] = {
        {QTime(10, 0, 30), QTime(11, 35, 10), 95},
        {QTime(10, 0, 59), QTime(10, 1, 0), 1}, // one second, one boundary
        {QTime(10, 0, 0), QTime(10, 0, 59), 0}, // under a minute
        {QTime(11, 35, 50), QTime(11, 35, 10), 0},
        {QTime(11, 36, 0), QTime(11, 35, 10), -1}, // checked in ahead of now
    };
    const QDate day(2026, 3, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkIn.toString().toStdString());
        EXPECT_EQ(MinuteBoundaries(QDateTime(day, c.checkIn), QDateTime(day, c.now)), c.minutes);
    }
    const QDateTime in(day, QTime(10, 0, 30));
    // The result must fit a qint16. At 32767 minutes it does, and at 32768 ElapsedMinutes returns
    // an empty result.
    EXPECT_EQ(ElapsedMinutes(in, in.addSecs(32767 * 60)), qint16{32767});
    EXPECT_FALSE(ElapsedMinutes(in, in.addSecs(32768 * 60)));
    // EffectiveTime adds the minutes to the check-in and keeps its seconds, so 10:00:30 plus 95
    // gives 11:35:30. Adding 1440 minutes rolls over to the next day.
    EXPECT_EQ(EffectiveTime(in, 95), QDateTime(day, QTime(11, 35, 30)));
    EXPECT_EQ(EffectiveTime(in, 24 * 60), QDateTime(day.addDays(1), QTime(10, 0, 30)));
}

TEST(CheckoutTextsTest, ConfirmationAndParameterText) {
    EXPECT_EQ(
        CheckOutConfirmationText(QDateTime(QDate(2026, 3, 10), QTime(11, 35, 30))),
        QStringLiteral("Are you sure you want to Check Out effective 3/10/2026 11:35:30 AM?"));
    // A one-day period at 3/10 11:35:10 spans 3/9 to 3/11 at the same time. The parameter text
    // puts that span and the sort choice on lines joined by CRLF.
    const CheckoutPeriod period =
        CheckoutPeriodAt(QDateTime(QDate(2026, 3, 10), QTime(11, 35, 10)), 1);
    EXPECT_EQ(CheckoutParameterText(period, QStringLiteral("Name Descending")),
              QStringLiteral("Dates: 3/9/2026 11:35:10 AM - 3/11/2026 11:35:10 AM\r\n"
                             "Sort By: Name Descending"));
}

} // namespace
} // namespace zelkora
