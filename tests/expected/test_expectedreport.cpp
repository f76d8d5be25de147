// The printed expected visitors report, read back from its PDF file.
#include "expected/expectedreport.h"
#include "printing/reportprint.h"
#include "support/pdftext.h"
#include "support/testenv.h"

namespace zelkora {
namespace {

// StationTest supplies root(), the directory the PDF is written to.
class ExpectedReportTest : public test::StationTest {};

TEST_F(ExpectedReportTest, LinesByDayAndHostWithTheirTotalsOnTheLastPage) {
    QList<expected::ExpectedReportLine> lines;
    const QDate first(2026, 12, 1);
    // Two lines per day, even i for Ann Lee and odd i for Bo Chen. The 3 1 1 0 figures are carried
    // into the printed line unchanged.
    for (int i = 0; i < expected::ExpectedVisitorsReport::kLinesPerPage; ++i)
        lines.append({first.addDays(i / 2),
                      i % 2 ? QStringLiteral("Bo Chen") : QStringLiteral("Ann Lee"), 3, 1, 1, 0});
    // One more line than a page holds forces the second page. The empty host name prints as "(no
    // host)".
    lines.append({first.addDays(30), QString(), 2, 0, 0, 4});
    expected::ExpectedVisitorsReport report(QStringLiteral("Brightwater Labs"),
                                            QStringLiteral("12/1/26 to 12/31/26"), lines);
    // The page count is known before printing and must match the pages found in the saved PDF.
    EXPECT_EQ(report.pageCount(), 2);
    const QString pdf = root() + QStringLiteral("/report.pdf");
    ASSERT_FALSE(printing::SaveReportAsPdf(report, {}, pdf, report.caption()).isError());
    int pages = 0;
    const QList<test::PdfWord> words = test::PdfWords(pdf, &pages);
    ASSERT_EQ(pages, 2);
    const QString one = test::PageText(words, 0);
    EXPECT_TRUE(one.contains(QStringLiteral("Expected Visitors Report")));
    EXPECT_TRUE(one.contains(QStringLiteral("Brightwater Labs")));
    EXPECT_TRUE(one.contains(QStringLiteral("Page 1 of 2")));
    const test::PdfWord* chen = test::FindWord(words, QStringLiteral("Chen"), 0);
    ASSERT_NE(chen, nullptr);
    // The first "Chen" on page 0 is i = 1, the second line of 12/1/26, so its printed line shows
    // the date, the host and the four figures in order.
    EXPECT_EQ(test::LineOf(words, *chen), QStringLiteral("12/1/26 Bo Chen 3 1 1 0"));
    EXPECT_EQ(test::FindWord(words, QStringLiteral("Total"), 0), nullptr);

    const test::PdfWord* total = test::FindWord(words, QStringLiteral("Total"), 1);
    ASSERT_NE(total, nullptr);
    // The total of 122 is 3 times the page's lines plus 2, and 40 is 1 times the page's lines.
    // These totals hold only when kLinesPerPage is 40.
    EXPECT_EQ(test::LineOf(words, *total), QStringLiteral("Total 122 40 40 4"));
    // Searches for "host)" because "(no host)" is printed as the two words "(no" and "host)".
    const test::PdfWord* noHost = test::FindWord(words, QStringLiteral("host)"), 1);
    ASSERT_NE(noHost, nullptr) << test::PageText(words, 1).toStdString();
    EXPECT_EQ(test::LineOf(words, *noHost), QStringLiteral("12/31/26 (no host) 2 0 0 4"));
}

} // namespace
} // namespace zelkora
