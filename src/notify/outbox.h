#pragma once

#include "util/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace zelkora::notify {

// The durable outbox (table NoticeOutbox): a notice is stored in the transaction of the change
// it tells of and sent later by a background sender, so a mail server that is away loses nothing
// and never holds up the desk. Every desk of a site may send: a claim moves a row's next attempt
// past a lease, in a transaction, so no two desks send the same row.

inline constexpr char kKindEmail[] = "email";
inline constexpr char kKindWebhook[] = "webhook";

inline constexpr char kStatusQueued[] = "queued";
inline constexpr char kStatusSent[] = "sent";
inline constexpr char kStatusFailed[] = "failed";

struct NewNotice {
    std::optional<qint32> visitId; // the visit it tells of; the row goes with the visit
    QString kind;                  // kKindEmail or kKindWebhook
    QString recipient;             // an address, or the webhook's URL
    QString recipientName;
    QString subject;
    QString body; // the text of an e-mail, the JSON of a webhook
    QByteArray attachment;
    QString attachmentName;
};

// Adds a queued notice due at `now`, inside the caller's transaction when there is one.
[[nodiscard]] StationError AddNotice(const NewNotice& notice, const QDateTime& now);

// A claimed notice, ready to send.
struct ClaimedNotice {
    qint64 id = 0;
    QString kind;
    QString recipient;
    QString recipientName;
    QString subject;
    QString body;
    QByteArray attachment;
    QString attachmentName;
    int attempts = 0; // including this one
};

// Claims up to `limit` queued notices due at `now`, oldest first, for `lease`. On a server each
// counts an attempt and is not due again before the lease ends (a desk that stops mid-send leaves
// it to another desk then), and rows another desk is claiming are skipped, not waited for. The
// station's file has one desk and one sender: its notices are read without the write lock, and
// the outcome (MarkNoticeSent, MarkNoticeAttemptFailed) counts the attempt.
[[nodiscard]] StationError ClaimDueNotices(const QDateTime& now, int limit,
                                           std::chrono::seconds lease, QList<ClaimedNotice>* out);

// A delivered notice keeps only its status and times: recipient, texts and attachment are
// cleared.
[[nodiscard]] StationError MarkNoticeSent(qint64 id, int attempts, const QDateTime& now);

// The wait before the next attempt after `attempts` failed ones: 30 s, doubled each time, at most
// an hour.
std::chrono::seconds RetryDelay(int attempts);

// Records a failed attempt: the notice is due again after RetryDelay(attempts), or becomes
// "failed" once `attempts` reaches `maxAttempts`.
[[nodiscard]] StationError MarkNoticeAttemptFailed(qint64 id, int attempts, int maxAttempts,
                                                   const QString& error, const QDateTime& now);

// A notice as the administrator sees it.
struct NoticeEntry {
    qint64 id = 0;
    qint64 visitId = 0; // 0 when none
    QString kind;
    QString recipient;
    QString subject;
    QString status;
    int attempts = 0;
    QString lastError;
    QString created; // stored date text
    QString sent;    // empty until sent
};

// The notices that could not be delivered, newest first.
[[nodiscard]] StationError UndeliveredNotices(QList<NoticeEntry>* out);
// The notices of visits `visitIds`, in the order they were created.
[[nodiscard]] StationError NoticesOfVisits(const QList<qint64>& visitIds, QList<NoticeEntry>* out);
// Queues a failed notice again for an immediate attempt, with its count of attempts reset.
[[nodiscard]] StationError RetryNotice(qint64 id, const QDateTime& now);

} // namespace zelkora::notify
