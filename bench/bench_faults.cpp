// Long fault-injection runs: desks (threads, each with its own connection) swipe, check in, check
// out and run the automatic logout on a throwaway PostgreSQL server through a proxy that cuts
// their connections (inside COMMIT too), cuts them all at once, refuses new ones for a while; the
// server restarts once, and later stops for good while its streaming standby is promoted. Prints
// the faults injected, the operations by what each desk was told, and every violation found in the
// server's rows afterwards; exits 1 when there is one.
//   bench_faults [--faults N] [--desks N] [--seed S] [--seconds S] [--visits N]
#include "benchsupport.h"
#include "db/accessdatabase.h"
#include "db/databasesettings.h"
#include "db/engine.h"
#include "db/pgengine.h"
#include "db/schema.h"
#include "faults/faultrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

using namespace zelkora;

namespace {

QString scriptPath() {
    return QStringLiteral(ZELKORA_SOURCE_DIR "/scripts/pg-test-server.sh");
}

bool runScript(const QString& action, const QString& dir, QString* output = nullptr,
               const QString& standbyDir = {}) {
    QProcess script;
    QStringList arguments{scriptPath(), action, dir};
    if (!standbyDir.isEmpty())
        arguments << standbyDir;
    script.start(QStringLiteral("bash"), arguments);
    const bool ok = script.waitForFinished(120000) && script.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(ok ? script.readAllStandardOutput()
                                            : script.readAllStandardError())
                      .trimmed();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("faults"), QStringLiteral("Faults to inject."),
                      QStringLiteral("N"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("desks"), QStringLiteral("Desks writing at once."),
                      QStringLiteral("N"), QStringLiteral("4")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the draws."),
                      QStringLiteral("S"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("The longest run."),
                      QStringLiteral("S"), QStringLiteral("900")});
    // The size every benchmark takes in CI's short run: a visit count, here a fiftieth of it in
    // faults unless --faults says otherwise.
    parser.addOption(
        {QStringLiteral("visits"), QStringLiteral("Size of a short run."), QStringLiteral("N")});
    parser.process(app);

    QTemporaryDir dir;
    const QString station = dir.path() + QStringLiteral("/station/");
    QDir().mkpath(station);
    qputenv("ZELKORA_HOME", QFile::encodeName(station));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));

    const QString serverDir = dir.path() + QStringLiteral("/server");
    QString port;
    if (!runScript(QStringLiteral("start"), serverDir, &port))
        bench::fail("no test server could be started", port);
    db::ServerConfig server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port.toInt();
    server.user = QStringLiteral("postgres");
    server.database = QStringLiteral("zelkora");
    server.tlsMode = QStringLiteral("disable");
    server.connectTimeoutSeconds = 2;
    StationError error;
    if (!db::PgAdminExecute(server, QStringLiteral("postgres"),
                            QStringLiteral("CREATE DATABASE zelkora"), &error))
        bench::fail("create database", error.description);
    db::UseServer(server);
    bench::check(db::ReadyDatabase(), "create schema");
    QString why;

    const QString standbyDir = dir.path() + QStringLiteral("/standby");
    QString standbyPort;
    if (!runScript(QStringLiteral("standby"), serverDir, &standbyPort, standbyDir))
        bench::fail("no standby could be started", standbyPort);

    faults::FaultRunOptions options;
    options.faults = parser.value(QStringLiteral("faults")).toInt();
    if (parser.isSet(QStringLiteral("visits")) && !parser.isSet(QStringLiteral("faults")))
        options.faults = std::max(50, parser.value(QStringLiteral("visits")).toInt() / 50);
    options.desks = parser.value(QStringLiteral("desks")).toInt();
    options.seed = parser.value(QStringLiteral("seed")).toULongLong();
    options.maxSeconds = parser.value(QStringLiteral("seconds")).toInt();
    options.restartServer = [&serverDir](QString* failure) {
        return runScript(QStringLiteral("halt"), serverDir, failure) &&
               runScript(QStringLiteral("resume"), serverDir, failure);
    };
    options.standbyPort = standbyPort.toInt();
    options.failover = [&serverDir, &standbyDir](QString* failure) {
        return runScript(QStringLiteral("halt"), serverDir, failure) &&
               runScript(QStringLiteral("promote"), standbyDir, failure);
    };
    std::printf("fault injection: %d desks, %d faults, seed %llu\n", options.desks, options.faults,
                static_cast<unsigned long long>(options.seed));
    faults::FaultRunFigures figures;
    const bool ran = faults::RunFaults(server, options, &figures, &why);
    db::ReleaseConnection();
    db::UseEmbedded();
    runScript(QStringLiteral("stop"), standbyDir);
    runScript(QStringLiteral("stop"), serverDir);
    if (!ran)
        bench::fail("run", why);
    std::printf("%s\n", qPrintable(faults::FormatFigures(figures)));
    return figures.violations.isEmpty() ? 0 : 1;
}
