/*
 * Renders the two summary reports page by page from a caller's select. start() resets the state,
 * fixes the report date, may count and total the rows with one aggregate, and reads the first
 * pages. paintPage() makes sure its page is among the cached kPagesPerRead pages, counting first
 * when the rows end there, then paints the header, the rows, the total on the last page and the
 * footer. readPages appends LIMIT/OFFSET and turns each row into texts through the subclass's
 * columnNames() and formatRow(); the subclasses supply only those and the design numbers.
 * paintPage() refuses every page until start() has succeeded.
 */
#include "reports/summary/summaryreport.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/parameter.h"
#include "devices/clock.h"
#include "reports/summary/reportdrawing.h"
#include "util/dates.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <limits>
#include <utility>

namespace zelkora {

namespace {

// The design is 10620 twips wide; on Letter paper (12240 twips) that leaves the margins.
using reportdrawing::kPageHeight;
constexpr double kDesignWidth = 10620;

constexpr double kHeaderHeight = 2100;
constexpr double kRowHeight = 615;
constexpr double kGroupFooterHeight = 420;
constexpr double kFooterHeight = 360;
// kPageHeight is 15840 - 1440 = 14400 twips, so the footer band starts at 14040.
constexpr double kFooterTop = kPageHeight - kFooterHeight;
// The pages read by one statement: a preview paging forward or a print over many pages reads
// the rows of several pages at a time instead of skipping to each page's offset again.
constexpr int kPagesPerRead = 10;

using reportdrawing::drawField;
using reportdrawing::font;
using reportdrawing::installFontSubstitutes;
using reportdrawing::Scale;
using reportdrawing::vline;

// Rules span the whole design width unless a narrower span is given, as in the group footer.
void hrule(QPainter& painter, const Scale& s, double top, double from = 0,
           double to = kDesignWidth) {
    reportdrawing::hline(painter, s, top, from, to);
}

// Any run of trailing semicolons, with spaces between, is removed, so "SELECT ... ; ;" becomes
// "SELECT ..." and can be wrapped in a subquery or have LIMIT appended.
QString withoutTrailingSemicolons(QString sql) {
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    return sql;
}

// Returned when a slice of rows lacks a column named by columnNames().
StationError missingField(const QString& name) {
    return StationError{db::kErrItemNotFound,
                        QStringLiteral("The report's rows have no field \"%1\".").arg(name),
                        QStringLiteral("Summary report")};
}

// A null database value becomes an empty string, which drawField then skips.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// A value DateFromStored cannot turn into a valid date is shown as its own text; the C locale
// keeps the AM/PM marks independent of the system locale.
QString SummaryDateTimeText(const QVariant& stored) {
    if (stored.isNull())
        return {};
    const QDateTime when = db::DateFromStored(stored);
    if (!when.isValid())
        return stored.toString();
    return QLocale::c().toString(when, QStringLiteral("MM/dd/yy hh:mm AP"));
}

QString SummaryTimeText(const QVariant& stored) {
    if (stored.isNull())
        return {};
    const QDateTime when = db::DateFromStored(stored);
    if (!when.isValid())
        return stored.toString();
    return QLocale::c().toString(when.time(), QStringLiteral("hh:mm AP"));
}

// ---- SummaryReport

SummaryReport::SummaryReport(Design design, QString companyName, QString parameterValues,
                             SummaryQuery query)
    : m_design(std::move(design))
    , m_companyName(std::move(companyName))
    , m_parameterValues(std::move(parameterValues))
    , m_query(std::move(query)) {}

QPageLayout SummaryReport::pageLayout() const {
    return reportdrawing::letterPageLayout();
}

StationError SummaryReport::start(QPaintDevice& device) {
    Q_UNUSED(device);
    installFontSubstitutes();
    // Reading and clearing the flag together makes a countPagesLater() request apply to this start
    // only.
    const bool countLater = std::exchange(m_countLater, false);
    m_started = false;
    m_cacheFirst = -1;
    // The cache is dropped so a changed query never paints rows of the previous rendering.
    m_cache.clear();
    if (m_parameterValues.isEmpty())
        m_parameterValues = QStringLiteral("None");
    // Taken once here, so every page's footer shows the same date.
    m_reportDate = Clock::current().now();
    {
        // A count of the previous rendering still under way ends before it is forgotten.
        const QMutexLocker counting(&m_counting);
        // Reset while holding the mutex: a countPages() running on another thread finishes first,
        // and its result is then discarded instead of leaking into this rendering.
        m_rowCount = -1;
        m_totalMinutes = 0;
    }
    if (!countLater) {
        // A failed count returns before m_started is set, so paintPage refuses every page.
        if (StationError error = countPages(); error.isError())
            return error;
    }
    m_started = true;
    // The first page is read now, so that a query whose columns are not the report's fails
    // before anything is shown.
    return readPages(0, kPagesPerRead);
}

bool SummaryReport::countPagesLater() {
    // Always accepted; the flag takes effect at the next start().
    m_countLater = true;
    return true;
}

StationError SummaryReport::countPages() {
    // The mutex is held for the whole query, so a second caller waits and then returns at once
    // because m_rowCount is already set.
    const QMutexLocker counting(&m_counting);
    if (m_rowCount >= 0)
        return {};
    // For "SELECT ID, Minutes FROM Visits ORDER BY ID" this builds "SELECT COUNT(*), SUM(Minutes)
    // FROM (SELECT ID, Minutes FROM Visits ORDER BY ID) AS counted", bound with the same values.
    QString aggregate = QStringLiteral("SELECT COUNT(*)");
    if (m_design.elapsedColumns)
        aggregate += QStringLiteral(", SUM(Minutes)");
    aggregate += QStringLiteral(" FROM (") + withoutTrailingSemicolons(m_query.sql) +
                 QStringLiteral(") AS counted");
    db::RecordSet totals;
    if (StationError error = db::RunSQLReturnRS(aggregate, &totals, m_query.values);
        error.isError())
        return error;
    // The total is stored before the row count because a row count of zero or more is what tells
    // readers both are known.
    m_totalMinutes = m_design.elapsedColumns ? totals.value(0, 1).toLongLong() : 0;
    m_rowCount = totals.value(0, 0).toLongLong();
    return {};
}

std::optional<int> SummaryReport::pageCount() const {
    // Loaded once, so the checks and divisions below agree even if a count completes meanwhile.
    const qint64 rows = m_rowCount;
    if (!m_started || rows < 0)
        return std::nullopt;
    // With 19 rows per page, 40 rows give 2 full pages and 2 rows more, so 3 pages; 0 rows still
    // give 1 page for the header and footer.
    const qint64 full = rows / kRowsPerPage;
    const qint64 rest = rows % kRowsPerPage;
    qint64 pages = std::max<qint64>(1, full + (rest ? 1 : 0));
    // The total goes below the last row: 19 rows end at 2100 + 19·615 = 13785 twips, and the
    // 420-twip group footer would reach 14205, past the footer top at 14040, so a full last page
    // gets an extra page; 18 rows end at 13170, and 13590 fits.
    if (m_design.elapsedColumns && rows > 0) {
        const qint64 onLast = rest ? rest : kRowsPerPage;
        if (kHeaderHeight + onLast * kRowHeight + kGroupFooterHeight > kFooterTop)
            ++pages;
    }
    return static_cast<int>(std::min<qint64>(pages, std::numeric_limits<int>::max()));
}

StationError SummaryReport::readPages(int firstPage, int pages) {
    // Computed in 64 bits: first page 200 with 10 pages reads 190 rows from row 3800.
    const qint64 offset = static_cast<qint64>(firstPage) * kRowsPerPage;
    const qint64 limit = static_cast<qint64>(pages) * kRowsPerPage;
    const QString sql =
        withoutTrailingSemicolons(m_query.sql) + QStringLiteral(" LIMIT ? OFFSET ?");
    QVariantList values = m_query.values;
    values << limit << offset;

    const QStringList names = columnNames();
    QList<QList<Row>> read;
    StationError failure;
    const StationError error =
        db::RunSQLForEach(sql, values, static_cast<int>(limit), [&](const db::RecordSet& slice) {
            QList<int> fields;
            for (const QString& name : names) {
                const int field = slice.indexOf(name);
                if (field < 0) {
                    failure = missingField(name);
                    return false;
                }
                fields << field;
            }
            for (int r = 0; r < slice.rowCount(); ++r) {
                QVariantList row;
                for (int field : fields)
                    row << slice.value(r, field);
                // Rows are grouped into pages as they arrive, whatever the slice boundaries, so
                // the first list is page firstPage; a read past the last row leaves fewer or
                // shorter lists.
                if (read.isEmpty() || read.last().size() == kRowsPerPage)
                    read.emplaceBack();
                read.last().append(formatRow(row));
            }
            return true;
        });
    if (error.isError())
        return error;
    if (failure.isError())
        return failure;
    // The cache is replaced only after a complete read; a failed read keeps the previous pages and
    // m_cacheFirst.
    m_cacheFirst = firstPage;
    m_cache = std::move(read);
    return {};
}

StationError SummaryReport::loadPage(int index) {
    // A hit covers the whole window from m_cacheFirst even where the rows ended earlier; the
    // caller then finds the slot missing or short.
    if (m_cacheFirst >= 0 && index >= m_cacheFirst && index < m_cacheFirst + kPagesPerRead)
        return {};
    // Paging backwards reads the pages before this one, so the page before is at hand.
    const int first = index < m_cacheFirst ? std::max(0, index - kPagesPerRead + 1) : index;
    return readPages(first, kPagesPerRead);
}

bool SummaryReport::paintPage(int index, QPainter& painter, StationError* error) {
    std::optional<int> pages = pageCount();
    // Without a count only negative indexes are rejected here.
    if (!m_started || index < 0 || (pages && index >= *pages))
        return false;
    if (!pages) {
        // Uncounted: a full page is not the last one; on a page where the rows end, the count
        // tells whether the page exists and the total its footer shows.
        if (StationError e = loadPage(index); e.isError()) {
            *error = e;
            return false;
        }
        // With 38 rows uncounted, page 1 is full and painted without counting; page 2 finds no
        // slot, counts 38 rows, and exists only for the label summary, whose total does not fit
        // under 19 rows (3 pages instead of 2).
        const int slot = index - m_cacheFirst;
        if (slot >= m_cache.size() || m_cache.at(slot).size() < kRowsPerPage) {
            if (StationError e = countPages(); e.isError()) {
                *error = e;
                return false;
            }
            pages = pageCount();
            if (!pages || index >= *pages)
                return false;
        }
    }
    // The handler gets -1 as the page count while the rows are uncounted.
    if (m_progress && !m_progress(index, pages.value_or(-1))) {
        *error = StationError{kErrCancelled, QStringLiteral("The report was cancelled."),
                              QStringLiteral("Summary report")};
        return false;
    }
    // Called again because the counting branch may not have run; when it did, the page is already
    // cached and this returns at once.
    if (StationError e = loadPage(index); e.isError()) {
        *error = e;
        return false;
    }
    const int slot = index - m_cacheFirst;
    // An index past the read rows, such as the extra page for the total, is painted with no rows.
    const QList<Row> rows = slot < m_cache.size() ? m_cache.at(slot) : QList<Row>{};

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintHeader(painter, index);
    double top = kHeaderHeight;
    for (const Row& row : rows) {
        paintRow(painter, row, top);
        top += kRowHeight;
    }
    // The total is painted only on the last page and only once the count is known.
    if (m_design.elapsedColumns && pages && index == *pages - 1)
        paintGroupFooter(painter, top);
    paintFooter(painter, index);
    painter.restore();
    return true;
}

void SummaryReport::paintHeader(QPainter& painter, int index) const {
    Q_UNUSED(index);
    const Scale s(*painter.device());
    const QColor ink(0x1a, 0x1a, 0x1a);
    painter.setPen(ink);
    drawField(painter, s, 30, 0, m_design.titleWidth, 450, m_design.title, font(14, true));
    drawField(painter, s, 30, 510, m_design.schoolWidth, m_design.schoolHeight, m_companyName,
              font(12, true), Qt::AlignLeft | Qt::AlignTop, true);
    // Right-aligned against the criteria, with a blank's room between them.
    drawField(painter, s, m_design.paramsLabelLeft, 60, 1965 - 75, 270,
              QStringLiteral("Report Parameters:"), font(9, true), Qt::AlignRight | Qt::AlignTop);
    drawField(painter, s, m_design.paramsLeft, 75, m_design.paramsWidth, 1215, m_parameterValues,
              font(9), Qt::AlignLeft | Qt::AlignTop, true);

    // The heading box: a light band behind the two heading rows, ruled as designed.
    painter.fillRect(s.rect(0, 1410, kDesignWidth, 570), QColor(0xe8, 0xec, 0xf2));
    QPen rule(ink);
    // At 96 dpi 15 twips is 1 pixel, at 600 dpi 6.25; the max keeps at least one pixel.
    rule.setWidthF(std::max(1.0, 15 * s.y)); // about a point
    painter.setPen(rule);
    // The band is filled between 1410 and 1980; the column edges run the whole 1350 to 2040
    // height.
    for (double y : {1350, 1410, 1980, 2040})
        hrule(painter, s, y);
    for (double x : {0.0, 720.0, 2325.0, 4140.0, kDesignWidth})
        vline(painter, s, x, 1350, 2040);

    painter.setPen(ink);
    const QFont heading = font(8.5, true);
    drawField(painter, s, 90, 1440, 540, 255, QStringLiteral("ID #"), heading);
    drawField(painter, s, 720 + 45, 1440, 1545, 255, QStringLiteral("Name"), heading);
    drawField(painter, s, 2355 + 45, 1440, 1740, 255, QStringLiteral("Date Issued"), heading);
    drawField(painter, s, 4230, 1440, 6300, 255, QStringLiteral("Additional Information 1"),
              heading);
    drawField(painter, s, 720 + 45, 1710, 1545, 255, QStringLiteral("Badge Name"), heading);
    // Only the label summary has the second-row time columns; the checkout design leaves that
    // space blank.
    if (m_design.elapsedColumns) {
        drawField(painter, s, 2370 + 30, 1710, 945, 255, QStringLiteral("Signed Out"), heading);
        drawField(painter, s, 3345 + 15, 1725, 780, 255, QStringLiteral("Elapsed"), heading);
    }
    drawField(painter, s, 4245, 1710, 6300, 255, QStringLiteral("Additional Information 2"),
              heading);
}

void SummaryReport::paintRow(QPainter& painter, const Row& row, double top) const {
    const Scale s(*painter.device());
    painter.save();
    // After this translation every position is relative to the row; row n starts at 2100 + n·615
    // twips.
    painter.translate(0, top * s.y);
    const QColor ink(0x1a, 0x1a, 0x1a);
    QPen rule(QColor(0x8a, 0x8f, 0x98));
    rule.setWidthF(std::max(1.0, 8 * s.y));
    painter.setPen(rule);
    // Line43 and Line46, the row's top and bottom rules; the separators reach down to Line46.
    hrule(painter, s, 15);
    hrule(painter, s, 585);
    vline(painter, s, 0, 15, 585);            // Line47
    vline(painter, s, 720, 15, 585);          // Line54
    vline(painter, s, 2325, 30, 585);         // Line42
    vline(painter, s, 4140, 15, 585);         // Line48
    vline(painter, s, kDesignWidth, 15, 585); // Line53

    painter.setPen(ink);
    const QFont detail = font(8.5);
    // The ID is the only bold detail field.
    drawField(painter, s, 90, 30, 540, 255, row.id, font(8.5, true));
    drawField(painter, s, 720 + 45, 30, 1545, 255, row.name, detail);
    drawField(painter, s, 2370 + 30, 45, 1740, 255, row.logInTime, detail);
    drawField(painter, s, 4230, 45, 6300, 255, row.field1, detail);
    drawField(painter, s, 720 + 45, 285, 1545, 255, row.badgeName, detail);
    if (m_design.elapsedColumns) {
        // An empty out time draws nothing, which is how formatRow's "Checkout" case blanks it.
        drawField(painter, s, 2370 + 30, 285, 960, 255, row.logOutTime, detail);
        // "Checkout" may reach to the column's rule.
        drawField(painter, s, 3345 + 15, 300, 780, 255, row.elapsed, detail);
    }
    drawField(painter, s, 4230, 315, 6300, 255, row.field2, detail);
    painter.restore();
}

void SummaryReport::paintGroupFooter(QPainter& painter, double top) const {
    const Scale s(*painter.device());
    painter.save();
    // The group footer starts where the last row ended: after 5 rows, 2100 + 5·615 = 5175 twips.
    painter.translate(0, top * s.y);
    QPen rule(QColor(0x1a, 0x1a, 0x1a));
    rule.setWidthF(std::max(1.0, 15 * s.y));
    painter.setPen(rule);
    // This rule spans only the time columns, from 2325 to 5685 twips.
    hrule(painter, s, 60, 2325, 5685);
    drawField(painter, s, 2355, 120, 960, 270, QStringLiteral("Total:"), font(10, true));
    drawField(painter, s, 3345, 120, 2340, 270, totalText(), font(10, true));
    painter.restore();
}

void SummaryReport::paintFooter(QPainter& painter, int index) const {
    const Scale s(*painter.device());
    painter.save();
    // The footer sits at kFooterTop whatever the number of rows.
    painter.translate(0, kFooterTop * s.y);
    QPen rule(QColor(0x8a, 0x8f, 0x98));
    rule.setWidthF(std::max(1.0, 8 * s.y));
    painter.setPen(rule);
    hrule(painter, s, 0);
    painter.setPen(QColor(0x1a, 0x1a, 0x1a));
    // The pages completed before this one, plus one.
    drawField(painter, s, 465, 90, 4770, 255, QStringLiteral("Page ") + QString::number(index + 1),
              font(8));
    // m_reportDate was fixed in start(), so every page shows the same date.
    drawField(painter, s, 5535, 90, 4770, 255,
              QStringLiteral("Report Date: ") + generalDate(m_reportDate), font(8),
              Qt::AlignRight | Qt::AlignTop);
    painter.restore();
}

// ---- rptLabelSummary

rptLabelSummary::rptLabelSummary(QString companyName, QString parameterValues, SummaryQuery query)
    : SummaryReport(Design{QStringLiteral("Security Summary Report"), 3690, 6480, 780, 4605, 6570,
                           3990, true},
                    std::move(companyName), std::move(parameterValues), std::move(query)) {}

QString rptLabelSummary::caption() {
    return QStringLiteral("Orv School Security Summary Report");
}

// Integer division and remainder split the minutes: 135 gives 2 and 15. Any total under 60,
// negative ones included, stays in minutes.
QString rptLabelSummary::FormatTotal(qint64 minutes) {
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" minutes");
    return QString::number(minutes / 60) + QStringLiteral(" hours ") +
           QString::number(minutes % 60) + QStringLiteral(" minutes");
}

// The order here is the index order formatRow() reads: Minutes is index 5.
QStringList rptLabelSummary::columnNames() const {
    return {QStringLiteral("ID"),        QStringLiteral("Name"),       QStringLiteral("BadgeName"),
            QStringLiteral("LogInTime"), QStringLiteral("LogOutTime"), QStringLiteral("Minutes"),
            QStringLiteral("Field1"),    QStringLiteral("Field2")};
}

// QVariantList::value gives a null QVariant for a missing index, which text() turns into an empty
// string.
SummaryReport::Row rptLabelSummary::formatRow(const QVariantList& v) const {
    Row row;
    row.id = text(v.value(0));
    row.name = text(v.value(1));
    row.badgeName = text(v.value(2));
    // The in time carries the date; the out time only the clock time.
    row.logInTime = SummaryDateTimeText(v.value(3));
    row.logOutTime = SummaryTimeText(v.value(4));
    row.elapsed = text(v.value(5));
    row.field1 = text(v.value(6));
    row.field2 = text(v.value(7));
    // A visit opened and closed in the same minute (the one-step check-in and out).
    if (row.elapsed == QStringLiteral("0")) {
        row.elapsed = QStringLiteral("Checkout");
        row.logOutTime.clear();
    }
    return row;
}

// Uses the total read by countPages(); before a count it is 0.
QString rptLabelSummary::totalText() const {
    return FormatTotal(totalMinutes());
}

// ---- rptCheckoutSummary

rptCheckoutSummary::rptCheckoutSummary(QString companyName, QString parameterValues,
                                       SummaryQuery query)
    : SummaryReport(
          Design{QStringLiteral("Checkout Report"), 3240, 5205, 780, 3345, 5310, 5280, false},
          std::move(companyName), std::move(parameterValues), std::move(query)) {}

QString rptCheckoutSummary::caption() {
    return QStringLiteral("Orv School Checkout Summary Report");
}

// These names must match the select's column names exactly, spaces included.
QStringList rptCheckoutSummary::columnNames() const {
    return {QStringLiteral("ID"),       QStringLiteral("Name"),  QStringLiteral("Badge Name"),
            QStringLiteral("Check In"), QStringLiteral("Info1"), QStringLiteral("Info2")};
}

// The checkout rows leave the out time and elapsed texts empty; its design draws neither column.
SummaryReport::Row rptCheckoutSummary::formatRow(const QVariantList& v) const {
    Row row;
    row.id = text(v.value(0));
    row.name = text(v.value(1));
    row.badgeName = text(v.value(2));
    row.logInTime = SummaryDateTimeText(v.value(3));
    row.field1 = text(v.value(4));
    row.field2 = text(v.value(5));
    return row;
}

} // namespace zelkora
