/*
 * Tests the debug log: StartLog looks for two marker files in the station folder to pick off,
 * window, file, or both. WriteLog then writes each line with a timestamp from the fixed clock to
 * the file and to a DebugListSink, newest first. The fixture installs a recording sink and resets
 * the log around every test, since the log's state is global. Also covered are lines logged on a
 * worker thread, append failures reported to the caller, and symbolic links at the log's path.
 */
#include "foundation/log.h"
#include "support/fixedclock.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <thread>

namespace zelkora {
namespace {

// A debug window stand-in that records what the log hands it.
class RecordingSink final : public DebugListSink {
public:
    void showWindow() override {
        ++shown;
        visible = true;
    }
    bool isWindowVisible() const override { return visible; }
    // Prepending keeps lines[0] as the newest, matching the window's newest-first order, and the
    // thread is recorded to show where the insert ran.
    void insertAtTop(const QString& line) override {
        lines.prepend(line);
        threads.append(QThread::currentThread());
    }

    int shown = 0;
    bool visible = false;
    QStringList lines;
    QList<QThread*> threads; // where each line was inserted
};

class LogTest : public test::StationTest {
protected:
    // The log is reset before the sink is installed, and in TearDown the sink is removed before
    // the reset, so the log never keeps a pointer to this fixture's sink after it is gone.
    void SetUp() override {
        StationTest::SetUp();
        ResetLog();
        DebugListSink::install(&sink);
    }
    void TearDown() override {
        DebugListSink::install(nullptr);
        ResetLog();
        StationTest::TearDown();
    }
    void touch(const QString& name) { writeFile(stationDir() + name, "earlier run\r\n"); }
    QByteArray logFile() const { return readFile(stationDir() + QStringLiteral("orvdebug.txt")); }

    // The fixed moment makes timestamps exact; they print as month/day/year with a 12-hour time
    // and AM/PM.
    test::FixedClock clock{QDateTime(QDate(2010, 12, 3), QTime(9, 5, 7))};
    RecordingSink sink;
};

TEST_F(LogTest, ModesFollowTheMarkerFiles) {
    struct Case {
        bool logFile, windowMarker;
        LogMode mode;
        bool windowShown;
    };
    const Case cases[] = {
        {false, false, LogMode::Off, false},
        {false, true, LogMode::Window, true},
        {true, false, LogMode::File, false},
        {true, true, LogMode::WindowAndFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Each case removes both markers and resets the sink and log before creating its own
        // markers, so no case sees another's files.
        QFile::remove(stationDir() + QStringLiteral("orvdebug.txt"));
        QFile::remove(stationDir() + QStringLiteral("orvdebugwindow.txt"));
        sink = RecordingSink{};
        ResetLog();
        if (c.logFile)
            touch(QStringLiteral("orvdebug.txt"));
        if (c.windowMarker)
            touch(QStringLiteral("orvdebugwindow.txt"));

        ASSERT_TRUE(StartLog());
        EXPECT_EQ(CurrentLogMode(), c.mode);
        EXPECT_EQ(sink.shown, c.windowShown ? 1 : 0);
        // A log file is never created unless its own marker was there, and never keeps old lines.
        EXPECT_EQ(QFile::exists(stationDir() + QStringLiteral("orvdebug.txt")), c.logFile);
        if (c.logFile) {
            // The marker held an earlier line, yet only the start line remains: starting the log
            // empties the file.
            EXPECT_EQ(logFile(), QByteArray("\"Log Started 12/3/2010 9:05:07 AM\"\r\n"));
        }
    }
}

TEST_F(LogTest, LinesAreOneQuotedFieldEach) {
    touch(QStringLiteral("orvdebug.txt"));
    ASSERT_TRUE(StartLog());
    WriteLog(QStringLiteral("About to InitButtons"));
    WriteLog(QStringLiteral("say \"hi\", then go"));
    WriteLog(QStringLiteral("two\r\nlines\nhere"));
    WriteLog(QStringLiteral("Grüße, Zoë"));
    // Inner quotes are not doubled, and each CR/LF run becomes one space. The comma before the
    // timestamp sits inside the single quoted field, and text is written as UTF-8.
    EXPECT_EQ(logFile(), QByteArray("\"Log Started 12/3/2010 9:05:07 AM\"\r\n"
                                    "\"About to InitButtons,12/3/2010 9:05:07 AM\"\r\n"
                                    "\"say \"hi\", then go,12/3/2010 9:05:07 AM\"\r\n"
                                    "\"two lines here,12/3/2010 9:05:07 AM\"\r\n"
                                    "\"Gr\xc3\xbc\xc3\x9f"
                                    "e, Zo\xc3\xab,12/3/2010 9:05:07 AM\"\r\n"));
}

TEST_F(LogTest, WindowListsNewestFirstAndDropsLinesOnceClosed) {
    touch(QStringLiteral("orvdebug.txt"));
    touch(QStringLiteral("orvdebugwindow.txt"));
    ASSERT_TRUE(StartLog());
    WriteLog(QStringLiteral("first"));
    // After four hours the time reads 1:05:07 PM. Once the sink reports itself hidden, the window
    // gets no more lines while the file still does.
    clock.advanceSeconds(3600 * 4);
    WriteLog(QStringLiteral("second"));
    EXPECT_EQ(sink.lines, QStringList({QStringLiteral("second,12/3/2010 1:05:07 PM"),
                                       QStringLiteral("first,12/3/2010 9:05:07 AM")}));

    sink.visible = false; // the user closed the window
    WriteLog(QStringLiteral("third"));
    EXPECT_EQ(sink.lines.size(), 2);
    EXPECT_TRUE(logFile().endsWith("\"third,12/3/2010 1:05:07 PM\"\r\n"));
}

// A job's worker may log: its line is in the file at once and reaches the window on the main
// thread, which owns it.
TEST_F(LogTest, AWorkerThreadsLineReachesTheWindowOnTheMainThread) {
    touch(QStringLiteral("orvdebug.txt"));
    touch(QStringLiteral("orvdebugwindow.txt"));
    ASSERT_TRUE(StartLog());
    std::thread worker([] { WriteLog(QStringLiteral("from a worker")); });
    worker.join();
    EXPECT_TRUE(logFile().endsWith("\"from a worker,12/3/2010 9:05:07 AM\"\r\n"));
    // Right after join the file already has the line, but the sink is still empty; the window's
    // copy waits for the main thread's event loop.
    EXPECT_TRUE(sink.lines.isEmpty());
    QCoreApplication::processEvents(); // the hand-over is queued to the main thread
    EXPECT_EQ(sink.lines, QStringList{QStringLiteral("from a worker,12/3/2010 9:05:07 AM")});
    EXPECT_EQ(sink.threads, QList<QThread*>{QCoreApplication::instance()->thread()});
}

TEST_F(LogTest, NothingHappensBeforeStartLogOrWhenOff) {
    // Before StartLog, and when no marker is present, WriteLog returns true without writing
    // anywhere.
    EXPECT_TRUE(WriteLog(QStringLiteral("too early")));
    ASSERT_TRUE(StartLog());
    EXPECT_TRUE(WriteLog(QStringLiteral("off")));
    EXPECT_TRUE(sink.lines.isEmpty());
    EXPECT_FALSE(QFile::exists(stationDir() + QStringLiteral("orvdebug.txt")));
}

TEST_F(LogTest, WriteFailureReachesTheCaller) {
    touch(QStringLiteral("orvdebug.txt"));
    ASSERT_TRUE(StartLog());
    // The log file turns into a folder: every append must fail and say so.
    ASSERT_TRUE(QFile::remove(stationDir() + QStringLiteral("orvdebug.txt")));
    ASSERT_TRUE(QDir().mkdir(stationDir() + QStringLiteral("orvdebug.txt")));
    QString error;
    // Every append fails because a folder now holds the log's name; WriteLog returns false and the
    // error names the log file.
    EXPECT_FALSE(WriteLog(QStringLiteral("lost"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("orvdebug.txt")));
}

// A symbolic link planted at the log's name, before the start or while the station runs, is
// replaced by the log file; the file it points at is never written.
TEST_F(LogTest, PlantedLinkIsReplacedNotFollowed) {
    const QString log = stationDir() + QStringLiteral("orvdebug.txt");
    const QString target = root() + QStringLiteral("/precious.txt");
    // Runs with the link planted before StartLog and again after it. Each time the target must
    // keep its content, the log must become a regular file, and others must get neither read nor
    // write permission.
    for (const bool beforeStart : {true, false}) {
        SCOPED_TRACE(beforeStart ? "before StartLog" : "while running");
        ResetLog();
        writeFile(target, "keep me\n");
        QFile::remove(log);
        ASSERT_TRUE(QDir().mkpath(stationDir()));
        if (beforeStart)
            ASSERT_TRUE(QFile::link(target, log));
        else
            touch(QStringLiteral("orvdebug.txt"));
        ASSERT_TRUE(StartLog());
        if (!beforeStart) {
            ASSERT_TRUE(QFile::remove(log));
            ASSERT_TRUE(QFile::link(target, log));
        }
        EXPECT_TRUE(WriteLog(QStringLiteral("a line")));
        EXPECT_EQ(readFile(target), QByteArray("keep me\n"));
        EXPECT_FALSE(QFileInfo(log).isSymLink());
        EXPECT_TRUE(logFile().contains("a line"));
        EXPECT_EQ(QFileInfo(log).permissions() & (QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions{});
    }
}

} // namespace
} // namespace zelkora
