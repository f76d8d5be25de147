// The GStreamer camera back end with GStreamer's test picture in place of the camera: frames on
// the UI thread at the chosen format and the preview rate, stop, a format change while running,
// the picture ending by itself, and the camera search.
#include "devices/gstreamer/gstcamera.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace zelkora::capture::gst {
namespace {

using namespace std::chrono_literals;

// The rate denominator is 1, so `rate` is frames per second as it stands.
VideoFormat yuy2(int width, int height, int rate) {
    return {QSize(width, height), rate, 1, QStringLiteral("YUY2")};
}

// std::nullopt leaves the format unchosen; the source then uses 640 x 480, 30 fps, as checked
// further down.
GstCameraOptions testPicture(std::optional<VideoFormat> format) {
    GstCameraOptions options;
    options.source = CameraSource::TestPicture;
    options.format = std::move(format);
    return options;
}

// onUiThread starts true and is only ANDed, so a single frame delivered off the UI thread leaves
// it false.
struct Frames {
    int count = 0;
    QSize size;
    bool onUiThread = true;
};

void collect(FrameSource& source, Frames& frames) {
    // The handler holds `frames` by reference, so `frames` must outlive any frame delivery from
    // `source`.
    source.setFrameHandler([&frames](const QImage& frame) {
        ++frames.count;
        frames.size = frame.size();
        frames.onUiThread =
            frames.onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
}

TEST(GstCamera, TheTestPictureDeliversFramesOnTheUiThreadAtThePreviewRate) {
    GstFrameSource camera(testPicture(yuy2(640, 480, 30)));
    Frames frames;
    collect(camera, frames);
    ASSERT_TRUE(camera.start());
    EXPECT_TRUE(camera.isRunning());
    EXPECT_EQ(camera.sourceElement(), QStringLiteral("videotestsrc"));
    // Allow up to 10 s for the pipeline to deliver its first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count > 0; }, 10000));
    EXPECT_EQ(frames.size, QSize(640, 480));
    EXPECT_EQ(camera.currentFrame().size(), QSize(640, 480));

    // A 30 frames a second camera is shown at 15 frames a second (66 ms a frame).
    const int before = frames.count;
    QTest::qWait(2000);
    // Frames over 2 s, halved. At the 15 fps preview that is about 30 / 2 = 15; the 8 to 17 band
    // leaves room for timer jitter.
    const int perSecond = (frames.count - before) / 2;
    EXPECT_GE(perSecond, 8);
    EXPECT_LE(perSecond, 17);
    EXPECT_TRUE(frames.onUiThread);

    camera.stop();
    EXPECT_FALSE(camera.isRunning());
    // The source element is named only while running: "videotestsrc" above, empty once stopped.
    EXPECT_TRUE(camera.sourceElement().isEmpty());
    const int stopped = frames.count;
    QTest::qWait(300);
    EXPECT_EQ(frames.count, stopped) << "no frame after stop";
    // currentFrame keeps the last frame after stop, so the preview does not go blank.
    EXPECT_EQ(camera.currentFrame().size(), QSize(640, 480)) << "the last frame stays";
    camera.stop(); // harmless when stopped
}

TEST(GstCamera, AFormatChosenWhileRunningRestartsThePictureInIt) {
    GstFrameSource camera(testPicture(std::nullopt));
    // With no format chosen, the formats offered are exactly TestPictureFormats().
    EXPECT_EQ(camera.formats(), TestPictureFormats());
    EXPECT_EQ(camera.format(), yuy2(640, 480, 30)) << "640 x 480 when none was chosen";
    Frames frames;
    collect(camera, frames);
    ASSERT_TRUE(camera.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size == QSize(640, 480); }, 10000));

    // 800 x 600 is not among the offered formats, so setFormat refuses it.
    EXPECT_FALSE(camera.setFormat(yuy2(800, 600, 30))) << "not offered";
    ASSERT_TRUE(camera.setFormat(yuy2(160, 120, 15)));
    EXPECT_TRUE(camera.isRunning());
    EXPECT_EQ(camera.format(), yuy2(160, 120, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size == QSize(160, 120); }, 10000));

    camera.stop();
    // A format chosen while stopped is only recorded; the start below brings the picture up in it.
    ASSERT_TRUE(camera.setFormat(yuy2(320, 240, 30)));
    EXPECT_FALSE(camera.isRunning()) << "a stopped camera stays stopped";
    ASSERT_TRUE(camera.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.size == QSize(320, 240); }, 10000));
}

TEST(GstCamera, APictureThatEndsStopsTheSourceAndSaysSo) {
    GstCameraOptions options = testPicture(yuy2(160, 120, 30));
    options.testFrameLimit = 5; // as if the camera were unplugged after five frames
    GstFrameSource camera(options);
    QString reason;
    camera.setFailureHandler([&](const QString& why) { reason = why; });
    ASSERT_TRUE(camera.start());
    // The failure handler receives the reason; wait until it has been called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reason.isEmpty(); }, 10000));
    EXPECT_FALSE(camera.isRunning());
    EXPECT_EQ(reason, QStringLiteral("The camera's picture ended."));

    // It starts again when asked.
    ASSERT_TRUE(camera.start());
    EXPECT_TRUE(camera.isRunning());
}

// The block ends with the source still running. An unchanged count for 200 ms afterwards shows
// that no handler runs once it is destroyed.
TEST(GstCamera, ASourceDestroyedWhileRunningIsNeverCalledBack) {
    int frames = 0;
    {
        GstFrameSource camera(testPicture(yuy2(640, 480, 30)));
        camera.setFrameHandler([&](const QImage&) { ++frames; });
        ASSERT_TRUE(camera.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 10000));
    }
    const int seen = frames;
    QTest::qWait(200);
    EXPECT_EQ(frames, seen);
}

TEST(GstCamera, TheDeviceSourceStartsOnlyWithACamera) {
    // The search must answer within 10 s; std::nullopt would mean it did not.
    CameraSystem::instance().discover();
    GstCameraOptions options;
    options.searchBound = 10s;
    const std::optional<QList<CameraDevice>> cameras = CameraSystem::instance().cameras(10s);
    ASSERT_TRUE(cameras.has_value()) << "the search answers";

    options.device = static_cast<int>(cameras->size()); // one past the last camera
    GstFrameSource none(options);
    // driverCount reports every camera found, even though the chosen device index matches none of
    // them.
    EXPECT_EQ(none.driverCount(), cameras->size());
    EXPECT_FALSE(none.start());
    EXPECT_FALSE(none.isRunning());
    EXPECT_TRUE(none.formats().isEmpty());
}

TEST(GstCamera, OnlyAnExplicitRequestSelectsTheTestPicture) {
    // Save the variable and restore it at the end, so that other tests see the environment
    // unchanged.
    const QByteArray saved = qgetenv("ZELKORA_CAMERA_SOURCE");
    qunsetenv("ZELKORA_CAMERA_SOURCE");
    EXPECT_EQ(CameraSourceFromEnvironment(), CameraSource::Device);
    qputenv("ZELKORA_CAMERA_SOURCE", "Test");
    // The match is case-sensitive: "Test" still selects the device, and only "test" selects the
    // test picture.
    EXPECT_EQ(CameraSourceFromEnvironment(), CameraSource::Device);
    qputenv("ZELKORA_CAMERA_SOURCE", "test");
    EXPECT_EQ(CameraSourceFromEnvironment(), CameraSource::TestPicture);
    if (saved.isNull())
        qunsetenv("ZELKORA_CAMERA_SOURCE");
    else
        qputenv("ZELKORA_CAMERA_SOURCE", saved);
    EXPECT_EQ(GstCameraOptions{}.source, CameraSource::Device);
}

TEST(GstCamera, ThePreferredFormatIsNearest640x480) {
    EXPECT_FALSE(PreferredFormat({}).has_value());
    const VideoFormat mjpg{QSize(640, 480), 30, 1, QStringLiteral("MJPG")};
    // The YUY2 640 x 480 at 15 fps wins over the MJPG format of the same size at 30 fps, and over
    // 1280 x 720.
    EXPECT_EQ(PreferredFormat({yuy2(1280, 720, 10), mjpg, yuy2(640, 480, 15)}), yuy2(640, 480, 15));
    // With no 640 x 480 on offer, 800 x 600 is chosen over both 1920 x 1080 and 160 x 120.
    EXPECT_EQ(PreferredFormat({yuy2(1920, 1080, 5), yuy2(800, 600, 20), yuy2(160, 120, 30)}),
              yuy2(800, 600, 20));
    EXPECT_EQ(yuy2(640, 480, 30).text(), QStringLiteral("640 x 480, 30 fps, YUY2"));
    // A rate of 15 over a denominator of 2 gives 7.5 fps, and an empty pixel format is left out of
    // the text.
    EXPECT_EQ((VideoFormat{QSize(320, 240), 15, 2, {}}).text(),
              QStringLiteral("320 x 240, 7.5 fps"));
}

} // namespace
} // namespace zelkora::capture::gst
