#include "foundation/stationfolder.h"

#include "devices/clock.h"
#include "util/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zelkora {

namespace {

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isDir(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString systemError(int number) {
    return QString::fromLocal8Bit(strerror(number));
}

// Undoes a provisioning that failed half-way: what this run created, newest first. Only paths
// this process made itself are ever listed, so nothing another station made is removed.
class ProvisionJournal {
public:
    void created(const QString& path) { m_created.prepend(path); }
    void rollback() {
        for (const QString& path : std::as_const(m_created)) {
            if (QFileInfo(path).isDir())
                QDir().rmdir(path); // only when empty: never what another process put there
            else
                QFile::remove(path);
        }
        m_created.clear();
    }

private:
    QStringList m_created;
};

// Creates every missing folder of `path`, recording each in the journal. A folder another
// process creates at the same moment is used, not recorded. On failure `why` has the cause.
bool makeFolders(const QString& path, ProvisionJournal& journal, QString* why) {
    QStringList missing;
    for (QString p = QDir::cleanPath(path); !QFileInfo::exists(p); p = QFileInfo(p).path())
        missing.prepend(p);
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) {
            journal.created(folder);
            continue;
        }
        const int number = errno;
        if (number == EEXIST && QFileInfo(folder).isDir())
            continue;
        *why = QStringLiteral("the folder %1 cannot be created (%2)")
                   .arg(QDir::toNativeSeparators(folder), systemError(number));
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        *why = QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// Copies `source` to `target` through a temporary name beside it, never over a file already
// there (`made` tells); mode 0600. On failure nothing is left and `why` holds the system's reason
// (Qt's own copy reports a full disk as "Unknown error").
bool copyFile(const QString& source, const QString& target, bool* made, QString* why) {
    *made = false;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QByteArray part = to + ".part-" + QByteArray::number(QCoreApplication::applicationPid());
    int number = 0;
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = QStringLiteral("%1 cannot be read (%2)")
                   .arg(QDir::toNativeSeparators(source), systemError(errno));
        return false;
    }
    const int out = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        number = errno;
    } else {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                number = got < 0 ? errno : 0;
                break;
            }
            for (ssize_t done = 0; done < got && number == 0;) {
                const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
                if (put < 0 && errno != EINTR)
                    number = errno;
                else if (put > 0)
                    done += put;
            }
            if (number != 0)
                break;
        }
        if (number == 0 && ::fsync(out) != 0)
            number = errno;
        if (::close(out) != 0 && number == 0)
            number = errno;
        // link() never replaces: a file already there is kept.
        if (number == 0) {
            if (::link(part.constData(), to.constData()) == 0)
                *made = true;
            else if (errno != EEXIST)
                number = errno;
        }
        ::unlink(part.constData());
    }
    ::close(in);
    if (number != 0) {
        *why = QStringLiteral("%1 cannot be copied to %2 (%3)")
                   .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target),
                        systemError(number));
        return false;
    }
    return true;
}

// The lock every station provisioning one folder takes, so that only one of several desks
// starting together builds it and the others find it complete. flock is released by the kernel
// when its holder dies, and works on local and network folders alike.
class ProvisionLock {
    static constexpr std::chrono::milliseconds kLockPoll{50};

public:
    ProvisionLock() = default;
    ProvisionLock(const ProvisionLock&) = delete;
    ProvisionLock& operator=(const ProvisionLock&) = delete;
    ~ProvisionLock() { release(); }

    // Takes the lock file `path`. A holder that finished removes the file before it lets go, so
    // a lock taken on a file no longer at `path` is taken again. `folderGone` is set when the
    // folder itself vanished (a failed provisioning removed it); the caller makes it again.
    bool acquire(const QString& path, std::chrono::milliseconds bound, bool* folderGone,
                 QString* why) {
        *folderGone = false;
        const auto giveUpAt = std::chrono::steady_clock::now() + bound;
        const QByteArray local = QFile::encodeName(path);
        for (;;) {
            m_fd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd < 0) {
                const int number = errno;
                if (number == ENOENT) {
                    *folderGone = true;
                    return false;
                }
                *why = QStringLiteral("the lock file %1 cannot be created (%2)")
                           .arg(QDir::toNativeSeparators(path), systemError(number));
                return false;
            }
            // Provisioning takes seconds; a holder that keeps the lock far longer is stuck, and
            // this start says so instead of waiting with it.
            int rc;
            while ((rc = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 &&
                   (errno == EINTR || errno == EWOULDBLOCK) &&
                   std::chrono::steady_clock::now() < giveUpAt)
                std::this_thread::sleep_for(kLockPoll);
            if (rc != 0) {
                const int number = errno;
                release();
                *why =
                    number == EWOULDBLOCK
                        ? QStringLiteral("another start of the station has held the lock "
                                         "file %1 for more than %2 seconds")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count())
                        : QStringLiteral("the lock file %1 cannot be locked (%2)")
                              .arg(QDir::toNativeSeparators(path), systemError(number));
                return false;
            }
            struct stat held {};
            struct stat named {};
            if (::fstat(m_fd, &held) == 0 && ::stat(local.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_path = local;
                return true;
            }
            release();
        }
    }

    // Removes the lock file while still holding it, then lets go: a waiter sees the file gone and
    // starts over, so nothing is left in the folder.
    void release() {
        if (m_fd < 0)
            return;
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
        m_path.clear();
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
};

} // namespace

QString GetAppPath() {
    const QString home = qEnvironmentVariable("ZELKORA_HOME");
    if (!home.isEmpty())
        return withSlash(home);
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("zelkora/");
}

QString InstalledDataPath() {
    const QString fromEnvironment = qEnvironmentVariable("ZELKORA_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return withSlash(fromEnvironment);
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zelkora");
    if (QCoreApplication::instance() && isDir(besideProgram))
        return withSlash(QDir::cleanPath(besideProgram));
    const QString installed = QStringLiteral(ZELKORA_INSTALLED_DATA_DIR);
    if (isDir(installed))
        return withSlash(installed);
    return withSlash(QStringLiteral(ZELKORA_BUILD_DATA_DIR));
}

QString MachinePath() {
    const QString machine = qEnvironmentVariable("ZELKORA_MACHINE_DIR");
    if (!machine.isEmpty())
        return withSlash(machine);
    return GetAppPath() + QStringLiteral("registry/");
}

ProvisionResult ProvisionStationFolder(QString* error, const ProvisionStep& extra,
                                       std::chrono::milliseconds lockWait) {
    const QString station = GetAppPath();
    const QString marker = station + QLatin1String(kProvisionedMarker);
    if (QFileInfo::exists(marker))
        return ProvisionResult::AlreadyProvisioned;

    // Folders made before the lock (the station folder and its parents) and files made under it.
    ProvisionJournal outer;
    ProvisionJournal inner;
    ProvisionLock lock;
    auto fail = [&](const QString& what) {
        inner.rollback();
        lock.release();
        outer.rollback();
        if (error)
            *error = QStringLiteral("The station folder %1 could not be prepared: %2.")
                         .arg(QDir::toNativeSeparators(station), what);
        return ProvisionResult::Failed;
    };

    QString why;
    for (bool folderGone = true; folderGone;) {
        if (!makeFolders(station, outer, &why))
            return fail(why);
        if (!lock.acquire(station + QLatin1String(kProvisionLock), lockWait, &folderGone, &why) &&
            !folderGone)
            return fail(why);
    }
    // Another desk may have finished while this one waited.
    if (QFileInfo::exists(marker))
        return ProvisionResult::AlreadyProvisioned;

    // Installed defaults; files already there (a station repairing itself) are kept.
    const QString data = InstalledDataPath();
    QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = station + source.mid(data.size());
        if (QFileInfo::exists(target))
            continue;
        if (!makeFolders(QFileInfo(target).path(), inner, &why))
            return fail(why);
        bool made = false;
        if (!copyFile(source, target, &made, &why))
            return fail(why);
        if (made)
            inner.created(target);
    }

    if (!makeFolders(station + QStringLiteral("photos"), inner, &why))
        return fail(why);

    if (extra) {
        QStringList created;
        const bool ok = extra(station, &created, &why);
        for (const QString& path : std::as_const(created))
            inner.created(path);
        if (!ok)
            return fail(why);
    }

    // The marker goes last: without it the next start provisions again.
    ReplacingFile out(marker);
    const QByteArray stamp = "Provisioned " +
                             Clock::current().now().toString(Qt::ISODate).toUtf8() +
                             " by Zelkora " ZELKORA_VERSION "\n";
    errno = 0;
    if (!out.open() || out.device().write(stamp) != stamp.size() || !out.commit()) {
        const int number = errno;
        return fail(QStringLiteral("the marker %1 cannot be written (%2)")
                        .arg(QDir::toNativeSeparators(marker),
                             number != 0 ? systemError(number) : out.errorString()));
    }
    return ProvisionResult::Provisioned;
}

} // namespace zelkora
