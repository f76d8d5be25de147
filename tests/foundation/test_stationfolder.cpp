/*
 * Checks how the station folder is found and how it is filled on first start. The fixture builds a
 * data folder and passes it through ZELKORA_DATA_DIR. ProvisionStationFolder is expected to copy
 * the data files, create a photos folder and write a marker; once the marker exists, later calls
 * return AlreadyProvisioned. Starts share a lock file in the station folder and give up after a
 * time limit. On failure, the run is expected to remove what it created, including files that a
 * caller-supplied ProvisionStep reports in its list.
 */
#include "foundation/stationfolder.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelkora {
namespace {

class StationFolderTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        dataDir = root() + QStringLiteral("/data/");
        // The CRLF content lets the first-start test compare the copy byte for byte.
        writeFile(dataDir + QStringLiteral("orvsecurity.ini"), "[Layout]\r\n");
        writeFile(dataDir + QStringLiteral("CompLogo.bmp"), "BM");
        // A file in a subfolder shows that nested data files are copied too.
        writeFile(dataDir + QStringLiteral("sounds/LoginRFID.wav"), "RIFF");
        qputenv("ZELKORA_DATA_DIR", dataDir.toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("ZELKORA_DATA_DIR");
        StationTest::TearDown();
    }
    // The marker name is appended directly, so it sits inside the station folder only because
    // stationDir() ends in a slash.
    QString marker() const { return stationDir() + QLatin1String(kProvisionedMarker); }

    QString dataDir;
};

TEST_F(StationFolderTest, AppPathEndsInOneSlash) {
    struct Case {
        const char* home;
        const char* expected;
    };
    // A home with or without a trailing slash yields exactly one, and the root folder stays a
    // single slash.
    const Case cases[] = {{"/srv/desk", "/srv/desk/"}, {"/srv/desk/", "/srv/desk/"}, {"/", "/"}};
    for (const Case& c : cases) {
        qputenv("ZELKORA_HOME", c.home);
        EXPECT_EQ(GetAppPath(), QString::fromLatin1(c.expected));
    }
    qunsetenv("ZELKORA_HOME");
    // With ZELKORA_HOME unset, the path falls back to a zelkora folder under XDG_DATA_HOME.
    qputenv("XDG_DATA_HOME", (root() + QStringLiteral("/xdg")).toLocal8Bit());
    EXPECT_EQ(GetAppPath(), root() + QStringLiteral("/xdg/zelkora/"));
    qunsetenv("XDG_DATA_HOME");
}

// A start stuck while preparing the folder holds its lock: the next one says so in time instead
// of waiting with it, and goes through once the lock is free.
TEST_F(StationFolderTest, AStartGivesUpOnALockHeldTooLong) {
    ASSERT_TRUE(QDir().mkpath(stationDir()));
    const QByteArray lockPath = QFile::encodeName(stationDir() + QLatin1String(kProvisionLock));
    // This descriptor plays a start that is stuck with the lock taken; LOCK_EX succeeds at once
    // because no one else holds it.
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QString error;
    // The third argument limits the wait to 200 ms, so the call must fail rather than block, and
    // it must write no marker.
    EXPECT_EQ(ProvisionStationFolder(&error, {}, std::chrono::milliseconds(200)),
              ProvisionResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("another start of the station has held the lock "
                                              "file")))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker()));

    ::close(held);
    ::unlink(lockPath.constData());
    // Once the flock is dropped and the lock file is gone, the same call with the same limit goes
    // through.
    EXPECT_EQ(ProvisionStationFolder(&error, {}, std::chrono::milliseconds(200)),
              ProvisionResult::Provisioned)
        << error.toStdString();
}

TEST_F(StationFolderTest, FirstStartProvisionsAPrivateFolder) {
    QString error;
    ASSERT_EQ(ProvisionStationFolder(&error), ProvisionResult::Provisioned) << error.toStdString();
    // Private means full access for the owner and no group or other bit at all.
    const QFileDevice::Permissions mode = QFileInfo(stationDir()).permissions();
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(mode & owner, owner);
    EXPECT_EQ(mode & others, QFileDevice::Permissions());
    EXPECT_EQ(readFile(stationDir() + QStringLiteral("orvsecurity.ini")),
              QByteArray("[Layout]\r\n"));
    EXPECT_TRUE(QFileInfo::exists(stationDir() + QStringLiteral("sounds/LoginRFID.wav")));
    EXPECT_TRUE(QFileInfo(stationDir() + QStringLiteral("photos")).isDir());
    EXPECT_TRUE(QFileInfo::exists(marker()));

    // The marker now exists, so a second call does nothing more.
    EXPECT_EQ(ProvisionStationFolder(), ProvisionResult::AlreadyProvisioned);
}

TEST_F(StationFolderTest, InterruptedProvisioningIsRedoneKeepingWhatIsThere) {
    // An earlier start stopped before the marker: the layout was already edited by hand.
    writeFile(stationDir() + QStringLiteral("orvsecurity.ini"), "[Layout]\r\nTop=5\r\n");
    // Without the marker the folder is provisioned again, but the hand-edited layout is not
    // overwritten.
    ASSERT_EQ(ProvisionStationFolder(), ProvisionResult::Provisioned);
    EXPECT_EQ(readFile(stationDir() + QStringLiteral("orvsecurity.ini")),
              QByteArray("[Layout]\r\nTop=5\r\n"));
    // Files that are missing are still filled in from the data folder.
    EXPECT_TRUE(QFileInfo::exists(stationDir() + QStringLiteral("CompLogo.bmp")));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(StationFolderTest, FolderThatCannotBeCreatedIsNamedAndNothingIsLeft) {
    // A regular file where a parent folder should be: no one, not even root, can create below it.
    writeFile(root() + QStringLiteral("/blocker"), "x");
    const QString station = root() + QStringLiteral("/blocker/station/");
    qputenv("ZELKORA_HOME", station.toLocal8Bit());
    QString error;
    // Nothing can be created below a regular file, so the call fails and the error must name the
    // station path.
    EXPECT_EQ(ProvisionStationFolder(&error), ProvisionResult::Failed);
    EXPECT_TRUE(error.contains(root() + QStringLiteral("/blocker/station/")))
        << error.toStdString();
}

TEST_F(StationFolderTest, FailureHalfWayRemovesWhatThisRunCreated) {
    // "photos" cannot become a folder because a data file of that name is copied first.
    writeFile(dataDir + QStringLiteral("photos"), "not a folder");
    QString error;
    EXPECT_EQ(ProvisionStationFolder(&error), ProvisionResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("photos"))) << error.toStdString();
    // This run created the station folder, so undoing the run removes the folder itself.
    EXPECT_FALSE(QFileInfo::exists(stationDir())) << "a half-created station folder was left";
}

TEST_F(StationFolderTest, AFailingLaterStepUndoesItsOwnFilesToo) {
    // The step adds its file to created before failing, so undoing the run deletes that file along
    // with the folder.
    const ProvisionStep database = [](const QString& station, QStringList* created, QString* why) {
        QFile file(station + QStringLiteral("orvsecuritybe.mdb"));
        if (file.open(QIODevice::WriteOnly))
            created->append(file.fileName());
        *why = QStringLiteral("the database could not be created");
        return false;
    };
    QString error;
    EXPECT_EQ(ProvisionStationFolder(&error, database), ProvisionResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("the database could not be created")));
    EXPECT_FALSE(QFileInfo::exists(stationDir()));

    const ProvisionStep works = [](const QString&, QStringList*, QString*) { return true; };
    // After the failed run left nothing behind, a step that returns true lets provisioning
    // complete.
    EXPECT_EQ(ProvisionStationFolder(&error, works), ProvisionResult::Provisioned);
}

TEST_F(StationFolderTest, MachineFolderDefaultsIntoTheStation) {
    qunsetenv("ZELKORA_MACHINE_DIR");
    // Without ZELKORA_MACHINE_DIR the machine folder is registry/ inside the station; a set value
    // gets a trailing slash added.
    EXPECT_EQ(MachinePath(), stationDir() + QStringLiteral("registry/"));
    qputenv("ZELKORA_MACHINE_DIR", "/etc/zelkora");
    EXPECT_EQ(MachinePath(), QStringLiteral("/etc/zelkora/"));
}

} // namespace
} // namespace zelkora
