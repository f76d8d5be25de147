// Times the report window's reads on one station database of many visits: a report over one
// month (its first 100 rows, all its rows, the count the progress needs) and the export of every
// visit to "Orv_Security.txt" and the count before it, against the sqlite3 shell's own
// tab-separated export of the same rows in the same run.
//
//   bench_export [--visits N] [--reps N] [--keep DIR]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "reports/criteria/reportcriteria.h"
#include "reports/criteria/reportexport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

using Clock = SteadyClock;

// Hands db::DateText's form to the filler as a std::string, so the rows hold the same date text
// the station itself writes.
std::string dateText(const QDateTime& when) {
    return db::DateText(when).toStdString();
}

// A year of visits ending at `now`, in one transaction: about 1 % still open, a fifth with the
// two additional answers, names of both kinds the station sees (cards and typed names).
void fillDatabase(const std::string& path, int visits, const QDateTime& now) {
    // The eight names fix the order of every row passed to fill.add below; company and room fill
    // both Field1/Field2 and Field9/Field10.
    VisitFiller fill(path,
                     "BadgeName, Name, LogInTime, LogOutTime, Field1, Field2, Field9, Field10");
    const char* const titles[] = {"Visitor",  "Contractor", "Vendor", "Employee",
                                  "Delivery", "Interview",  "Guest"};
    // A fixed seed makes every run build the same rows for the same --visits, so timings from
    // separate runs compare like with like.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> minutes(10, 600);
    const QDateTime start = now.addDays(-365);
    const qint64 span = start.secsTo(now);
    for (int i = 0; i < visits; ++i) {
        // Log-ins step evenly through the year, plus up to 59 s of jitter; with 1,000,000 visits
        // and a span of about 31,536,000 s, visit 500,000 comes in about 15,768,000 s after start.
        // span * i is a qint64, so the product does not overflow.
        const QDateTime in = start.addSecs(span * i / visits + random() % 60);
        const int type = static_cast<int>(random() % 7);
        // percent draws 0..99, so < 20 picks about a fifth of visits, < 1 about 1 % open, and < 30
        // below about 30 % typed names.
        const bool answers = percent(random) < 20;
        const bool open = percent(random) < 1;
        std::string name = percent(random) < 30 ? "First" + std::to_string(random() % 10000) +
                                                      " Last" + std::to_string(random() % 10000)
                                                : "Visitor " + std::to_string(i);
        // An open visit has an empty log-out; a closed one leaves 10 to 600 minutes after it came
        // in.
        const std::string out = open ? std::string() : dateText(in.addSecs(60L * minutes(random)));
        const std::string company = answers ? "Acme Corp" : "";
        const std::string room = answers ? "Meeting room 4" : "";
        fill.add(type,
                 {titles[type], std::move(name), dateText(in), out, company, room, company, room});
    }
    fill.commit();
}

// Only the two dates are set; every other criterion keeps its default.
reports::ReportCriteria byDates(const QDate& from, const QDate& to) {
    reports::ReportCriteria criteria;
    criteria.startDate = reports::ReportDateText(from);
    criteria.endDate = reports::ReportDateText(to);
    return criteria;
}

// The select with its bound values written in, for the shell.
QString literalSql(const reports::ReportQuery& query) {
    // Each '?' is replaced in turn by the next bound value in single quotes, with quotes inside
    // doubled: a value O'Hara becomes 'O''Hara'.
    QString sql = query.sql;
    for (const QVariant& value : query.values) {
        const qsizetype at = sql.indexOf(QLatin1Char('?'));
        sql.replace(at, 1,
                    QLatin1Char('\'') +
                        value.toString().replace(QLatin1String("'"), QLatin1String("''")) +
                        QLatin1Char('\''));
    }
    return sql;
}

// Counts '\n' bytes in 1 MiB reads, so a last line without a newline is not counted.
qint64 lineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read", path);
    qint64 lines = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        lines += chunk.count('\n');
    }
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Line buffering lets each result line appear as soon as it is printed, even when stdout is a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const RunOptions options = parseRunOptions(
        app, QStringLiteral("Times the report reads and the export against the sqlite3 shell."),
        1000000, 3);
    const int visits = options.visits;
    const int reps = options.reps;

    // Searched for on PATH; the export comparison cannot run without it.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        fail("the sqlite3 shell is not installed (Debian package sqlite3)");

    const BenchStation station(options.keep);
    const QString out = station.root() + QStringLiteral("/out");
    if (!QDir().mkpath(out))
        fail("cannot create", out);

    const QString path = db::GetDatabasePath();
    const QDateTime now = QDateTime::currentDateTime();
    const Clock::time_point filling = Clock::now();
    fillDatabase(QFile::encodeName(path).toStdString(), visits, now);
    std::printf("database: %d visits over a year; built in %.1f s\n", visits,
                msSince(filling) / 1000);

    // ---- a report over one month: the month before last, whole
    const QDate monthStart = QDate(now.date().year(), now.date().month(), 1).addMonths(-2);
    // The whole month before last: run in March, this is January 1 to January 31.
    const reports::ReportQuery month =
        reports::BuildReportQuery(byDates(monthStart, monthStart.addMonths(1).addDays(-1)));
    {
        std::vector<double> first;
        std::vector<double> whole;
        std::vector<double> count;
        qint64 rows = 0;
        qint64 counted = 0;
        // Five runs of each of the three reads; the medians printed below damp one-off stalls.
        for (int i = 0; i < 5; ++i) {
            Clock::time_point started = Clock::now();
            // The callback returns false on its first slice of 100, so this times only how long
            // the window waits for its first rows.
            check(db::RunSQLForEach(month.sql, month.values, 100,
                                    [](const db::RecordSet&) { return false; }),
                  "first rows");
            first.push_back(msSince(started));

            rows = 0;
            started = Clock::now();
            // Slices of 500 rows, each one added to rows, so the whole month is read and counted.
            check(db::RunSQLForEach(month.sql, month.values, 500,
                                    [&rows](const db::RecordSet& slice) {
                                        rows += slice.rowCount();
                                        return true;
                                    }),
                  "month");
            whole.push_back(msSince(started));

            started = Clock::now();
            check(reports::CountReportRows(month, &counted), "count");
            count.push_back(msSince(started));
        }
        // rows and counted both come from the last of the five runs; a mismatch means the count
        // the progress relies on is wrong.
        if (rows != counted)
            fail("the count and the rows differ");
        std::printf("\nreport over one month (%lld visits), median of 5, ms\n",
                    static_cast<long long>(rows));
        std::printf("  first 100 rows                  %9.1f  %s\n", median(first),
                    median(first) < 50 ? "(under 50 ms)" : "OVER 50 ms");
        std::printf("  every row of the month          %9.1f\n", median(whole));
        std::printf("  count for the progress          %9.1f\n", median(count));
    }

    // ---- the export of every visit, against the shell's own export of the same rows
    const reports::ReportQuery all = reports::BuildReportQuery(
        byDates(now.date().addDays(-400), now.date().addDays(1)), reports::ExportColumns());
    // Built once, outside the timed loop, so neither side is charged for preparing its SQL.
    const QString shellSql = literalSql(all);
    const QString shellOut = out + QStringLiteral("/shell.txt");
    std::vector<double> ours;
    std::vector<double> theirs;
    reports::ExportOutcome outcome;
    for (int i = 0; i < reps; ++i) {
        for (int side = 0; side < 2; ++side) {
            // On even repetitions ours runs first, on odd ones the shell does, so neither side
            // always meets the caches the other has warmed.
            const bool oursNow = (side == 0) == (i % 2 == 0);
            const Clock::time_point started = Clock::now();
            if (oursNow) {
                // The progress callback always returns true, so the export is never cancelled.
                outcome = reports::ExportReport(all, out, -1, [](qint64, qint64) { return true; });
                check(outcome.error, "export");
                ours.push_back(msSince(started));
            } else {
                QProcess process;
                process.setStandardOutputFile(shellOut);
                process.start(shell, {QStringLiteral("-separator"), QStringLiteral("\t"),
                                      QStringLiteral("-header"), path, shellSql});
                // waitForFinished(-1) waits without a time limit; a failed start or a nonzero exit
                // ends the run with the shell's stderr.
                if (!process.waitForFinished(-1) || process.exitCode() != 0)
                    fail("sqlite3 shell", QString::fromLocal8Bit(process.readAllStandardError()));
                theirs.push_back(msSince(started));
            }
        }
    }
    // outcome holds the last export's file and row count, which both line counts are checked
    // against.
    const qint64 ourLines = lineCount(outcome.path);
    const qint64 shellLines = lineCount(shellOut);
    // Ours: header, the rows, the trailing empty line. The shell's: header and rows.
    if (ourLines - 2 != outcome.rows || shellLines - 1 != outcome.rows)
        fail("the two exports hold different rows",
             QStringLiteral("%1 / %2 / %3").arg(ourLines).arg(shellLines).arg(outcome.rows));
    // Above 1 means ExportReport is slower: 1500 ms against 1300 ms gives 1.15, within the 1.25
    // limit.
    const double ratio = median(ours) / median(theirs);
    std::printf("\nexport of every visit (%lld rows, %.1f MB), median of %d, ms\n",
                static_cast<long long>(outcome.rows),
                static_cast<double>(QFileInfo(outcome.path).size()) / 1e6, reps);
    std::printf("  ExportReport (general dates, QSaveFile) %9.1f\n", median(ours));
    std::printf("  sqlite3 -separator TAB -header          %9.1f\n", median(theirs));
    std::printf("  ratio                                   %9.2f  %s\n", ratio,
                ratio <= 1.25 ? "(within 1.25x)" : "OVER 1.25x");

    // The count that decides whether the export shows its progress: it runs before the first
    // row is written, so it is work the window waits for too.
    std::vector<double> counts;
    qint64 counted = 0;
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point started = Clock::now();
        // Runs after the exports, on the same query, so counted can be checked against the rows
        // the export wrote.
        check(reports::CountReportRows(all, &counted), "count");
        counts.push_back(msSince(started));
    }
    if (counted != outcome.rows)
        fail("the count and the exported rows differ");
    std::printf("  count of the export's rows, median of 5 %9.1f  %s\n", median(counts),
                median(counts) < 50 ? "(under 50 ms)" : "OVER 50 ms");
    return 0;
}
