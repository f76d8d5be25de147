/*
 * Rebuilds and prints the badge of a visit that is still open. StoredVisitBadge reads the visit's
 * row from Labels and loads the settings of its label type by the stored TypeID. It then hands the
 * stored badge name, name, answers and check-in time, the visit ID and an optional photo to
 * MakeBadgeInfo. ReprintBadge passes those settings and that badge info to PrintBadgeFor. The
 * photo is looked up only for web-cam label types, and any failure there is logged while the badge
 * goes on without it.
 */
#include "checkin/reprint.h"

#include "db/accessdatabase.h"
#include "db/recordset.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "util/errorcodes.h"

#include <QDir>

namespace zelkora {

namespace {

// A file holding the visit's photo, or empty when it has none (or it cannot be written out: the
// badge then prints without it, as a missing picture always did).
QString photoOfVisit(qint32 visitId, const QString& name) {
    // A failure to list the visit's pictures is logged and gives no photo; the reprint is not
    // failed for it.
    QStringList names;
    if (StationError e = db::PicturesOfVisit(visitId, &names); e.isError()) {
        WriteLog(QStringLiteral("Reprint: the pictures of visit %1 cannot be read: %2")
                     .arg(visitId)
                     .arg(e.description));
        return {};
    }
    // Pictures ending in "_ID.jpg" are skipped. The first other picture is the photo, so any later
    // ones are never looked at.
    for (const QString& picture : db::PicturesBelongingTo(names, visitId, name)) {
        if (picture.endsWith(QLatin1String("_ID.jpg"), Qt::CaseInsensitive))
            continue;
        // When pictures are kept as files, the stored file is used where it lies. Only a database
        // store needs the copy into the cache folder below.
        if (!db::PicturesInDatabase())
            return db::PhotosFolder() + picture;
        const QString folder = db::PictureCacheFolder();
        QDir().mkpath(folder);
        if (StationError e = db::WritePictureFile(picture, folder + picture); e.isError()) {
            WriteLog(QStringLiteral("Reprint: the photo of visit %1 cannot be written out: %2")
                         .arg(visitId)
                         .arg(e.description));
            return {};
        }
        return folder + picture;
    }
    return {};
}

} // namespace

StationError StoredVisitBadge(qint32 visitId, LabelDataSettings* settings, clsReportInfo* info) {
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT TypeID, BadgeName, Name, LogInTime, Field1, Field2 FROM Labels "
                           "WHERE ID = ? AND LogOutTime IS NULL"),
            &rows, {visitId});
        e.isError())
        return e;
    if (rows.isEmpty())
        return {
            kErrVisitClosed,
            QStringLiteral("Visit %1 is not open: its badge is not printed again.").arg(visitId),
            QStringLiteral("ReprintBadge")};
    // The stored TypeID is passed as the label index; LoadLabelDataSettings returns an error for
    // one outside 0..6, and that error is returned here.
    const int type = rows.value(0, 0).toInt();
    if (StationError e = LoadLabelDataSettings(type, settings); e.isError())
        return e;
    EntryValues entry;
    entry.badgeName = rows.value(0, 1).toString();
    entry.name = rows.value(0, 2).toString();
    // Field1 and Field2 hold the answers to the type's two questions, in that order.
    entry.answers = {rows.value(0, 4).toString(), rows.value(0, 5).toString()};
    const QString photo = settings->UseWebcamImage ? photoOfVisit(visitId, entry.name) : QString();
    *info = MakeBadgeInfo(*settings, entry, rows.value(0, 3).toDateTime(), visitId, 1, photo);
    return {};
}

StationError ReprintBadge(qint32 visitId, BadgePrinter* printer, const PaperSelector& paper,
                          const printing::HealthReader& health, BadgePrintResult* result) {
    *result = {};
    LabelDataSettings settings;
    clsReportInfo info;
    // Returning here skips printing and leaves `result` as it was cleared above, with no printer
    // problem in it.
    if (StationError e = StoredVisitBadge(visitId, &settings, &info); e.isError())
        return e;
    WriteLog(QStringLiteral("Reprinting the badge of visit %1.").arg(visitId));
    return PrintBadgeFor(settings, info, printer, paper, health, result);
}

} // namespace zelkora
