#pragma once

#include "util/error.h"
#include "util/errorcodes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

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

// Held by the backup, the restore, the purge and the erasure while they work on the database
// file and the pictures, so that one of them never sees another's half-done work. Taken on the
// thread that does the work, never on the user-interface thread while a worker could wait for it.
std::mutex& DataLifecycleMutex();

// The error number of data-lifecycle work refused because another one holds the mutex.
using zelkora::kErrLifecycleBusy;
// That refusal, from `routine`: nothing was changed.
StationError LifecycleBusy(const QString& routine);

} // namespace zelkora::maintenance
