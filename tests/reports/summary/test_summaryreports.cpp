/*
 * Tests the label and check-out summary reports by rendering them to PDF and reading back
 * positioned words, or by painting pages into a 100 dpi image and comparing pixels. The fixture
 * inserts Labels rows directly through the raw connection. It also fixes the clock, so the report
 * date printed in each footer is known in advance. render() turns a report into PDF words, and
 * lineWith() and wholeLine() rebuild text lines from them. That is how layout gets checked: which
 * words share a line, and in what order. Other tests drive start() and paintPage() directly,
 * including the mode where pages are counted only while painting.
 */
#include "db/dbtestsupport.h"
#include "printing/reportprint.h"
#include "reports/summary/summaryreport.h"
#include "support/fixedclock.h"
#include "support/pdftext.h"
#include "util/dates.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Lets gtest print QString values as quoted text in failure messages. It sits in Qt's namespace so
// that argument-dependent lookup finds it for QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zelkora::test {

namespace {

// Binds one lower bound on LogInTime and orders by ID, so rows print in the order they were
// inserted.
const QString kLabelQuery =
    QStringLiteral("SELECT * FROM qLabelSummaryReport WHERE LogInTime >= ? ORDER BY ID;");
// The check-out window's query, with its dates bound.
const QString kCheckoutQuery = QStringLiteral(
    "SELECT Labels.ID,  Labels.BadgeName AS [Badge Name],  Labels.Name, Labels.LogInTime AS "
    "[Check In] ,Labels.Field9 as [Info1] ,Labels.Field10 as [Info2]  FROM Labels WHERE "
    "(((Labels.LogInTime)>=? And (Labels.LogInTime)<=?) AND ((Labels.LogOutTime) Is Null)) AND "
    "(Labels.TypeID IN (0,1,2) ) ORDER BY Labels.LogInTime;");

// One row for addVisits; field1 and field2 are written to Field1/Field2 and again to
// Field9/Field10.
struct Visit {
    QString name;
    QString logIn;  // stored text
    QString logOut; // empty: still in
    QString field1 = {};
    QString field2 = {};
};

class SummaryReportTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // With the clock fixed, the footer's Report Date equals generalDate of this same moment,
        // as LabelSummaryRowsAsDesigned checks.
        m_clock.emplace(at("2026-03-05 09:30:00"));
    }
    void TearDown() override {
        m_clock.reset();
        DatabaseTest::TearDown();
    }

    // Prepares the insert once and rebinds it for each visit. Every row gets TypeID 0 and the
    // badge name Visitor.
    void addVisits(const QList<Visit>& visits) {
        QSqlQuery insert(raw());
        ASSERT_TRUE(insert.prepare(QStringLiteral(
            "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, LogOutTime, Field1, Field2, "
            "Field9, Field10) VALUES (0, 'Visitor', ?, ?, ?, ?, ?, ?, ?)")));
        for (const Visit& v : visits) {
            insert.bindValue(0, v.name);
            insert.bindValue(1, v.logIn);
            // An empty logOut binds a null QVariant, so the row stores NULL rather than empty
            // text, which the check-out query's Is Null test relies on.
            insert.bindValue(2, v.logOut.isEmpty() ? QVariant() : QVariant(v.logOut));
            insert.bindValue(3, v.field1);
            insert.bindValue(4, v.field2);
            insert.bindValue(5, v.field1);
            insert.bindValue(6, v.field2);
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
    }
    // `count` visits of 10 minutes, one a minute from 08:00 on 4 March 2026.
    void addManyVisits(int count, bool open = false) {
        QList<Visit> visits;
        const QDateTime first = at("2026-03-04 08:00:00");
        for (int i = 0; i < count; ++i) {
            const QDateTime in = first.addSecs(60 * i);
            // Names are zero-padded to three digits (i = 6 gives Person 007), so the page test can
            // match rows in sequence. With open set, every logOut is empty and all rows stay open.
            visits.append({QStringLiteral("Person %1").arg(i + 1, 3, 10, QLatin1Char('0')),
                           db::DateText(in), open ? QString() : db::DateText(in.addSecs(600))});
        }
        addVisits(visits);
    }

    // Any check-in since the start of the year, which covers every seeded visit.
    static SummaryQuery labelQuery() {
        return {kLabelQuery, {QStringLiteral("2026-01-01 00:00:00")}};
    }
    // The window covers every seeded check-in; the query's own Is Null and TypeID tests then keep
    // only open visits of types 0, 1 or 2.
    static SummaryQuery checkoutQuery() {
        return {kCheckoutQuery,
                {QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-06 09:30:00")}};
    }

    // Saves `report` as a PDF in the station folder and reads its words back.
    QList<PdfWord> render(printing::Report& report, int* pages = nullptr) {
        // Every call overwrites the same file. pages, when given, receives the PDF's page count.
        const QString pdf = stationDir() + QStringLiteral("report.pdf");
        const StationError error =
            printing::SaveReportAsPdf(report, printing::PrinterSettings{}, pdf, QString());
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(error.isError()) << error;
        return PdfWords(pdf, pages);
    }

    // The line of the first word `text` on `page`, from that word on.
    static QString lineWith(const QList<PdfWord>& words, const QString& text, int page = 0) {
        // A missing word gives a placeholder such as <no Total:>, so the failed expectation names
        // the absent word instead of dereferencing null.
        const PdfWord* word = FindWord(words, text, page);
        return word ? LineFrom(words, *word) : QStringLiteral("<no %1>").arg(text);
    }
    // The whole line of the first word `text` on `page`.
    static QString wholeLine(const QList<PdfWord>& words, const QString& text, int page = 0) {
        const PdfWord* word = FindWord(words, text, page);
        return word ? LineOf(words, *word) : QStringLiteral("<no %1>").arg(text);
    }

    // Optional, so the clock can be built after the base SetUp and destroyed before the base
    // TearDown.
    std::optional<FixedClock> m_clock;
};

} // namespace

// Stored text becomes a two-digit-year date and a 12-hour time. Seconds are dropped, not rounded
// (00:07:59 gives 12:07 AM); midnight reads 12 AM and noon 12 PM. A null value gives empty text.
TEST(SummaryFormats, DatesAndTotals) {
    struct DateCase {
        const char* stored;
        const char* dateTime;
        const char* time;
    };
    for (const DateCase& c : std::vector<DateCase>{
             {"2026-03-04 14:05:00", "03/04/26 02:05 PM", "02:05 PM"},
             {"2026-12-31 00:07:59", "12/31/26 12:07 AM", "12:07 AM"},
             {"2026-07-01 12:00:00", "07/01/26 12:00 PM", "12:00 PM"},
         }) {
        EXPECT_EQ(SummaryDateTimeText(QString::fromLatin1(c.stored)), QLatin1String(c.dateTime));
        EXPECT_EQ(SummaryTimeText(QString::fromLatin1(c.stored)), QLatin1String(c.time));
    }
    EXPECT_EQ(SummaryDateTimeText(QVariant()), QString());
    EXPECT_EQ(SummaryTimeText(QVariant()), QString());

    struct TotalCase {
        qint64 minutes;
        const char* text;
    };
    // Under an hour prints minutes only. From 60 up it prints hours and minutes, with no larger
    // unit and no singular: 60 gives 1 hours 0 minutes, and 100000 gives 1666 hours 40 minutes.
    for (const TotalCase& c : std::vector<TotalCase>{{0, "0 minutes"},
                                                     {45, "45 minutes"},
                                                     {59, "59 minutes"},
                                                     {60, "1 hours 0 minutes"},
                                                     {135, "2 hours 15 minutes"},
                                                     {100000, "1666 hours 40 minutes"}})
        EXPECT_EQ(rptLabelSummary::FormatTotal(c.minutes), QLatin1String(c.text)) << c.minutes;
}

// Three visits cover the three shapes of a row: a finished visit with both answers, a one-step
// visit of 40 seconds, and an open visit.
TEST_F(SummaryReportTest, LabelSummaryRowsAsDesigned) {
    addVisits({
        {QStringLiteral("Ann Long"), QStringLiteral("2026-03-04 14:05:00"),
         QStringLiteral("2026-03-04 15:40:00"), QStringLiteral("Acme"), QStringLiteral("Room 4")},
        {QStringLiteral("Bob OneStep"), QStringLiteral("2026-03-04 16:00:10"),
         QStringLiteral("2026-03-04 16:00:50")},
        {QStringLiteral("Cy Open"), QStringLiteral("2026-03-05 08:00:00"), QString()},
    });
    rptLabelSummary report(QStringLiteral("Northwind Works"), QString(), labelQuery());
    const QList<PdfWord> words = render(report);

    // The title, and the criteria at its right.
    EXPECT_EQ(lineWith(words, QStringLiteral("Security")),
              QStringLiteral("Security Summary Report Report Parameters: None"));
    EXPECT_EQ(lineWith(words, QStringLiteral("Northwind")), QStringLiteral("Northwind Works"));
    // Empty criteria are reported, and printed, as None.
    EXPECT_EQ(report.parameterValues(), QStringLiteral("None"));
    EXPECT_EQ(wholeLine(words, QStringLiteral("ID")),
              QStringLiteral("ID # Name Date Issued Additional Information 1"));
    EXPECT_EQ(wholeLine(words, QStringLiteral("Signed")),
              QStringLiteral("Badge Name Signed Out Elapsed Additional Information 2"));

    // Line 1: ID, name, check-in, answer 1; line 2: badge name, check-out time, minutes, answer 2.
    EXPECT_EQ(wholeLine(words, QStringLiteral("Ann")),
              QStringLiteral("1 Ann Long 03/04/26 02:05 PM Acme"));
    // 95 is the elapsed minutes from 02:05 PM to 03:40 PM.
    EXPECT_EQ(wholeLine(words, QStringLiteral("95")), QStringLiteral("Visitor 03:40 PM 95 Room 4"));
    // The one-step visit: "Checkout" and no Signed Out time.
    EXPECT_EQ(wholeLine(words, QStringLiteral("Checkout")), QStringLiteral("Visitor Checkout"));
    // The open visit: neither.
    const PdfWord* open = FindWord(words, QStringLiteral("Cy"));
    ASSERT_NE(open, nullptr);
    // All three rows have the Visitor badge. The third one found belongs to the open visit,
    // inserted last; its line holds only the badge, below its name line, with a greater yMin.
    const PdfWord* badges[3] = {};
    int found = 0;
    for (const PdfWord& w : words) {
        if (w.text == QStringLiteral("Visitor") && found < 3)
            badges[found++] = &w;
    }
    ASSERT_EQ(found, 3);
    EXPECT_EQ(LineOf(words, *badges[2]), QStringLiteral("Visitor"));
    EXPECT_GT(badges[2]->yMin, open->yMin);

    // The total adds the finished visit's 95 minutes, nothing for the 40-second visit and nothing
    // for the open one: 1 hours 35 minutes.
    EXPECT_EQ(lineWith(words, QStringLiteral("Total:")),
              QStringLiteral("Total: 1 hours 35 minutes"));
    EXPECT_EQ(lineWith(words, QStringLiteral("Page")),
              QStringLiteral("Page 1 Report Date: ") + generalDate(at("2026-03-05 09:30:00")));
}

// Open visits add nothing to the total. {95, 0, 40, -1} sums to 135 minutes and prints as 2 hours
// 15 minutes, while a lone open visit still prints a 0-minute total.
TEST_F(SummaryReportTest, TotalsOfTheGroupFooter) {
    struct Case {
        QList<int> minutes; // -1: an open visit
        const char* total;
    };
    const std::vector<Case> cases{
        {{45}, "Total: 45 minutes"},
        {{20, 40, -1}, "Total: 1 hours 0 minutes"},
        {{95, 0, 40, -1}, "Total: 2 hours 15 minutes"},
        {{-1}, "Total: 0 minutes"},
    };
    for (const Case& c : cases) {
        // Labels is emptied each round, so one case's rows do not carry into the next.
        ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM Labels")));
        QList<Visit> visits;
        const QDateTime in = at("2026-03-04 10:00:00");
        for (int m : c.minutes)
            visits.append({QStringLiteral("Someone"), db::DateText(in),
                           m < 0 ? QString() : db::DateText(in.addSecs(60 * m))});
        addVisits(visits);
        rptLabelSummary report(QStringLiteral("Northwind"), QStringLiteral("x"), labelQuery());
        EXPECT_EQ(lineWith(render(report), QStringLiteral("Total:")), QLatin1String(c.total));
    }
}

// A page holds kRowsPerPage rows, and the footer with the total follows the last row, on a new
// page when that page is full. In every case here that gives rows / perPage + 1 pages. perPage - 1
// rows gives 1 page, perPage gives 2 with the total alone, perPage + 1 gives 2, and 3 * perPage +
// 5 gives 4.
TEST_F(SummaryReportTest, PagesFollowTheRowsAndTheFooterEndsTheLastOne) {
    const int perPage = SummaryReport::kRowsPerPage;
    struct Case {
        int rows;
        int pages;
        bool totalAlone; // the group footer on a page of its own
    };
    for (const Case& c : std::vector<Case>{{perPage - 1, 1, false},
                                           {perPage, 2, true},
                                           {perPage + 1, 2, false},
                                           {3 * perPage + 5, 4, false}}) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM Labels")));
        addManyVisits(c.rows);
        rptLabelSummary report(QStringLiteral("Northwind"), QString(), labelQuery());
        int pages = 0;
        const QList<PdfWord> words = render(report, &pages);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(report.pageCount(), c.pages);
        EXPECT_EQ(report.rowCount(), c.rows);
        for (int page = 0; page < pages; ++page) {
            // section(' ', 0, 1) keeps the first two words, such as Page 3, and drops the report
            // date.
            EXPECT_EQ(lineWith(words, QStringLiteral("Page"), page).section(QLatin1Char(' '), 0, 1),
                      QStringLiteral("Page %1").arg(page + 1));
            EXPECT_TRUE(FindWord(words, QStringLiteral("Security"), page)) << page;
            const bool last = page == pages - 1;
            EXPECT_EQ(FindWord(words, QStringLiteral("Total:"), page) != nullptr, last) << page;
        }
        // Every row once, in the query's order, the first of page 2 after the last of page 1.
        int seen = 0;
        for (const PdfWord& w : words) {
            if (w.text == QStringLiteral("Person")) {
                ++seen;
                const QString line = LineFrom(words, w);
                EXPECT_TRUE(
                    line.startsWith(QStringLiteral("Person %1").arg(seen, 3, 10, QLatin1Char('0'))))
                    << line.toStdString();
                // Row k, counted from 1, lands on page (k - 1) / perPage, with pages counted from
                // 0.
                EXPECT_EQ(w.page, (seen - 1) / perPage);
            }
        }
        EXPECT_EQ(seen, c.rows);
        const PdfWord* total = FindWord(words, QStringLiteral("Total:"), pages - 1);
        ASSERT_NE(total, nullptr);
        // Each seeded visit lasts 10 minutes, so the total is 10 × rows.
        EXPECT_EQ(LineOf(words, *total),
                  QStringLiteral("Total: ") + rptLabelSummary::FormatTotal(10 * c.rows));
        // The last page holds the total alone exactly when no Person row is on it.
        const bool alone = !PageText(words, pages - 1).contains(QStringLiteral("Person"));
        EXPECT_EQ(alone, c.totalAlone);
    }
}

// 12 × perPage rows make 13 pages by the footer rule above, painted into an 850 × 1100 image,
// which is 8.5 × 11 inches at 100 dpi. Pages are painted out of order and again, so each page's
// pixels must depend only on its index. Index 13 lies past the end: paintPage returns false and
// sets no error.
TEST_F(SummaryReportTest, PagesPaintTheSameInAnyOrder) {
    addManyVisits(12 * SummaryReport::kRowsPerPage);
    rptLabelSummary report(
        QStringLiteral("Northwind"), QString(),
        {QStringLiteral("SELECT * FROM qLabelSummaryReport ORDER BY Name DESC"), {}});
    QImage page(850, 1100, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937); // 100 dpi
    page.setDotsPerMeterY(3937);
    ASSERT_FALSE(report.start(page).isError());
    ASSERT_EQ(report.pageCount(), 13);
    const auto paint = [&](int index) {
        page.fill(Qt::white);
        QPainter painter(&page);
        StationError error;
        EXPECT_TRUE(report.paintPage(index, painter, &error)) << index;
        EXPECT_FALSE(error.isError()) << error;
        // copy() keeps this result apart from the shared image that the next paint overwrites.
        return page.copy();
    };
    const QImage eleventh = paint(11);
    const QImage first = paint(0);
    const QImage last = paint(12);
    EXPECT_EQ(paint(11), eleventh);
    EXPECT_EQ(paint(0), first);
    EXPECT_EQ(paint(12), last);
    // Different pages must differ, so the equality checks cannot pass on blank images.
    EXPECT_NE(first, eleventh);
    QPainter painter(&page);
    StationError error;
    EXPECT_FALSE(report.paintPage(13, painter, &error));
    EXPECT_FALSE(error.isError());
}

// A preview shows pages before the count is known: each page, the total on the last one and the
// end of the report are what a counted report paints, for both reports and wherever the rows end.
TEST_F(SummaryReportTest, PagesPaintedBeforeTheCountAreTheCountedOnes) {
    const int perPage = SummaryReport::kRowsPerPage;
    for (const bool checkout : {false, true}) {
        // The row counts cover an empty report, one short of a page, exactly one page, and a
        // partial third page.
        for (const int rows : {0, perPage - 1, perPage, 2 * perPage + 3}) {
            SCOPED_TRACE(testing::Message() << (checkout ? "checkout " : "label ") << rows);
            ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM Labels")));
            // For the check-out report the visits are left open, since its query keeps only rows
            // without a logout.
            addManyVisits(rows, checkout);
            const auto make = [&]() -> std::unique_ptr<SummaryReport> {
                if (checkout)
                    return std::make_unique<rptCheckoutSummary>(QStringLiteral("Northwind"),
                                                                QString(), checkoutQuery());
                return std::make_unique<rptLabelSummary>(QStringLiteral("Northwind"), QString(),
                                                         labelQuery());
            };
            const std::unique_ptr<SummaryReport> counted = make();
            const std::unique_ptr<SummaryReport> uncounted = make();
            QImage page(850, 1100, QImage::Format_RGB32);
            page.setDotsPerMeterX(3937); // 100 dpi
            page.setDotsPerMeterY(3937);
            ASSERT_FALSE(counted->start(page).isError());
            // One report counts its pages in start(), the other is asked to count them later;
            // after its start() the count is still unknown.
            EXPECT_TRUE(uncounted->countPagesLater());
            ASSERT_FALSE(uncounted->start(page).isError());
            EXPECT_FALSE(uncounted->pageCount().has_value());
            const auto paint = [&page](SummaryReport& report, int index) {
                page.fill(Qt::white);
                QPainter painter(&page);
                StationError error;
                const bool painted = report.paintPage(index, painter, &error);
                EXPECT_FALSE(error.isError()) << error;
                return painted ? std::optional<QImage>(page.copy()) : std::nullopt;
            };
            const int pages = counted->pageCount().value_or(-1);
            // index runs one past the last page, so both reports must also agree that painting
            // there fails (nullopt).
            for (int index = 0; index <= pages; ++index) {
                SCOPED_TRACE(index);
                const std::optional<QImage> before = paint(*uncounted, index);
                EXPECT_EQ(before, paint(*counted, index));
            }
            // Painting through to the end fills in the late count, which must match the counted
            // report, and so must the row count.
            EXPECT_EQ(uncounted->pageCount(), pages);
            EXPECT_EQ(uncounted->rowCount(), rows);
        }
    }
}

// With no rows, both reports still print one page with the headers, None as criteria and the page
// footer. Only the label summary prints a total, here 0 minutes.
TEST_F(SummaryReportTest, EmptyResultPrintsAnEmptySummary) {
    for (const bool checkout : {false, true}) {
        SCOPED_TRACE(checkout);
        std::unique_ptr<SummaryReport> report;
        if (checkout)
            report = std::make_unique<rptCheckoutSummary>(QStringLiteral("Northwind"), QString(),
                                                          checkoutQuery());
        else
            report = std::make_unique<rptLabelSummary>(QStringLiteral("Northwind"), QString(),
                                                       labelQuery());
        int pages = 0;
        const QList<PdfWord> words = render(*report, &pages);
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(lineWith(words, QStringLiteral("Parameters:")),
                  QStringLiteral("Parameters: None"));
        EXPECT_TRUE(FindWord(words, QStringLiteral("Additional")));
        EXPECT_EQ(FindWord(words, QStringLiteral("Visitor")), nullptr);
        EXPECT_EQ(lineWith(words, QStringLiteral("Page")).section(QLatin1Char(' '), 0, 1),
                  QStringLiteral("Page 1"));
        if (checkout)
            EXPECT_EQ(FindWord(words, QStringLiteral("Total:")), nullptr);
        else
            EXPECT_EQ(lineWith(words, QStringLiteral("Total:")),
                      QStringLiteral("Total: 0 minutes"));
    }
}

// Only the open visit is listed, because the query drops the visit that has a logout. The
// check-out layout has no Signed Out, Elapsed or total, and a row's second line holds just the
// badge name and answer 2.
TEST_F(SummaryReportTest, CheckoutSummaryBindsTheCheckOutColumns) {
    addVisits({
        {QStringLiteral("Ann Long"), QStringLiteral("2026-03-04 14:05:00"), QString(),
         QStringLiteral("Acme"), QStringLiteral("Room 4")},
        {QStringLiteral("Gone Already"), QStringLiteral("2026-03-04 15:00:00"),
         QStringLiteral("2026-03-04 15:30:00")},
    });
    rptCheckoutSummary report(
        QStringLiteral("Northwind Works"),
        QStringLiteral("Dates: 3/1/2026 - 3/6/2026 9:30:00 AM\r\nSort By: Date"), checkoutQuery());
    const QList<PdfWord> words = render(report);
    EXPECT_EQ(
        lineWith(words, QStringLiteral("Checkout")),
        QStringLiteral("Checkout Report Report Parameters: Dates: 3/1/2026 - 3/6/2026 9:30:00 AM"));
    // The second line of the criteria under the first.
    EXPECT_EQ(wholeLine(words, QStringLiteral("Sort")), QStringLiteral("Sort By: Date"));
    // Both criteria lines must start at the same x, within 1.
    EXPECT_NEAR(FindWord(words, QStringLiteral("Sort"))->xMin,
                FindWord(words, QStringLiteral("Dates:"))->xMin, 1);
    EXPECT_EQ(FindWord(words, QStringLiteral("Signed")), nullptr);
    EXPECT_EQ(FindWord(words, QStringLiteral("Elapsed")), nullptr);
    EXPECT_EQ(FindWord(words, QStringLiteral("Total:")), nullptr);
    EXPECT_EQ(wholeLine(words, QStringLiteral("Ann")),
              QStringLiteral("1 Ann Long 03/04/26 02:05 PM Acme"));
    EXPECT_EQ(wholeLine(words, QStringLiteral("Room")), QStringLiteral("Visitor Room 4"));
    EXPECT_EQ(FindWord(words, QStringLiteral("Gone")), nullptr);
}

// Errors come back from SaveReportAsPdf, for a query whose columns do not match and for a missing
// table, and so does a cancel.
TEST_F(SummaryReportTest, QueryErrorsAndCancellingReachTheCaller) {
    addManyVisits(3 * SummaryReport::kRowsPerPage);
    const QString pdf = stationDir() + QStringLiteral("failed.pdf");
    {
        // The label summary's columns are not the check-out query's.
        rptLabelSummary report(QStringLiteral("Northwind"), QString(),
                               {QStringLiteral("SELECT ID, Name, LogInTime FROM Labels"), {}});
        const StationError e =
            printing::SaveReportAsPdf(report, printing::PrinterSettings{}, pdf, QString());
        EXPECT_TRUE(e.isError());
        // A failed save leaves no PDF behind.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    {
        rptCheckoutSummary report(QStringLiteral("Northwind"), QString(),
                                  {QStringLiteral("SELECT * FROM NoSuchTable"), {}});
        EXPECT_TRUE(printing::SaveReportAsPdf(report, printing::PrinterSettings{}, pdf, QString())
                        .isError());
    }
    {
        rptLabelSummary report(QStringLiteral("Northwind"), QString(), labelQuery());
        QList<int> seen;
        // The handler gets the page being printed and the total of 4 pages (3 × perPage rows plus
        // the footer page). Returning false at page 2 cancels, so pages 0, 1 and 2 are seen and
        // the error number is kErrCancelled.
        report.setProgressHandler([&](int page, int pages) {
            EXPECT_EQ(pages, 4);
            seen << page;
            return page < 2;
        });
        const StationError e =
            printing::SaveReportAsPdf(report, printing::PrinterSettings{}, pdf, QString());
        EXPECT_EQ(e.number, SummaryReport::kErrCancelled);
        EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
        // A cancelled save leaves no file either.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

} // namespace zelkora::test
