#include "notify/noticesender.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "devices/clock.h"
#include "devices/ticker.h"
#include "foundation/log.h"
#include "notify/outbox.h"
#include "notify/visitevents.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <optional>
#include <vector>

namespace zelkora::notify {

namespace {

constexpr int kBatch = 40;
constexpr qsizetype kParallelSends = 4;
// Long enough for the slowest send to end before another desk may take the notice over.
constexpr std::chrono::seconds kLease{300};

} // namespace

NoticeSender::NoticeSender(Transport transport, std::function<NoticeSettings()> settings)
    : m_transport(std::move(transport))
    , m_settings(std::move(settings))
    , m_lanes(std::make_unique<QThreadPool>()) {
    // Lanes that stay: each keeps its mail connection open between batches.
    m_lanes->setMaxThreadCount(static_cast<int>(kParallelSends - 1));
    m_lanes->setExpiryTimeout(-1);
}

NoticeSender::~NoticeSender() = default;

StationError NoticeSender::sendOne(const NoticeSettings& settings, const ClaimedNotice& notice) {
    if (notice.kind == QLatin1String(kKindWebhook))
        return m_transport.webhook(notice.recipient, notice.body.toUtf8());
    OutgoingMail mail;
    mail.to = notice.recipient;
    mail.toName = notice.recipientName;
    mail.subject = notice.subject;
    mail.body = notice.body;
    mail.attachment = notice.attachment;
    mail.attachmentName = notice.attachmentName;
    return m_transport.mail(settings.mail, mail);
}

NoticeSender::Pass NoticeSender::deliverDue(const QDateTime& now, const std::atomic<bool>* stop) {
    Pass pass;
    // Read when there is something to send: most passes find nothing.
    std::optional<NoticeSettings> settings;
    if (StationError e = storeUnstored(&pass); e.isError()) {
        pass.error = e;
        return pass;
    }
    for (;;) {
        if (stop && stop->load())
            return pass;
        QList<ClaimedNotice> batch;
        if (StationError e = ClaimDueNotices(now, kBatch, kLease, &batch); e.isError()) {
            pass.error = e;
            return pass;
        }
        if (batch.isEmpty())
            return pass;
        if (!settings)
            settings = m_settings();
        // Sent side by side, each on a connection of its own, so a burst of check-ins is told
        // within seconds; a notice not tried because of a stop is due again when its lease ends.
        std::vector<std::optional<StationError>> outcomes(static_cast<size_t>(batch.size()));
        {
            std::atomic<qsizetype> next{0};
            const auto lane = [&] {
                for (qsizetype i = next++; i < batch.size(); i = next++) {
                    if (stop && stop->load())
                        return;
                    outcomes[static_cast<size_t>(i)] = sendOne(*settings, batch.at(i));
                }
            };
            for (qsizetype l = 1; l < std::min<qsizetype>(kParallelSends, batch.size()); ++l)
                m_lanes->start(lane);
            lane();
            m_lanes->waitForDone();
        }
        // Kept until stored: a store that fails (the database busy or away) is tried again
        // before anything else is sent, so a sent notice is never sent again for it.
        m_unstored = Unstored{std::move(batch), std::move(outcomes), settings->maxAttempts, now};
        if (StationError e = storeUnstored(&pass); e.isError()) {
            pass.error = e;
            return pass;
        }
    }
}

StationError NoticeSender::storeUnstored(Pass* pass) {
    if (!m_unstored)
        return {};
    const Unstored& u = *m_unstored;
    // The outcomes of a batch are stored in one transaction.
    Pass batchPass;
    QStringList givenUp;
    const StationError stored = db::RunInTransaction(
        [&]() -> StationError {
            batchPass = {};
            givenUp.clear();
            for (qsizetype i = 0; i < u.batch.size(); ++i) {
                const std::optional<StationError>& sent = u.outcomes[static_cast<size_t>(i)];
                const ClaimedNotice& notice = u.batch.at(i);
                if (!sent)
                    continue;
                if (!sent->isError()) {
                    if (StationError e = MarkNoticeSent(notice.id, notice.attempts, u.when);
                        e.isError())
                        return e;
                    ++batchPass.sent;
                    continue;
                }
                if (StationError e = MarkNoticeAttemptFailed(
                        notice.id, notice.attempts, u.maxAttempts, sent->description, u.when);
                    e.isError())
                    return e;
                if (notice.attempts >= u.maxAttempts) {
                    ++batchPass.failed;
                    givenUp << QStringLiteral("Notice %1 not delivered after %2 attempts: %3")
                                   .arg(notice.id)
                                   .arg(notice.attempts)
                                   .arg(sent->description);
                } else {
                    ++batchPass.retrying;
                }
            }
            return {};
        },
        db::WriteScope::newRows());
    if (stored.isError())
        return stored;
    m_unstored.reset();
    for (const QString& line : std::as_const(givenUp))
        WriteLog(line);
    pass->sent += batchPass.sent;
    pass->retrying += batchPass.retrying;
    pass->failed += batchPass.failed;
    return {};
}

struct NoticeWorker::State {
    State(std::chrono::milliseconds every, Transport transport, Ticker* given)
        : interval(every)
        , sender(std::move(transport))
        , givenTicker(given) {}
    std::chrono::milliseconds interval;
    NoticeSender sender;
    QThread thread;
    std::unique_ptr<QObject> context;
    Ticker* givenTicker;
    std::unique_ptr<Ticker> ownTicker;
    Ticker* ticker = nullptr;
    std::atomic<bool> stopping{false};
    bool running = false;
    QString lastProblem;
    QString lastOverstayProblem;
    QDateTime lastOverstayLook; // invalid: not looked yet
};

namespace {

// Overstays are looked for once a minute (and again at once when the clock goes back), not at
// every look for due notices: an expected length is counted in minutes.
constexpr qint64 kOverstayLookSeconds = 60;

} // namespace

NoticeWorker::NoticeWorker(std::chrono::milliseconds interval, Transport transport, Ticker* ticker)
    : m_state(std::make_unique<State>(interval, std::move(transport), ticker)) {}

NoticeWorker::~NoticeWorker() {
    stop();
}

void NoticeWorker::start() {
    State& s = *m_state;
    if (s.running)
        return;
    s.running = true;
    s.stopping = false;
    s.thread.setObjectName(QStringLiteral("notices"));
    s.context = std::make_unique<QObject>();
    s.context->moveToThread(&s.thread);
    s.thread.start();
    // Returns once the ticker runs on the worker's thread.
    QMetaObject::invokeMethod(
        s.context.get(),
        [&s] {
            s.ticker = GivenOrSystemTicker(s.givenTicker, s.ownTicker);
            s.ticker->start(s.interval, [&s] {
                const QDateTime now = Clock::current().now();
                if (!s.lastOverstayLook.isValid() || now < s.lastOverstayLook ||
                    s.lastOverstayLook.secsTo(now) >= kOverstayLookSeconds) {
                    s.lastOverstayLook = now;
                    const StationError e = QueueOverstayNotices(now);
                    const QString problem = e.isError() ? e.description : QString();
                    if (!problem.isEmpty() && problem != s.lastOverstayProblem)
                        WriteLog(QStringLiteral("The overstays cannot be looked for: ") + problem);
                    s.lastOverstayProblem = problem;
                }
                const NoticeSender::Pass pass = s.sender.deliverDue(now, &s.stopping);
                // Told once, not at every look while the database is away.
                const QString problem = pass.error.isError() ? pass.error.description : QString();
                if (!problem.isEmpty() && problem != s.lastProblem)
                    WriteLog(QStringLiteral("The notice outbox cannot be read: ") + problem);
                s.lastProblem = problem;
                // The station's file is let go between passes: a restore or an erasure needs it
                // alone. A server connection stays open.
                if (db::CurrentEngine() != db::Engine::Postgres)
                    db::ReleaseConnection();
            });
        },
        Qt::BlockingQueuedConnection);
}

void NoticeWorker::stop() {
    State& s = *m_state;
    if (!s.running)
        return;
    s.stopping = true;
    QMetaObject::invokeMethod(
        s.context.get(),
        [&s] {
            s.ticker->stop();
            s.ownTicker.reset();
            db::ReleaseConnection();
        },
        Qt::BlockingQueuedConnection);
    s.thread.quit();
    s.thread.wait();
    s.context.reset();
    s.running = false;
}

} // namespace zelkora::notify
