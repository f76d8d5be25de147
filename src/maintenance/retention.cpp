#include "maintenance/retention.h"

#include "db/accessdatabase.h"
#include "db/expectedvisits.h"
#include "db/parameter.h"
#include "db/sitelock.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "maintenance/sitesettings.h"
#include "util/dates.h"

#include <QList>

namespace zelkora::maintenance {

namespace {

using Field = cVRAXSettings::LabelField;

// Chunks of visit IDs asked about at once when looking at pictures.
constexpr int kLookupChunk = 200;

// The stored text of the moment `days` before `now`.
QString cutoffText(const QDateTime& now, int days) {
    return db::DateText(wallClock(now).addDays(-days));
}

// Closed visits of `typeId` that began and ended before `cutoff`; the begin narrows the look-up
// to the check-in time's index.
const QString kExpiredVisits =
    QStringLiteral("SELECT ID, Name FROM Labels WHERE TypeID = ? AND LogInTime < ? "
                   "AND LogOutTime IS NOT NULL AND LogOutTime < ? ORDER BY ID LIMIT %1")
        .arg(kPurgeBatch);

// Deletes one batch of expired visits of a type in one transaction; their IDs in `deleted`, their
// names in `names`. On a server their pictures go with them (the key's cascade): `pictures`, when
// given, counts those.
StationError deleteBatch(int typeId, const QString& cutoff, QList<qint64>* deleted,
                         QHash<qint64, QString>* names, int* pictures) {
    deleted->clear();
    return db::RunInTransaction([&]() -> StationError {
        db::RecordSet ids;
        if (StationError e = db::RunSQLReturnRS(kExpiredVisits, &ids, {typeId, cutoff, cutoff});
            e.isError())
            return e;
        QList<qint64> batch;
        for (int row = 0; row < ids.rowCount(); ++row) {
            batch.append(ids.value(row, 0).toLongLong());
            names->insert(batch.last(), ids.value(row, 1).toString());
        }
        if (pictures) {
            // Counted before the delete, in its transaction: afterwards nothing is left to count.
            QHash<qint64, QStringList> going;
            if (StationError e = db::PicturesOfVisits(batch, &going); e.isError())
                return e;
            *pictures = 0;
            for (const QStringList& some : std::as_const(going))
                *pictures += static_cast<int>(some.size());
        }
        for (qint64 id : std::as_const(batch)) {
            // Checked again in the delete: an open visit is never removed.
            db::ExecResult done;
            if (StationError e = db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ? AND "
                                                           "LogOutTime IS NOT NULL"),
                                            {id}, &done);
                e.isError())
                return e;
            if (done.rowsAffected > 0)
                deleted->append(id);
        }
        return {};
    });
}

// On a server: removes the pictures of closed visits of `typeId` past `cutoff`, kPurgeBatch rows
// per transaction; `removed` counts them.
StationError removeOlderPicturesOnServer(int typeId, const QString& cutoff, int* removed,
                                         const std::function<bool()>& stopped) {
    static const QString kDelete =
        QStringLiteral("DELETE FROM VisitPictures WHERE (VisitID, FileName) IN (SELECT "
                       "VisitPictures.VisitID, VisitPictures.FileName FROM VisitPictures JOIN "
                       "Labels ON Labels.ID = VisitPictures.VisitID WHERE Labels.TypeID = ? AND "
                       "Labels.LogInTime < ? AND Labels.LogOutTime IS NOT NULL AND "
                       "Labels.LogOutTime < ? LIMIT %1)")
            .arg(kPurgeBatch);
    while (!stopped()) {
        db::ExecResult done;
        if (StationError e = db::RunInTransaction([&] {
                return db::RunSQL(kDelete, {typeId, cutoff, cutoff}, &done);
            });
            e.isError())
            return e;
        if (done.rowsAffected <= 0)
            break;
        *removed += done.rowsAffected;
    }
    return {};
}

// Of the visits `ids`, those of `typeId` that closed before `cutoff`, with their names.
StationError expiredAmong(const QList<qint64>& ids, int typeId, const QString& cutoff,
                          QHash<qint64, QString>* expired) {
    QStringList marks;
    QVariantList values{typeId, cutoff, cutoff};
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID, Name FROM Labels WHERE TypeID = ? AND LogInTime < ? AND "
                           "LogOutTime IS NOT NULL AND LogOutTime < ? AND ID IN (%1)")
                .arg(marks.join(QLatin1Char(','))),
            &rows, values);
        e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row)
        expired->insert(rows.value(row, 0).toLongLong(), rows.value(row, 1).toString());
    return {};
}

} // namespace

RetentionRules RetentionRulesOf(const cVRAXSettings& settings) {
    RetentionRules rules;
    for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n) {
        RetentionRule& rule = rules.at(static_cast<std::size_t>(n - 1));
        rule.keepVisitsDays = std::max<int>(0, settings.LabelKeepVisitsDays(n));
        rule.keepPicturesDays = std::max<int>(0, settings.LabelKeepPicturesDays(n));
    }
    return rules;
}

StationError LoadRetentionRules(RetentionRules* rules) {
    cVRAXSettings settings;
    if (StationError error = settings.LoadValues(); error.isError())
        return error;
    // On a server, the site's rule: every desk purges the shared visits by the same limits.
    if (StationError error = OverlaySiteSettings(&settings); error.isError())
        return error;
    *rules = RetentionRulesOf(settings);
    return {};
}

StationError PurgeExpired(const RetentionRules& rules, const QDateTime& now, PurgeCounts* counts,
                          const std::function<bool()>& cancelled) {
    PurgeCounts local;
    PurgeCounts& total = counts ? *counts : local;
    total = {};
    // One desk of a site purges at a time; the others find its work done.
    const db::SiteWorkLock siteLock(db::SiteWork::RetentionPurge);
    if (!siteLock.held()) {
        if (siteLock.error().isError())
            return siteLock.error();
        WriteLog(QStringLiteral("Retention purge skipped: another desk of the site is purging."));
        return {};
    }
    // On a server the pictures are rows that go with their visit; on the file they are files of
    // the photos folder, listed once and removed after their visit's batch committed.
    const bool onServer = db::PicturesInDatabase();
    QHash<qint64, QStringList> pictures;
    bool picturesListed = false;
    StationError listFailure;
    const auto listPictures = [&] {
        if (!picturesListed && !onServer)
            listFailure = db::ListPictures(&pictures);
        picturesListed = true;
        return listFailure;
    };
    // Only the pictures named for the visit itself: one of an earlier holder of its ID stays.
    const auto removePictures = [](const QStringList& names, qint64 id, const QString& name) {
        int removed = 0;
        // A picture that stays is logged by the store; the purge goes on with the next.
        (void)db::RemovePictures(db::PicturesBelongingTo(names, id, name), &removed).isError();
        return removed;
    };
    const auto stopped = [&] { return cancelled && cancelled(); };

    for (int typeId = 0; typeId < cVRAXSettings::kLabelTypeCount; ++typeId) {
        const RetentionRule& rule = rules.at(static_cast<std::size_t>(typeId));
        int visits = 0;
        int visitPictures = 0;
        int olderPictures = 0;
        StationError failure;

        if (rule.keepVisitsDays > 0 && !(failure = listPictures()).isError()) {
            const QString cutoff = cutoffText(now, rule.keepVisitsDays);
            for (QList<qint64> deleted; !stopped();) {
                int cascaded = 0;
                QHash<qint64, QString> names;
                failure =
                    deleteBatch(typeId, cutoff, &deleted, &names, onServer ? &cascaded : nullptr);
                // Only what committed: the pictures of a batch that rolled back stay.
                if (failure.isError() || deleted.isEmpty())
                    break;
                visits += static_cast<int>(deleted.size());
                visitPictures += cascaded;
                for (qint64 id : std::as_const(deleted))
                    visitPictures += removePictures(pictures.take(id), id, names.value(id));
            }
        }

        // The plans of visits go with the visits: names and addresses kept no longer.
        if (!failure.isError() && rule.keepVisitsDays > 0 && !stopped()) {
            int plans = 0;
            failure =
                db::PurgeExpectedVisits(typeId, now.date().addDays(-rule.keepVisitsDays), &plans);
            if (plans > 0)
                WriteLog(QStringLiteral("Retention, label type %1: %2 expected visits planned "
                                        "over %3 days ago deleted.")
                             .arg(typeId + 1)
                             .arg(plans)
                             .arg(rule.keepVisitsDays));
        }

        const bool picturesFirst =
            rule.keepPicturesDays > 0 &&
            (rule.keepVisitsDays == 0 || rule.keepPicturesDays < rule.keepVisitsDays);
        if (!failure.isError() && picturesFirst && !stopped()) {
            const QString cutoff = cutoffText(now, rule.keepPicturesDays);
            if (onServer) {
                failure = removeOlderPicturesOnServer(typeId, cutoff, &olderPictures, stopped);
            } else if (!(failure = listPictures()).isError()) {
                const QList<qint64> ids = pictures.keys();
                for (qsizetype at = 0; at < ids.size() && !stopped(); at += kLookupChunk) {
                    QHash<qint64, QString> expired;
                    failure = expiredAmong(ids.mid(at, kLookupChunk), typeId, cutoff, &expired);
                    if (failure.isError())
                        break;
                    for (auto it = expired.cbegin(); it != expired.cend(); ++it)
                        olderPictures +=
                            removePictures(pictures.take(it.key()), it.key(), it.value());
                }
            }
        }

        total.visits += visits;
        total.pictures += visitPictures + olderPictures;
        if (visits > 0 || visitPictures > 0 || olderPictures > 0)
            WriteLog(QStringLiteral("Retention, label type %1: %2 visits closed over %3 days ago "
                                    "deleted with %4 pictures; %5 pictures of visits closed over "
                                    "%6 days ago removed.")
                         .arg(typeId + 1)
                         .arg(visits)
                         .arg(rule.keepVisitsDays)
                         .arg(visitPictures)
                         .arg(olderPictures)
                         .arg(rule.keepPicturesDays));
        if (failure.isError()) {
            WriteLog(QStringLiteral("Retention stopped at label type %1: %2")
                         .arg(typeId + 1)
                         .arg(failure.description));
            return failure;
        }
    }
    WriteLog(QStringLiteral("Retention purge: %1 visits and %2 pictures removed.")
                 .arg(total.visits)
                 .arg(total.pictures));
    return {};
}

} // namespace zelkora::maintenance
