// The capture interfaces: scanner error messages, folder creation, JPEG files and the web-cam
// availability flag.
#include "capture/picturefiles.h"
#include "capture/startcapture.h"
#include "devices/framesource.h"
#include "devices/idscanner.h"
#include "foundation/log.h"
#include "foundation/programstate.h"
#include "support/synthetic.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using capture::kScannerErrorBase;

// Only numbers above kScannerErrorBase, up to base+0xFFFF, from a source whose name contains the
// scanner's in any case, give "code: text", where code is the offset from base. Offset 1000 is
// silent.
TEST(ScannerErrorMessage, ReportsOnlyTheScannersOwnErrors) {
    struct Case {
        const char* what;
        long number;
        const char* description;
        const char* source;
        // std::nullopt means no message is expected.
        std::optional<const char*> message;
    };
    // Worked case: base+5 with "a\nb\nc" gives "5: a  b\nc", because only the first line feed
    // becomes two spaces.
    const std::vector<Case> cases{
        {"plain", kScannerErrorBase + 7, "Paper jam", "TwainPRO", "7: Paper jam"},
        {"source in other case, inside a longer name", kScannerErrorBase + 12, "Busy",
         "Scanner.twainpro.4", "12: Busy"},
        {"two lines joined by two spaces", kScannerErrorBase + 5, "No card\nInsert a card",
         "TwainPRO", "5: No card  Insert a card"},
        {"only the first line feed joins", kScannerErrorBase + 5, "a\nb\nc", "TwainPRO",
         "5: a  b\nc"},
        {"code 1000 is silent", kScannerErrorBase + 1000, "Cancelled", "TwainPRO", std::nullopt},
        {"the base itself is outside", kScannerErrorBase, "x", "TwainPRO", std::nullopt},
        {"the end of the range is outside", kScannerErrorBase + 0x10000, "x", "TwainPRO",
         std::nullopt},
        {"last code inside", kScannerErrorBase + 0xFFFF, "x", "TwainPRO", "65535: x"},
        {"another source", kScannerErrorBase + 7, "x", "Camera", std::nullopt},
        {"an ordinary error", 53, "File not found", "TwainPRO", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> message = capture::ScannerErrorMessage(
            {c.number, QString::fromUtf8(c.description), QString::fromUtf8(c.source)});
        if (c.message)
            EXPECT_EQ(message, QString::fromUtf8(*c.message)) << c.what;
        else
            EXPECT_FALSE(message.has_value()) << c.what;
    }
}

// The no-device back ends fail every start and open, and the open error lies outside the scanner
// range, so no message is produced.
TEST(NoDevices, TheProductBackEndsOfferNothing) {
    capture::NoFrameSource camera;
    EXPECT_FALSE(camera.start());
    EXPECT_FALSE(camera.isRunning());
    EXPECT_TRUE(camera.currentFrame().isNull());

    capture::NoIdScanner scanner;
    // No scanner can be selected even with the default model list.
    int model = 1;
    EXPECT_FALSE(SelectScanner(scanner, model, programState().scannerModels));
    EXPECT_TRUE(scanner.openSource().isError());
    EXPECT_FALSE(capture::ScannerErrorMessage(scanner.openSource()).has_value())
        << "the missing scanner is no scanner error to show";
}

// StartCapture copies the start result into the shared webCamAvailable flag, in both directions.
TEST(StartCapture, RecordsWhetherTheWebCamCanBeUsed) {
    test::SyntheticFrameSource camera;
    camera.startSucceeds = false;
    programState().webCamAvailable = true;
    EXPECT_FALSE(capture::StartCapture(camera));
    EXPECT_FALSE(programState().webCamAvailable);
    camera.startSucceeds = true;
    EXPECT_TRUE(capture::StartCapture(camera));
    EXPECT_TRUE(programState().webCamAvailable);
}

TEST(StartCapture, APictureThatEndsClearsTheFlagToo) {
    programState().webCamAvailable = true;
    capture::CaptureFailed(QStringLiteral("unplugged"));
    EXPECT_FALSE(programState().webCamAvailable);
    // The flag is set back to true so later tests in the same process start from an available web
    // cam.
    programState().webCamAvailable = true;
}

// A size wider than 320 or taller than 240 becomes exactly 320x240 whatever its shape (e.g.
// 1280x720 or 200x241). Sizes within those bounds are kept, and an empty size stays empty.
TEST(CaptureDisplaySize, LargerVideoIsShownAt320x240) {
    EXPECT_EQ(capture::CaptureDisplaySize({640, 480}), QSize(320, 240));
    EXPECT_EQ(capture::CaptureDisplaySize({1280, 720}), QSize(320, 240));
    EXPECT_EQ(capture::CaptureDisplaySize({321, 100}), QSize(320, 240));
    EXPECT_EQ(capture::CaptureDisplaySize({200, 241}), QSize(320, 240));
    EXPECT_EQ(capture::CaptureDisplaySize({320, 240}), QSize(320, 240));
    EXPECT_EQ(capture::CaptureDisplaySize({160, 120}), QSize(160, 120));
    EXPECT_EQ(capture::CaptureDisplaySize({}), QSize());
}

class PictureFilesTest : public test::StationTest {
protected:
    // The log goes to orvdebug.txt in the station folder. It is started per test and reset in
    // TearDown before the folder goes away.
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(stationDir()));
        writeFile(stationDir() + QStringLiteral("orvdebug.txt"), {});
        ASSERT_TRUE(StartLog());
    }
    void TearDown() override {
        ResetLog();
        StationTest::TearDown();
    }
    QString log() const {
        return QString::fromUtf8(readFile(stationDir() + QStringLiteral("orvdebug.txt")));
    }
};

// The last path part is taken as a file name: only folders are made. Each new folder logs
// "created.", and each folder that already existed logs "not created.".
TEST_F(PictureFilesTest, CreateFoldersMakesEachMissingFolderAndLogsIt) {
    const QString base = root() + QStringLiteral("/App");
    capture::CreateFolders(base + QStringLiteral("/photos/57_Name.jpg"));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/photos")).isDir());
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/photos/57_Name.jpg")));
    const QString text = log();
    EXPECT_TRUE(text.contains(base + QStringLiteral(" created.")));
    EXPECT_TRUE(text.contains(base + QStringLiteral("/photos created.")));
    // Folders above the new ones already existed.
    EXPECT_TRUE(text.contains(root() + QStringLiteral(" not created.")));

    capture::CreateFolders(base + QStringLiteral("/photos/58_Name.jpg"));
    // A second call for the same folder creates nothing and logs that.
    EXPECT_TRUE(log().contains(base + QStringLiteral("/photos not created.")));
}

// The saved file must read back as JPEG at 320x240. A null image gives an error and no file, and a
// missing folder gives an error whose description names the path.
TEST_F(PictureFilesTest, SaveJpegWritesARealJpegOrReportsWhyNot) {
    const QString path = stationDir() + QStringLiteral("photo.jpg");
    ASSERT_FALSE(capture::SaveJpeg(test::TestPicture({320, 240}, Qt::darkBlue), path).isError());
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(320, 240));

    EXPECT_TRUE(capture::SaveJpeg(QImage(), stationDir() + QStringLiteral("none.jpg")).isError());
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral("none.jpg")));

    const StationError missing = capture::SaveJpeg(test::TestPicture({32, 24}, Qt::red),
                                                   stationDir() + QStringLiteral("nowhere/x.jpg"));
    EXPECT_TRUE(missing.isError());
    EXPECT_TRUE(missing.description.contains(QStringLiteral("nowhere/x.jpg")));
}

// A link planted at a photo's name is replaced by the photo; its target is not touched.
TEST_F(PictureFilesTest, SaveJpegReplacesAPlantedLink) {
    const QString path = stationDir() + QStringLiteral("photo.jpg");
    const QString target = root() + QStringLiteral("/precious.txt");
    writeFile(target, "keep me\n");
    // A link is planted at the photo's name, pointing at a file outside the station folder.
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_FALSE(capture::SaveJpeg(test::TestPicture({32, 24}, Qt::red), path).isError());
    EXPECT_EQ(readFile(target), QByteArray("keep me\n"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QImageReader(path).format(), QByteArray("jpeg"));
}

} // namespace
} // namespace zelkora
