/*
 * Lays out and paints the expected visitors report on a letter page, in twips scaled to the paint
 * device. pageCount adds one row for the totals to the day-and-host lines and splits the rows into
 * pages of kLinesPerPage, rounding up. paintPage draws the same heading block on every page, then
 * the column titles, then that page's slice of the lines. The last page also draws a rule and a
 * totals row summed over every line. start only installs font substitutes and reads no data.
 */
#include "expected/expectedreport.h"

#include "reports/summary/reportdrawing.h"

#include <QLocale>
#include <QPainter>

namespace zelkora::expected {

namespace rd = reportdrawing;

namespace {

// Each row's height in twips. kWidth is the span of the title, the heading fields and the rules;
// the last column ends at 9600 + 1000 = 10600, just inside it.
constexpr double kLineHeight = 300;
constexpr double kWidth = 10620;
// The columns' left edges and widths, in twips.
struct Column {
    const char* title;
    double left;
    double width;
};
// paintPage right-aligns every column whose left edge lies past 6000 twips, so Date and Host read
// left-aligned and the counts right-aligned. `counts` takes entries 2..5 in this order for
// expected, arrived, no-shows and cancelled.
constexpr Column kColumns[] = {{"Date", 0, 2200},        {"Host", 2300, 3900},
                               {"Expected", 6300, 1000}, {"Arrived", 7400, 1000},
                               {"No-shows", 8500, 1000}, {"Cancelled", 9600, 1000}};

} // namespace

ExpectedVisitorsReport::ExpectedVisitorsReport(QString companyName, QString period,
                                               QList<ExpectedReportLine> lines)
    : m_company(std::move(companyName))
    , m_period(std::move(period))
    , m_lines(std::move(lines)) {}

QPageLayout ExpectedVisitorsReport::pageLayout() const {
    return rd::letterPageLayout();
}

StationError ExpectedVisitorsReport::start(QPaintDevice&) {
    rd::installFontSubstitutes();
    return {};
}

std::optional<int> ExpectedVisitorsReport::pageCount() const {
    // The totals take a line of their own; an empty report still has its page.
    const qsizetype rows = m_lines.size() + 1;
    // Rounds up. 80 lines give 81 rows, and (81 + 39) / 40 = 3 pages, so page 3 holds only the
    // totals. No lines give 1 row and 1 page.
    return static_cast<int>((rows + kLinesPerPage - 1) / kLinesPerPage);
}

bool ExpectedVisitorsReport::paintPage(int index, QPainter& painter, StationError*) {
    // pageCount is at least 1, so dereferencing it holds. A page outside the range draws nothing
    // and returns false.
    if (index < 0 || index >= *pageCount())
        return false;
    const rd::Scale s(*painter.device());
    const QFont title = rd::font(16, true);
    const QFont heading = rd::font(10, true);
    const QFont body = rd::font(10);
    double top = 0;
    rd::drawField(painter, s, 0, top, kWidth, 450, caption(), title);
    top += 450;
    rd::drawField(painter, s, 0, top, kWidth, kLineHeight, m_company, body);
    top += kLineHeight;
    rd::drawField(painter, s, 0, top, kWidth, kLineHeight, m_period, body);
    // top is not advanced after the period, so the page number shares its line, aligned to the
    // right.
    rd::drawField(painter, s, 0, top, kWidth, kLineHeight,
                  QStringLiteral("Page %1 of %2").arg(index + 1).arg(*pageCount()), body,
                  Qt::AlignRight | Qt::AlignTop);
    // Leaves half a line free above the column titles.
    top += kLineHeight * 1.5;
    for (const Column& column : kColumns)
        rd::drawField(painter, s, column.left, top, column.width, kLineHeight,
                      QLatin1String(column.title), heading,
                      column.left > 6000 ? Qt::AlignRight | Qt::AlignTop
                                         : Qt::AlignLeft | Qt::AlignTop);
    top += kLineHeight;
    rd::hline(painter, s, top, 0, kWidth);
    top += 60;

    // Captures `top` by reference, so it draws on whatever row the caller has reached; the caller
    // advances `top` afterwards.
    auto counts = [&](const ExpectedReportLine& line, const QFont& f) {
        const int values[] = {line.expected, line.arrived, line.noShows, line.cancelled};
        for (int i = 0; i < 4; ++i) {
            const Column& column = kColumns[i + 2];
            rd::drawField(painter, s, column.left, top, column.width, kLineHeight,
                          QString::number(values[i]), f, Qt::AlignRight | Qt::AlignTop);
        }
    };
    const QLocale locale;
    const qsizetype first = static_cast<qsizetype>(index) * kLinesPerPage;
    for (qsizetype i = first; i < m_lines.size() && i < first + kLinesPerPage; ++i) {
        const ExpectedReportLine& line = m_lines.at(i);
        rd::drawField(painter, s, kColumns[0].left, top, kColumns[0].width, kLineHeight,
                      locale.toString(line.day, QLocale::ShortFormat), body);
        rd::drawField(painter, s, kColumns[1].left, top, kColumns[1].width, kLineHeight,
                      line.host.isEmpty() ? QStringLiteral("(no host)") : line.host, body);
        counts(line, body);
        top += kLineHeight;
    }
    // Only the last page gets the totals, and they add up every line of the report, not just that
    // page's.
    if (index + 1 == *pageCount()) {
        ExpectedReportLine total;
        for (const ExpectedReportLine& line : m_lines) {
            total.expected += line.expected;
            total.arrived += line.arrived;
            total.noShows += line.noShows;
            total.cancelled += line.cancelled;
        }
        rd::hline(painter, s, top, 0, kWidth);
        top += 60;
        // "Total" spans the Date and Host columns, from 0 to 2300 + 3900 = 6200 twips.
        rd::drawField(painter, s, 0, top, kColumns[1].left + kColumns[1].width, kLineHeight,
                      QStringLiteral("Total"), heading);
        counts(total, heading);
    }
    return true;
}

} // namespace zelkora::expected
