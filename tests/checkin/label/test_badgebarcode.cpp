// The badge's barcode: read back by a real barcode reader (zbarimg) from the badge rendered at a
// label printer's resolution, its modules whole printer pixels, and a label type without it
// unchanged.
#include "checkin/label/badgebarcode.h"
#include "checkin/label/labelfonts.h"
#include "foundation/badgecode.h"
#include "labeltest.h"
#include "support/testenv.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

// Checks the badge's barcode by rendering badges through rptSecurityLabel onto a white image the
// size of the label page at 300 dpi. Each image is then decoded with zbarimg, measured as bar runs
// along one pixel row, or compared by field geometry formatted with and without PrintBarcode.
// renderWithoutBarcodeStep repeats formatting, font fitting and field painting by hand, giving a
// reference that a label without a barcode must match pixel for pixel. decode writes each image to
// a numbered PNG under root(), and decodeFile returns zbarimg's trimmed output. ModulePixels and
// EncodeCode128 are tested directly with fixed inputs.
constexpr int kDpi = 300; // the label printers' resolution

class BadgeBarcodeTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        QDir().mkpath(stationDir());
        QImage portrait(300, 400, QImage::Format_RGB32);
        portrait.fill(QColor(40, 90, 160));
        photo = stationDir() + QStringLiteral("photo.png");
        ASSERT_TRUE(portrait.save(photo));
    }

    static clsReportInfo visitor(qint32 id) {
        clsReportInfo info;
        info.BadgeID = id;
        info.PersonsName = QStringLiteral("Ada Byron");
        info.CompanyName = QStringLiteral("Northwind");
        info.BadgeName = QStringLiteral("VISITOR");
        info.PrintedInfo1 = QStringLiteral("Host Grace");
        info.PrintedInfo2 = QStringLiteral("Lab four");
        info.PrintDate = QDateTime(QDate(2010, 12, 3), QTime(21, 5, 7));
        info.PrintBarcode = true;
        return info;
    }

    static QImage blankLabel() {
        const QRectF inches = rptSecurityLabel::labelPageLayout().fullRect(QPageLayout::Inch);
        QImage image(qRound(inches.width() * kDpi), qRound(inches.height() * kDpi),
                     QImage::Format_RGB32);
        // 300 / 0.0254 ≈ 11811 dots per metre, so a painter on the image reports 300 dpi to the
        // report.
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        image.fill(Qt::white);
        return image;
    }

    // The badge as the report paints it on a 300 dpi device.
    static QImage render(const clsReportInfo& info) {
        QImage image = blankLabel();
        rptSecurityLabel report(info);
        // No logo and a discarding log sink, so the pixels depend only on info.
        report.setLogo({});
        report.setLogSink([](const QString&) {});
        EXPECT_FALSE(report.start(image).isError());
        QPainter painter(&image);
        StationError error;
        EXPECT_TRUE(report.paintPage(0, painter, &error)) << qPrintable(error.description);
        return image;
    }

    // The badge through the steps the label had before it had a barcode: the design, the
    // layout, the fitting and the painting of the text and picture fields.
    static QImage renderWithoutBarcodeStep(const clsReportInfo& info) {
        QImage image = blankLabel();
        label::InstallLabelFontSubstitutes();
        label::SecurityLabelFields fields = label::SecurityLabelFields::design();
        EXPECT_FALSE(label::FormatSecurityLabel(info, fields).isError());
        // The reference is only valid for a record whose barcode field stays hidden.
        EXPECT_FALSE(fields.barBadgeCode.visible);
        label::DeviceTextMeasurer measurer(&image);
        label::FontFitter fitter(measurer, [](const QString&) {});
        // Only these three fields have their fonts fitted here.
        for (label::LabelField* field :
             {&fields.txtBadgeName, &fields.txtName, &fields.txtSchoolName})
            fitter.FitFieldFont(*field, field->text, field->fontName, field->geometry.width,
                                field->geometry.height);
        QPainter painter(&image);
        rptSecurityLabel(info).paintFields(fields, painter);
        return image;
    }

    // What zbarimg reads from `image`: one line per symbol found.
    QString decode(const QImage& image) {
        // The running count gives each image its own file, so earlier ones stay on disk.
        const QString png = root() + QStringLiteral("/badge%1.png").arg(++m_count);
        EXPECT_TRUE(image.save(png));
        return decodeFile(png);
    }
    static QString decodeFile(const QString& png) {
        QProcess zbar;
        // --raw prints only the decoded data and -q drops zbarimg's summary, so the result is the
        // symbol text alone, or empty when none is found.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        // If zbarimg is missing or hangs, this fails and the output is empty.
        EXPECT_TRUE(zbar.waitForFinished(30000)) << "zbarimg (zbar-tools) did not run";
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    QString photo;

private:
    int m_count = 0;
};

TEST_F(BadgeBarcodeTest, RenderedBadgeDecodesToItsBadgeCode) {
    struct Case {
        const char* what;
        qint32 id;
        bool picture;
        bool name;
        bool infos;
        bool upper;
    };
    // The cases change what sits around the barcode strip: picture, name, printed lines and
    // uppercase, plus the largest qint32 ID.
    const Case cases[] = {
        {"full badge with picture", 1042, true, true, true, false},
        {"no picture, full width", 7, false, true, true, false},
        {"no name, title moved up", 65000, true, false, true, false},
        {"no answers, title grown", 123456, false, true, false, true},
        {"largest ID", 2147483647, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsReportInfo info = visitor(c.id);
        if (c.picture)
            info.ImagePath = photo;
        if (!c.name)
            info.PersonsName.clear();
        if (!c.infos) {
            info.PrintedInfo1.clear();
            info.PrintedInfo2.clear();
        }
        info.ForceUppercase = c.upper;
        EXPECT_EQ(decode(render(info)), BadgeCode(c.id));
    }
}

TEST_F(BadgeBarcodeTest, PrintedThroughThePdfWriterTheBadgeStillDecodes) {
    clsReportInfo info = visitor(1042);
    info.ImagePath = photo;
    // The test expects BadgeCount 2 to give two pages; each page is rasterised at 300 dpi and must
    // decode on its own.
    info.BadgeCount = 2;
    rptSecurityLabel report(info);
    report.setLogo({});
    report.setLogSink([](const QString&) {});
    const QString pdf = root() + QStringLiteral("/badge.pdf");
    ASSERT_FALSE(test::RenderReportPdf(report, pdf).isError());
    for (int page : {1, 2}) {
        const QString png = root() + QStringLiteral("/page%1.png").arg(page);
        ASSERT_TRUE(test::PdfPageToPng(pdf, png, kDpi, page));
        EXPECT_EQ(decodeFile(png), QStringLiteral("*1042")) << page;
    }
}

TEST_F(BadgeBarcodeTest, ModulesAreWholeDevicePixels) {
    // Formatted here only to read the barcode's box and module count; render formats its own copy
    // of the same record.
    label::SecurityLabelFields fields = label::SecurityLabelFields::design();
    const clsReportInfo info = visitor(1042);
    ASSERT_FALSE(label::FormatSecurityLabel(info, fields).isError());
    const QImage image = render(info);
    // One row through the middle of the bars: black and white only, every run a whole number
    // of 3-pixel (10 mil) modules.
    const double perTwip = kDpi / 1440.0;
    const label::TwipRect& box = fields.barBadgeCode.geometry;
    // The row lies 139 twips below the box's middle, about 29 px at 300 dpi.
    const int y = qRound((box.top + box.height / 2 + 139) * perTwip);
    QList<int> runs;
    QRgb previous = qRgb(255, 255, 255);
    int run = 0;
    for (int x = qRound(box.left * perTwip); x < qRound(box.right() * perTwip); ++x) {
        const QRgb pixel = image.pixel(x, y);
        // Any grey pixel would mean a bar edge fell between device pixels.
        ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x;
        if (pixel != previous && run > 0) {
            // The white run before the first bar is never stored, and the run after the last bar
            // never reaches this branch. For WWW BBB WWWWWW BBB WW the runs are 3, 6, 3, which is
            // four modules.
            if (previous == qRgb(0, 0, 0) || !runs.isEmpty())
                runs << run;
            run = 0;
        }
        previous = pixel;
        ++run;
    }
    ASSERT_FALSE(runs.isEmpty());
    int modules = 0;
    for (int length : runs) {
        EXPECT_EQ(length % 3, 0) << length;
        modules += length / 3;
    }
    // Bars and inner spaces together must span exactly the symbol's modules.
    EXPECT_EQ(modules, fields.barBadgeCode.symbol.modules);
}

TEST_F(BadgeBarcodeTest, ModuleWidthFollowsTheResolutionAndTheRoom) {
    struct Case {
        int modules;
        double dpi;
        double room;
        int expected;
    };
    // From the table: 10 mil at 300 dpi is 3 px, so 120 modules need 360 px; in a 300 px room only
    // 2 px (240) fit, and in 119 px not even 1. At 1200 dpi, 10 mil is 12 px (1440 in all), so 8
    // px (960) is the widest that fits 1000.
    const Case cases[] = {
        {120, 300, 1000, 3},  // 10 mil at 300 dpi
        {120, 203, 1000, 2},  // 9.9 mil at 203 dpi
        {120, 600, 1000, 6},  // and at 600 dpi
        {120, 1200, 1000, 8}, // narrower where 10 mil is too wide for the room
        {120, 300, 300, 2},   //
        {120, 300, 119, 0},   // not even one pixel a module fits
        {120, 72, 1000, 1},   // at least one pixel
        {0, 300, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label::ModulePixels(c.modules, c.dpi, c.room), c.expected)
            << c.modules << " " << c.dpi << " " << c.room;
}

TEST_F(BadgeBarcodeTest, TheBarcodeTakesOnlyTheBottomOfTheTitlesBox) {
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture);
        clsReportInfo info = visitor(1042);
        if (picture)
            info.ImagePath = photo;
        // The same record is formatted twice, once with PrintBarcode and once without.
        label::SecurityLabelFields with = label::SecurityLabelFields::design();
        ASSERT_FALSE(label::FormatSecurityLabel(info, with).isError());
        info.PrintBarcode = false;
        label::SecurityLabelFields without = label::SecurityLabelFields::design();
        ASSERT_FALSE(label::FormatSecurityLabel(info, without).isError());

        const label::TwipRect& title = without.txtBadgeName.geometry;
        const label::TwipRect& bars = with.barBadgeCode.geometry;
        EXPECT_TRUE(with.barBadgeCode.visible);
        // The title's box gives up exactly the strip's height at its bottom to the bars.
        EXPECT_EQ(with.txtBadgeName.geometry.height, title.height - label::kBarcodeStripTwips);
        EXPECT_EQ(bars.left, title.left);
        EXPECT_EQ(bars.width, title.width);
        EXPECT_EQ(bars.bottom(), title.bottom());
        // The title box ends above the bars rather than touching them.
        EXPECT_GT(bars.top, with.txtBadgeName.geometry.bottom());
        // Every other field keeps its box and text.
        for (const char* other : {"txtSchoolName", "txtName", "txtPrintedInfo1", "txtPrintedInfo2",
                                  "txtDate", "txtLabelID"}) {
            const QString name = QLatin1String(other);
            EXPECT_EQ(with.field(name)->geometry, without.field(name)->geometry) << other;
            EXPECT_EQ(with.field(name)->text, without.field(name)->text) << other;
        }
        EXPECT_EQ(with.imgImage.geometry, without.imgImage.geometry);
        // The quiet zones fit the strip at 300 dpi with 10 mil modules.
        const int modules = with.barBadgeCode.symbol.modules + 2 * label::kQuietZoneModules;
        EXPECT_EQ(label::ModulePixels(modules, kDpi, bars.width * kDpi / 1440.0), 3);
    }
}

TEST_F(BadgeBarcodeTest, ALabelTypeWithoutTheBarcodeRendersAsBefore) {
    struct Case {
        const char* what;
        qint32 id;
        bool printBarcode;
        bool picture;
    };
    const Case cases[] = {
        {"setting off", 1042, false, false},
        {"setting off, with picture", 1042, false, true},
        // A nameless label has no ID to encode: the setting changes nothing on it.
        {"nameless label, setting on", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsReportInfo info = visitor(c.id);
        info.PrintBarcode = c.printBarcode;
        if (c.picture)
            info.ImagePath = photo;
        // ID 0 goes with an empty name to make the nameless label.
        if (c.id == 0)
            info.PersonsName.clear();
        const QImage rendered = render(info);
        // The reference is rendered without the barcode, and the rendered image must equal it
        // pixel for pixel.
        info.PrintBarcode = false;
        EXPECT_TRUE(rendered == renderWithoutBarcodeStep(info));
        // And no symbol is found on it.
        EXPECT_EQ(decode(rendered), QString());
    }
}

TEST(Code128Test, ZintEncodesTheBadgeCodeIntoBars) {
    label::BarcodeBars bars;
    ASSERT_FALSE(label::EncodeCode128(QStringLiteral("*1042"), &bars).isError());
    // Start, data and check characters of 11 modules, stop of 13; bars of 1 to 4 modules with
    // spaces between, the first at the symbol's left edge, the last ending at its right one.
    EXPECT_EQ((bars.modules - 13) % 11, 0) << bars.modules;
    ASSERT_FALSE(bars.bars.isEmpty());
    EXPECT_EQ(bars.bars.first().start, 0);
    EXPECT_EQ(bars.bars.last().start + bars.bars.last().width, bars.modules);
    for (qsizetype i = 0; i < bars.bars.size(); ++i) {
        EXPECT_GE(bars.bars.at(i).width, 1);
        EXPECT_LE(bars.bars.at(i).width, 4);
        if (i > 0) {
            const label::BarcodeBar& before = bars.bars.at(i - 1);
            // Strictly greater: at least one module of space between bars.
            EXPECT_GT(bars.bars.at(i).start, before.start + before.width); // a space between
        }
    }
    // A text Code 128 cannot carry is zint's error, not a symbol.
    label::BarcodeBars none;
    // The non-Latin character cannot be encoded; the failure must leave the output with no bars.
    const StationError error = label::EncodeCode128(QStringLiteral("badge \u4e2d"), &none);
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(none.bars.isEmpty());
}

} // namespace
} // namespace zelkora
