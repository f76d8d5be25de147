/*
 * Checks the data files staged in the build's data folder and the code that reads them. Pictures
 * must load at their design sizes, and the label strip's resolution must print it at its set size.
 * The three sounds must be short, audible 16-bit mono PCM, and the help files must look like PDF.
 * The layout file is read through cInifile, and each element is placed on the 813 by 546 design
 * area to show all fit and none overlap. A station fixture points ZELKORA_DATA_DIR at the staged
 * folder, so provisioning and the artwork look-up's order of sources can be checked.
 */
#include "foundation/stationfolder.h"
#include "settings/inifile.h"
#include "support/testenv.h"
#include "windowkit/resourcepicture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zelkora {
namespace {

// Joins the build-time data folder with a trailing slash, so every path below is made by appending
// a relative name.
const QString kData = QStringLiteral(ZELKORA_BUILD_DATA_DIR "/");

// Gives an empty array when the file cannot be opened, so a missing file fails the callers' size,
// header or content checks rather than stopping the run.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pictures the station folder or the program's windows need, at the sizes they are laid out for.
struct Picture {
    // Relative to kData or to the station folder, and joined to either directly.
    const char* name;
    QSize size;
};
// Read by the size test below and by the provisioning test, which only checks that each one loads
// from the station folder.
const Picture kPictures[] = {
    {"CompLogo.bmp", {200, 70}},
    {"artwork/MouseOut0.png", {151, 89}},
    {"artwork/MouseOver0.png", {151, 89}},
    {"artwork/MouseOut1.png", {136, 51}},
    {"artwork/MouseOver1.png", {136, 51}},
    {"artwork/CenterGraphic.png", {300, 300}},
    {"artwork/Background.png", {813, 596}},
    {"artwork/Splash.png", {520, 316}},
    {"artwork/AppIcon.png", {128, 128}},
    {"artwork/LabelLogo.png", {917, 106}},
};

// A picture that fails to load stops the test at once; a wrong size is reported and the loop goes
// on.
TEST(StagedDataTest, PicturesReadBackAtTheirDesignSizes) {
    for (const Picture& picture : kPictures) {
        const QImage image(kData + QLatin1String(picture.name));
        ASSERT_FALSE(image.isNull()) << picture.name;
        EXPECT_EQ(image.size(), picture.size) << picture.name;
    }
    // The label strip prints at 2200 x 255 twips, so its resolution must say so.
    const QImage strip(kData + QStringLiteral("artwork/LabelLogo.png"));
    // Twips are 1440 to the inch and a meter is 1/0.0254 inches, so width × 1440 / dots-per-inch
    // is the printed width in twips. For the 917 × 106 strip, 2200 twips is 1.528 inches, which
    // needs about 600 dots per inch (about 23622 per meter); the height needs 106 × 1440 / 255,
    // about 599. The tolerance of 3 twips allows for dots per meter being a whole number.
    EXPECT_NEAR(strip.width() * 1440.0 / (strip.dotsPerMeterX() * 0.0254), 2200, 3);
    EXPECT_NEAR(strip.height() * 1440.0 / (strip.dotsPerMeterY() * 0.0254), 255, 3);
}

// Ties ArtworkFileName and ArtworkDesignSize to the staged files: a name with no file reads as a
// null image, whose empty size cannot match a design size.
TEST(StagedDataTest, ArtworkNamesAndSizesMatchTheStagedFiles) {
    const Artwork all[] = {Artwork::ButtonMouseOut,   Artwork::ButtonMouseOver,
                           Artwork::CheckoutMouseOut, Artwork::CheckoutMouseOver,
                           Artwork::CenterGraphic,    Artwork::Background,
                           Artwork::Splash,           Artwork::AppIcon,
                           Artwork::LabelLogo};
    for (Artwork art : all) {
        // ArtworkFileName gives a name inside the artwork folder, so the folder is joined here.
        const QString path = kData + QStringLiteral("artwork/") + ArtworkFileName(art);
        EXPECT_EQ(QImage(path).size(), ArtworkDesignSize(art)) << path.toStdString();
    }
}

TEST(StagedDataTest, SoundsAreShortSixteenBitPcm) {
    for (const char* name : {"LoginRFID.wav", "LogoutRFID.wav", "InvalidRFID.wav"}) {
        const QByteArray wav = readAll(kData + QLatin1String(name));
        // The fields below are read at the fixed offsets of a 44-byte header with one 16-byte fmt
        // chunk: 4 chunk size, 20 format, 22 channels, 24 sample rate, 34 bits per sample, 36 the
        // data tag, 40 its size. More than 44 bytes means the whole header can be read.
        ASSERT_GT(wav.size(), 44) << name;
        const char* d = wav.constData();
        EXPECT_EQ(wav.left(4), "RIFF") << name;
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ") << name;
        // The RIFF size counts everything after its own 8 bytes, so a truncated file or one with
        // trailing bytes fails here.
        EXPECT_EQ(qFromLittleEndian<quint32>(d + 4), quint32(wav.size() - 8)) << name;
        EXPECT_EQ(qFromLittleEndian<quint16>(d + 20), 1) << name; // PCM
        EXPECT_EQ(qFromLittleEndian<quint16>(d + 22), 1) << name; // mono
        const quint32 rate = qFromLittleEndian<quint32>(d + 24);
        EXPECT_EQ(qFromLittleEndian<quint16>(d + 34), 16) << name;
        EXPECT_EQ(wav.mid(36, 4), "data") << name;
        const quint32 bytes = qFromLittleEndian<quint32>(d + 40);
        // An ASSERT, because the sample loop reads bytes/2 samples from offset 44 and would run
        // past the array if the header overstated the data; an exact match also rules out any
        // chunk after the data.
        ASSERT_EQ(bytes, quint32(wav.size() - 44)) << name;
        // Two bytes per 16-bit mono sample: 22050 data bytes at 22050 Hz are 11025 samples, or 0.5
        // s. A rate of 0 makes the result infinite and fails the upper bound.
        const double seconds = bytes / 2.0 / rate;
        EXPECT_GT(seconds, 0.2) << name;
        EXPECT_LT(seconds, 1.5) << name;
        // Audible, and never clipped.
        int peak = 0;
        // Taken as int so the sample -32768 becomes 32768 without overflow; a peak of 32767 or
        // more, at either end of the range, counts as clipped, and 8000 or less as too quiet.
        for (quint32 i = 0; i < bytes / 2; ++i)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(d + 44 + 2 * i))));
        EXPECT_GT(peak, 8000) << name;
        EXPECT_LT(peak, 32767) << name;
    }
}

TEST(StagedDataTest, HelpDocumentsArePdf) {
    for (const char* name : {"VRAX Help FAQs.pdf", "VRAX Help General.pdf"}) {
        const QByteArray pdf = readAll(kData + QLatin1String(name));
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << name;
        // trimmed() drops any line end that follows the %%EOF marker.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << name;
    }
}

// The layout file as the home screen reads it: every key present and a number; "Left" of the
// label buttons and of the second header line may be decimal, the others are whole numbers.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ini.setPath(kData + QStringLiteral("orvsecurity.ini"));
        m_ini.setDefault(QString());
    }
    // Sets both section and key on the shared m_ini before each read, so calls may come in any
    // order. Text that is not a whole number, such as 12px, also gives nullopt.
    std::optional<double> number(const QString& section, const char* key) {
        m_ini.setSection(section);
        m_ini.setKey(QLatin1String(key));
        bool ok = false;
        const double value = m_ini.Value().toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    cInifile m_ini;
};

// Eleven fixed keys plus Top and Left for Label0 to Label6 make 25. Every value must parse, and
// those flagged whole must have no fraction.
TEST_F(LayoutTest, HoldsEveryKeyTheHomeScreenReads) {
    struct Key {
        QString section;
        const char* key;
        bool whole;
    };
    std::vector<Key> keys = {
        {QStringLiteral("HeaderLine1"), "Top", true},
        {QStringLiteral("HeaderLine2"), "Top", true},
        {QStringLiteral("HeaderLine2"), "Left", false},
        {QStringLiteral("HeaderLine2"), "Width", true},
        {QStringLiteral("HeaderLine2"), "Height", true},
        {QStringLiteral("Checkout"), "Top", true},
        {QStringLiteral("Checkout"), "Left", true},
        {QStringLiteral("CompanyLogo"), "Top", true},
        {QStringLiteral("CompanyLogo"), "Left", true},
        {QStringLiteral("CenterLogo"), "Top", true},
        {QStringLiteral("CenterLogo"), "Left", true},
    };
    for (int i = 0; i <= 6; ++i) {
        keys.push_back({QStringLiteral("Label%1").arg(i), "Top", false});
        keys.push_back({QStringLiteral("Label%1").arg(i), "Left", false});
    }
    for (const Key& k : keys) {
        const auto value = number(k.section, k.key);
        // An ASSERT because the whole-number check below dereferences the value.
        ASSERT_TRUE(value) << k.section.toStdString() << "/" << k.key;
        if (k.whole) {
            // floor leaves whole numbers unchanged, negative ones too: -3 passes, 12.5 fails.
            EXPECT_EQ(*value, std::floor(*value)) << k.section.toStdString() << "/" << k.key;
        }
    }
}

TEST_F(LayoutTest, ElementsFitTheDesignScreenWithoutOverlapping) {
    // On the design screen both scale factors are 1: the file's pixels apply unchanged. The
    // window is 813 pixels wide; 50 of its 596 pixels are left for title and menu bars.
    const int centre = 813 / 2;
    // Centres an element of the given size on centre + Left and takes Top as it stands: a
    // 151-pixel button at Left 0 gets x = qRound(406 - 75.5) = 331 and spans 331 to 481. value()
    // throws std::bad_optional_access on a missing key, which gtest reports as a failure.
    auto placed = [&](const QString& section, QSize size) {
        return QRect(qRound(centre + number(section, "Left").value() - size.width() / 2.0),
                     qRound(number(section, "Top").value()), size.width(), size.height());
    };
    struct Element {
        QString name;
        QRect rect;
    };
    std::vector<Element> elements;
    // All seven label buttons take the size of MouseOut0.png.
    const QSize button = QImage(kData + QStringLiteral("artwork/MouseOut0.png")).size();
    for (int i = 0; i <= 6; ++i) {
        const QString section = QStringLiteral("Label%1").arg(i);
        elements.push_back({section, placed(section, button)});
    }
    elements.push_back({QStringLiteral("Checkout"),
                        placed(QStringLiteral("Checkout"),
                               QImage(kData + QStringLiteral("artwork/MouseOut1.png")).size())});
    elements.push_back({QStringLiteral("CompanyLogo"),
                        placed(QStringLiteral("CompanyLogo"),
                               QImage(kData + QStringLiteral("CompLogo.bmp")).size())});
    elements.push_back(
        {QStringLiteral("CenterLogo"),
         placed(QStringLiteral("CenterLogo"),
                QImage(kData + QStringLiteral("artwork/CenterGraphic.png")).size())});
    // The second header line has no picture, so its size comes from its own Width and Height keys.
    const QSize header(int(number(QStringLiteral("HeaderLine2"), "Width").value()),
                       int(number(QStringLiteral("HeaderLine2"), "Height").value()));
    elements.push_back(
        {QStringLiteral("HeaderLine2"), placed(QStringLiteral("HeaderLine2"), header)});
    // The first header line has only a Top, so it is checked for order against the second line
    // rather than placed.
    EXPECT_LT(number(QStringLiteral("HeaderLine1"), "Top").value(),
              number(QStringLiteral("HeaderLine2"), "Top").value());

    // contains() needs the whole rectangle inside; intersects() is false for rectangles that only
    // meet at an edge, so adjacent elements pass.
    const QRect screen(0, 0, 813, 596 - 50);
    // Eleven elements give 55 pairs, each tested once.
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_TRUE(screen.contains(elements[i].rect)) << elements[i].name.toStdString();
        for (size_t j = i + 1; j < elements.size(); ++j)
            EXPECT_FALSE(elements[i].rect.intersects(elements[j].rect))
                << elements[i].name.toStdString() << " and " << elements[j].name.toStdString();
    }
}

// A station provisioned from the staged folder, and the artwork look-up over it.
class ProvisionedStationTest : public test::StationTest {
protected:
    // Saves the caller's ZELKORA_DATA_DIR before pointing it at the staged folder, so TearDown can
    // put it back.
    void SetUp() override {
        StationTest::SetUp();
        m_savedData = qgetenv("ZELKORA_DATA_DIR");
        qputenv("ZELKORA_DATA_DIR", QByteArray(ZELKORA_BUILD_DATA_DIR));
    }
    // Undoes SetUp in reverse order. A null saved value means the variable was unset, so it is
    // removed rather than set to an empty string.
    void TearDown() override {
        if (m_savedData.isNull())
            qunsetenv("ZELKORA_DATA_DIR");
        else
            qputenv("ZELKORA_DATA_DIR", m_savedData);
        StationTest::TearDown();
    }
    QByteArray m_savedData;
};

TEST_F(ProvisionedStationTest, StationFolderReceivesEveryDefault) {
    // The seven files are compared byte for byte with the staged ones; the pictures are only
    // checked to load.
    ASSERT_EQ(ProvisionStationFolder(), ProvisionResult::Provisioned);
    const char* expected[] = {"orvsecurity.ini",      "CompLogo.bmp",    "LoginRFID.wav",
                              "LogoutRFID.wav",       "InvalidRFID.wav", "VRAX Help FAQs.pdf",
                              "VRAX Help General.pdf"};
    for (const char* name : expected)
        EXPECT_EQ(readFile(stationDir() + QLatin1String(name)),
                  readAll(kData + QLatin1String(name)))
            << name;
    for (const Picture& picture : kPictures)
        EXPECT_FALSE(QImage(stationDir() + QLatin1String(picture.name)).isNull()) << picture.name;
}

TEST_F(ProvisionedStationTest, ArtworkPrefersTheStationsCopyThenTheDefaultThenAStandIn) {
    // No station copy: the installed default.
    const QImage installed(kData + QStringLiteral("artwork/Splash.png"));
    // Both sides are converted to ARGB32, so a difference in the format each load picked cannot
    // fail the comparison.
    EXPECT_EQ(ArtworkImage(Artwork::Splash).convertToFormat(QImage::Format_ARGB32),
              installed.convertToFormat(QImage::Format_ARGB32));

    // A site's own picture in the station folder wins.
    QImage own(520, 316, QImage::Format_RGB32);
    own.fill(Qt::red);
    // The artwork subfolder is made first, because QImage::save does not create folders.
    QDir().mkpath(stationDir() + QStringLiteral("artwork"));
    ASSERT_TRUE(own.save(stationDir() + QStringLiteral("artwork/Splash.png")));
    EXPECT_EQ(ArtworkImage(Artwork::Splash).pixelColor(10, 10), QColor(Qt::red));

    // An unreadable station copy falls back to the default.
    writeFile(stationDir() + QStringLiteral("artwork/Splash.png"), "not a picture");
    // A station file that does not decode leads back to the installed default. The default is
    // recognised by its size and by the pixel not being the station copy's red.
    EXPECT_EQ(ArtworkImage(Artwork::Splash).size(), installed.size());
    EXPECT_NE(ArtworkImage(Artwork::Splash).pixelColor(10, 10), QColor(Qt::red));

    // Nothing anywhere: a stand-in of the design size, so layouts keep their geometry.
    qputenv("ZELKORA_DATA_DIR", (root() + QStringLiteral("/no-data")).toLocal8Bit());
    const QImage standIn = ArtworkImage(Artwork::ButtonMouseOut);
    EXPECT_FALSE(standIn.isNull());
    // 151 × 89 is the size listed for MouseOut0.png in kPictures.
    EXPECT_EQ(standIn.size(), QSize(151, 89));
}

TEST(ResourceBitmapTest, FootersExistForTheDialogIdsOnly) {
    // Ids 101 to 105 must each give a 400 × 24 bitmap, and the ids on either side, 100 and 106,
    // must give none.
    for (int id = 101; id <= 105; ++id) {
        const QPixmap footer = ResourceBitmap(id);
        ASSERT_FALSE(footer.isNull()) << id;
        EXPECT_EQ(footer.size(), QSize(400, 24)) << id;
    }
    EXPECT_TRUE(ResourceBitmap(100).isNull());
    EXPECT_TRUE(ResourceBitmap(106).isNull());
    // Told apart by their accent line.
    EXPECT_NE(ResourceBitmap(101).toImage().pixelColor(10, 1),
              ResourceBitmap(104).toImage().pixelColor(10, 1));
}

} // namespace
} // namespace zelkora
