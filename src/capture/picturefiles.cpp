#include "capture/picturefiles.h"

#include "foundation/log.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace zelkora::capture {

namespace {

// Good quality, as the original's compression factors 24 and 30 gave: the face and the print of
// an ID card stay sharp, at a modest file size.
constexpr int kJpegQuality = 90;

StationError pictureError(const QString& path, const QString& cause) {
    return {kErrFileAccess,
            QStringLiteral("Path/File access error: ") + path + QStringLiteral(" (") + cause +
                QLatin1Char(')'),
            QStringLiteral("SaveJpeg")};
}

} // namespace

void CreateFolders(const QString& filePath) {
    const QStringList pieces = filePath.split(QLatin1Char('/'));
    if (pieces.size() < 2)
        return;
    QString folder = pieces.first();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        folder += QLatin1Char('/') + pieces.at(i);
        if (pieces.at(i).isEmpty())
            continue; // a doubled "/" names the same folder again
        // Owner-only whatever the umask: the photos and ID scans are personal data.
        const bool created = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
        WriteLog(folder +
                 (created ? QStringLiteral(" created.") : QStringLiteral(" not created.")));
    }
}

StationError EncodeJpeg(const QImage& picture, QByteArray* jpeg, const QString& what) {
    if (picture.isNull())
        return pictureError(what, QStringLiteral("no picture"));
    jpeg->clear();
    QBuffer buffer(jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", kJpegQuality))
        return pictureError(what, QStringLiteral("the picture could not be encoded"));
    return {};
}

StationError SaveJpeg(const QImage& picture, const QString& path) {
    if (picture.isNull())
        return pictureError(path, QStringLiteral("no picture"));
    // A link planted at the photo's name is replaced, never written through.
    ReplacingFile file(path);
    if (!file.open())
        return pictureError(path, file.errorString());
    if (!picture.save(&file.device(), "JPEG", kJpegQuality))
        return pictureError(path, QStringLiteral("the picture could not be encoded"));
    if (!file.commit())
        return pictureError(path, file.errorString());
    return {};
}

} // namespace zelkora::capture
