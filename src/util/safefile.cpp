#include "util/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zelkora {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Opens `path` for appending without following a link, and only when it is a regular file;
// -1 with errno otherwise (ELOOP for a link, EINVAL for another kind of file).
int openRegularForAppend(const QByteArray& path, int extraFlags) {
    // O_NONBLOCK: a planted FIFO must not block the open; it has no effect on regular files.
    const int fd =
        ::open(path.constData(),
               O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | extraFlags, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

ReplacingFile::ReplacingFile(QString path, QFileDevice::Permissions permissions)
    : m_path(std::move(path))
    , m_permissions(permissions) {}

bool ReplacingFile::open() {
    m_error.clear();
    // Created beside the target (so the rename stays on one file system), exclusively and
    // owner-only by QTemporaryFile, under a name no one can guess.
    m_file.setFileTemplate(m_path + QStringLiteral(".XXXXXX"));
    m_file.setAutoRemove(true);
    return m_file.open();
}

void ReplacingFile::setModified(const QDateTime& when) {
    m_modified = when;
}

bool ReplacingFile::sync() {
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("The file was not opened.");
        return false;
    }
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
        m_error =
            m_file.error() != QFileDevice::NoError ? m_file.errorString() : systemError(errno);
        return false;
    }
    return true;
}

bool ReplacingFile::commit() {
    if (!sync())
        return false;
    // After the last write, which would move the time again.
    if (m_modified.isValid() &&
        !m_file.setFileTime(m_modified, QFileDevice::FileModificationTime)) {
        m_error = m_file.errorString();
        return false;
    }
    if (!m_file.setPermissions(m_permissions)) {
        m_error = m_file.errorString();
        return false;
    }
    const QByteArray from = QFile::encodeName(m_file.fileName());
    const QByteArray to = QFile::encodeName(m_path);
    m_file.close();
    // rename() replaces whatever is at the target's name, a symbolic link included, without
    // following it.
    if (::rename(from.constData(), to.constData()) != 0) {
        m_error = systemError(errno);
        return false; // the temporary file is removed with this object
    }
    m_file.setAutoRemove(false);
    return true;
}

QString WriteTarget(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

QFileDevice::Permissions KeptPermissions(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return kPrivateFile;
    // The "user" bits describe the current user's access, not the file's mode.
    return info.permissions() &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

bool MakePrivateFolders(const QString& path, QString* why) {
    QStringList missing;
    for (QString p = QDir::cleanPath(path); !QFileInfo::exists(p); p = QFileInfo(p).path())
        missing.prepend(p);
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("the folder %1 cannot be created (%2)")
                       .arg(folder, systemError(errno));
            return false;
        }
    }
    if (!QFileInfo(path).isDir()) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    return true;
}

bool AppendToFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    int fd = openRegularForAppend(name, O_CREAT);
    if (fd < 0 && (errno == ELOOP || errno == EINVAL)) {
        // Something other than our file is at the name: replace it, never write through it.
        ::unlink(name.constData());
        fd = openRegularForAppend(name, O_CREAT | O_EXCL);
    }
    const auto fail = [&](int code) {
        if (error)
            *error = systemError(code);
        return false;
    };
    if (fd < 0)
        return fail(errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(code);
        }
        written += n;
    }
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

} // namespace zelkora
