// A video-format change the camera lists but cannot deliver: the picture goes back to the format
// it had, the video-format dialog says so, and the format is not the camera's afterwards.
#include "devices/gstreamer/gstcamera.h"
#include "devices/videoformat/videoformatdialog.h"
#include "support/scriptedprompter.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zelkora::capture::gst {
namespace {

const VideoFormat kWorking{QSize(320, 240), 30, 1, QStringLiteral("YUY2")};
// Listed, but the test picture gives no JPEG.
const VideoFormat kListedOnly{QSize(640, 480), 30, 1, QStringLiteral("MJPG")};

GstCameraOptions camera() {
    GstCameraOptions options;
    options.source = CameraSource::TestPicture;
    options.format = kWorking;
    options.testFormats = {kListedOnly, kWorking};
    return options;
}

bool liveAt(GstFrameSource& source, QSize size) {
    source.forgetFrame();
    return QTest::qWaitFor([&] { return source.currentFrame().size() == size; }, 10000);
}

TEST(CameraFormatChange, AFormatTheCameraCannotDeliverGoesBackToTheOneBefore) {
    GstFrameSource source(camera());
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(liveAt(source, kWorking.size));

    EXPECT_FALSE(source.setFormat(kListedOnly));
    EXPECT_TRUE(source.isRunning()) << "the picture was left stopped";
    EXPECT_EQ(source.format(), kWorking) << "the failed format would be the next window's";
    EXPECT_TRUE(liveAt(source, kWorking.size));
    source.stop();
}

TEST(CameraFormatChange, TheDialogTellsAndStaysOpen) {
    test::ScriptedPrompter prompter;
    GstFrameSource source(camera());
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(liveAt(source, kWorking.size));

    VideoFormatDialog dialog(source, nullptr);
    ASSERT_TRUE(dialog.choose(kListedOnly));
    dialog.accept();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.first().text,
              QStringLiteral("The camera cannot use 640 x 480, 30 fps, MJPG."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(source.format(), kWorking);
    EXPECT_TRUE(source.isRunning());
    source.stop();
}

} // namespace
} // namespace zelkora::capture::gst
