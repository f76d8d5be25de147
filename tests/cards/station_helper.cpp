// One station of the concurrency tests, as a process of its own: the database as the station's
// settings name it (SQLite in ZELKORA_HOME, or the server), then at the given moment one action
// repeated, one line per outcome on standard output.
//   station_helper swipe <card> <times> <start-ms>
//   station_helper register <card> <times> <start-ms>
//   station_helper logout - <times> <start-ms>
// <start-ms> is the wall-clock moment (ms since the epoch) all stations start at.
#include "cards/cardregistry.h"
#include "cards/cardswipe.h"
#include "checkout/autologout.h"
#include "db/accessdatabase.h"
#include "db/databasesettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

using namespace zelkora;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: station_helper swipe|register|logout <card> <times> <start-ms>\n");
        return 2;
    }
    const QString action = QString::fromLocal8Bit(argv[1]);
    const QString card = QString::fromLocal8Bit(argv[2]);
    const int times = QString::fromLocal8Bit(argv[3]).toInt();
    const qint64 start = QString::fromLocal8Bit(argv[4]).toLongLong();
    db::LoadDatabaseSettings();
    db::SetBusyTimeout(30000);
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    for (int i = 0; i < times; ++i) {
        QString line;
        if (action == QLatin1String("swipe")) {
            const CardSwipeResult result =
                ProcessCardSwipe(card, [](int) { return QStringLiteral("Visitor"); });
            switch (result.outcome) {
            case CardSwipeResult::Outcome::CheckedIn:
                line = QStringLiteral("in");
                break;
            case CardSwipeResult::Outcome::CheckedOut:
                line = QStringLiteral("out");
                break;
            default:
                line = QStringLiteral("error ") + result.error.description;
                break;
            }
        } else if (action == QLatin1String("register")) {
            const SaveCardOutcome saved =
                SaveRFIDCard({0, card, QStringLiteral("Lovelace"), QStringLiteral("Ada")});
            line = saved.kind == SaveCardOutcome::Kind::Inserted ? QStringLiteral("inserted")
                   : saved.kind == SaveCardOutcome::Kind::Duplicate
                       ? QStringLiteral("duplicate")
                       : QStringLiteral("error ") + saved.error.description;
        } else if (action == QLatin1String("logout")) {
            const StationError error = RunAutoLogout();
            line = error.isError() ? QStringLiteral("error ") + error.description
                                   : QStringLiteral("done");
        }
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    db::ReleaseConnection();
    return 0;
}
