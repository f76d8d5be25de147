// Times the evacuation list over a large visit history: from the action (the key press) to the
// complete list's PDF being written in the station's evacuation folder, over N visits (default
// 1,000,000) of which 1,000 are still open. The target is under 2 seconds at 1,000,000 visits.
//
//   bench_evacuation [--visits N] [--reps N] [--keep DIR]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "printing/reportprint.h"
#include "reports/evacuation/evacuationlist.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

constexpr int kOpenVisits = 1000;

const char* const kTitles[] = {"Visitor",  "Contractor", "Vendor", "Employee",
                               "Delivery", "Interview",  "Guest"};

// A year of visits ending now, in one transaction on a connection of its own; `open` of them,
// spread evenly over the year, are still on site, and one in five of those came by card.
void fillDatabase(const std::string& path, int visits, int open, std::time_t now) {
    VisitFiller fill(path, "BadgeName, Name, LogInTime, LogOutTime, Field4, Field9, Field10");
    const std::time_t year = 365L * 24 * 3600;
    const int every = std::max(1, visits / std::max(1, open));
    int opened = 0;
    for (int i = 0; i < visits; ++i) {
        const std::time_t in =
            now - year + static_cast<std::time_t>(static_cast<double>(year) * i / visits);
        const int type = i % 7;
        const bool stillIn = opened < open && i % every == every - 1;
        opened += stillIn ? 1 : 0;
        const bool card = stillIn && opened % 5 == 0;
        fill.add(type, {kTitles[type], "Visitor " + std::to_string(i), dateText(in),
                        stillIn ? std::string() : dateText(in + 3600),
                        card ? "00" + std::to_string(100000 + i) : std::string(),
                        i % 3 == 0 ? "Acme Corp" : "", i % 4 == 0 ? "Meeting room 4" : ""});
    }
    fill.commit();
}

} // namespace

int main(int argc, char** argv) {
    drawOffscreenByDefault();
    QGuiApplication app(argc, argv);
    const RunOptions options = parseRunOptions(
        app, QStringLiteral("Times the evacuation list from the action to its PDF."), 1000000, 5);
    const int visits = options.visits;
    const int reps = options.reps;
    const int open = std::min(visits, kOpenVisits);

    const BenchStation station(options.keep);

    const SteadyClock::time_point filling = SteadyClock::now();
    fillDatabase(QFile::encodeName(db::GetDatabasePath()).toStdString(), visits, open,
                 std::time(nullptr));
    std::printf("database: %d visits over a year, %d open, built in %.1f s; %d repetitions\n",
                visits, open, msSince(filling) / 1000, reps);

    // The first list meets a cold connection, as the key press in an emergency may.
    std::vector<double> times;
    std::vector<double> printReady;
    qint64 listed = 0;
    qint64 bytes = 0;
    for (int r = 0; r < reps; ++r) {
        const SteadyClock::time_point start = SteadyClock::now();
        EvacuationTaken taken;
        check(TakeEvacuationList(&taken), "TakeEvacuationList");
        times.push_back(msSince(start));
        listed = taken.list.total();
        bytes = QFileInfo(taken.pdfPath).size();
        if (bytes <= 0)
            fail("no PDF", taken.pdfPath);
        // The print job's file as PrintReport prepares it for a queue without a PPD, short of
        // handing it to the scheduler.
        EvacuationReport report(taken.list);
        const QString printFile = station.root() + QStringLiteral("/print.pdf");
        check(printing::RenderReportToPdf(report, printFile,
                                          printing::ResolvePrintTarget(report, {}),
                                          EvacuationReport::caption()),
              "RenderReportToPdf");
        printReady.push_back(msSince(start));
        if (r == 0)
            db::ReleaseConnection();
    }
    if (listed != open)
        fail("incomplete list", QStringLiteral("%1 of %2 open visits").arg(listed).arg(open));

    std::printf("evacuation list: %lld on site of %d visits, PDF of %lld bytes written in "
                "%.1f ms (first), %.1f ms (median); with the print job's file %.1f ms (first), "
                "%.1f ms (median); target under 2000 ms at 1,000,000 visits\n",
                static_cast<long long>(listed), visits, static_cast<long long>(bytes),
                times.front(), median(times), printReady.front(), median(printReady));
    db::ReleaseConnection();
    return 0;
}
