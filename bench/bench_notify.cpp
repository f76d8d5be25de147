// Check-ins in a burst with hosts' notices on and off: the desk's time per check-in each way, and
// how long each notice took from its check-in to the loopback mail server's acceptance.
//   bench_notify [--visits N] [--burst N] [--reps N] [--photo]
// --visits is the number of visits already in the database; --burst the check-ins of a burst.
#include "benchsupport.h"
#include "checkin/checkincommit.h"
#include "notify/notice.h"
#include "notify/noticesender.h"
#include "settings/settingsstore.h"

#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

namespace zelkora::bench {
namespace {

// Asks the system for a free loopback port by listening on port 0 and reading back the port it
// chose. The probe closes when it goes out of scope, so the port can be passed to the mail server
// to bind. The run fails if loopback cannot be listened on at all.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail("no free port");
    return probe.serverPort();
}

// The label type every check-in of the bench commits against. Its index 0 is the same number main
// passes to NotifyHostKey and NotifyPhotoKey, and its two questions match the two answers each
// entry gives: Company "Brindle Ltd" and an empty Car.
LabelDataSettings labelType() {
    LabelDataSettings s;
    s.labelIndex = 0;
    s.labelNumber = 1;
    s.Title = QStringLiteral("Visitor");
    s.PrintLabel = false;
    s.questions[0] = {QStringLiteral("Company"), {}, false, true, true, true};
    s.questions[1] = {QStringLiteral("Car"), {}, false, false, true, false};
    return s;
}

// One burst of `visits` check-ins; the milliseconds of each, and the epoch time each ended.
std::vector<double> burst(int visits, const QString& prefix, const EntryPictures& pictures,
                          QHash<QString, qint64>* ended) {
    std::vector<double> times;
    const LabelDataSettings settings = labelType();
    for (int i = 0; i < visits; ++i) {
        EntryValues entry;
        entry.name = prefix + QString::number(i);
        entry.badgeName = QStringLiteral("Visitor");
        entry.answers = {QStringLiteral("Brindle Ltd"), QString()};
        entry.answerShown = {true, true};
        // The clock starts before the CheckInCommit is built, so its construction counts toward
        // the check-in's time as well as run().
        const auto start = SteadyClock::now();
        CheckInCommit commit(settings, nullptr, {});
        // Any outcome other than Done aborts the whole bench rather than skewing the times.
        if (commit.run(false, entry, pictures) != CheckInCommit::Outcome::Done)
            fail("check-in failed");
        times.push_back(msSince(start));
        // Wall-clock milliseconds are kept, not the steady clock, because they are compared later
        // with the mail server's "received" time. Names are prefix plus index, e.g. "on 2 17", so
        // no two check-ins of a run share a key.
        if (ended)
            ended->insert(entry.name, QDateTime::currentMSecsSinceEpoch());
    }
    return times;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    // An empty list gives 0 instead of dividing by zero.
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

} // namespace
} // namespace zelkora::bench

int main(int argc, char** argv) {
    using namespace zelkora;
    using namespace zelkora::bench;
    QCoreApplication app(argc, argv);
    const QCommandLineOption photo(
        QStringLiteral("photo"),
        QStringLiteral("Each visit has a 640x480 photo the notice carries."));
    const QCommandLineOption burstOption(QStringLiteral("burst"),
                                         QStringLiteral("Check-ins in each burst."),
                                         QStringLiteral("N"), QStringLiteral("200"));
    const RunOptions options =
        parseRunOptions(app, QStringLiteral("Check-ins with hosts' notices on and off."), 10000, 3,
                        {photo, burstOption});
    // A burst has at least one check-in; "--burst 0" or a value that is not a number gives 0 from
    // toInt and becomes 1.
    const int burstSize = std::max(1, options.values.value(QStringLiteral("burst")).toInt());
    const bool withPhoto = QCoreApplication::arguments().contains(QStringLiteral("--photo"));
    BenchStation station(options.keep);
    {
        // The site's past: closed visits the check-ins are stored beside.
        VisitFiller fill(
            QString(station.folder() + QStringLiteral("orvsecuritybe.mdb")).toStdString(),
            "BadgeName, Name, LogInTime, LogOutTime, Field9");
        // Every past visit is type 0, closed, and carries the same company in Field9.
        for (int i = 0; i < options.visits; ++i)
            fill.add(0, {"Visitor", "Past Visitor " + std::to_string(i), "2025-01-02 09:00:00",
                         "2025-01-02 10:00:00", "Brindle Ltd"});
        fill.commit();
    }
    const QString mailFolder = station.root() + QStringLiteral("/mail");
    QDir().mkpath(mailFolder);
    const int port = freePort();
    QProcess sink;
    sink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The sink takes the port, the folder and "plain". Each message it accepts becomes one *.json
    // file in the folder, which is what the waits below count.
    sink.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZELKORA_SOURCE_DIR "/tests/notify/smtpsink.py"),
                QString::number(port), mailFolder, QStringLiteral("plain")});
    // Nothing is sent until the sink's first output line reads "ready"; 30 s without it ends the
    // run.
    if (!sink.waitForReadyRead(30000) || sink.readLine().trimmed() != "ready")
        fail("the mail server did not start");

    // Points the sender at the loopback sink with no security and turns photos on for type 0.
    // Whether hosts are notified is switched per burst below.
    if (!SaveSettings({{QLatin1String(notify::kSmtpHostKey), QStringLiteral("127.0.0.1")},
                       {QLatin1String(notify::kSmtpPortKey), QString::number(port)},
                       {QLatin1String(notify::kSmtpSecurityKey), QStringLiteral("None")},
                       {QLatin1String(notify::kSenderKey), QStringLiteral("desk@example.test")},
                       {notify::NotifyPhotoKey(0), QStringLiteral("1")}}))
        fail("settings");
    // Every lookup returns the same host, whatever the visit, so each notice has a recipient.
    notify::SetRecipientLookup([](qint32) {
        return std::optional(notify::NoticeRecipient{QStringLiteral("Hal Host"),
                                                     QStringLiteral("hal@example.test")});
    });
    EntryPictures pictures;
    if (withPhoto) {
        // A pattern, not a flat colour, so the photo's size in the notice is not trivially small.
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        pictures = {true, image, false, {}};
    }

    // Started before any burst so that notices go out while check-ins continue, as at a desk.
    notify::NoticeWorker worker; // as the station runs it: a look every half second
    worker.start();
    std::vector<double> offMeans;
    std::vector<double> onMeans;
    std::vector<double> offAll;
    std::vector<double> onAll;
    QHash<QString, qint64> ended;
    int expected = 0;
    // Off and on take turns, so that drift of the machine touches both alike.
    burst(20, QStringLiteral("warm "), pictures, nullptr);
    for (int rep = 0; rep < options.reps; ++rep) {
        // Each repetition runs an off burst and then an on burst. Only the on burst passes
        // `ended`, so only its visitors are expected to have notices.
        if (!SaveSetting(notify::NotifyHostKey(0), QStringLiteral("0")))
            fail("settings");
        const std::vector<double> off =
            burst(burstSize, QStringLiteral("off %1 ").arg(rep), pictures, nullptr);
        if (!SaveSetting(notify::NotifyHostKey(0), QStringLiteral("1")))
            fail("settings");
        const std::vector<double> on =
            burst(burstSize, QStringLiteral("on %1 ").arg(rep), pictures, &ended);
        // Counts only on-burst check-ins, since the off burst sends no notices.
        expected += burstSize;
        // The next burst starts once these are delivered: its check-ins do not share the
        // database with the sender's catching up.
        const auto caughtUp = SteadyClock::now();
        // Polls every 20 ms until the folder holds all notices so far, or 60 s pass. A timeout
        // does not fail here; the final wait and the count at the end decide.
        while (QDir(mailFolder).entryList({QStringLiteral("*.json")}, QDir::Files).size() <
                   expected &&
               msSince(caughtUp) < 60000)
            QThread::msleep(20);
        // Per-burst means feed the "median of bursts"; every single check-in feeds p50 and p99.
        offMeans.push_back(mean(off));
        onMeans.push_back(mean(on));
        offAll.insert(offAll.end(), off.begin(), off.end());
        onAll.insert(onAll.end(), on.begin(), on.end());
    }

    // Every notice must arrive; a minute is far beyond what any should take.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
    QStringList files;
    while (SteadyClock::now() < deadline) {
        files = QDir(mailFolder).entryList({QStringLiteral("*.json")}, QDir::Files);
        if (files.size() >= expected)
            break;
        QThread::msleep(100);
    }
    // Stopped only after the wait, so no notice is sent while the files are being read.
    worker.stop();
    std::vector<double> latency;
    for (const QString& name : std::as_const(files)) {
        QFile file(mailFolder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            fail("cannot read", name);
        const QJsonObject m = QJsonDocument::fromJson(file.readAll()).object();
        const QString subject =
            m[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString();
        // The visitor's name is the Subject up to " has arrived", e.g. "on 0 3 has arrived" gives
        // "on 0 3".
        const QString visitor = subject.section(QStringLiteral(" has arrived"), 0, 0);
        if (!ended.contains(visitor))
            fail("a notice for a visit never checked in", subject);
        // The sink's received time is in seconds, the check-in's end in milliseconds. For example,
        // 12.5 s received against 12000 ms ended gives 500 ms. take() removes the name, so a
        // second notice for the same visitor fails at the check above.
        latency.push_back(m[QStringLiteral("received")].toDouble() * 1000.0 -
                          static_cast<double>(ended.take(visitor)));
    }
    // The sender alone: a queue of `visits` notices from a burst it did not see, drained.
    double drained = 0;
    {
        // Files already present are counted, so only this phase's notices are awaited.
        const int before = static_cast<int>(
            QDir(mailFolder).entryList({QStringLiteral("*.json")}, QDir::Files).size());
        // These check-ins run with no worker running, so their notices only queue; the timed drain
        // starts with the new worker.
        burst(burstSize, QStringLiteral("drain "), pictures, nullptr);
        const auto start = SteadyClock::now();
        notify::NoticeWorker drain;
        drain.start();
        while (QDir(mailFolder).entryList({QStringLiteral("*.json")}, QDir::Files).size() <
                   before + burstSize &&
               msSince(start) < 60000)
            QThread::msleep(20);
        // If the 60 s cap is hit, the elapsed time includes it, and the rate printed below is
        // lower than the true rate.
        drained = msSince(start);
        drain.stop();
    }
    sink.terminate();
    sink.waitForFinished(5000);

    const double off = median(offMeans);
    const double on = median(onMeans);
    std::printf("bench_notify: %d check-ins per burst, %d bursts each way%s\n", burstSize,
                options.reps, withPhoto ? ", 640x480 photo" : "");
    std::printf(
        "  check-in, notices off: mean %.2f ms (median of bursts), p50 %.2f ms, p99 %.2f ms\n", off,
        median(offAll), percentile(offAll, 99));
    std::printf(
        "  check-in, notices on:  mean %.2f ms (median of bursts), p50 %.2f ms, p99 %.2f ms\n", on,
        median(onAll), percentile(onAll, 99));
    // Relative cost of notices. For example, off 2.00 ms and on 2.08 ms print +4.0 %.
    std::printf("  difference: %+.1f %% (target within 5 %%)\n", (on - off) / off * 100.0);
    std::printf("  notices accepted: %d of %d; check-in to acceptance p50 %.0f ms, p99 %.0f ms, "
                "max %.0f ms (target p99 within 2000 ms)\n",
                static_cast<int>(latency.size()), expected, median(latency),
                percentile(latency, 99),
                latency.empty() ? 0.0 : *std::max_element(latency.begin(), latency.end()));
    // For example, 200 notices drained in 400 ms print 500 a second.
    std::printf("  sender alone: %d queued notices accepted in %.0f ms (%.0f a second)\n",
                burstSize, drained, burstSize * 1000.0 / drained);
    // The exit status is 0 only when the number of notices read equals the number of on-burst
    // check-ins.
    return static_cast<int>(latency.size()) == expected ? 0 : 1;
}
