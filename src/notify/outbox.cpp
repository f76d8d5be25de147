/*
 * Stores, claims and settles rows of the NoticeOutbox table through the db layer's SQL helpers.
 * AddNotice inserts a queued row that is due at once. ClaimDueNotices hands out due queued rows
 * oldest first, and the sender then reports each one with MarkNoticeSent or
 * MarkNoticeAttemptFailed; a failure either pushes the next attempt out by RetryDelay or ends the
 * row at the failed status. UndeliveredNotices, NoticesOfVisits and RetryNotice serve the
 * administrator's list: they read entries and put a failed one back in the queue.
 */
#include "notify/outbox.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/parameter.h"

#include <QStringList>
#include <algorithm>

namespace zelkora::notify {

namespace {

// Every time written to the table or compared with it goes through db::DateText, so stored
// NextAttempt values and the `now` passed into queries share one form.
QString stamp(const QDateTime& when) {
    return db::DateText(when);
}

// A NULL column reads as an empty string.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// An empty optional text is stored as NULL rather than as an empty string.
QVariant nullable(const QString& value) {
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// A stored error is kept short: it is read in a list, and the server's answer may be long.
QString shortError(const QString& error) {
    // Keeps the first 500 characters; a shorter error is stored whole.
    return error.left(500);
}

// The order here is the index order entryOf reads by: index 0 is ID and index 9 is Sent.
const QString kEntryColumns = QStringLiteral(
    "ID, VisitID, Kind, Recipient, Subject, Status, Attempts, LastError, Created, Sent");

NoticeEntry entryOf(const db::RecordSet& rows, int row) {
    NoticeEntry e;
    e.id = rows.value(row, 0).toLongLong();
    // A notice that tells of no visit has a NULL VisitID, which becomes 0 as the header promises.
    e.visitId = rows.value(row, 1).isNull() ? 0 : rows.value(row, 1).toLongLong();
    e.kind = text(rows.value(row, 2));
    e.recipient = text(rows.value(row, 3));
    e.subject = text(rows.value(row, 4));
    e.status = text(rows.value(row, 5));
    e.attempts = rows.value(row, 6).toInt();
    e.lastError = text(rows.value(row, 7));
    e.created = text(rows.value(row, 8));
    e.sent = text(rows.value(row, 9));
    return e;
}

// Appends to `out` without clearing it, so NoticesOfVisits can gather several slices into one
// list. On a database error nothing is appended.
StationError readEntries(const QString& sql, const QVariantList& values, QList<NoticeEntry>* out) {
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(sql, &rows, values); e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row)
        out->append(entryOf(rows, row));
    return {};
}

} // namespace

StationError AddNotice(const NewNotice& notice, const QDateTime& now) {
    // An absent visit id is stored as NULL.
    const QVariant visit = notice.visitId ? QVariant(*notice.visitId) : QVariant();
    const QVariant attachment =
        notice.attachment.isEmpty() ? QVariant() : QVariant(notice.attachment);
    return db::RunSQL(
        QStringLiteral("INSERT INTO NoticeOutbox (VisitID, Kind, Recipient, RecipientName, "
                       "Subject, Body, Attachment, AttachmentName, Status, Attempts, NextAttempt, "
                       "Created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        {visit, notice.kind, notice.recipient, nullable(notice.recipientName), notice.subject,
         notice.body, attachment, nullable(notice.attachmentName), QLatin1String(kStatusQueued),
         stamp(now), stamp(now)});
}

StationError ClaimDueNotices(const QDateTime& now, int limit, std::chrono::seconds lease,
                             QList<ClaimedNotice>* out) {
    // Cleared first, so every early return (an error, or nothing due) leaves the caller an empty
    // list.
    out->clear();
    // Other desks' claims skip the rows this one holds instead of waiting for them; check-ins
    // (which only add rows) go on beside the claim.
    const QString skipLocked = db::CurrentEngine() == db::Engine::Postgres
                                   ? QStringLiteral(" FOR UPDATE SKIP LOCKED")
                                   : QString();
    // A limit below 1 is raised to 1; for example, a limit of 0 asks for one row. The row-lock
    // clause goes after LIMIT.
    const QString select =
        QStringLiteral("SELECT ID, Kind, Recipient, RecipientName, Subject, Body, Attachment, "
                       "AttachmentName, Attempts FROM NoticeOutbox WHERE Status = ? AND "
                       "NextAttempt <= ? ORDER BY NextAttempt, ID LIMIT %1")
            .arg(std::max(1, limit)) +
        skipLocked;
    // Most looks find nothing: they ask without taking the write lock.
    db::RecordSet any;
    // When this probe fails, its error is returned. When it finds no row, the empty error is
    // returned and `out` stays empty, and the claiming statement never runs.
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID FROM NoticeOutbox WHERE Status = ? AND NextAttempt <= ? "
                           "LIMIT 1"),
            &any, {QLatin1String(kStatusQueued), stamp(now)});
        e.isError() || any.isEmpty())
        return e;
    // The lease's end; for example, now 10:00:00 with a 300 s lease gives 10:05:00.
    const QString until = stamp(now.addSecs(lease.count()));
    QList<ClaimedNotice> claimed;
    const bool server = db::CurrentEngine() == db::Engine::Postgres;
    const auto claim = [&]() -> StationError {
        db::RecordSet rows;
        if (StationError e =
                db::RunSQLReturnRS(select, &rows, {QLatin1String(kStatusQueued), stamp(now)});
            e.isError())
            return e;
        for (int row = 0; row < rows.rowCount(); ++row) {
            ClaimedNotice n;
            n.id = rows.value(row, 0).toLongLong();
            n.kind = text(rows.value(row, 1));
            n.recipient = text(rows.value(row, 2));
            n.recipientName = text(rows.value(row, 3));
            n.subject = text(rows.value(row, 4));
            n.body = text(rows.value(row, 5));
            n.attachment = rows.value(row, 6).toByteArray();
            n.attachmentName = text(rows.value(row, 7));
            // Counts this attempt: a row stored with 2 attempts is claimed as its third.
            n.attempts = rows.value(row, 8).toInt() + 1;
            // Only the server writes the new count and moves NextAttempt at claim time. On the
            // file the row stays as it was read until its outcome is stored.
            if (server) {
                if (StationError e =
                        db::RunSQL(QStringLiteral("UPDATE NoticeOutbox SET Attempts = ?, "
                                                  "NextAttempt = ? WHERE ID = ?"),
                                   {n.attempts, until, n.id});
                    e.isError())
                    return e;
            }
            claimed.append(std::move(n));
        }
        return {};
    };
    // The station's file has one desk, whose sender is alone: it reads without the write lock,
    // which a burst of check-ins would keep it waiting for, and the outcome counts the attempt.
    const StationError error =
        server ? db::RunInTransaction(claim, db::WriteScope::newRows()) : claim();
    // `out` is filled only on success. A failure part way through drops the rows already read, and
    // the list stays cleared.
    if (!error.isError())
        *out = std::move(claimed);
    return error;
}

// Stores the attempt count the claim gave, so a notice sent on its first try keeps Attempts 1.
StationError MarkNoticeSent(qint64 id, int attempts, const QDateTime& now) {
    return db::RunSQL(
        QStringLiteral(
            "UPDATE NoticeOutbox SET Status = ?, Sent = ?, Attempts = ?, Recipient = NULL, "
            "RecipientName = NULL, Subject = NULL, Body = NULL, Attachment = NULL, "
            "AttachmentName = NULL, LastError = NULL WHERE ID = ?"),
        {QLatin1String(kStatusSent), stamp(now), attempts, id});
}

// For example, 1 attempt gives 30 s, 2 give 60 s and 3 give 120 s. For 8 attempts the loop doubles
// seven times to 3840 s, and std::min caps it at 3600. Zero or fewer attempts give 30 s.
std::chrono::seconds RetryDelay(int attempts) {
    constexpr std::chrono::seconds first{30};
    constexpr std::chrono::seconds most{3600};
    std::chrono::seconds delay = first;
    for (int i = 1; i < attempts && delay < most; ++i)
        delay *= 2;
    return std::min(delay, most);
}

StationError MarkNoticeAttemptFailed(qint64 id, int attempts, int maxAttempts, const QString& error,
                                     const QDateTime& now) {
    // With maxAttempts 5, the fifth failure gives up. NextAttempt is still written for a failed
    // row, but only queued rows are claimed.
    const bool givenUp = attempts >= maxAttempts;
    const QString status = QLatin1String(givenUp ? kStatusFailed : kStatusQueued);
    return db::RunSQL(
        QStringLiteral("UPDATE NoticeOutbox SET Status = ?, Attempts = ?, NextAttempt = ?, "
                       "LastError = ? WHERE ID = ?"),
        {status, attempts, stamp(now.addSecs(RetryDelay(attempts).count())), shortError(error),
         id});
}

StationError UndeliveredNotices(QList<NoticeEntry>* out) {
    out->clear();
    // Sorted by ID descending, which is newest first.
    return readEntries(QStringLiteral("SELECT ") + kEntryColumns +
                           QStringLiteral(" FROM NoticeOutbox WHERE Status = ? ORDER BY ID DESC"),
                       {QLatin1String(kStatusFailed)}, out);
}

StationError NoticesOfVisits(const QList<qint64>& visitIds, QList<NoticeEntry>* out) {
    out->clear();
    // In slices: a statement takes a bounded number of parameters.
    constexpr qsizetype kSlice = 500;
    // One query per slice of at most 500 ids; for example, 1200 ids run as 500, 500 and 200. An
    // empty list runs no query and leaves `out` empty.
    for (qsizetype from = 0; from < visitIds.size(); from += kSlice) {
        QStringList marks;
        QVariantList values;
        for (qint64 id : visitIds.mid(from, kSlice)) {
            marks << QStringLiteral("?");
            values << id;
        }
        if (StationError e = readEntries(QStringLiteral("SELECT ") + kEntryColumns +
                                             QStringLiteral(" FROM NoticeOutbox WHERE VisitID IN "
                                                            "(%1) ORDER BY ID")
                                                 .arg(marks.join(QStringLiteral(", "))),
                                         values, out);
            e.isError())
            return e;
    }
    // Each slice comes back in ID order, but the slices follow the caller's order of visits; this
    // sort merges them into one creation order.
    std::sort(out->begin(), out->end(),
              [](const NoticeEntry& a, const NoticeEntry& b) { return a.id < b.id; });
    return {};
}

StationError RetryNotice(qint64 id, const QDateTime& now) {
    // The Status condition means only a row that is still failed changes; for a queued or sent row
    // the statement matches nothing.
    return db::RunSQL(QStringLiteral("UPDATE NoticeOutbox SET Status = ?, Attempts = 0, "
                                     "NextAttempt = ? WHERE ID = ? AND Status = ?"),
                      {QLatin1String(kStatusQueued), stamp(now), id, QLatin1String(kStatusFailed)});
}

} // namespace zelkora::notify
