// Times how long a check-in waits while the station backs up its data: the longest pause of the
// visit's insert (the check-in's transaction through the data layer) while the backup routine
// runs on another thread, over N visits (default 1,000,000). The target is under 100 ms at
// 1,000,000 visits.
// - file: the station's own SQLite file (the online copy in steps, its integrity check, the
//   pictures), then two days of scheduled backups;
// - server: a throwaway PostgreSQL server (scripts/pg-test-server.sh) holding the visits and
//   pictures, backed up by BackupData (one snapshot into a station database file) beside
//   pg_dump -Fc of the same tables in the same run; the target is within 2x of pg_dump.
//
//   bench_backup [--visits N] [--reps N] [--keep DIR] [--engine file|server|both]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/pgengine.h"
#include "db/visitwrites.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/scheduledbackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

// A year of closed visits ending now, in one transaction on a connection of its own.
void fillDatabase(const std::string& path, int visits, std::time_t now) {
    // VisitFiller gets the SQLite path and the column list. Each add below passes i % 7 first,
    // which cycles through seven values, then one value for each listed column in that order.
    VisitFiller fill(path, "BadgeName, Name, LogInTime, LogOutTime, Field1, Field9");
    const std::time_t year = 365L * 24 * 3600;
    for (int i = 0; i < visits; ++i) {
        // Login times are spread evenly over the year that ends at now. With 1,000,000 visits,
        // visit 500,000 checks in half a year (15,768,000 s) before now. The truncated product
        // keeps every time in [now - year, now).
        const std::time_t in =
            now - year + static_cast<std::time_t>(static_cast<double>(year) * i / visits);
        // Every third visit (i = 0, 3, 6, …) carries the same company in Field1 and Field9. The
        // others leave both empty.
        const std::string company = i % 3 == 0 ? "Acme Corp" : "";
        fill.add(i % 7, {"Visitor", "Visitor " + std::to_string(i), dateText(in),
                         dateText(in + 3600), company, company});
    }
    fill.commit();
    // A truncating checkpoint copies the write-ahead log into the main file and empties the log.
    // The main file's size, which fileRun reads next, therefore includes every inserted row.
    exec(fill.db(), "PRAGMA wal_checkpoint(TRUNCATE)");
}

// One check-in's insert as the check-in commit makes it; its time in milliseconds.
double checkIn(int n) {
    // n picks the type (n % 7) and makes the name unique, because every caller passes a serial
    // that never repeats within the run.
    db::NewVisit visit;
    visit.typeId = n % 7;
    visit.badgeName = QStringLiteral("Visitor");
    visit.name = QStringLiteral("Arrival %1").arg(n);
    visit.logInTime = QDateTime::currentDateTime();
    // Only the transaction is timed, not the building of the visit.
    const SteadyClock::time_point start = SteadyClock::now();
    // Any error from AddVisit comes back through RunInTransaction, and check() turns it into a
    // failure of the whole run, tagged "qAddLabel".
    check(db::RunInTransaction([&visit] { return db::AddVisit(visit).error; }), "qAddLabel");
    return msSince(start);
}

// The space the files in `folders` take, each file counted once however many links it has.
double diskMegabytes(const QStringList& folders) {
    // A (device, inode) pair names a file whatever its path. A picture hard-linked into a second
    // dated backup is therefore counted only the first time it is met.
    std::set<std::pair<dev_t, ino_t>> seen;
    double bytes = 0;
    for (const QString& folder : folders) {
        // Lists only the files directly in each folder, hidden ones included, without going into
        // subfolders.
        QDirIterator it(folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            struct stat st {};
            // A file that stat cannot read is skipped rather than failing the run.
            if (::stat(QFile::encodeName(it.next()).constData(), &st) == 0 &&
                seen.insert({st.st_dev, st.st_ino}).second)
                bytes += static_cast<double>(st.st_blocks) * 512;
        }
    }
    return bytes / (1024.0 * 1024.0);
}

// The per-check-in times of one phase, in milliseconds. longest gives 0 when no check-in ran.
struct Pauses {
    std::vector<double> ms;
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Check-ins every `gapMs` until `running` turns false (or `count` of them when it is null).
Pauses checkIns(const std::atomic<bool>* running, int count, int gapMs, int* serial) {
    Pauses pauses;
    // With a flag, count is ignored and the flag is tested before each check-in. A backup that
    // ends before the first test leaves no samples. Without a flag, exactly count check-ins run.
    while (running ? running->load() : static_cast<int>(pauses.ms.size()) < count) {
        // serial advances on every check-in of every phase, so arrival names never repeat between
        // the warm-up, idle and backup phases.
        pauses.ms.push_back(checkIn((*serial)++));
        // Sleeping after each insert keeps the pace near one check-in per gapMs plus the insert's
        // own time, rather than back-to-back writes.
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return pauses;
}

// The station's own file: the online copy while check-ins go on, then two days of scheduled
// backups.
void fileRun(const RunOptions& options, const BenchStation& run) {
    const int visits = options.visits;
    const QString station = run.folder();
    // Pictures, as a station keeps them: a photo and an ID scan of about 20 KB for a thousand
    // visits.
    QDir().mkpath(station + QStringLiteral("photos"));
    // 2,000 pictures of 20 KB each, named with the same number twice, e.g. "7_Visitor 7.jpg".
    for (int i = 1; i <= 2000; ++i) {
        QFile picture(station + QStringLiteral("photos/%1_Visitor %1.jpg").arg(i));
        if (!picture.open(QIODevice::WriteOnly))
            fail("picture", picture.fileName());
        // Each picture is 20 × 1024 bytes of one repeated byte. Only the size matters to the
        // backup.
        picture.write(QByteArray(20 * 1024, 'j'));
    }

    const SteadyClock::time_point filling = SteadyClock::now();
    // The database is filled on its own connection to the file that db::GetDatabasePath names,
    // with now as the end of the year of visits.
    fillDatabase(QFile::encodeName(db::GetDatabasePath()).toStdString(), visits,
                 std::time(nullptr));
    // Only the main file is measured. The checkpoint at the end of fillDatabase has already moved
    // every row into it.
    const double megabytes =
        static_cast<double>(QFileInfo(db::GetDatabasePath()).size()) / (1024.0 * 1024.0);
    std::printf("database: %d visits, %.0f MB, built in %.1f s\n", visits, megabytes,
                msSince(filling) / 1000);

    int serial = 0;
    // These 20 check-ins, 5 ms apart, are thrown away. They open and warm the layer's connection
    // so that the idle figures below leave that cost out.
    checkIns(nullptr, 20, 5, &serial); // a warm connection, as at the desk
    // 100 check-ins, 10 ms apart, with no backup running. They give the baseline against which the
    // pauses during a backup are read.
    const Pauses idle = checkIns(nullptr, 100, 10, &serial);
    std::printf("check-in without a backup: median %.2f ms, longest %.2f ms (%zu check-ins)\n",
                median(idle.ms), idle.longest(), idle.ms.size());

    double worst = 0;
    for (int rep = 1; rep <= options.reps; ++rep) {
        // A fresh flag for each repetition. The backup thread clears it when BackupData returns,
        // which ends the check-in loop on this thread.
        std::atomic<bool> running = true;
        StationError backupError;
        double backupMs = 0;
        // Each repetition writes into its own folder (backup1, backup2, …), so no backup lands on
        // top of an earlier one.
        const QString target = run.root() + QStringLiteral("/backup%1").arg(rep);
        // The thread captures by reference. backupError and backupMs are read only after join,
        // which orders the thread's writes before those reads.
        std::thread backup([&] {
            const SteadyClock::time_point start = SteadyClock::now();
            backupError = maintenance::BackupData(target);
            backupMs = msSince(start);
            running = false;
        });
        const Pauses during = checkIns(&running, 0, 10, &serial);
        backup.join();
        // A failed backup fails the run only after join, so the thread never outlives the locals
        // it captured.
        check(backupError, "BackupData");
        // worst keeps the single longest pause over all repetitions, and that one number decides
        // the 100 ms target below.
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
    // today.addDays(day) dates the two backups on consecutive days without waiting a day. pictures
    // grows each pass, so the second figure covers both photos folders, with linked files counted
    // once.
    for (int day = 0; day < 2; ++day) {
        const SteadyClock::time_point start = SteadyClock::now();
        maintenance::DatedBackup made;
        check(maintenance::MakeDatedBackup(dated, today.addDays(day), 7, &made), "MakeDatedBackup");
        pictures << made.path + QStringLiteral("/photos");
        std::printf("dated backup %d: %.1f s; pictures of the dated backups so far: %.1f MB on "
                    "disk\n",
                    day + 1, msSince(start) / 1000, diskMegabytes(pictures));
    }
}

QString serverScript() {
    // The macro is a string literal joined to the path at compile time, so the script is found in
    // the source tree wherever the bench runs.
    return QStringLiteral(ZELKORA_SOURCE_DIR "/scripts/pg-test-server.sh");
}

// The test server of the run, stopped at the end.
class BenchServer {
public:
    // folder is where the script keeps this server. Copying is deleted so that only one object can
    // stop it.
    explicit BenchServer(QString folder)
        : m_folder(std::move(folder)) {}
    ~BenchServer() {
        // Stops only a server this object started. A failed start leaves nothing to stop.
        if (m_started)
            QProcess::execute(QStringLiteral("bash"),
                              {serverScript(), QStringLiteral("stop"), m_folder});
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Starts it; false with `why` when it cannot be.
    bool start(db::ServerConfig* config, QString* why) {
        QProcess start;
        start.start(QStringLiteral("bash"), {serverScript(), QStringLiteral("start"), m_folder});
        // Waits up to 60 s. A timeout and a non-zero exit both count as failure, with the script's
        // standard error as the reason.
        if (!start.waitForFinished(60000) || start.exitCode() != 0) {
            *why = QString::fromLocal8Bit(start.readAllStandardError()).trimmed();
            return false;
        }
        m_started = true;
        config->host = QStringLiteral("127.0.0.1");
        // The script prints the server's port on standard output, which is read only after a
        // successful exit.
        config->port = QString::fromLatin1(start.readAllStandardOutput()).trimmed().toInt();
        config->user = QStringLiteral("postgres");
        config->database = QStringLiteral("zelkora");
        config->tlsMode = QStringLiteral("disable");
        // The script's env file names the folder of the server's own programs, which serverRun
        // uses to run pg_dump. If the file or the line is missing, bindir stays empty.
        QFile env(m_folder + QStringLiteral("/env"));
        if (env.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : env.readAll().split('\n')) {
                if (line.startsWith("ZELKORA_TEST_PG_BINDIR="))
                    m_bindir = QString::fromUtf8(line.mid(23));
            }
        }
        return true;
    }
    const QString& bindir() const { return m_bindir; }

private:
    QString m_folder;
    QString m_bindir;
    bool m_started = false;
};

double peakMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size, which Linux reports in kilobytes, so dividing by 1024
    // gives megabytes.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double fileMegabytes(const QString& path) {
    return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// A year of closed visits and 2,000 pictures of about 20 KB on the server, built there.
void fillServer(int visits) {
    // Rows are built on the server by generate_series, so none crosses the connection. Visit i
    // logs in i × 31,536,000 / visits seconds (365 days) after a fixed start and out an hour
    // later. With 1,000,000 visits, i = 500,000 lands 15,768,000 s in. The bigint cast keeps i ×
    // 31,536,000 from overflowing a 32-bit integer.
    check(db::RunInTransaction([visits] {
              return db::RunSQL(
                  QStringLiteral(
                      "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, LogOutTime, "
                      "Field1, Field9) SELECT i % 7, 'Visitor', 'Visitor ' || i, "
                      "to_char(timestamp '2025-01-01' + (i::bigint * 31536000 / ?) * interval "
                      "'1 second', 'YYYY-MM-DD HH24:MI:SS'), to_char(timestamp '2025-01-01' + "
                      "(i::bigint * 31536000 / ?) * interval '1 second' + interval '1 hour', "
                      "'YYYY-MM-DD HH24:MI:SS'), CASE WHEN i % 3 = 0 THEN 'Acme Corp' END, "
                      "CASE WHEN i % 3 = 0 THEN 'Acme Corp' END FROM generate_series(1, ?) AS i"),
                  {visits, visits, visits});
          }),
          "fill visits");
    // Pictures go to visits 1 to 2,000 by VisitID, or to every visit when there are fewer. Each
    // holds 20,480 bytes decoded from a repeated hex pair. They are committed in a transaction of
    // their own after the visits.
    check(db::RunInTransaction([visits] {
              return db::RunSQL(QStringLiteral("INSERT INTO VisitPictures (VisitID, FileName, "
                                               "Picture) SELECT i, i || '_Visitor ' || i || "
                                               "'.jpg', decode(repeat('6a', 20480), 'hex') FROM "
                                               "generate_series(1, ?) AS i"),
                                {qMin(visits, 2000)});
          }),
          "fill pictures");
    // VACUUM ANALYZE runs outside any transaction, since PostgreSQL refuses it inside one. It
    // refreshes the planner's statistics before the timed phases.
    check(db::RunSQL(QStringLiteral("VACUUM ANALYZE")), "vacuum");
}

// The server: BackupData and pg_dump of the same tables, each while check-ins go on.
void serverRun(const RunOptions& options, const BenchStation& run) {
    const int visits = options.visits;
    BenchServer server(run.root() + QStringLiteral("/server"));
    db::ServerConfig config;
    // A server that cannot start skips this half with a message instead of failing, so the file
    // half's results still stand.
    if (QString why; !server.start(&config, &why)) {
        std::printf("server: skipped, no test server could be started (%s)\n", qPrintable(why));
        return;
    }
    StationError error;
    // The database is created through an admin connection to the postgres database, because the
    // layer cannot connect to zelkora before it exists.
    if (!db::PgAdminExecute(config, QStringLiteral("postgres"),
                            QStringLiteral("CREATE DATABASE zelkora"), &error))
        fail("create database", error.description);
    // From here on, the layer's calls go to the server until UseEmbedded at the end.
    db::UseServer(config);
    QString why;
    if (!db::CreateDeliveredDatabase(QString(), nullptr, &why))
        fail("CreateDeliveredDatabase", why);
    check(db::CheckDatabaseVersion().error, "CheckDatabaseVersion");

    const SteadyClock::time_point filling = SteadyClock::now();
    fillServer(visits);
    db::RecordSet size;
    // pg_total_relation_size includes indexes and TOAST storage, so the picture bytes are counted.
    check(db::RunSQLReturnRS(QStringLiteral("SELECT pg_total_relation_size('labels') + "
                                            "pg_total_relation_size('visitpictures')"),
                             &size),
          "size");
    std::printf("server database: %d visits, 2000 pictures, %.0f MB, built in %.1f s\n", visits,
                size.value(0, 0).toDouble() / (1024.0 * 1024.0), msSince(filling) / 1000);

    int serial = 0;
    // Warm-up check-ins, thrown away as in the file run.
    checkIns(nullptr, 20, 5, &serial);
    const Pauses idle = checkIns(nullptr, 100, 10, &serial);
    std::printf("server check-in without a backup: median %.2f ms, longest %.2f ms (%zu "
                "check-ins)\n",
                median(idle.ms), idle.longest(), idle.ms.size());

    // Work on another thread (its own connection) while this one checks visitors in.
    const auto whileCheckingIn = [&serial](const std::function<void()>& work, double* workMs) {
        std::atomic<bool> running = true;
        std::thread worker([&] {
            const SteadyClock::time_point start = SteadyClock::now();
            work();
            *workMs = msSince(start);
            db::ReleaseConnection();
            running = false;
        });
        Pauses during = checkIns(&running, 0, 10, &serial);
        worker.join();
        return during;
    };

    double worst = 0;
    double bestBackup = 0;
    double bestDump = 0;
    for (int rep = 1; rep <= options.reps; ++rep) {
        const QString target = run.root() + QStringLiteral("/serverbackup%1").arg(rep);
        StationError backupError;
        double backupMs = 0;
        const Pauses during =
            whileCheckingIn([&] { backupError = maintenance::BackupData(target); }, &backupMs);
        check(backupError, "BackupData on the server");
        worst = std::max(worst, during.longest());
        // The first repetition seeds the best time and later ones keep the fastest. The comparison
        // with pg_dump uses the best of each.
        bestBackup = rep == 1 ? backupMs : std::min(bestBackup, backupMs);
        std::printf("server backup %d: %.1f s, %.0f MB file; %zu check-ins meanwhile: median "
                    "%.2f ms, 99th percentile %.2f ms, longest %.2f ms\n",
                    rep, backupMs / 1000,
                    fileMegabytes(target + QStringLiteral("/orvsecuritybe.mdb")), during.ms.size(),
                    median(during.ms), percentile(during.ms, 99), during.longest());

        const QString dump = run.root() + QStringLiteral("/server%1.dump").arg(rep);
        int dumpExit = -1;
        double dumpMs = 0;
        const Pauses dumping = whileCheckingIn(
            [&] {
                // -Fc asks for pg_dump's custom archive format. One -t per table limits the dump
                // to the five station tables, and the database name goes last.
                QStringList arguments{
                    QStringLiteral("-Fc"), QStringLiteral("-h"),         config.host,
                    QStringLiteral("-p"),  QString::number(config.port), QStringLiteral("-U"),
                    config.user,           QStringLiteral("-f"),         dump};
                for (const char* table :
                     {"labels", "labeltypes", "settings", "predefinedlist", "visitpictures"})
                    arguments << QStringLiteral("-t") << QLatin1String(table);
                arguments << config.database;
                // QProcess::execute returns the exit code, or a negative value when the program
                // cannot start or crashes, so only 0 passes the check below.
                dumpExit =
                    QProcess::execute(server.bindir() + QStringLiteral("/pg_dump"), arguments);
            },
            &dumpMs);
        if (dumpExit != 0)
            fail("pg_dump", QString::number(dumpExit));
        bestDump = rep == 1 ? dumpMs : std::min(bestDump, dumpMs);
        std::printf("pg_dump -Fc %d: %.1f s, %.0f MB; %zu check-ins meanwhile: median %.2f ms, "
                    "longest %.2f ms\n",
                    rep, dumpMs / 1000, fileMegabytes(dump), dumping.ms.size(), median(dumping.ms),
                    dumping.longest());
    }
    // With no dump time recorded the ratio is 0, which prints as met.
    const double ratio = bestDump > 0 ? bestBackup / bestDump : 0;
    std::printf("server backup against pg_dump -Fc at %d visits: %.1f s against %.1f s, %.2fx "
                "(target within 2x): %s\n",
                visits, bestBackup / 1000, bestDump / 1000, ratio, ratio <= 2 ? "met" : "NOT met");
    std::printf("longest check-in pause during a server backup at %d visits: %.1f ms (target < "
                "100 ms): %s\n",
                visits, worst, worst < 100 ? "met" : "NOT met");
    std::printf("peak memory of the program: %.0f MB\n", peakMegabytes());
    // Releases this thread's server connection before switching the layer back to the embedded
    // engine, so main's final release meets the embedded one.
    db::ReleaseConnection();
    db::UseEmbedded();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("file, server or both."),
                                    QStringLiteral("ENGINE"), QStringLiteral("both"));
    // The default of 1,000,000 visits is passed here, with the engine option added to the standard
    // ones.
    const RunOptions options = parseRunOptions(
        app, QStringLiteral("Times the longest check-in pause while a backup runs."), 1000000, 1,
        {engine});
    const QString which = options.values.value(QStringLiteral("engine"));
    const BenchStation run(options.keep);
    // Any value other than "server" runs the file half and any other than "file" runs the server
    // half. "both", or an unknown word, runs both, file first.
    if (which != QLatin1String("server"))
        fileRun(options, run);
    if (which != QLatin1String("file"))
        serverRun(options, run);
    // Releases whatever connection this thread still holds before the program exits.
    db::ReleaseConnection();
    return 0;
}
