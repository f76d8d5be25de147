/*
 * File and value helpers shared by the windows: existence and folder checks with wildcard support,
 * deletion, and whole-file text reading and writing that report through StationError. It also
 * holds file-name cleaning, null defaults and the web-cam check against programState().
 */
#include "foundation/sharedroutines.h"

#include "foundation/log.h"
#include "foundation/programstate.h"
#include "util/errorcodes.h"
#include "util/safefile.h"
#include "util/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelkora {

namespace {
bool hasWildcards(const QString& path) {
    // Only these two characters switch FileExists to a folder listing; every other character is
    // matched literally.
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}
} // namespace

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    // A plain path is a direct check. isSymLink adds links whose target is gone, which exists()
    // reports as missing because it follows the link.
    if (!hasWildcards(path))
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    const QFileInfo info(path);
    const QDir folder = info.dir();
    return !folder
                .entryList({info.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::CaseSensitive | QDir::NoDotAndDotDot)
                .isEmpty();
}

bool IsFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void RemoveFile(const QString& path) {
    QFile::remove(path);
    WriteLog(QStringLiteral("Just Killed file ") + path);
}

std::optional<QString> ReadTextFile(const QString& path, StationError* error) {
    QFile file(path);
    // Both a missing file and a refused open report kErrFileNotFound.
    if (!FileExists(path) || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = {kErrFileNotFound, QStringLiteral("File not found"),
                      QStringLiteral("ReadTextFile")};
        return std::nullopt;
    }
    return decodeText(file.readAll());
}

bool WriteTextFile(const QString& path, const QString& text, StationError* error) {
    // Replaced as a whole: a link planted at the name is replaced, not written through.
    ReplacingFile file(path);
    // The file always ends with CR LF after the text, even when the text is empty.
    const QByteArray bytes = text.toUtf8() + "\r\n";
    // A short write counts as failure. If any step fails the error takes file.errorString(), and
    // true is returned only after commit() succeeds.
    if (file.open() && file.device().write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = {kErrFileAccess, QStringLiteral("Path/File access error: ") + file.errorString(),
                  QStringLiteral("WriteTextFile")};
    return false;
}

QString StripFileNameChars(QString text) {
    // The ten characters are removed wherever they occur, not replaced: "a/b:c" becomes "abc".
    for (const char c : {'\\', '/', ':', '*', '?', '<', '>', '|', ',', '"'})
        text.remove(QLatin1Char(c));
    return text;
}

QVariant NullToDefault(const QVariant& value, const QVariant& fallback) {
    return value.isNull() ? fallback : value;
}

bool WebCamUsable(bool wanted) {
    // The shared flag is read on every call, so a change to programState() after start-up takes
    // effect at once.
    return wanted && programState().webCamAvailable;
}

int GetWindowsVersion() {
    return 3;
}

} // namespace zelkora
