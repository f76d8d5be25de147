/*
 * Tests the lock that lets only one copy of a station run, keyed on the station folder. The
 * fixture points TMPDIR at a folder under the test root that plays the machine's shared temporary
 * folder, and restores the caller's value afterwards. The tests then check that the lock never
 * lands there and that its folder belongs to the effective user. A second copy refused by a
 * running one is told apart from a lock that could not be placed by an empty error(). Cases that
 * need a folder owned by another user run only as root.
 */
#include "foundation/singleinstance.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkora {
namespace {

class SingleInstanceTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // The shared temporary folder of the machine, as other users see it.
        sharedTemp = root() + QStringLiteral("/tmp");
        QDir().mkpath(sharedTemp);
        // These permissions open the folder to every user, like the shared temporary folder the
        // lock must stay out of.
        QFile::setPermissions(sharedTemp, QFileDevice::Permissions(0x7777));
        // qgetenv gives a null array when TMPDIR was unset, so TearDown can unset it again rather
        // than leave it set but empty.
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", sharedTemp.toLocal8Bit());
    }
    void TearDown() override {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
        StationTest::TearDown();
    }

    // The lock must sit in a folder of ours that no one else may write.
    static void expectPrivate(const QString& lockPath) {
        struct stat info {};
        // It checks the folder holding the lock, not the lock file itself; if stat fails, the
        // assertion ends this helper.
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(lockPath).path()).constData(), &info), 0)
            << lockPath.toStdString();
        EXPECT_EQ(info.st_uid, ::geteuid()) << lockPath.toStdString();
        EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << lockPath.toStdString();
    }

    QString sharedTemp;
    QByteArray savedTmp;
};

TEST_F(SingleInstanceTest, SecondCopyOfTheSameStationIsRefused) {
    SingleInstance first(stationDir());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.lockPath().startsWith(runtimeDir()));

    SingleInstance second(stationDir());
    EXPECT_FALSE(second.acquire());
    // A refusal leaves error() empty; a non-empty error is kept for a lock that could not be
    // placed at all.
    EXPECT_TRUE(second.error().isEmpty()) << second.error().toStdString();
    EXPECT_TRUE(first.acquire()) << "the refused copy must not disturb the running one";

    // A different station folder gets a lock of its own, so a copy running elsewhere does not
    // block it.
    SingleInstance otherStation(root() + QStringLiteral("/elsewhere/"));
    EXPECT_TRUE(otherStation.acquire());
}

TEST_F(SingleInstanceTest, LockIsFreedWhenTheCopyEnds) {
    QString path;
    {
        SingleInstance first(stationDir());
        ASSERT_TRUE(first.acquire());
        path = first.lockPath();
    }
    // Destroying the holder removes the lock file, so the next copy can take the lock.
    EXPECT_FALSE(QFileInfo::exists(path));
    SingleInstance next(stationDir());
    EXPECT_TRUE(next.acquire());
}

TEST_F(SingleInstanceTest, UnusableRuntimeFolderStillGivesAPrivateWorkingLock) {
    const QString file = root() + QStringLiteral("/runtime-file");
    writeFile(file, "x");
    const QString open = root() + QStringLiteral("/runtime-open");
    QDir().mkpath(open);
    QFile::setPermissions(open, QFileDevice::Permissions(0x7777));
    const QString foreign = root() + QStringLiteral("/runtime-foreign");
    QDir().mkpath(foreign);
    QFile::setPermissions(foreign,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only root can hand a folder to another user.
    const bool canGiveAway =
        ::geteuid() == 0 && ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;

    struct Case {
        const char* what;
        QString runtime;
    };
    const Case cases[] = {{"unset", QString()},
                          {"relative", QStringLiteral("runtime")},
                          {"missing", root() + QStringLiteral("/no-such-folder")},
                          {"a file", file},
                          {"writable by everyone", open},
                          {"another user's", foreign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtime == foreign && !canGiveAway)
            continue;
        if (c.runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());

        SingleInstance first(stationDir());
        ASSERT_TRUE(first.acquire()) << first.error().toStdString();
        EXPECT_FALSE(first.lockPath().startsWith(sharedTemp)) << first.lockPath().toStdString();
        // QString::startsWith with an empty prefix is always true, so the unset case compares
        // against a newline, which no lock path starts with.
        EXPECT_FALSE(
            first.lockPath().startsWith(c.runtime.isEmpty() ? QStringLiteral("\n") : c.runtime));
        expectPrivate(first.lockPath());
        SingleInstance second(stationDir());
        EXPECT_FALSE(second.acquire());
        // In every case a second copy is still refused without an error, so the lock that was
        // moved elsewhere still keeps copies apart.
        EXPECT_TRUE(second.error().isEmpty());
    }
}

TEST_F(SingleInstanceTest, StaleLockPlantedInTheSharedTempFolderDoesNotStopTheStation) {
    // Another user's plant in the shared temporary folder: the per-user runtime folder a missing
    // $XDG_RUNTIME_DIR would be replaced with, taken first, and a lock under the predictable name
    // beside it, held by a live process.
    qunsetenv("XDG_RUNTIME_DIR");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const QString taken =
        sharedTemp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name);
    QDir().mkpath(taken);
    if (::geteuid() != 0 || ::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "only root can hand a folder to another user";
    // Builds the lock name a station would use in the shared folder: the first 16 hex digits of
    // the SHA-1 of the cleaned station path.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(stationDir()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QLockFile planted(sharedTemp + QStringLiteral("/zelkora-") + QString::fromLatin1(hash) +
                      QStringLiteral(".lock"));
    // The test process holds this lock itself, so it counts as held by a live process.
    ASSERT_TRUE(planted.tryLock(0));

    SingleInstance station(stationDir());
    EXPECT_TRUE(station.acquire()) << station.lockPath().toStdString();
    expectPrivate(station.lockPath());
}

TEST_F(SingleInstanceTest, LockThatCannotBePlacedIsNamedNotTakenForARunningCopy) {
    qunsetenv("XDG_RUNTIME_DIR");
    writeFile(root() + QStringLiteral("/blocker"), "x");
    const QString station = root() + QStringLiteral("/blocker/station/");
    SingleInstance instance(station);
    EXPECT_FALSE(instance.acquire());
    // The error names the folder without its trailing slash and includes the system's reason,
    // unlike a plain refusal.
    EXPECT_TRUE(instance.error().contains(root() + QStringLiteral("/blocker/station")))
        << instance.error().toStdString();
    EXPECT_TRUE(instance.error().contains(QStringLiteral("Not a directory")))
        << instance.error().toStdString();
}

} // namespace
} // namespace zelkora
