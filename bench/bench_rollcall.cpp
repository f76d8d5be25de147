// The roll call's phone page under a muster: N people on site (default 1,000), 20 phones polling
// once a second on loopback while one of them marks someone every 1.5 s. Prints how long each
// mark took to reach every other phone (p50, p99, max), the page's first load (the page and the
// full state) and the desk's check-in time with and without the phones polling.
//
//   bench_rollcall [--visits N] [--reps MARKS] [--phones P]
#include "benchsupport.h"
#include "db/visitwrites.h"
#include "reports/evacuation/rollcall.h"
#include "reports/evacuation/rollcallserver.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

using namespace zelkora;
using namespace zelkora::bench;

namespace {

// Makes a GET synchronous by running a local event loop until the reply finishes. Any network
// error fails the run, naming the URL and the error.
QByteArray fetch(QNetworkAccessManager& network, const QString& url) {
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        fail("fetch", url + QLatin1Char(' ') + reply->errorString());
    reply->deleteLater();
    return body;
}

// One phone: polls the state with the version it last saw and notes when each version arrived.
struct Phone {
    // Held by pointer because QNetworkAccessManager is a QObject and cannot be copied or moved.
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    // -1 until the first reply, so the first poll sends since=-1.
    qint64 version = -1;
    // Set while a request is outstanding, so a phone never has two polls in flight; ticks that
    // land in that time are skipped.
    bool busy = false;
    // Filled in by the poll handler in main, which gives the same time to every version a single
    // reply skips over.
    QHash<qint64, SteadyClock::time_point> seen; // version -> first seen
};

// Only AddVisit is timed, not the building of the visit. A failed add ends the run.
double checkInMs(int n) {
    db::NewVisit visit;
    visit.typeId = 0;
    visit.badgeName = QStringLiteral("Visitor");
    visit.name = QStringLiteral("Late Arrival %1").arg(n);
    visit.logInTime = QDateTime::currentDateTime();
    const auto start = SteadyClock::now();
    const db::AddedVisit added = db::AddVisit(visit);
    check(added.error, "AddVisit");
    return msSince(start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QCommandLineOption phonesOption(QStringLiteral("phones"), QStringLiteral("Phones."),
                                          QStringLiteral("P"), QStringLiteral("20"));
    const RunOptions options =
        parseRunOptions(app, QStringLiteral("The roll call's phone page under a muster."), 1000, 20,
                        {phonesOption});
    // At least two phones, so every mark has another phone to reach.
    const int phoneCount = std::max(2, options.values.value(QStringLiteral("phones")).toInt());
    BenchStation station(options.keep);
    {
        // Each person has a login time and no logout, so all count as on site. Types cycle 0 to 6.
        VisitFiller fill(
            QString(station.folder() + QLatin1String(db::kDatabaseFileName)).toStdString(),
            "BadgeName, Name, LogInTime");
        for (int i = 0; i < options.visits; ++i)
            fill.add(i % 7, {"Visitor", "Person " + std::to_string(i), "2026-12-13 08:00:00"});
        fill.commit();
    }
    RollCallStart started;
    check(StartOrJoinRollCall(QStringLiteral("bench"), true, {}, &started), "StartOrJoinRollCall");
    const RollCall& rollCall = started.rollCall;

    RollCallServerOptions serve;
    serve.address = QHostAddress::LocalHost;
    // Port 0 lets the system choose; host.port() reads the chosen port back.
    serve.port = 0;
    serve.burst = 100000; // every phone shares the loopback address
    serve.perSecond = 100000;
    RollCallServerHost host;
    check(host.start(serve), "serve");
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(host.port());
    const QString stateUrl = base + QStringLiteral("/api/%1/state").arg(rollCall.token);

    // The first load as a phone that opens the link: the page, then the whole state.
    std::vector<double> loads;
    {
        QNetworkAccessManager network;
        // Thirty first loads, each timed from the page request to the end of the state. A load
        // with an empty page, or a state without "groups", fails the run.
        for (int i = 0; i < 30; ++i) {
            const auto start = SteadyClock::now();
            const QByteArray page = fetch(network, base + QStringLiteral("/r/") + rollCall.token);
            const QByteArray state = fetch(network, stateUrl);
            loads.push_back(msSince(start));
            if (page.isEmpty() || !state.contains("\"groups\""))
                fail("first load");
        }
    }

    // Check-ins with nobody polling, one every 250 ms as during the muster below.
    std::vector<double> quiet;
    {
        QTimer desk;
        // 60 check-ins at 250 ms, about 15 s with nobody polling.
        desk.setInterval(250);
        QEventLoop loop;
        QObject::connect(&desk, &QTimer::timeout, [&] {
            quiet.push_back(checkInMs(static_cast<int>(quiet.size())));
            if (quiet.size() >= 60)
                loop.quit();
        });
        desk.start();
        loop.exec();
    }

    // The muster: phones poll once a second, staggered; one marks every 1.5 s.
    std::vector<Phone> phones(static_cast<size_t>(phoneCount));
    std::vector<std::unique_ptr<QTimer>> timers;
    for (int p = 0; p < phoneCount; ++p) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        // The pointer stays valid because `phones` is never resized after this point.
        Phone* phone = &phones[static_cast<size_t>(p)];
        QObject::connect(timer.get(), &QTimer::timeout, [phone, stateUrl] {
            if (phone->busy)
                return;
            phone->busy = true;
            QNetworkReply* reply = phone->network->get(
                QNetworkRequest(QUrl(stateUrl + QStringLiteral("?since=%1").arg(phone->version))));
            QObject::connect(reply, &QNetworkReply::finished, [phone, reply] {
                const auto now = SteadyClock::now();
                const QJsonObject state = QJsonDocument::fromJson(reply->readAll()).object();
                // A reply without a version gives -1, which is never greater than the phone's own,
                // so nothing is recorded.
                const qint64 version = state.value(QStringLiteral("version")).toInteger(-1);
                // Every version between the last seen and the new one is stamped now. For example,
                // at 4 and receiving 7, versions 5, 6 and 7 are all noted.
                if (version > phone->version) {
                    for (qint64 v = phone->version + 1; v <= version; ++v)
                        phone->seen.insert(v, now);
                    phone->version = version;
                }
                phone->busy = false;
                reply->deleteLater();
            });
        });
        // Staggers the first polls over one second: with 20 phones they start at 0, 50, … 950 ms.
        QTimer::singleShot(p * 1000 / phoneCount, timer.get(), [t = timer.get()] { t->start(); });
        timers.push_back(std::move(timer));
    }
    // Keyed by the version the server returns for the mark, which is the version the phones' polls
    // report.
    QHash<qint64, std::pair<int, SteadyClock::time_point>> marks; // version -> (phone, sent)
    int marked = 0;
    std::vector<double> busy;
    QTimer marker;
    marker.setInterval(1500);
    QNetworkAccessManager markNetwork;
    QObject::connect(&marker, &QTimer::timeout, [&] {
        // After the last mark, waits 3 s before quitting so the phones' next polls can pick it up.
        if (marked >= options.reps) {
            marker.stop();
            QTimer::singleShot(3000, &app, &QCoreApplication::quit);
            return;
        }
        // Marks are attributed to phones in turn; that phone is excluded when measuring delivery.
        const int phone = marked % phoneCount;
        const qint64 visit = rollCall.people.at(marked).visitId;
        ++marked;
        QNetworkRequest request(QUrl(base + QStringLiteral("/api/%1/marks").arg(rollCall.token)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body{
            {QStringLiteral("by"), QStringLiteral("Marshal %1").arg(phone)},
            {QStringLiteral("marks"), QJsonArray{QJsonObject{{QStringLiteral("id"), visit}}}}};
        const auto sent = SteadyClock::now();
        QNetworkReply* reply = markNetwork.post(request, QJsonDocument(body).toJson());
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, phone, sent] {
            const qint64 version = QJsonDocument::fromJson(reply->readAll())
                                       .object()
                                       .value(QStringLiteral("version"))
                                       .toInteger(-1);
            marks.insert(version, {phone, sent});
            reply->deleteLater();
        });
    });
    marker.start();
    // The desk checks people in meanwhile, at the same pace as in the quiet run.
    QTimer desk;
    desk.setInterval(250);
    // Numbering starts at 1000 so these names differ from the quiet run's names.
    QObject::connect(&desk, &QTimer::timeout,
                     [&] { busy.push_back(checkInMs(1000 + static_cast<int>(busy.size()))); });
    desk.start();
    app.exec();
    desk.stop();
    // Destroying the timers stops the polling before the server goes down.
    timers.clear();
    host.stop();

    std::vector<double> delays;
    int missed = 0;
    // For each mark, every other phone either saw its version, giving a delay from the mark's send
    // to first sight, or counts as missed.
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        for (int p = 0; p < phoneCount; ++p) {
            if (p == it.value().first)
                continue;
            const auto seen = phones[static_cast<size_t>(p)].seen.constFind(it.key());
            if (seen == phones[static_cast<size_t>(p)].seen.cend()) {
                ++missed;
                continue;
            }
            delays.push_back(
                std::chrono::duration<double, std::milli>(*seen - it.value().second).count());
        }
    }
    std::printf("people on site:              %d\n", options.visits);
    std::printf("phones polling:              %d (once a second)\n", phoneCount);
    std::printf("marks:                       %d, %zu mark-to-phone deliveries, %d never seen\n",
                static_cast<int>(marks.size()), delays.size(), missed);
    std::printf("mark seen on other phones:   p50 %.0f ms, p99 %.0f ms, max %.0f ms (target p99 "
                "< 2000 ms)\n",
                percentile(delays, 50), percentile(delays, 99),
                delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end()));
    std::printf("first load (page + state):   median %.1f ms, p95 %.1f ms (target < 300 ms)\n",
                median(loads), percentile(loads, 95));
    std::printf("desk check-in:               median %.2f ms quiet, %.2f ms with phones polling "
                "(%+.1f %%)\n",
                median(quiet), median(busy),
                median(quiet) > 0 ? (median(busy) / median(quiet) - 1) * 100 : 0.0);
    return 0;
}
