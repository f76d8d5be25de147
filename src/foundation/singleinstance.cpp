#include "foundation/singleinstance.h"

#include "util/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkora {

namespace {

QString systemError(int number) {
    return QString::fromLocal8Bit(strerror(number));
}

// A folder only this user can write: a real folder (not a link), ours, with no group or other
// write permission. Otherwise `why` says what is wrong.
bool isPrivateFolder(const QString& path, QString* why) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *why = QStringLiteral("%1 (%2)").arg(path, systemError(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to user id %2").arg(path).arg(info.st_uid);
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = QStringLiteral("%1 may be written by other users").arg(path);
        return false;
    }
    return true;
}

// The station folder, made (mode 0700) when it does not exist yet: start-up takes the lock
// before the folder is provisioned.
bool makeStationFolder(const QString& path, QString* why) {
    if (!MakePrivateFolders(path, why))
        return false;
    return isPrivateFolder(QDir::cleanPath(path), why);
}

QString lockFileFor(const QString& stationPath, QString* why) {
    const QString station = QDir::cleanPath(stationPath);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString unusable;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        isPrivateFolder(QDir::cleanPath(runtime), &unusable)) {
        const QByteArray hash =
            QCryptographicHash::hash(station.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        return QDir::cleanPath(runtime) + QStringLiteral("/zelkora-") + QString::fromLatin1(hash) +
               QStringLiteral(".lock");
    }
    if (!makeStationFolder(station, why))
        return {};
    return station + QStringLiteral("/.instance-") + QSysInfo::machineHostName() +
           QStringLiteral(".lock");
}

} // namespace

SingleInstance::SingleInstance(const QString& stationPath) {
    QString why;
    const QString path = lockFileFor(stationPath, &why);
    if (path.isEmpty()) {
        m_error = QStringLiteral("The lock of the station folder %1 cannot be kept: %2.")
                      .arg(QDir::toNativeSeparators(stationPath), why);
        return;
    }
    m_lock = std::make_unique<QLockFile>(path);
    // Never stale by age: a live copy keeps its lock however long it runs.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    if (!m_lock)
        return false;
    if (m_lock->isLocked() || m_lock->tryLock(0)) {
        m_error.clear();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // QLockFile keeps no system error; the folder's own answer names it.
        const QString folder = QFileInfo(m_lock->fileName()).path();
        const int number = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
        m_error = QStringLiteral("The lock file %1 cannot be created: %2.")
                      .arg(QDir::toNativeSeparators(m_lock->fileName()),
                           number != 0 ? systemError(number) : QStringLiteral("unknown error"));
    }
    return false;
}

QString SingleInstance::lockPath() const {
    return m_lock ? m_lock->fileName() : QString();
}

} // namespace zelkora
