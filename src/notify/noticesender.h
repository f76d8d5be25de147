#pragma once

#include "notify/notice.h"
#include "notify/outbox.h"
#include "notify/transport.h"
#include "util/error.h"

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class QThreadPool;
class QObject;

namespace zelkora {
class Ticker;
}

namespace zelkora::notify {

// How notices leave the desk; tests may put their own in.
struct Transport {
    std::function<StationError(const MailServer&, const OutgoingMail&)> mail = SendMail;
    std::function<StationError(const QString& url, const QByteArray& json)> webhook = PostWebhook;
};

// Sends the outbox's due notices. Each runs on the calling thread and its database connection.
class NoticeSender {
public:
    explicit NoticeSender(Transport transport = {},
                          std::function<NoticeSettings()> settings = ReadNoticeSettings);
    ~NoticeSender();
    NoticeSender(const NoticeSender&) = delete;
    NoticeSender& operator=(const NoticeSender&) = delete;

    struct Pass {
        int sent = 0;
        int retrying = 0;   // failed this time, due again later
        int failed = 0;     // given up: shown to the administrator
        StationError error; // the database's, when the outbox could not be read or written
    };
    // Sends every notice due at `now`, a batch at a time, until none is due or `stop` is set.
    Pass deliverDue(const QDateTime& now, const std::atomic<bool>* stop = nullptr);

private:
    // A batch sent whose outcomes are not stored yet.
    struct Unstored {
        QList<ClaimedNotice> batch;
        std::vector<std::optional<StationError>> outcomes; // none: not tried
        int maxAttempts = 0;
        QDateTime when;
    };
    StationError sendOne(const NoticeSettings& settings, const ClaimedNotice& notice);
    StationError storeUnstored(Pass* pass);
    Transport m_transport;
    std::function<NoticeSettings()> m_settings;
    std::unique_ptr<QThreadPool> m_lanes;
    std::optional<Unstored> m_unstored;
};

// A NoticeSender on a thread of its own, looking for due notices every `interval` on a ticker
// it starts on that thread (the system's, or `ticker` when given: a test ticks by hand), at the
// time Clock::current() tells, so the desk never waits for a mail server.
class NoticeWorker {
public:
    explicit NoticeWorker(std::chrono::milliseconds interval = std::chrono::milliseconds(500),
                          Transport transport = {}, Ticker* ticker = nullptr);
    ~NoticeWorker();
    NoticeWorker(const NoticeWorker&) = delete;
    NoticeWorker& operator=(const NoticeWorker&) = delete;

    void start();
    // Ends the pass under way after its current notice, and the thread.
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zelkora::notify
