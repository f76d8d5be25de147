/*
 * Keeps each visit's pictures in one of two places, chosen on every call by PicturesInDatabase():
 * as files in PhotosFolder() on the SQLite desk, or as rows of VisitPictures on a Postgres server.
 * Every name passes VisitOfPicture and plainName before a path or a row is built from it, so the
 * leading visit ID and the folder both hold. The listing routines group names by that leading ID,
 * and ReadPicture reads from whichever store is in force. RefreshPictureCache copies the server's
 * rows into PictureCacheFolder() through WritePictureFile, and every file write goes through
 * writeFile.
 */
#include "db/visitpictures.h"

#include "db/accessdatabase.h"
#include "foundation/log.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zelkora::db {

namespace {

// The source attached to every error built in this file.
constexpr char kSource[] = "VisitPictures";

// `what` is the path or picture name, and `why` is the reason the failing call gave.
StationError fileError(const QString& what, const QString& why) {
    return {kErrFileAccess, QStringLiteral("Path/File access error: %1 (%2)").arg(what, why),
            QLatin1String(kSource)};
}

StationError nameError(const QString& name) {
    return {kErrInvalidCall, QStringLiteral("\"%1\" is no picture name of a visit").arg(name),
            QLatin1String(kSource)};
}

// A name that stays inside its folder: no separator, not "." or "..".
bool plainName(const QString& name) {
    // Together with VisitOfPicture, this keeps PhotosFolder() + name inside the folder. For
    // example, "42_../x.jpg" begins with a valid ID, but it holds "/" and is refused.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The folder is made first, then the file is opened, written and committed. A write shorter than
// `bytes` counts as a failure, and each failing step returns a file error naming the path and that
// step's reason.
StationError writeFile(const QString& path, const QByteArray& bytes) {
    if (QString why; !MakePrivateFolders(QFileInfo(path).path(), &why))
        return fileError(path, why);
    ReplacingFile file(path);
    if (!file.open())
        return fileError(path, file.errorString());
    if (file.device().write(bytes) != bytes.size())
        return fileError(path, file.device().errorString());
    if (!file.commit())
        return fileError(path, file.errorString());
    return {};
}

// The pictures' names of the file desk's folder, by visit.
QHash<qint64, QStringList> filesByVisit() {
    QHash<qint64, QStringList> pictures;
    // Hidden and system files are listed too, so that no picture is missed. The sort by name makes
    // each visit's list come out in name order, the same order the server query gives. Files whose
    // names do not begin with a positive ID are left out.
    const QStringList names =
        QDir(PhotosFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (const qint64 id = VisitOfPicture(name); id > 0)
            pictures[id].append(name);
    }
    return pictures;
}

// Appends to `byVisit` without clearing it, so successive calls add up, as the chunks of
// PicturesOfVisits need. Column 0 is the visit ID and column 1 the file name.
StationError rowsByVisit(const QString& sql, const QVariantList& values,
                         QHash<qint64, QStringList>* byVisit) {
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(sql, &rows, values); e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row)
        (*byVisit)[rows.value(row, 0).toLongLong()].append(rows.value(row, 1).toString());
    return {};
}

} // namespace

QString PhotosFolder() {
    return GetAppPath() + QStringLiteral("photos/");
}

QString PictureCacheFolder() {
    return GetAppPath() + QStringLiteral("picture-cache/");
}

bool PicturesInDatabase() {
    return CurrentEngine() == Engine::Postgres;
}

qint64 VisitOfPicture(const QString& name) {
    // Take "42_Ann.jpg": the underscore is at 2 and "42" gives 42. "_x.jpg" has its underscore at
    // 0 and gives 0. "ab_x.jpg" fails the number parse and gives 0, and "-5_x.jpg" parses to -5,
    // which is not positive, so it also gives 0.
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore <= 0)
        return 0;
    bool ok = false;
    const qint64 id = QStringView(name).left(underscore).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

bool PictureBelongsTo(const QString& name, qint64 visitId, const QString& visitName) {
    // A visit ID of 0 or less owns no picture.
    if (visitId <= 0)
        return false;
    // As check-in names them; its ID scan replaces every ".jpg" of the photo's name.
    const QString stem =
        QString::number(visitId) + QLatin1Char('_') + StripFileNameChars(visitName);
    const QString photo = stem + QStringLiteral(".jpg");
    // With visit 42 and a stripped name "Ann", the names accepted here are "42_Ann.jpg" and
    // "42_Ann_ID.jpg".
    if (name == photo || name == stem + QStringLiteral("_ID.jpg"))
        return true;
    // This differs from the line above only when the stripped name itself holds ".jpg". With
    // "a.jpg b", the scan becomes "42_a_ID.jpg b_ID.jpg".
    QString scan = photo;
    return name == scan.replace(QStringLiteral(".jpg"), QStringLiteral("_ID.jpg"));
}

QStringList PicturesBelongingTo(const QStringList& names, qint64 visitId,
                                const QString& visitName) {
    QStringList owned;
    for (const QString& name : names) {
        if (PictureBelongsTo(name, visitId, visitName))
            owned.append(name);
    }
    return owned;
}

StationError StorePicture(qint64 visitId, const QString& name, const QByteArray& jpeg,
                          QString* localPath) {
    // The name's leading ID must equal `visitId`. For example, "43_Ann.jpg" offered for visit 42
    // is refused before anything is written.
    if (visitId <= 0 || VisitOfPicture(name) != visitId || !plainName(name))
        return nameError(name);
    // On the file desk the photo itself is the local file, so no cache copy is made.
    if (!PicturesInDatabase()) {
        const QString path = PhotosFolder() + name;
        if (StationError e = writeFile(path, jpeg); e.isError())
            return e;
        if (localPath)
            *localPath = path;
        return {};
    }
    // The visit's own row and nothing else: a picture of a visit that does not exist is refused
    // by the key, and one of the same name replaced.
    if (StationError e = RunInTransaction(
            [&] {
                return RunSQL(QStringLiteral("INSERT INTO VisitPictures (VisitID, FileName, "
                                             "Picture) VALUES (?, ?, ?) ON CONFLICT (VisitID, "
                                             "FileName) DO UPDATE SET Picture = EXCLUDED.Picture"),
                              {visitId, name, jpeg});
            },
            WriteScope::newRows());
        e.isError())
        return e;
    // The row is already stored at this point, so a cache write that fails returns an error even
    // though the picture was saved.
    if (localPath) {
        const QString path = PictureCacheFolder() + name;
        // The badge still prints without its photo: a cache that cannot be written is told.
        if (StationError e = writeFile(path, jpeg); e.isError())
            return e;
        *localPath = path;
    }
    return {};
}

StationError ListPictures(QHash<qint64, QStringList>* byVisit) {
    // Cleared first, so the result never mixes with the caller's earlier content.
    byVisit->clear();
    if (!PicturesInDatabase()) {
        *byVisit = filesByVisit();
        return {};
    }
    // ORDER BY sorts each visit's names, matching the name sort of the folder listing.
    return rowsByVisit(QStringLiteral("SELECT VisitID, FileName FROM VisitPictures ORDER BY "
                                      "VisitID, FileName"),
                       {}, byVisit);
}

StationError PicturesOfVisits(const QList<qint64>& visitIds, QHash<qint64, QStringList>* byVisit) {
    byVisit->clear();
    // An empty list returns an empty map without any query, so no statement with an empty IN () is
    // ever built.
    if (visitIds.isEmpty())
        return {};
    if (!PicturesInDatabase()) {
        // The whole folder is read and then filtered through a set, so a visit listed twice still
        // yields one entry.
        const QSet<qint64> wanted(visitIds.cbegin(), visitIds.cend());
        QHash<qint64, QStringList> all = filesByVisit();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (wanted.contains(it.key()))
                byVisit->insert(it.key(), it.value());
        }
        return {};
    }
    // In chunks, so that a long list never makes one statement of thousands of parameters.
    constexpr qsizetype kChunk = 500;
    // For 1200 IDs, the chunks start at 0, 500 and 1000 and hold 500, 500 and 200 IDs: three
    // queries whose rows all add into `byVisit`.
    for (qsizetype at = 0; at < visitIds.size(); at += kChunk) {
        const QList<qint64> chunk = visitIds.mid(at, kChunk);
        QStringList marks;
        QVariantList values;
        for (qint64 id : chunk) {
            marks << QStringLiteral("?");
            values << id;
        }
        if (StationError e = rowsByVisit(QStringLiteral("SELECT VisitID, FileName FROM "
                                                        "VisitPictures WHERE VisitID IN (%1) "
                                                        "ORDER BY VisitID, FileName")
                                             .arg(marks.join(QLatin1Char(','))),
                                         values, byVisit);
            e.isError())
            return e;
    }
    return {};
}

StationError PicturesOfVisit(qint64 visitId, QStringList* names) {
    QHash<qint64, QStringList> found;
    // A visit without pictures is absent from `found`, so value() gives an empty list and the call
    // still succeeds.
    if (StationError e = PicturesOfVisits({visitId}, &found); e.isError())
        return e;
    *names = found.value(visitId);
    return {};
}

StationError ReadPicture(const QString& name, QByteArray* jpeg) {
    const qint64 visitId = VisitOfPicture(name);
    // These are the same checks as in StorePicture, except that the visit is taken from the name
    // itself.
    if (visitId <= 0 || !plainName(name))
        return nameError(name);
    if (!PicturesInDatabase()) {
        const QString path = PhotosFolder() + name;
        // Only a regular file of the folder: a link planted there is never followed.
        const QFileInfo info(path);
        // isSymLink is tested first because isFile follows links and would accept a link to a
        // regular file.
        if (info.isSymLink() || !info.isFile())
            return fileError(path, QStringLiteral("no picture file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fileError(path, file.errorString());
        *jpeg = file.readAll();
        return {};
    }
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT Picture FROM VisitPictures WHERE "
                                                       "VisitID = ? AND FileName = ?"),
                                        &rows, {visitId, name});
        e.isError())
        return e;
    // No row for this visit and name yields a file error, never empty bytes.
    if (rows.isEmpty())
        return fileError(name, QStringLiteral("no such picture on the server"));
    *jpeg = rows.value(0, 0).toByteArray();
    return {};
}

StationError WritePictureFile(const QString& name, const QString& path) {
    QByteArray bytes;
    if (StationError e = ReadPicture(name, &bytes); e.isError())
        return e;
    // ReadPicture picks the folder or the server, and writeFile then replaces whatever is at
    // `path`.
    return writeFile(path, bytes);
}

StationError RemovePictures(const QStringList& names, int* removed) {
    int gone = 0;
    StationError failure;
    for (const QString& name : names) {
        const qint64 visitId = VisitOfPicture(name);
        // Invalid names are skipped without a log entry and are not counted.
        if (visitId <= 0 || !plainName(name))
            continue;
        if (!PicturesInDatabase()) {
            const QString path = PhotosFolder() + name;
            // A failure is logged only when something is still at the path, so a name that was
            // never there passes silently.
            if (QFile::remove(path))
                ++gone;
            else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                // The name holds the person's name: the log keeps the visit's ID alone.
                WriteLog(
                    QStringLiteral("A picture of visit %1 could not be removed.").arg(visitId));
            continue;
        }
        ExecResult done;
        if (StationError e = RunSQL(QStringLiteral("DELETE FROM VisitPictures WHERE VisitID = ? "
                                                   "AND FileName = ?"),
                                    {visitId, name}, &done);
            e.isError()) {
            WriteLog(QStringLiteral("A picture of visit %1 could not be removed.").arg(visitId));
            // Only the first database error is kept and returned; the remaining names are still
            // tried.
            if (!failure.isError())
                failure = e;
            continue;
        }
        // A row that was already gone adds 0.
        gone += done.rowsAffected;
    }
    if (removed)
        *removed = gone;
    return failure;
}

StationError RemoveAllPictures(int* removed) {
    if (!PicturesInDatabase()) {
        // On the file desk every file of the folder is removed, including files not named for a
        // visit. Failures are neither counted nor reported, and the call always succeeds.
        const QStringList files =
            QDir(PhotosFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        int gone = 0;
        for (const QString& name : files) {
            if (QFile::remove(PhotosFolder() + name))
                ++gone;
        }
        if (removed)
            *removed = gone;
        return {};
    }
    ExecResult done;
    // Removes every row of the table, that is, the pictures of every desk of the site.
    if (StationError e = RunSQL(QStringLiteral("DELETE FROM VisitPictures"), {}, &done);
        e.isError())
        return e;
    if (removed)
        *removed = done.rowsAffected;
    return {};
}

StationError RefreshPictureCache(QString* folder) {
    // On the file desk the photos folder itself is handed back, and nothing is copied.
    if (!PicturesInDatabase()) {
        *folder = PhotosFolder();
        return {};
    }
    const QString cache = PictureCacheFolder();
    if (QString why; !MakePrivateFolders(cache, &why))
        return fileError(cache, why);
    // `kept` holds the valid names on the server, and `missing` those whose cache file must be
    // written again.
    QSet<QString> kept;
    QStringList missing;
    const QStringList present =
        QDir(cache).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The size comes with the name at no cost to the server; a picture replaced under its name
    // (a restore of another backup) differs in it nearly always.
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT FileName, octet_length(Picture) "
                                                       "FROM VisitPictures"),
                                        &rows);
        e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString name = rows.value(row, 0).toString();
        // Invalid names are neither kept nor written, so any cache file under such a name is
        // removed below.
        if (VisitOfPicture(name) <= 0 || !plainName(name))
            continue;
        kept.insert(name);
        const QFileInfo file(cache + name);
        // An absent file, a link, or a size mismatch (for example a cached 10240 bytes against
        // 10500 on the server) puts the name on the list to be rewritten.
        if (!file.isFile() || file.isSymLink() || file.size() != rows.value(row, 1).toLongLong())
            missing.append(name);
    }
    // Removes cached files of pictures the server no longer has; a removal that fails is ignored.
    for (const QString& name : present) {
        if (!kept.contains(name))
            QFile::remove(cache + name);
    }
    for (const QString& name : std::as_const(missing)) {
        // Each missing picture is read again from the server, one query per picture. The first
        // failure stops the loop and leaves `folder` unset.
        if (StationError e = WritePictureFile(name, cache + name); e.isError())
            return e;
    }
    *folder = cache;
    return {};
}

} // namespace zelkora::db
