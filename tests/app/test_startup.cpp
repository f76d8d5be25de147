/*
 * Tests start-up of the station, mostly by calling Main(false) in this process. Cases that need
 * another process or another user run the built program instead. The cases cover the window
 * registry, first-run provisioning, bringing the database to its version and closing overdue
 * visits, refusing to create an empty database for a provisioned station, refusing a second copy,
 * an unmakeable station folder, a full disk on a small tmpfs, an unreadable database, and a
 * command-line move refused while the station runs. Most tests run Main once to provision, then
 * call db::ReleaseConnection before touching the database file or starting another process.
 * StartupTest resets the log after every test.
 */
#include "app/gui/windowopener.h"
#include "app/startup.h"
#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "foundation/log.h"
#include "foundation/singleinstance.h"
#include "foundation/stationfolder.h"
#include "settings/settingsstore.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace zelkora {
namespace {

class StartupTest : public test::StationTest {
protected:
    void TearDown() override {
        ResetLog();
        StationTest::TearDown();
    }
};

// The int cast in the failure message tells which of the five windows has no opener.
TEST(StationWindows, EveryWindowOfTheHomeScreenAndItsUtilitiesMenuIsRegistered) {
    WindowRegistry registry;
    RegisterStationWindows(registry);
    for (StationWindow window :
         {StationWindow::LabelData, StationWindow::CheckOut, StationWindow::DefaultSettings,
          StationWindow::CardManagement, StationWindow::Reports})
        EXPECT_TRUE(registry.canOpen(window)) << static_cast<int>(window);
}

// A first run must succeed, write the provisioned marker and show no message at all.
TEST_F(StartupTest, FirstStartProvisionsAndStartsTheLog) {
    test::ScriptedPrompter prompter;
    EXPECT_EQ(Main(false), 0);
    EXPECT_TRUE(QFileInfo::exists(stationDir() + QLatin1String(kProvisionedMarker)));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// The first Main provisions. The test then creates the log file so the second run logs into it,
// sets the automatic logout settings for label 1, and inserts a visit logged in yesterday with no
// logout time. The second Main must leave no open visits and log both the required and the actual
// database version.
TEST_F(StartupTest, StartUpBringsTheDatabaseToItsVersionAndClosesOverdueVisits) {
    ASSERT_EQ(Main(false), 0);
    EXPECT_TRUE(QFileInfo::exists(stationDir() + QStringLiteral("orvsecuritybe.mdb")));

    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), {});
    SaveSetting(QStringLiteral("Label1AutoLogoutType"), QStringLiteral("2"));
    SaveSetting(QStringLiteral("Label1AutoLogoutTime"), QStringLiteral("+ 0:30 min"));
    const QString yesterday = db::DateText(QDateTime::currentDateTime().addDays(-1));
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, Name, LogInTime) "
                                           "VALUES (0, 'Ann', ?)"),
                            {yesterday})
                     .isError());
    // Released so that the second Main opens its own connection.
    db::ReleaseConnection();

    ASSERT_EQ(Main(false), 0);
    db::RecordSet open;
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM Labels WHERE LogOutTime IS NULL"), &open)
            .isError());
    EXPECT_EQ(open.rowCount(), 0);
    db::ReleaseConnection();
    const QByteArray log = readFile(stationDir() + QStringLiteral("orvdebug.txt"));
    EXPECT_TRUE(log.contains("\"DBRequiredVer=1,"));
    EXPECT_TRUE(log.contains("\"DBVer=1,"));
}

// After provisioning, the database file is deleted. The next start must fail with exactly one
// message and must not recreate the file.
TEST_F(StartupTest, AProvisionedStationThatLostItsDatabaseIsNeverGivenAnEmptyOne) {
    ASSERT_EQ(Main(false), 0);
    ASSERT_TRUE(QFile::remove(stationDir() + QStringLiteral("orvsecuritybe.mdb")));
    test::ScriptedPrompter prompter;
    EXPECT_NE(Main(false), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        QStringLiteral("An error occured when trying to locate the Dravik database file.")));
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral("orvsecuritybe.mdb")));
}

TEST_F(StartupTest, SecondCopyIsRefusedWithoutWritingALogLine) {
    ASSERT_EQ(Main(false), 0);
    // A known line in the log lets the test prove byte for byte that the refused start wrote
    // nothing.
    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), "\"first copy's line\"\r\n");
    // The lock is held by this test process on the station folder, standing in for the running
    // copy Main must detect.
    SingleInstance running(stationDir());
    ASSERT_TRUE(running.acquire());

    test::ScriptedPrompter prompter;
    EXPECT_NE(Main(false), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The application is already running"));
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("OrvSecurity"));
    EXPECT_EQ(prompter.messages[0].code, 48);
    EXPECT_EQ(readFile(stationDir() + QStringLiteral("orvdebug.txt")),
              QByteArray("\"first copy's line\"\r\n"));
    // The refused start leaves the test's own lock as it was.
    EXPECT_TRUE(running.acquire());
}

TEST_F(StartupTest, StationFolderThatCannotBeMadeEndsWithAMessageNamingIt) {
    // blocker is a plain file, so any folder below it fails with "Not a directory", and the
    // message must name that path.
    writeFile(root() + QStringLiteral("/blocker"), "x");
    qputenv("ZELKORA_HOME", (root() + QStringLiteral("/blocker/station")).toLocal8Bit());
    // With a runtime folder the lock goes there; without one it is kept in the station folder,
    // which cannot be made either: never taken for a running copy.
    for (const bool runtime : {true, false}) {
        SCOPED_TRACE(runtime);
        // The first pass runs with whatever XDG_RUNTIME_DIR the environment has; the second
        // removes it, so the lock has to go to the unmakeable station folder.
        if (!runtime)
            qunsetenv("XDG_RUNTIME_DIR");
        test::ScriptedPrompter prompter;
        EXPECT_NE(Main(false), 0);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.contains(root() + QStringLiteral("/blocker/station")))
            << prompter.messages[0].text.toStdString();
        EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("Not a directory")))
            << prompter.messages[0].text.toStdString();
        EXPECT_EQ(prompter.messages[0].code, 16);
    }
}

// A station folder on a small file system of its own, to be filled up.
class FullDiskTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        disk = root() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(disk));
        // Mounting needs privileges; without them the whole fixture skips rather than fails.
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << strerror(errno);
        mounted = true;
        qputenv("ZELKORA_HOME", (disk + QStringLiteral("/station/")).toLocal8Bit());
        // Small defaults, so that the database is what meets the full disk.
        data = root() + QStringLiteral("/data/");
        // A layout file with only a section header keeps the delivered defaults tiny, so only the
        // database is big enough to meet the full disk.
        writeFile(data + QStringLiteral("orvsecurity.ini"), "[Layout]\r\n");
        qputenv("ZELKORA_DATA_DIR", data.toLocal8Bit());
    }
    void TearDown() override {
        // The connection is closed before unmounting. MNT_DETACH detaches the tmpfs even if
        // something still holds it open.
        db::ReleaseConnection();
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
        qunsetenv("ZELKORA_DATA_DIR");
        StartupTest::TearDown();
    }
    // Takes every free block of the disk.
    void fill() {
        // Writes 4096-byte blocks until a write comes up short or a flush fails, i.e. until the
        // disk refuses more.
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QString station() const { return disk + QStringLiteral("/station/"); }

    QString disk;
    QString data;
    bool mounted = false;
};

// Each case clears the previous case's big.bmp and filler first. A 512 KiB delivered file can
// never fit the 256 KiB disk, so its copy fails and must be named. A 232 KiB filler leaves 24 KiB,
// room for the folder and layout file but not the database.
TEST_F(FullDiskTest, ProvisioningOnAFullDiskNamesTheFileAndTheCause) {
    struct Case {
        const char* name;
        qsizetype delivered; // size of one more delivered file
        qsizetype taken;     // what other files already take of the disk
    };
    // Room for the folder and the layout file, not for the database.
    const Case cases[] = {{"a delivered file", 512 * 1024, 0}, {"the database", 0, 232 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(data + QStringLiteral("big.bmp"));
        if (c.delivered > 0)
            writeFile(data + QStringLiteral("big.bmp"), QByteArray(c.delivered, 'b'));
        QFile::remove(disk + QStringLiteral("/filler"));
        if (c.taken > 0)
            writeFile(disk + QStringLiteral("/filler"), QByteArray(c.taken, 'f'));

        test::ScriptedPrompter prompter;
        EXPECT_NE(Main(false), 0);
        ASSERT_EQ(prompter.messages.size(), 1);
        const QString text = prompter.messages[0].text;
        EXPECT_TRUE(text.contains(station())) << text.toStdString();
        // SQLite tells a full disk in its own words when it notices before the system does.
        EXPECT_TRUE(text.contains(QStringLiteral("No space left on device")) ||
                    text.contains(QStringLiteral("disk is full")))
            << text.toStdString();
        if (c.delivered > 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("big.bmp"))) << text.toStdString();
        }
        // A failed provisioning must remove the whole station folder, not leave half of it.
        EXPECT_FALSE(QFileInfo::exists(station())) << "the failed start left files behind";
    }
}

// The station is provisioned first, then the disk is filled, so the failure comes on a normal
// start. The last message is checked because the start may show more than one.
TEST_F(FullDiskTest, StartOnAFullDiskNamesTheDatabaseAndTheCause) {
    ASSERT_EQ(Main(false), 0);
    db::ReleaseConnection();
    fill();

    test::ScriptedPrompter prompter;
    EXPECT_NE(Main(false), 0);
    ASSERT_FALSE(prompter.messages.isEmpty());
    const QString text = prompter.messages.last().text;
    EXPECT_TRUE(text.contains(station() + QStringLiteral("orvsecuritybe.mdb")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No space left on device"))) << text.toStdString();
}

// The database of another user (a copy restored as root, say): the station says so instead of
// only that it could not "locate" the file. Run as its own process, so that it can be another
// user when the test runs as root.
TEST_F(StartupTest, DatabaseTheStationMayNotOpenIsNamedWithTheSystemsReason) {
    ASSERT_EQ(Main(false), 0);
    db::ReleaseConnection();
    const QString database = stationDir() + QStringLiteral("orvsecuritybe.mdb");
    QStringList command{QStringLiteral(ZELKORA_PROGRAM)};
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "setpriv is needed to start the station as another user";
        // Everything is the other user's but the database.
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("65534:65534"), root()});
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("0:0"), database});
        command = QStringList{setpriv, QStringLiteral("--reuid=65534"),
                              QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
                  command;
    } else {
        ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::Permissions()));
    }
    QFile::remove(settingsFile()); // the one-time conversion opens the database first

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // without a display messages go to stderr
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    station.setProcessEnvironment(env);
    station.start(command.takeFirst(), command);
    // The child process gets at most 60 seconds before the test fails.
    ASSERT_TRUE(station.waitForFinished(60000));
    const QString text = QString::fromLocal8Bit(station.readAllStandardError());
    EXPECT_NE(station.exitCode(), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("An error occured when trying to locate the Dravik "
                                             "database file.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(database)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Permission denied"))) << text.toStdString();
}

// The move of the data to the server from the command line never runs beside a running station,
// which would write visits into the file after the move read it.
TEST_F(StartupTest, MoveToServerFromTheCommandLineRefusesWhileTheStationRuns) {
    // The lock is taken on GetAppPath(), the folder the move checks. The move must exit with
    // status 4 and say on stderr that the station is running.
    ASSERT_EQ(Main(false), 0);
    db::ReleaseConnection();
    SingleInstance running(GetAppPath());
    ASSERT_TRUE(running.acquire());

    QProcess move;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    move.setProcessEnvironment(env);
    move.start(QStringLiteral(ZELKORA_PROGRAM), {QStringLiteral("--migrate-to-server")});
    ASSERT_TRUE(move.waitForFinished(60000));
    const QString text = QString::fromLocal8Bit(move.readAllStandardError());
    EXPECT_EQ(move.exitCode(), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the station is running on this computer")))
        << text.toStdString();
}

} // namespace
} // namespace zelkora
