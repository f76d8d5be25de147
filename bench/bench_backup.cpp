// Times how long a check-in waits while the station backs up its data: the longest pause of the
// visit's insert (the check-in's transaction through the data layer) while the backup routine
// (the online copy in steps, its integrity check, the pictures) runs on another thread, over N
// visits (default 1,000,000). The target is under 100 ms at 1,000,000 visits.
//
//   bench_backup [--visits N] [--reps N] [--keep DIR]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "db/visitwrites.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/scheduledbackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

// A year of closed visits ending now, in one transaction on a connection of its own.
void fillDatabase(const std::string& path, int visits, std::time_t now) {
    VisitFiller fill(path, "BadgeName, Name, LogInTime, LogOutTime, Field1, Field9");
    const std::time_t year = 365L * 24 * 3600;
    for (int i = 0; i < visits; ++i) {
        const std::time_t in =
            now - year + static_cast<std::time_t>(static_cast<double>(year) * i / visits);
        const std::string company = i % 3 == 0 ? "Acme Corp" : "";
        fill.add(i % 7, {"Visitor", "Visitor " + std::to_string(i), dateText(in),
                         dateText(in + 3600), company, company});
    }
    fill.commit();
    exec(fill.db(), "PRAGMA wal_checkpoint(TRUNCATE)");
}

// One check-in's insert as the check-in commit makes it; its time in milliseconds.
double checkIn(int n) {
    db::NewVisit visit;
    visit.typeId = n % 7;
    visit.badgeName = QStringLiteral("Visitor");
    visit.name = QStringLiteral("Arrival %1").arg(n);
    visit.logInTime = QDateTime::currentDateTime();
    const SteadyClock::time_point start = SteadyClock::now();
    check(db::RunInTransaction([&visit] { return db::AddVisit(visit).error; }), "qAddLabel");
    return msSince(start);
}

// The space the files in `folders` take, each file counted once however many links it has.
double diskMegabytes(const QStringList& folders) {
    std::set<std::pair<dev_t, ino_t>> seen;
    double bytes = 0;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            struct stat st {};
            if (::stat(QFile::encodeName(it.next()).constData(), &st) == 0 &&
                seen.insert({st.st_dev, st.st_ino}).second)
                bytes += static_cast<double>(st.st_blocks) * 512;
        }
    }
    return bytes / (1024.0 * 1024.0);
}

struct Pauses {
    std::vector<double> ms;
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Check-ins every `gapMs` until `running` turns false (or `count` of them when it is null).
Pauses checkIns(const std::atomic<bool>* running, int count, int gapMs, int* serial) {
    Pauses pauses;
    while (running ? running->load() : static_cast<int>(pauses.ms.size()) < count) {
        pauses.ms.push_back(checkIn((*serial)++));
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return pauses;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const RunOptions options = parseRunOptions(
        app, QStringLiteral("Times the longest check-in pause while a backup runs."), 1000000, 1);
    const int visits = options.visits;

    const BenchStation run(options.keep);
    const QString station = run.folder();
    // Pictures, as a station keeps them: a photo and an ID scan of about 20 KB for a thousand
    // visits.
    QDir().mkpath(station + QStringLiteral("photos"));
    for (int i = 1; i <= 2000; ++i) {
        QFile picture(station + QStringLiteral("photos/%1_Visitor %1.jpg").arg(i));
        if (!picture.open(QIODevice::WriteOnly))
            fail("picture", picture.fileName());
        picture.write(QByteArray(20 * 1024, 'j'));
    }

    const SteadyClock::time_point filling = SteadyClock::now();
    fillDatabase(QFile::encodeName(db::GetDatabasePath()).toStdString(), visits,
                 std::time(nullptr));
    const double megabytes =
        static_cast<double>(QFileInfo(db::GetDatabasePath()).size()) / (1024.0 * 1024.0);
    std::printf("database: %d visits, %.0f MB, built in %.1f s\n", visits, megabytes,
                msSince(filling) / 1000);

    int serial = 0;
    checkIns(nullptr, 20, 5, &serial); // a warm connection, as at the desk
    const Pauses idle = checkIns(nullptr, 100, 10, &serial);
    std::printf("check-in without a backup: median %.2f ms, longest %.2f ms (%zu check-ins)\n",
                median(idle.ms), idle.longest(), idle.ms.size());

    double worst = 0;
    for (int rep = 1; rep <= options.reps; ++rep) {
        std::atomic<bool> running = true;
        StationError backupError;
        double backupMs = 0;
        const QString target = run.root() + QStringLiteral("/backup%1").arg(rep);
        std::thread backup([&] {
            const SteadyClock::time_point start = SteadyClock::now();
            backupError = maintenance::BackupData(target);
            backupMs = msSince(start);
            running = false;
        });
        const Pauses during = checkIns(&running, 0, 10, &serial);
        backup.join();
        check(backupError, "BackupData");
        worst = std::max(worst, during.longest());
        std::printf("backup %d: %.1f s; %zu check-ins meanwhile: median %.2f ms, 99th percentile "
                    "%.2f ms, longest %.2f ms\n",
                    rep, backupMs / 1000, during.ms.size(), median(during.ms),
                    percentile(during.ms, 99), during.longest());
    }
    std::printf("longest check-in pause during a backup at %d visits: %.1f ms (target < 100 ms): "
                "%s\n",
                visits, worst, worst < 100 ? "met" : "NOT met");

    // Two days of scheduled backups: the second links the pictures the first copied.
    const QString dated = run.root() + QStringLiteral("/dated");
    const QDateTime today = QDateTime::currentDateTime();
    QStringList pictures;
    for (int day = 0; day < 2; ++day) {
        const SteadyClock::time_point start = SteadyClock::now();
        maintenance::DatedBackup made;
        check(maintenance::MakeDatedBackup(dated, today.addDays(day), 7, &made), "MakeDatedBackup");
        pictures << made.path + QStringLiteral("/photos");
        std::printf("dated backup %d: %.1f s; pictures of the dated backups so far: %.1f MB on "
                    "disk\n",
                    day + 1, msSince(start) / 1000, diskMegabytes(pictures));
    }
    db::ReleaseConnection();
    return 0;
}
