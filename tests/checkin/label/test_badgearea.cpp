// The badge on the papers a label type offers, laid out for the printable area the queue's PPD
// gives (read from a private scheduler with printer-driver-dymo's PPDs): rendered to an image
// at the page size, no ink may fall outside that area.
#include "../../printing/cupsserver.h"
#include "checkin/label/securitylabel.h"
#include "printing/changeprinter.h"
#include "printing/ppdaccess.h"
#include "support/testenv.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

constexpr int kDpi = 300;

// Non-white pixels outside `allowed` (in points), and the bounds of all non-white pixels.
struct Ink {
    int outside = 0;
    QPoint firstOutside;
    QRect bounds;
};

Ink inkOf(const QImage& image, const QRectF& allowed) {
    const double k = kDpi / 72.0;
    // A pixel the edge passes through may carry the edge's anti-aliased ink.
    const QRect inside(QPoint(static_cast<int>(std::floor(allowed.left() * k)),
                              static_cast<int>(std::floor(allowed.top() * k))),
                       QPoint(static_cast<int>(std::ceil(allowed.right() * k)) - 1,
                              static_cast<int>(std::ceil(allowed.bottom() * k)) - 1));
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 250)
                continue;
            ink.bounds |= QRect(x, y, 1, 1);
            if (!inside.contains(x, y) && ink.outside++ == 0)
                ink.firstOutside = QPoint(x, y);
        }
    }
    return ink;
}

class BadgeAreaTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        ZELKORA_REQUIRE_CUPS();
        QDir().mkpath(stationDir());
        QImage portrait(300, 400, QImage::Format_RGB32);
        portrait.fill(Qt::black);
        photo = stationDir() + QStringLiteral("photo.png");
        ASSERT_TRUE(portrait.save(photo));
    }

    // A visitor whose lines fill their boxes, with picture, barcode and logo: ink everywhere
    // the design may put it.
    clsReportInfo visitor() const {
        clsReportInfo info;
        info.BadgeID = 4711;
        info.PersonsName = QStringLiteral("Maximiliana Wolkenstein-Oberhausen");
        info.CompanyName = QStringLiteral("Northwind Engineering and Precision Tooling");
        info.BadgeName = QStringLiteral("VISITOR");
        info.PrintedInfo1 = QStringLiteral("Host: Grace Hopper, Building 4, Room 1127");
        info.PrintedInfo2 = QStringLiteral("Escort required in all laboratory areas");
        info.PrintDate = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 7));
        info.ImagePath = photo;
        info.PrintBarcode = true;
        return info;
    }

    QImage render(rptSecurityLabel& report) {
        const QSizeF page = report.pageLayout().fullRect(QPageLayout::Point).size();
        QImage image(qRound(page.width() * kDpi / 72), qRound(page.height() * kDpi / 72),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        image.fill(Qt::white);
        QImage logo(220, 25, QImage::Format_RGB32);
        logo.fill(Qt::black);
        report.setLogo(logo);
        EXPECT_FALSE(report.start(image).isError());
        QPainter painter(&image);
        StationError error;
        EXPECT_TRUE(report.paintPage(0, painter, &error));
        EXPECT_FALSE(error.isError());
        return image;
    }

    QString photo;
};

TEST_F(BadgeAreaTest, NoInkOutsideThePrintableAreaOfAnyOfferedPaper) {
    struct Case {
        const char* queue;
        int paperSize; // the stored Paper Size position; 0 the queue's default paper
        bool readable; // the paper is large enough for the design
    };
    const std::vector<Case> cases = {
        {"TwinOld", 0, true}, {"TwinOld", 1, true}, {"TwinOld", 2, true},
        {"Twin450", 0, true}, {"Twin450", 1, true}, {"Twin450", 2, true},
    };
    for (const Case& c : cases) {
        const QString queue = QString::fromLatin1(c.queue);
        const QString name = printing::PaperSizeName(c.paperSize);
        SCOPED_TRACE(queue.toStdString() + " " + name.toStdString());
        const QString keyword = name.isEmpty() ? QString() : printing::PaperCodeLookup(name, queue);
        ASSERT_EQ(keyword.isEmpty(), name.isEmpty());
        const auto paper = printing::QueuePaperArea(queue, keyword);
        ASSERT_TRUE(paper.has_value());

        rptSecurityLabel report(visitor());
        report.setPaper(*paper);
        const QRectF page = report.pageLayout().fullRect(QPageLayout::Point);
        EXPECT_NEAR(page.width(), paper->size.height(), 0.01); // landscape
        EXPECT_NEAR(page.height(), paper->size.width(), 0.01);

        const QRectF allowed = label::LandscapePrintableRect(*paper);
        const Ink ink = inkOf(render(report), allowed);
        EXPECT_EQ(ink.outside, 0) << "first at " << ink.firstOutside.x() << ","
                                  << ink.firstOutside.y();
        // The design fills the printable part along one side, with its proportions kept.
        const double k = kDpi / 72.0;
        const bool fillsWidth = ink.bounds.width() > 0.95 * allowed.width() * k;
        const bool fillsHeight = ink.bounds.height() > 0.9 * allowed.height() * k;
        EXPECT_TRUE(fillsWidth || fillsHeight)
            << ink.bounds.width() << "x" << ink.bounds.height() << " px in " << allowed.width()
            << "x" << allowed.height() << " pt";
        EXPECT_EQ(label::PlaceBadge(*paper).scale >= label::kMinimumBadgeScale, c.readable);
    }
}

TEST_F(BadgeAreaTest, TheFixedLayoutLosesInkTheFittedOneKeeps) {
    const auto paper =
        printing::QueuePaperArea(QStringLiteral("TwinOld"), QStringLiteral("w167h288"));
    ASSERT_TRUE(paper.has_value());
    const QRectF allowed = label::LandscapePrintableRect(*paper);

    // As laid out on the label with no paper known, the date reaches into the driver's margin.
    rptSecurityLabel fixed(visitor());
    EXPECT_GT(inkOf(render(fixed), allowed).outside, 0);

    rptSecurityLabel fitted(visitor());
    fitted.setPaper(*paper);
    EXPECT_EQ(inkOf(render(fitted), allowed).outside, 0);
}

TEST(BadgePlacement, ASmallLabelIsToldAndTheDesignStaysCentredInIt) {
    // 11356 White Name badge of the DYMO PPDs: 117.12 x 252 points.
    printing::PaperArea small;
    small.keyword = QStringLiteral("w118h252");
    small.size = QSizeF(117.12, 252);
    small.imageable = QRectF(4.08, 252 - 235.44, 114.24 - 4.08, 235.44 - 4.32);
    const label::BadgePlacement placement = label::PlaceBadge(small);
    EXPECT_LT(placement.scale, label::kMinimumBadgeScale);

    const QRectF design = label::BadgeDesignBox();
    const QRectF placed(placement.offset + design.topLeft() * placement.scale,
                        design.size() * placement.scale);
    const QRectF allowed = label::LandscapePrintableRect(small);
    EXPECT_TRUE(allowed.adjusted(-0.01, -0.01, 0.01, 0.01).contains(placed));
    EXPECT_NEAR(placed.center().x(), allowed.center().x(), 0.01);
    EXPECT_NEAR(placed.center().y(), allowed.center().y(), 0.01);
    // The short side decides.
    EXPECT_NEAR(placed.height(), allowed.height(), 0.01);
}

} // namespace
} // namespace zelkora
