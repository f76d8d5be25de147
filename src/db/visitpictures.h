#pragma once

#include "util/error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelkora::db {

// The pictures of visits. A visit's photo is named "<badge ID>_<name>.jpg" and its ID scan
// "<badge ID>_<name>_ID.jpg", so a picture belongs to the visit whose ID begins its name.
//
// Where they live follows the engine in force: on the station's SQLite file they are files of
// the station's "photos" folder, as they always were; on a server they are rows of the table
// VisitPictures (VisitID, FileName, Picture), which every desk of the site reads, and which go
// with their visit when it is deleted. Callers never look at the folder themselves.

// The station's "photos" folder, ending in "/" (the SQLite desk's pictures).
QString PhotosFolder();
// A folder of the station's own where pictures kept on a server are written out as files for
// programs that show files (Reports > Photos, the badge's photo), ending in "/". Its content is
// a copy, replaced freely.
QString PictureCacheFolder();
// True when the pictures are kept in the database (a server) rather than in PhotosFolder().
bool PicturesInDatabase();

// The visit ID a picture's name begins with; 0 for a name of another kind.
qint64 VisitOfPicture(const QString& name);

// Whether the picture `name` is one of the visit `visitId` whose stored name is `visitName`: its
// photo "<ID>_<name>.jpg" or its ID scan "<ID>_<name>_ID.jpg", the name without the characters
// a file name cannot hold. The ID alone is not enough: after a restore two people may have
// carried one ID, and a picture named for the other is never theirs to export, restore or
// remove.
bool PictureBelongsTo(const QString& name, qint64 visitId, const QString& visitName);
// Of `names`, those that belong to the visit `visitId` named `visitName`.
QStringList PicturesBelongingTo(const QStringList& names, qint64 visitId, const QString& visitName);

// Stores `jpeg` as the picture `name` of visit `visitId` (a name VisitOfPicture gives that ID,
// else an error), replacing a picture of that name. On the file it is written whole under the
// photos folder (owner-only, never through a link); on a server it is a row of VisitPictures,
// which refuses a visit that does not exist. `localPath`, when given, receives a file that holds
// the picture (the photo itself, or its copy in the cache folder).
StationError StorePicture(qint64 visitId, const QString& name, const QByteArray& jpeg,
                          QString* localPath = nullptr);

// Every picture, by visit ID (names sorted).
StationError ListPictures(QHash<qint64, QStringList>* byVisit);
// The pictures of the visits `visitIds`, by visit ID; visits without pictures are left out.
StationError PicturesOfVisits(const QList<qint64>& visitIds, QHash<qint64, QStringList>* byVisit);
// The pictures of one visit (names sorted).
StationError PicturesOfVisit(qint64 visitId, QStringList* names);

// The bytes of the picture `name` (of the visit its name begins with).
StationError ReadPicture(const QString& name, QByteArray* jpeg);
// Writes the picture `name` into a new file `path` (owner-only; an existing file or a link at
// `path` is replaced, never written through).
StationError WritePictureFile(const QString& name, const QString& path);

// Removes the named pictures; `removed` counts those that went. A picture that cannot be
// removed is logged by its visit ID alone and left out of the count.
StationError RemovePictures(const QStringList& names, int* removed = nullptr);
// Removes every picture of the station (the file desk's folder) or of the site (a server).
StationError RemoveAllPictures(int* removed = nullptr);

// Writes every picture kept on the server into PictureCacheFolder(), removing files of pictures
// no longer there, and hands back the folder; on the file desk, PhotosFolder() as it is.
StationError RefreshPictureCache(QString* folder);

} // namespace zelkora::db
