// Times the summary reports over a large visit history: the report-start event and the first
// preview page of rptLabelSummary and rptCheckoutSummary over N visits (default 1,000,000), laid
// out as the preview lays them out (300 dpi Letter) and before the page count, as the preview
// shows it; then the count, a page in the middle, the page before it and the last page. The
// first page should show within 200 ms and a page in the middle within 500 ms whatever N is.
//
//   bench_reports [--visits N] [--reps N] [--keep DIR]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "printing/reportprint.h"
#include "reports/criteria/reportcriteria.h"
#include "reports/summary/summaryreport.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

using Clock = SteadyClock;

const char* const kTitles[] = {"Visitor",  "Contractor", "Vendor", "Employee",
                               "Delivery", "Interview",  "Guest"};

// A year of visits ending now, in one transaction on a connection of its own; one in fifty is
// still open and one in ten a one-step visit.
void fillDatabase(const std::string& path, int visits, std::time_t now) {
    VisitFiller fill(path,
                     "BadgeName, Name, LogInTime, LogOutTime, Field1, Field2, Field9, Field10");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> minutes(5, 480);
    const std::time_t year = 365L * 24 * 3600;
    for (int i = 0; i < visits; ++i) {
        const std::time_t in =
            now - year + static_cast<std::time_t>(static_cast<double>(year) * i / visits);
        const int type = static_cast<int>(random() % 7);
        const int kind = percent(random);
        const bool answers = kind < 40;
        std::string out;
        if (kind >= 2)
            out = dateText(kind < 12 ? in + 20 : in + 60L * minutes(random));
        const std::string company = answers ? "Acme Corp" : "";
        const std::string room = answers ? "Meeting room 4" : "";
        fill.add(type, {kTitles[type], "Visitor " + std::to_string(i), dateText(in), out, company,
                        room, company, room});
    }
    fill.commit();
}

// The page device of the preview: the report's page at 300 dpi.
QImage pageDevice(const printing::Report& report) {
    const int dpi = printing::kDefaultResolution;
    const QRect pixels = report.pageLayout().fullRectPixels(dpi);
    QImage image(pixels.size(), QImage::Format_RGB32);
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

double paintMs(SummaryReport& report, QImage& device, int page) {
    const Clock::time_point start = Clock::now();
    device.fill(Qt::white);
    QPainter painter(&device);
    // As the preview does: the printable area's origin at the page margins.
    const QRect paint = report.pageLayout().paintRectPixels(printing::kDefaultResolution);
    painter.translate(paint.topLeft());
    StationError error;
    if (!report.paintPage(page, painter, &error)) {
        check(error, "paintPage");
        fail("no page", QString::number(page));
    }
    return msSince(start);
}

void run(const char* name, SummaryReport& report, int reps) {
    std::vector<double> first, startOnly, counted, middle, back, last;
    QImage device = pageDevice(report);
    int pages = 0;
    for (int r = 0; r < reps; ++r) {
        // As the preview shows a report: the first page before the count, which it then runs
        // on a worker thread.
        const Clock::time_point begin = Clock::now();
        report.countPagesLater();
        check(report.start(device), "start");
        startOnly.push_back(msSince(begin));
        paintMs(report, device, 0);
        first.push_back(msSince(begin));
        check(report.countPages(), "count");
        counted.push_back(msSince(begin));
        pages = report.pageCount().value_or(0);
        middle.push_back(paintMs(report, device, pages / 2));
        back.push_back(paintMs(report, device, pages / 2 - 1));
        last.push_back(paintMs(report, device, pages - 1));
    }
    std::printf("%-20s %8lld rows %6d pages: start %7.1f ms, first page shown %7.1f ms %s, "
                "count known %7.1f ms; page %d %6.1f ms %s, the page before %6.1f ms, last page "
                "%6.1f ms\n",
                name, static_cast<long long>(report.rowCount()), pages, median(startOnly),
                median(first), median(first) < 200 ? "(under 200 ms)" : "(OVER 200 ms)",
                median(counted), pages / 2 + 1, median(middle),
                median(middle) < 500 ? "(under 500 ms)" : "(OVER 500 ms)", median(back),
                median(last));
}

} // namespace

int main(int argc, char** argv) {
    drawOffscreenByDefault();
    QGuiApplication app(argc, argv);
    const RunOptions options = parseRunOptions(
        app, QStringLiteral("Times the summary reports' start and pages."), 1000000, 5);
    const int visits = options.visits;
    const int reps = options.reps;

    const BenchStation station(options.keep);

    const std::time_t now = std::time(nullptr);
    const Clock::time_point filling = Clock::now();
    fillDatabase(QFile::encodeName(db::GetDatabasePath()).toStdString(), visits, now);
    std::printf("database: %d visits over a year, built in %.1f s; %d repetitions, medians\n\n",
                visits, msSince(filling) / 1000, reps);

    // The report window's query: every visit of the year, by check-in time.
    rptLabelSummary label(
        QStringLiteral("Northwind Academy"), QStringLiteral("Start Date: a year ago"),
        {QStringLiteral("SELECT * FROM qLabelSummaryReport WHERE LogInTime >= ? AND LogInTime <= ? "
                        "ORDER BY LogInTime"),
         {QString::fromStdString(dateText(now - 366L * 24 * 3600)),
          QString::fromStdString(dateText(now + 60))}});
    run("rptLabelSummary", label, reps);

    // The same by name descending.
    rptLabelSummary byName(
        QStringLiteral("Northwind Academy"), QStringLiteral("Order By: Name"),
        {QStringLiteral("SELECT * FROM qLabelSummaryReport ORDER BY Name DESC"), {}});
    run("  ordered by name", byName, reps);

    // The report window's year by name, as View asks for it.
    reports::ReportCriteria year;
    const QDate today = QDate::currentDate();
    year.startDate = reports::ReportDateText(today.addDays(-366));
    year.endDate = reports::ReportDateText(today);
    year.orderBy = QString::fromLatin1(reports::kOrderName);
    const reports::ReportQuery yearByName = reports::BuildReportQuery(year);
    rptLabelSummary windowByName(QStringLiteral("Northwind Academy"), yearByName.parameterText,
                                 {yearByName.sql, yearByName.values});
    run("  a year by name", windowByName, reps);

    // The check-out window's query over the whole year (its open visits).
    rptCheckoutSummary checkout(
        QStringLiteral("Northwind Academy"), QStringLiteral("Dates: a year\r\nSort By: Date"),
        {QStringLiteral("SELECT Labels.ID,  Labels.BadgeName AS [Badge Name],  Labels.Name, "
                        "Labels.LogInTime AS [Check In] ,Labels.Field9 as [Info1] ,"
                        "Labels.Field10 as [Info2]  FROM Labels WHERE (((Labels.LogInTime)>=? And "
                        "(Labels.LogInTime)<=?) AND ((Labels.LogOutTime) Is Null)) AND "
                        "(Labels.TypeID IN (0,1,2,3,4,5,6) ) ORDER BY Labels.LogInTime;"),
         {QString::fromStdString(dateText(now - 366L * 24 * 3600)),
          QString::fromStdString(dateText(now + 24 * 3600))}});
    run("rptCheckoutSummary", checkout, reps);

    db::ReleaseConnection();
    return 0;
}
