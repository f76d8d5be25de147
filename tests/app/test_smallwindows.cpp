/*
 * Tests the station's small windows (welcome, splash, about, password), the check that a wave file
 * is complete, and the Qt sound player, all against a station folder with no installed pictures.
 * SmallWindowsTest points ZELKORA_DATA_DIR at a path under the test root and puts the old value
 * back afterwards. For its whole life it keeps a RecordingSoundPlayer installed to capture every
 * path a window asks to play, and a ScriptedPrompter to collect messages. Parameter tables drive
 * the welcome window by card outcome and the wave check by file bytes built with silentWav. Timers
 * are run out by emitting their timeout signal rather than by waiting.
 */
#include "app/gui/aboutwindow.h"
#include "app/gui/passwordwindow.h"
#include "app/gui/splashwindow.h"
#include "app/gui/welcomewindow.h"
#include "devices/sound.h"
#include "devices/sound/qtsoundplayer.h"
#include "settings/settingsstore.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "util/product.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

namespace zelkora {
namespace {

// Records what the windows ask to play instead of playing it.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    // Installing in the constructor and clearing in the destructor ties the global player to this
    // object's lifetime; copying is deleted, so no second object can clear what the first
    // installed.
    RecordingSoundPlayer() { SoundPlayer::install(this); }
    ~RecordingSoundPlayer() override { SoundPlayer::install(nullptr); }
    RecordingSoundPlayer(const RecordingSoundPlayer&) = delete;
    RecordingSoundPlayer& operator=(const RecordingSoundPlayer&) = delete;
    // Only appends the path, so tests compare the exact list of requests in the order they were
    // made.
    void play(const QString& path) override { played.append(path); }
    QStringList played;
};

// Fires a window's timer as if its interval had passed.
void fire(QTimer* timer) {
    // With the timer on this thread, the signal is emitted by name and its slots run before this
    // returns. A failing ASSERT here only leaves this helper, not the calling test.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
}

// A missing label yields a "<missing name>" marker instead of a null dereference, so the
// comparison that fails also names the absent label.
QString labelText(const QWidget* window, const char* name) {
    const auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

class SmallWindowsTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // Tests write sound and picture files straight into the station folder, so it must exist
        // first.
        QDir().mkpath(stationDir());
        // No installed pictures: what a window shows comes from the station folder alone.
        m_savedDataDir = qgetenv("ZELKORA_DATA_DIR");
        // qgetenv gives a null array when the variable was unset; TearDown relies on that to tell
        // "unset" from "set to empty".
        qputenv("ZELKORA_DATA_DIR", (root() + QStringLiteral("/installed")).toLocal8Bit());
    }
    void TearDown() override {
        // isNull rather than isEmpty, so a variable that was set but empty is restored as set.
        if (m_savedDataDir.isNull())
            qunsetenv("ZELKORA_DATA_DIR");
        else
            qputenv("ZELKORA_DATA_DIR", m_savedDataDir);
        StationTest::TearDown();
    }
    // Members are destroyed in reverse order, so the recorder is the last to go and stays
    // installed while the prompter and saved value are torn down.
    RecordingSoundPlayer m_sounds;
    test::ScriptedPrompter m_prompter;
    QByteArray m_savedDataDir;
};

// One welcome-window row: name becomes the test's suffix, an empty welcomeLine means the label
// must be hidden, and sound is a file name relative to the station folder.
struct WelcomeCase {
    const char* name;
    QString holder;
    bool checkIn;
    QString welcomeLine; // empty: hidden
    QString nameLine;
    const char* sound;
};

// What the welcome window is given: the holder's name and whether the card checked in.
CardSwipeResult swipeOf(const QString& holder, bool checkIn) {
    // Only the outcome and the holder's name are set; every other field keeps its default.
    CardSwipeResult swipe;
    swipe.outcome =
        checkIn ? CardSwipeResult::Outcome::CheckedIn : CardSwipeResult::Outcome::CheckedOut;
    swipe.cardHolderName = holder;
    return swipe;
}

class WelcomeWindowTest : public SmallWindowsTest,
                          public ::testing::WithParamInterface<WelcomeCase> {};

TEST_P(WelcomeWindowTest, ShowsTheSwipeAndPlaysItsSound) {
    const WelcomeCase& c = GetParam();
    WelcomeWindow window(swipeOf(c.holder, c.checkIn));

    EXPECT_EQ(window.objectName(), QStringLiteral("frmWelcome"));
    const auto* welcome = window.findChild<QLabel*>(QStringLiteral("lblWelcome"));
    const auto* userName = window.findChild<QLabel*>(QStringLiteral("lblUserName"));
    const auto* frame = window.findChild<QFrame*>(QStringLiteral("frmMessage"));
    ASSERT_TRUE(welcome && userName && frame);
    // The welcome label is hidden exactly when the row expects no welcome text.
    EXPECT_EQ(welcome->isHidden(), c.welcomeLine.isEmpty());
    if (!c.welcomeLine.isEmpty()) {
        EXPECT_EQ(welcome->text(), c.welcomeLine);
    }
    EXPECT_EQ(userName->text(), c.nameLine);
    // A name from the card register is never read as markup.
    if (!c.holder.isEmpty()) {
        EXPECT_EQ(userName->textFormat(), Qt::PlainText);
    }

    // The frame counts as red only if it paints its own background and that colour is pure red;
    // this is expected exactly for an empty holder.
    const bool red = frame->autoFillBackground() &&
                     frame->palette().color(QPalette::Window) == QColor(255, 0, 0);
    EXPECT_EQ(red, c.holder.isEmpty());

    const QString sound = stationDir() + QLatin1String(c.sound);
    // Exactly one play request, for the file in the station folder, and the window reports the
    // same path.
    EXPECT_EQ(m_sounds.played, QStringList{sound});
    EXPECT_EQ(window.soundPath(), sound);
}

// The naming lambda turns each row's name into the suffix, e.g.
// Swipes/WelcomeWindowTest.ShowsTheSwipeAndPlaysItsSound/InvalidCard.
INSTANTIATE_TEST_SUITE_P(
    Swipes, WelcomeWindowTest,
    ::testing::Values(
        WelcomeCase{"CheckIn", QStringLiteral("Ann Lee"), true, QStringLiteral("Welcome"),
                    QStringLiteral("Ann Lee"), "LoginRFID.wav"},
        WelcomeCase{"CheckOut", QStringLiteral("Ann Lee"), false, QStringLiteral("Good Bye"),
                    QStringLiteral("Ann Lee"), "LogoutRFID.wav"},
        WelcomeCase{"MarkupName", QStringLiteral("<b>Bo</b>"), true, QStringLiteral("Welcome"),
                    QStringLiteral("<b>Bo</b>"), "LoginRFID.wav"},
        WelcomeCase{"InvalidCard", QString(), true, QString(), QStringLiteral("Invalid RFID Card"),
                    "InvalidRFID.wav"},
        WelcomeCase{"InvalidCardOnCheckOut", QString(), false, QString(),
                    QStringLiteral("Invalid RFID Card"), "InvalidRFID.wav"}),
    [](const ::testing::TestParamInfo<WelcomeCase>& row) { return std::string(row.param.name); });

// ShowWelcome blocks in a modal loop. The zero-interval poll runs inside that loop, waits until
// the welcome window is the active modal widget, checks it once, stops itself, and fires the
// window's timer. ticks == 1 shows the check ran once; a null modal widget afterwards shows the
// window closed itself.
TEST_F(SmallWindowsTest, WelcomeClosesItselfThreeSecondsAfterShowing) {
    QWidget owner;
    owner.show();
    int ticks = 0;
    // Once the window is up, let its timer run out; the modal call then returns by itself.
    auto* poll = new QTimer(&owner);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, &owner, [&] {
        // Until the dialog has become modal the poll returns and tries again on its next
        // zero-length tick.
        auto* window = qobject_cast<WelcomeWindow*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        EXPECT_EQ(window->parentWidget(), &owner);
        EXPECT_EQ(labelText(window, "lblUserName"), QStringLiteral("Ann Lee"));
        EXPECT_EQ(window->timer()->interval(), 3000);
        EXPECT_TRUE(window->timer()->isSingleShot());
        EXPECT_TRUE(window->timer()->isActive());
        ++ticks;
        fire(window->timer());
    });
    poll->start();
    ShowWelcome(&owner, swipeOf(QStringLiteral("Ann Lee"), false));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SmallWindowsTest, WelcomeTimerWaitsForTheWindowToShow) {
    // The timer must not start in the constructor, only once the window is shown; Escape then
    // hides it.
    WelcomeWindow window{CardSwipeResult()};
    EXPECT_FALSE(window.timer()->isActive());
    window.show();
    EXPECT_TRUE(window.timer()->isActive());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
}

// The splash timer is 2000 ms and starts only on show; firing it hides the window and leaves the
// timer stopped.
TEST_F(SmallWindowsTest, SplashShowsTheVersionAndClosesOnItsTimer) {
    SplashWindow splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(labelText(&splash, "lblPlatform"), QStringLiteral("Zelkora"));
    EXPECT_EQ(labelText(&splash, "lblVersion"),
              QStringLiteral("Version ") + QLatin1String(kProgramVersion));
    EXPECT_NE(splash.findChild<QFrame*>(QStringLiteral("fraMainFrame")), nullptr);

    QTimer* timer = splash.timer();
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_FALSE(timer->isActive());
    splash.show();
    EXPECT_TRUE(timer->isActive());
    fire(timer);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(timer->isActive());
}

// Without a picture file the label still holds a 520x316 panel. With a red picture saved at
// kSplashPictureFile, the centre pixel (260, 158) is red, so the file's contents are what is
// shown.
TEST_F(SmallWindowsTest, SplashPictureComesFromTheStationFolderOrAPlainPanel) {
    const auto pictureOf = [](const SplashWindow& splash) {
        return splash.findChild<QLabel*>(QStringLiteral("pctSplash"))->pixmap().toImage();
    };
    {
        // The block destroys this splash before the picture file is written, so it is built with
        // no picture present.
        SplashWindow plain;
        const QImage image = pictureOf(plain);
        EXPECT_EQ(image.size(), QSize(520, 316));
    }
    QImage red(520, 316, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QString file = stationDir() + QLatin1String(kSplashPictureFile);
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(red.save(file));
    SplashWindow pictured;
    const QImage image = pictureOf(pictured);
    EXPECT_EQ(image.size(), QSize(520, 316));
    EXPECT_EQ(image.pixelColor(260, 158), QColor(255, 0, 0));
}

// The version label must match the splash's. Clicking OK hides the box and leaves frmAboutLeft and
// frmAboutHeight settings behind.
TEST_F(SmallWindowsTest, AboutBoxShowsTheSplashVersionAndStoresItsPositionOnClose) {
    const SplashWindow splash;
    AboutWindow about;
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orv"));
    EXPECT_EQ(labelText(&about, "lblTitle"), QString::fromLatin1(kProgramTitle));
    EXPECT_EQ(labelText(&about, "lblDescription"), QStringLiteral("Zelkora"));
    EXPECT_EQ(labelText(&about, "lblVersion"), labelText(&splash, "lblVersion"));
    EXPECT_EQ(about.property("scaleWidth").toInt(), 5955);
    EXPECT_EQ(about.property("scaleHeight").toInt(), 4005);
    EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("imgLogo")), nullptr);

    about.show();
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(GetSetting(QStringLiteral("frmAboutLeft")).isEmpty());
    EXPECT_FALSE(GetSetting(QStringLiteral("frmAboutHeight")).isEmpty());
}

TEST_F(SmallWindowsTest, AboutBoxClosesByKeyboard) {
    // Both Return and Escape must close the box. The key goes to the focus widget when there is
    // one, as a real key press would.
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        AboutWindow about;
        about.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(about.focusWidget() ? about.focusWidget() : &about, &press);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

// A minimal PCM WAV file: 8 kHz, mono, 16 bit, `samples` of silence.
QByteArray silentWav(int samples) {
    // Builds a 44-byte header and then the silent samples. For 800 samples: 1600 data bytes, RIFF
    // size 36 + 1600 = 1636, file length 1644.
    QByteArray data;
    const auto put32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 4);
    };
    const auto put16 = [&](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&le), 2);
    };
    // Two bytes per sample at 16 bit mono.
    const quint32 bytes = static_cast<quint32>(samples) * 2;
    data.append("RIFF");
    put32(36 + bytes);
    data.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    // Sample rate 8000, then byte rate 8000 × 1 channel × 2 bytes = 16000, block align 2 and 16
    // bits per sample.
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    data.append("data");
    put32(bytes);
    data.append(QByteArray(static_cast<qsizetype>(bytes), '\0'));
    return data;
}

// complete is the answer IsCompleteWaveFile must give for these bytes.
struct WaveCase {
    const char* name;
    QByteArray bytes;
    bool complete;
};

class WaveFileTest : public SmallWindowsTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveFileTest, OnlyCompleteWaveFilesArePlayable) {
    // Each row writes its bytes to the same path in the station folder before the check.
    const QString path = stationDir() + QStringLiteral("sound.wav");
    writeFile(path, GetParam().bytes);
    EXPECT_EQ(IsCompleteWaveFile(path), GetParam().complete);
}

// Inserts a 12-byte LIST chunk between the 12-byte RIFF/WAVE header and the fmt chunk. The RIFF
// size at offset 4 is then rewritten to the new length minus 8: for 10 samples, 64 + 12 = 76
// bytes, size 68.
QByteArray withListChunkFirst() {
    const QByteArray wav = silentWav(10);
    const QByteArray list = QByteArray("LIST") + QByteArray("\x03\0\0\0abc\0", 8);
    QByteArray out = wav.left(12) + list + wav.mid(12);
    const quint32 riffSize = qToLittleEndian(static_cast<quint32>(out.size() - 8));
    out.replace(4, 4, reinterpret_cast<const char*>(&riffSize), 4);
    return out;
}

// Truncated keeps 100 of 1644 bytes, so the data chunk claims 1600 bytes that are not there.
// HeaderOnly cuts off inside the fmt chunk. NoSamples has a whole header with zero data bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveFileTest,
    ::testing::Values(WaveCase{"Complete", silentWav(800), true},
                      WaveCase{"OddChunkBeforeFormat", withListChunkFirst(), true},
                      WaveCase{"Truncated", silentWav(800).left(100), false},
                      WaveCase{"HeaderOnly", silentWav(800).left(30), false},
                      WaveCase{"NoSamples", silentWav(0), false},
                      WaveCase{"Empty", QByteArray(), false},
                      WaveCase{"NotASound", QByteArray(100, 'x'), false}),
    [](const ::testing::TestParamInfo<WaveCase>& row) { return std::string(row.param.name); });

TEST_F(SmallWindowsTest, MissingFileIsNotPlayable) {
    // No file was written under this name, so the check must answer false rather than fail.
    EXPECT_FALSE(IsCompleteWaveFile(stationDir() + QStringLiteral("LoginRFID.wav")));
}

// Damaged files never reach the decoder, so the player can always be destroyed at shutdown.
TEST_F(SmallWindowsTest, QtPlayerPlaysQuietlyAndIgnoresMissingOrDamagedFiles) {
    // One complete file, one truncated, one not a wave at all, and LogoutRFID.wav left missing, so
    // every kind of bad input is played before the good one.
    writeFile(stationDir() + QStringLiteral("LoginRFID.wav"), silentWav(800));
    writeFile(stationDir() + QStringLiteral("InvalidRFID.wav"), silentWav(800).left(100));
    writeFile(stationDir() + QStringLiteral("broken.wav"), QByteArray(100, 'x'));
    {
        QtSoundPlayer player;
        // Replaces the recorder as the installed player until this player is destroyed at the end
        // of the block.
        SoundPlayer::install(&player);
        const QString login = stationDir() + QStringLiteral("LoginRFID.wav");
        for (const char* name : {"LogoutRFID.wav", "InvalidRFID.wav", "broken.wav"})
            player.play(stationDir() + QLatin1String(name));
        player.play(login);
        // The decoder runs on its own thread; give it a bounded chance to finish.
        QDeadlineTimer deadline(10000);
        // Polls events in 20 ms slices for at most 10 seconds, since readiness is only reported
        // back through events.
        while (!player.isReady(login) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(player.isReady(login));
        player.play(login);
        // Destroying the player takes it out of service.
    }
    // Destroying the player must leave no player installed.
    EXPECT_EQ(SoundPlayer::current(), nullptr);
    // No prompter message means the missing and damaged files were passed over silently.
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // Puts the recorder back as the installed player for the rest of the fixture's life.
    SoundPlayer::install(&m_sounds);
}

// Every control a person can reach says what it is, to a screen reader as well as on screen.
TEST_F(SmallWindowsTest, ReachableControlsHaveAccessibleNames) {
    AboutWindow about;
    WelcomeWindow welcome{CardSwipeResult()};
    SplashWindow splash;
    for (const QWidget* window :
         {static_cast<const QWidget*>(&about), static_cast<const QWidget*>(&welcome),
          static_cast<const QWidget*>(&splash)}) {
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            // Only controls that take Tab focus are reachable by keyboard, so only those are held
            // to having an accessible name.
            if (!(control->focusPolicy() & Qt::TabFocus))
                continue;
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << window->objectName().toStdString() << "/" << control->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace zelkora

namespace zelkora {
namespace {

// Renders every window to PNG files for a person to look at; runs only when ZELKORA_SHOT_DIR
// names a folder.
TEST_F(SmallWindowsTest, RendersEachWindowForReview) {
    const QString folder = qEnvironmentVariable("ZELKORA_SHOT_DIR");
    // Without the folder the test is reported as skipped, not passed.
    if (folder.isEmpty())
        GTEST_SKIP() << "ZELKORA_SHOT_DIR not set";
    QDir().mkpath(folder);
    // The tag is appended to each file name, "screen" by default, so runs with different tags
    // don't overwrite each other.
    const QString tag = qEnvironmentVariable("ZELKORA_SHOT_TAG", QStringLiteral("screen"));
    const auto save = [&](QWidget& window, const char* name) {
        window.show();
        // Lets pending layout and paint events run, so the grab shows the finished window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) +
                                       QLatin1Char('-') + tag + QStringLiteral(".png")));
        window.hide();
    };
    SplashWindow splash;
    save(splash, "splash");
    AboutWindow about;
    save(about, "about");
    PasswordWindow password;
    save(password, "password");
    // A check-in, a check-out with a very long name, and an empty holder, which gives the
    // invalid-card window.
    const std::pair<QString, bool> swipes[] = {
        {QStringLiteral("Ann Lee"), true},
        {QStringLiteral("Maximiliane Alexandra Featherstonehaugh-Wolfeschlegel"), false},
        {QString(), true}};
    const char* names[] = {"welcome", "goodbye", "invalid"};
    for (int i = 0; i < 3; ++i) {
        WelcomeWindow welcome(swipeOf(swipes[i].first, swipes[i].second));
        save(welcome, names[i]);
    }
}

} // namespace
} // namespace zelkora
