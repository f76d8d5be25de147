/*
 * Finds and removes visit pictures in the station's photos folder by reading the visit ID from the
 * front of each file name. PicturesByVisit groups the whole folder by that ID, PicturesOfVisit
 * narrows the listing with a name filter and then rechecks each name with the same reading, and
 * RemovePictures deletes names given relative to PhotosFolder(), such as those the other two
 * return.
 */
#include "maintenance/visitpictures.h"

#include "foundation/log.h"
#include "foundation/stationfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelkora::maintenance {

namespace {

// The visit ID a picture's name begins with; 0 for a name of another kind.
qint64 visitOf(const QString& name) {
    // An index of -1 (no underscore) or 0 (a name starting with "_") gives 0. For "42_Ann.jpg" the
    // part "42" gives 42; "abc_x.jpg" fails to parse and "0_x.jpg" is not positive, so both give
    // 0.
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore <= 0)
        return 0;
    bool ok = false;
    const qint64 id = QStringView(name).left(underscore).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

} // namespace

QString PhotosFolder() {
    return GetAppPath() + QStringLiteral("photos/");
}

QHash<qint64, QStringList> PicturesByVisit() {
    QHash<qint64, QStringList> pictures;
    const QStringList names =
        QDir(PhotosFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (const qint64 id = visitOf(name); id > 0)
            pictures[id].append(name);
    }
    return pictures;
}

QStringList PicturesOfVisit(qint64 visitId) {
    // The wildcard "<id>_*" narrows the listing; the loop below keeps only names visitOf reads as
    // exactly this ID.
    const QStringList names = QDir(PhotosFolder())
                                  .entryList({QString::number(visitId) + QStringLiteral("_*")},
                                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList own;
    for (const QString& name : names) {
        if (visitOf(name) == visitId)
            own.append(name);
    }
    return own;
}

int RemovePictures(const QStringList& names) {
    const QString folder = PhotosFolder();
    int removed = 0;
    for (const QString& name : names) {
        // A name already gone is neither counted nor logged: only a file that is still there after
        // a failed remove is reported.
        if (QFile::remove(folder + name))
            ++removed;
        else if (QFileInfo::exists(folder + name))
            WriteLog(QStringLiteral("The picture %1 could not be removed.").arg(folder + name));
    }
    return removed;
}

} // namespace zelkora::maintenance
