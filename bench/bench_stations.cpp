// Several stations on one database: a card swipe and a check-in timed through the data layer with
// 1, 4 and 16 station processes at once, on a PostgreSQL server (a throwaway one started by
// scripts/pg-test-server.sh) and on the SQLite file; beside them pgbench running the same
// statements from a script file against the same server. Medians and p99 in milliseconds.
//
//   bench_stations [--visits N] [--ops N] [--stations 1,4,16]
//
// Without the server programs (or when the server cannot start) the PostgreSQL rows are skipped
// with a message and the SQLite rows are still measured.
#include "benchsupport.h"
#include "cards/cardswipe.h"
#include "db/accessdatabase.h"
#include "db/databasesettings.h"
#include "db/engine.h"
#include "db/pgengine.h"
#include "db/schema.h"
#include "db/visitwrites.h"
#include "settings/settingsstore.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/resource.h>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

struct Figures {
    double median = 0;
    double p99 = 0;
    int count = 0;
};

Figures figures(std::vector<double> values) {
    Figures f;
    f.count = static_cast<int>(values.size());
    if (values.empty())
        return f;
    f.median = median(values);
    f.p99 = percentile(std::move(values), 99);
    return f;
}

// Each station swipes cards of its own, numbered from kFirstCard in blocks per station.
constexpr int kFirstCard = 1000000;
constexpr int kCardsPerStationBlock = 1000;
constexpr int kCardsPerStation = 500;

QString cardNumber(int station, int card) {
    return QString::number(kFirstCard + station * kCardsPerStationBlock + card);
}

QString scriptPath() {
    return QStringLiteral(ZELKORA_SOURCE_DIR "/scripts/pg-test-server.sh");
}

// ---- The worker: one station process timing `ops` operations, one line of ms each.
int worker(const QString& op, int station, int ops, qint64 startAt) {
    db::LoadDatabaseSettings();
    db::SetBusyTimeout(30000);
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::usleep(200);
    for (int i = 0; i < ops; ++i) {
        const auto start = SteadyClock::now();
        if (op == QLatin1String("swipe")) {
            // Each station swipes its own cards, in then out.
            const QString card = cardNumber(station, (i / 2) % kCardsPerStation);
            const CardSwipeResult result =
                ProcessCardSwipe(card, [](int) { return QStringLiteral("Visitor"); });
            if (result.outcome == CardSwipeResult::Outcome::DatabaseError)
                fail("swipe", result.error.description);
        } else {
            const StationError e = db::RunInTransaction(
                [&] {
                    db::NewVisit visit;
                    visit.badgeName = QStringLiteral("Visitor");
                    visit.name = QStringLiteral("Bench");
                    visit.logInTime = QDateTime::currentDateTime();
                    return db::AddVisit(visit).error;
                },
                db::WriteScope::newRows());
            check(e, "check-in");
        }
        std::printf("%.4f\n", msSince(start));
    }
    std::fflush(stdout);
    db::ReleaseConnection();
    return 0;
}

// ---- The conductor.
std::vector<double> runStations(const QString& op, int stations, int ops,
                                const QProcessEnvironment& env) {
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 500 + 20 * stations;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int s = 0; s < stations; ++s) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), op, QString::number(s), QString::number(ops),
                  QString::number(startAt)});
        processes.push_back(std::move(p));
    }
    std::vector<double> all;
    for (auto& p : processes) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0)
            fail("station", QString::fromLocal8Bit(p->readAllStandardError()));
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                all.push_back(line.toDouble());
    }
    return all;
}

void registerCards(int stations) {
    check(db::RunInTransaction([&] {
              for (int s = 0; s < stations; ++s)
                  for (int c = 0; c < kCardsPerStation; ++c)
                      if (StationError e = db::RunSQL(
                              QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                             "FirstName, RFCardID) VALUES (0, 'L', 'F', ?)"),
                              {cardNumber(s, c)});
                          e.isError())
                          return e;
              return StationError{};
          }),
          "cards");
}

void printRow(const char* engine, const char* op, int stations, const Figures& f) {
    std::printf("%-22s %-9s %8d %10.3f %10.3f %8d\n", engine, op, stations, f.median, f.p99,
                f.count);
}

// pgbench's per-transaction log: the third column is the latency in microseconds.
std::vector<double> pgbenchLatencies(const QString& folder) {
    std::vector<double> values;
    QDirIterator it(folder, {QStringLiteral("pgbench_log*")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() > 2)
                values.push_back(parts.at(2).toDouble() / 1000.0);
        }
        file.remove();
    }
    return values;
}

// What every engine is measured with.
struct Measure {
    QString station;
    int visits;
    int most; // stations at most, whose cards are registered
    int ops;
    QList<int> counts;
    QProcessEnvironment env;
};

// Delivers the station's database on the engine in force, fills it with the visits by `fillSql`
// (its one parameter the number of visits) and registers the stations' cards, then times both
// operations at each station count.
void measureEngine(const char* label, const Measure& m, const QString& fillSql) {
    QString why;
    if (!db::CreateDeliveredDatabase(m.station, nullptr, &why))
        fail("create", why);
    check(db::CheckDatabaseVersion().error, "version");
    check(db::RunSQL(fillSql, {m.visits}), "fill");
    registerCards(m.most);
    // The server plans the look-ups from statistics of the filled tables.
    if (db::CurrentEngine() == db::Engine::Postgres)
        check(db::RunSQL(QStringLiteral("ANALYZE")), "analyze");
    db::ReleaseConnection();
    for (const char* op : {"swipe", "check-in"})
        for (int n : m.counts)
            printRow(label, op, n, figures(runStations(QLatin1String(op), n, m.ops, m.env)));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--worker") == 0)
        return worker(QString::fromLatin1(argv[2]), atoi(argv[3]), atoi(argv[4]),
                      QByteArray(argv[5]).toLongLong());

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("visits"), QStringLiteral("Visits in the database."),
                      QStringLiteral("N"), QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("ops"), QStringLiteral("Operations per station."),
                      QStringLiteral("N"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("stations"), QStringLiteral("Station counts."),
                      QStringLiteral("LIST"), QStringLiteral("1,4,16")});
    parser.addOption({QStringLiteral("quick"), QStringLiteral("Fewer operations.")});
    parser.process(app);
    const int visits = parser.value(QStringLiteral("visits")).toInt();
    int ops = parser.value(QStringLiteral("ops")).toInt();
    if (parser.isSet(QStringLiteral("quick")) || visits <= 10000)
        ops = std::min(ops, 50);
    QList<int> counts;
    for (const QString& n : parser.value(QStringLiteral("stations")).split(u','))
        counts << n.toInt();
    const int most = *std::max_element(counts.begin(), counts.end());

    QTemporaryDir dir;
    const QString station = dir.path() + QStringLiteral("/station/");
    QDir().mkpath(station);
    qputenv("ZELKORA_HOME", QFile::encodeName(station));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    std::printf("stations on one database: %d visits, %d operations per station\n", visits, ops);
    std::printf("%-22s %-9s %8s %10s %10s %8s\n", "engine", "operation", "stations", "median ms",
                "p99 ms", "samples");

    const Measure measure{station, visits, most, ops, counts, env};
    // ---- SQLite: the station file, every station process on it.
    measureEngine(
        "SQLite file (today)", measure,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < ?) INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, "
                       "LogOutTime) SELECT i % 7, 'Visitor', 'Name ' || i, "
                       "strftime('%Y-%m-%d %H:%M:%S', '2025-01-01', (i % 31536000) || ' "
                       "seconds'), strftime('%Y-%m-%d %H:%M:%S', '2025-01-01', ((i % "
                       "31536000) + 3600) || ' seconds') FROM n"));

    // ---- PostgreSQL: a throwaway server.
    const QString serverDir = dir.path() + QStringLiteral("/server");
    QProcess start;
    start.start(QStringLiteral("bash"), {scriptPath(), QStringLiteral("start"), serverDir});
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        std::printf("PostgreSQL: skipped, no test server could be started (%s)\n",
                    qPrintable(QString::fromLocal8Bit(start.readAllStandardError()).trimmed()));
        return 0;
    }
    db::ServerConfig server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = QString::fromLatin1(start.readAllStandardOutput()).trimmed().toInt();
    server.user = QStringLiteral("postgres");
    server.database = QStringLiteral("zelkora");
    server.tlsMode = QStringLiteral("disable");
    StationError error;
    if (!db::PgAdminExecute(server, QStringLiteral("postgres"),
                            QStringLiteral("CREATE DATABASE zelkora"), &error))
        fail("create database", error.description);
    SaveSetting(QStringLiteral("DatabaseHost"), server.host);
    SaveSetting(QStringLiteral("DatabasePort"), QString::number(server.port));
    SaveSetting(QStringLiteral("DatabaseUser"), server.user);
    SaveSetting(QStringLiteral("DatabasePassword"), QString());
    SaveSetting(QStringLiteral("DatabaseTLS"), server.tlsMode);
    db::LoadDatabaseSettings();
    measureEngine(
        "PostgreSQL data layer", measure,
        QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, LogOutTime) "
                       "SELECT i % 7, 'Visitor', 'Name ' || i, to_char(timestamp '2025-01-01' + "
                       "(i % 31536000) * interval '1 second', 'YYYY-MM-DD HH24:MI:SS'), "
                       "to_char(timestamp '2025-01-01' + ((i % 31536000) + 3600) * interval '1 "
                       "second', 'YYYY-MM-DD HH24:MI:SS') FROM generate_series(1, ?) AS i"));

    // pgbench: the same statements from a script file, the same number of clients.
    QString bindir;
    {
        QFile envFile(serverDir + QStringLiteral("/env"));
        if (envFile.open(QIODevice::ReadOnly))
            for (const QByteArray& line : envFile.readAll().split('\n'))
                if (line.startsWith("ZELKORA_TEST_PG_BINDIR="))
                    bindir = QString::fromUtf8(line.mid(23));
    }
    // The statements the data layer sends (its statement log, log_statement = all), with the
    // same values. pgbench's prepared mode cannot send two statements in one message, so BEGIN
    // and the lock are two round trips here where the data layer sends them as one. A client's
    // variables live across its transactions: :i counts its swipes, even ones check in and odd
    // ones check out the card the one before checked in, as a station's worker does.
    const QString insertLabel = QStringLiteral(
        "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, Field1, Field2, Fiedl3, Field4, "
        "Field5, Field6, Field7, Field8, Field9, Field10) VALUES (0, :badge, %1, :ts, NULL, NULL, "
        "NULL, %2, NULL, NULL, NULL, NULL, NULL, NULL) RETURNING ID;\n");
    // The locks: a swipe's of its card (the key is the card's number here, a hash of it in the
    // data layer), a check-in's of new rows only.
    const QString beginSwipe =
        QStringLiteral("BEGIN;\nSELECT pg_advisory_xact_lock_shared(%1), pg_advisory_xact_lock(%2, "
                       ":card);\n")
            .arg(db::kWriteLockKey)
            .arg(db::kCardLockSpace);
    const QString beginCheckIn =
        QStringLiteral("BEGIN;\nSELECT pg_advisory_xact_lock_shared(%1);\n").arg(db::kWriteLockKey);
    const QString openVisit = QStringLiteral(
        "SELECT ID FROM Labels WHERE Field4 = :card AND LogOutTime Is Null ORDER BY LogInTime "
        "DESC, ID DESC");
    const QString scripts[][2] = {
        {QStringLiteral("swipe"),
         QStringLiteral("\\set card %1 + :client_id * %2 + (:i / 2) % %3\n")
                 .arg(kFirstCard)
                 .arg(kCardsPerStationBlock)
                 .arg(kCardsPerStation) +
             QStringLiteral("SELECT FirstName, LastName, LabelTypeID FROM PredefinedList WHERE "
                            "RFCardID = :card;\n") +
             beginSwipe + QStringLiteral("\\if :i % 2 = 0\n") + openVisit + QStringLiteral(";\n") +
             insertLabel.arg(QStringLiteral(":name"), QStringLiteral(":card")) +
             QStringLiteral("\\else\n") + openVisit + QStringLiteral(" \\gset\n") +
             QStringLiteral("UPDATE Labels SET LogOutTime = :ts WHERE ID = :id;\n\\endif\n") +
             QStringLiteral("COMMIT;\n\\set i :i + 1\n")},
        {QStringLiteral("check-in"),
         beginCheckIn + insertLabel.arg(QStringLiteral(":bench"), QStringLiteral("NULL")) +
             QStringLiteral("COMMIT;\n")},
    };
    const QString pgbench = bindir + QStringLiteral("/pgbench");
    if (!QFileInfo::exists(pgbench)) {
        std::printf("pgbench: skipped, not found\n");
    } else {
        for (const auto& [op, text] : scripts) {
            const QString file = dir.path() + QStringLiteral("/") + op + QStringLiteral(".sql");
            QFile script(file);
            if (!script.open(QIODevice::WriteOnly))
                fail("pgbench script", file);
            script.write(text.toUtf8());
            script.close();
            for (int n : counts) {
                QProcess bench;
                bench.setWorkingDirectory(dir.path());
                const QString now =
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                bench.start(pgbench, {QStringLiteral("-n"),
                                      QStringLiteral("-M"),
                                      QStringLiteral("prepared"),
                                      QStringLiteral("-D"),
                                      QStringLiteral("i=0"),
                                      QStringLiteral("-D"),
                                      QStringLiteral("ts=") + now,
                                      QStringLiteral("-D"),
                                      QStringLiteral("badge=Visitor"),
                                      QStringLiteral("-D"),
                                      QStringLiteral("name=F L"),
                                      QStringLiteral("-D"),
                                      QStringLiteral("bench=Bench"),
                                      QStringLiteral("-l"),
                                      QStringLiteral("-f"),
                                      file,
                                      QStringLiteral("-c"),
                                      QString::number(n),
                                      QStringLiteral("-j"),
                                      QString::number(n),
                                      QStringLiteral("-t"),
                                      QString::number(ops),
                                      QStringLiteral("-h"),
                                      server.host,
                                      QStringLiteral("-p"),
                                      QString::number(server.port),
                                      QStringLiteral("-U"),
                                      server.user,
                                      server.database});
                if (!bench.waitForFinished(600000) || bench.exitCode() != 0)
                    fail("pgbench", QString::fromLocal8Bit(bench.readAllStandardError()));
                printRow("pgbench (same SQL)", qPrintable(op), n,
                         figures(pgbenchLatencies(dir.path())));
            }
        }
    }

    // A long read of every visit: streamed in slices it needs little memory, where a detached
    // copy of the whole result holds every row. The peak is measured first for the stream.
    auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss);
    };
    const QString everyVisit = QStringLiteral("SELECT ID, TypeID, BadgeName, Name, LogInTime, "
                                              "LogOutTime, Field4 FROM Labels ORDER BY ID");
    const double before = peakKb();
    auto began = SteadyClock::now();
    qint64 streamed = 0;
    check(db::RunSQLForEach(everyVisit, {}, 500,
                            [&](const db::RecordSet& slice) {
                                streamed += slice.rowCount();
                                return true;
                            }),
          "long read");
    const double streamMs = msSince(began);
    const double afterStream = peakKb();
    began = SteadyClock::now();
    db::RecordSet whole;
    check(db::RunSQLReturnRS(everyVisit, &whole), "whole read");
    const double wholeMs = msSince(began);
    const int wholeRows = whole.rowCount();
    whole.clear();
    const double afterWhole = peakKb();
    std::printf("PostgreSQL long read of %lld visits: in 500-row slices %.0f ms, peak memory +%.1f "
                "MB; as one detached result (%d rows) %.0f ms, peak memory +%.1f MB\n",
                static_cast<long long>(streamed), streamMs, (afterStream - before) / 1024.0,
                wholeRows, wholeMs, (afterWhole - afterStream) / 1024.0);

    db::ReleaseConnection();
    db::UseEmbedded();
    QProcess::execute(QStringLiteral("bash"), {scriptPath(), QStringLiteral("stop"), serverDir});
    return 0;
}
