#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelkora::maintenance {

// The pictures of visits in the station's "photos" folder: the check-in saves a visit's photo as
// "<badge ID>_<name>.jpg" and its ID scan as "<badge ID>_<name>_ID.jpg", so a
// picture belongs to the visit whose ID begins its name.

// The station's "photos" folder, ending in "/".
QString PhotosFolder();

// Every picture of the "photos" folder whose name begins with a visit ID and "_", by that ID.
QHash<qint64, QStringList> PicturesByVisit();

// The pictures of one visit (file names within PhotosFolder()).
QStringList PicturesOfVisit(qint64 visitId);

// Removes the named files of the "photos" folder; returns how many went. A file that cannot be
// removed is logged and counted out.
int RemovePictures(const QStringList& names);

} // namespace zelkora::maintenance
