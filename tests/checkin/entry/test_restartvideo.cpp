// Restart Video in the entry window: the frozen frame is neither shown as live nor taken again;
// Take Picture waits for a frame of the restarted picture.
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "foundation/programstate.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/synthetic.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::child;

// Drives the entry window's Take Picture button against a synthetic camera whose frames and
// failures the tests emit by hand. SetUp installs factories for camera, scanner and printer in
// services and stores label 1 with a required photo. Each test then builds a LabelDataWindow from
// those services, calls InitLabelData(0) and clicks buttons found by object name. The camera
// factory keeps a non-owning pointer to the source it hands out, so the tests use camera only
// after the window exists.
class RestartVideoTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        programState().webCamAvailable = true;
        // camera stays null until the window calls this factory; the source itself passes to the
        // caller with the unique_ptr.
        services.camera = [this] {
            auto source = std::make_unique<test::SyntheticFrameSource>();
            camera = source.get();
            return source;
        };
        services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
        services.printer = std::make_shared<test::RecordingBadgePrinter>();
        cVRAXSettings settings;
        ASSERT_FALSE(settings.LoadValues().isError());
        settings.setLabel1Title(QStringLiteral("Visitor"));
        settings.setLabel1WebCamMode(1); // a photo is required
        ASSERT_FALSE(settings.SaveValues().isError());
    }
    void TearDown() override {
        // programState() outlives each test, so the flag goes back to the value SetUp gives it.
        programState().webCamAvailable = true;
        DatabaseTest::TearDown();
    }

    CheckInServices services;
    test::SyntheticFrameSource* camera = nullptr;
};

TEST_F(RestartVideoTest, TakePictureWaitsForAFrameOfTheRestartedPicture) {
    LabelDataWindow w(nullptr, services);
    ASSERT_FALSE(w.InitLabelData(0).isError());
    auto* take = child<QPushButton>(w, "cmdTakePicture");
    auto* photo = child<QLabel>(w, "picWebCam2");
    auto* checkIn = child<QPushButton>(w, "cmdCheckIn");
    ASSERT_TRUE(camera->running);
    EXPECT_FALSE(take->isEnabled()) << "no frame has arrived yet";

    camera->emitFrame(test::TestPicture({640, 480}, Qt::darkGreen));
    ASSERT_TRUE(take->isEnabled());
    take->click();
    ASSERT_TRUE(w.pictureTaken());

    // With a picture taken, the same button restarts the video instead.
    take->click(); // Restart Video
    EXPECT_FALSE(w.pictureTaken());
    EXPECT_TRUE(camera->running);
    EXPECT_TRUE(photo->pixmap().isNull()) << "the frozen frame shows as if it were live";
    EXPECT_FALSE(take->isEnabled());
    // Clicking a disabled button does nothing, so no frame can be taken before a new one arrives.
    take->click();
    EXPECT_FALSE(w.pictureTaken()) << "the frozen frame was taken again";
    // Label 1 requires a photo, so checking in waits for one.
    EXPECT_FALSE(checkIn->isEnabled());

    camera->emitFrame(test::TestPicture({640, 480}, Qt::darkRed));
    EXPECT_FALSE(photo->pixmap().isNull());
    ASSERT_TRUE(take->isEnabled());
    take->click();
    ASSERT_TRUE(w.pictureTaken());
    child<QComboBox>(w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    checkIn->click();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    const QImage stored(w.checkInCommit()->photoPath());
    ASSERT_FALSE(stored.isNull());
    const QColor corner = stored.pixelColor(0, 0);
    // Qt::darkGreen has no red and Qt::darkRed no green, so red above green in the corner can only
    // come from the second frame.
    EXPECT_GT(corner.red(), corner.green()) << "the photo is the new frame, not the frozen one";
}

TEST_F(RestartVideoTest, ACameraThatStopsByItselfLeavesItsLastFrameToTake) {
    LabelDataWindow w(nullptr, services);
    ASSERT_FALSE(w.InitLabelData(0).isError());
    auto* take = child<QPushButton>(w, "cmdTakePicture");
    ASSERT_FALSE(take->isEnabled());
    // The failure arrives before any frame, so nothing has enabled the button yet.
    camera->emitFailure(QStringLiteral("unplugged before its first frame"));
    EXPECT_TRUE(take->isEnabled()) << "a required photo must not shut the window";
    take->click();
    EXPECT_TRUE(w.pictureTaken());
    EXPECT_TRUE(child<QPushButton>(w, "cmdCheckIn")->isEnabled());
}

} // namespace
} // namespace zelkora
