#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <QTemporaryFile>

namespace zelkora {

// Owner read and write only: the mode of every file the station creates.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes a file as a whole: the bytes go into a new file beside the target, which is renamed
// over the target's name on commit. A symbolic link planted at that name is replaced by the new
// file, never followed, so the link's target is not touched; without a commit (an error, or
// destruction first) the target stays as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(QString path, QFileDevice::Permissions permissions = kPrivateFile);

    // Creates the new file; false with errorString() when the folder cannot be written.
    bool open();
    // Where the bytes go, once open() succeeded.
    QIODevice& device() { return m_file; }
    // The modification time the result is to have; applied by commit().
    void setModified(const QDateTime& when);
    // Flushes the bytes to disk, so that a later commit() has little left to do.
    bool sync();
    // Flushes the bytes to disk, gives the file its permissions and renames it over the target.
    bool commit();
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }

private:
    QString m_path;
    QFileDevice::Permissions m_permissions;
    QDateTime m_modified;
    QTemporaryFile m_file;
    QString m_error;
};

// The file a settings-like file at `path` is written to, as QSaveFile would: the target of a
// symbolic link at `path`, else `path` itself.
QString WriteTarget(const QString& path);

// The permissions a rewrite of the file at `path` keeps: those of the file there (what its owner
// set survives the rewrite), or owner-only for a new file.
QFileDevice::Permissions KeptPermissions(const QString& path);

// Creates the folder `path` and any missing parents with mode 0700 (one that exists is kept as it
// is). False with `why` naming the folder that could not be made, or `path` when it is no folder.
bool MakePrivateFolders(const QString& path, QString* why);

// Appends `bytes` to the regular file at `path`, creating it owner-only when missing. A
// symbolic link or any other non-regular file at `path` is replaced by a new file instead of
// being written through. False with `error` set when the file cannot be written.
bool AppendToFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace zelkora
