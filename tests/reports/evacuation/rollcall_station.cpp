// A station with a running roll call for browser tests and benchmarks (not a test itself):
//
//   rollcall_station <folder> <people> [port]
//
// makes a station database in <folder> (set as ZELKORA_HOME), checks in <people> visitors, one
// visit closed by the automatic logout this morning, starts the roll call and serves its phone
// page on 127.0.0.1. It saves the evacuation list with the roll call's QR code, prints one JSON
// line {"link":..., "token":..., "port":..., "pdf":...} and then
// reads commands from standard input, one a line, answering each with one JSON line:
//   stop      stops serving (the page's phones lose the station)
//   start     serves again on the same port
//   state     the station's own view: {"accounted":{"<name>":"<marshal>"},"missing":[names]}
//   quit      ends the program
#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/schema.h"
#include "reports/evacuation/rollcall.h"
#include "reports/evacuation/rollcallserver.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

using namespace zelkora;

namespace {

void say(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString& what, const StationError& error = {}) {
    say({{QStringLiteral("error"), QString(what + QLatin1Char(' ') + error.description)}});
    return 1;
}

const char* const kNames[] = {"Ada Quill",  "Ben Okafor", "Cleo Brandt", "Dev Raman",
                              "Esme Kowal", "Finn Abara", "Gus Vale",    "Hana Mori"};

} // namespace

int main(int argc, char** argv) {
    // The list's PDF needs fonts: a QGuiApplication without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: rollcall_station <folder> <people> [port]\n", stderr);
        return 2;
    }
    const QString folder = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
    qputenv("ZELKORA_HOME", folder.toUtf8());
    const int people = args.at(2).toInt();
    const quint16 port = args.size() > 3 ? static_cast<quint16>(args.at(3).toUInt()) : 0;
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("no folder"));
    QString why;
    if (!db::CreateDeliveredDatabase(folder, nullptr, &why))
        return fail(why);

    // Everyone on site by label type, and one visit the automatic logout closed at nine.
    const StationError added = db::RunInTransaction([&]() -> StationError {
        for (int i = 0; i < people; ++i) {
            const QString name =
                i < 8 ? QLatin1String(kNames[i])
                      : QStringLiteral("Visitor %1").arg(i + 1, 4, 10, QLatin1Char('0'));
            if (StationError e = db::RunSQL(
                    QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime) "
                                   "VALUES (?, 'Badge', ?, ?)"),
                    {i % 3, name,
                     QStringLiteral("2026-12-13 08:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
                e.isError())
                return e;
        }
        return db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, "
                                         "LogOutTime) VALUES (1, 'Badge', 'Ivo Lind', "
                                         "'2026-12-13 07:00:00', '2026-12-13 09:00:00')"));
    });
    if (added.isError())
        return fail(QStringLiteral("visits"), added);
    db::RecordSet closed;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID FROM Labels WHERE LogOutTime IS NOT NULL"), &closed);
        e.isError())
        return fail(QStringLiteral("closed"), e);
    RollCallStart start;
    if (StationError e = StartOrJoinRollCall(QStringLiteral("fixture-desk"), true,
                                             {closed.value(0, 0).toLongLong()}, &start);
        e.isError())
        return fail(QStringLiteral("start"), e);

    RollCallServerOptions options;
    options.address = QHostAddress::LocalHost;
    options.port = port;
    options.titles = {QStringLiteral("Visitor"), QStringLiteral("Contractor"),
                      QStringLiteral("Delivery")};
    // Every simulated phone shares the loopback address.
    options.burst = 1000;
    options.perSecond = 1000;
    RollCallServerHost host;
    if (StationError e = host.start(options); e.isError())
        return fail(QStringLiteral("serve"), e);
    options.port = host.port();
    const QString token = start.rollCall.token;
    const QString link = RollCallLink(QStringLiteral("127.0.0.1"), host.port(), false, token);
    EvacuationTaken taken;
    taken.list = RollCallAsList(start.rollCall, QStringLiteral("Brightwater Labs"), options.titles);
    taken.list.rollCallLink = link;
    if (StationError e = SaveEvacuationList(&taken); e.isError())
        return fail(QStringLiteral("list"), e);
    say({{QStringLiteral("link"), link},
         {QStringLiteral("token"), token},
         {QStringLiteral("port"), host.port()},
         {QStringLiteral("pdf"), taken.pdfPath}});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (got <= 0) {
            app.quit();
            return;
        }
        const QStringList commands =
            QString::fromLatin1(buffer, got).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& command : commands) {
            if (command == QLatin1String("stop")) {
                host.stop();
                say({{QStringLiteral("stopped"), true}});
            } else if (command == QLatin1String("start")) {
                const StationError e = host.start(options);
                say({{QStringLiteral("started"), !e.isError()}});
            } else if (command == QLatin1String("state")) {
                RollCall now;
                if (StationError e = LoadRollCall(start.rollCall.id, &now); e.isError()) {
                    fail(QStringLiteral("state"), e);
                    continue;
                }
                QJsonObject accounted;
                QJsonArray missing;
                for (const RollCallPerson& p : now.people) {
                    if (p.accounted())
                        accounted.insert(p.name, p.markedBy);
                    else
                        missing.append(p.name);
                }
                say({{QStringLiteral("accounted"), accounted},
                     {QStringLiteral("missing"), missing}});
            } else if (command == QLatin1String("quit")) {
                app.quit();
            }
        }
    });
    const int code = app.exec();
    host.stop();
    db::ReleaseConnection();
    return code;
}
