#include "cupsserver.h"
#include "printing/ppdaccess.h"

#include <gtest/gtest.h>

using namespace zelkora::printing;

namespace {

// The PPD gives *ImageableArea as "left bottom right top" from the bottom-left corner; the
// routine turns it into a rectangle from the top-left.
QRectF fromPpd(double length, double left, double bottom, double right, double top) {
    return {left, length - top, right - left, top - bottom};
}

void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), 0.01);
    EXPECT_NEAR(actual.top(), expected.top(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

} // namespace

TEST(QueuePaperArea, ReadsTheImageableAreaOfEachPaperFromThePpd) {
    ZELKORA_REQUIRE_CUPS();
    struct Case {
        const char* queue;
        const char* paper;
        const char* keyword; // the paper found
        QSizeF size;
        QRectF imageable;
    };
    // From lwtt.ppd and lw450tt.ppd of printer-driver-dymo: *PaperDimension and *ImageableArea.
    const QRectF shipping = fromPpd(288, 4.08, 4.32, 163.68, 271.20);
    const QRectF continuous = fromPpd(792, 4.32, 4.32, 150.24, 775.68);
    const std::vector<Case> cases = {
        {"TwinOld", "w167h288", "w167h288", {166.56, 288}, shipping},
        {"Twin450", "w167h288", "w167h288", {166.56, 288}, shipping},
        {"TwinOld", "w154h792", "w154h792", {153.12, 792}, continuous},
        {"Twin450",
         "w118h252",
         "w118h252",
         {117.12, 252},
         fromPpd(252, 4.08, 4.32, 114.24, 235.44)},
        // No paper named: the PPD's default paper.
        {"TwinOld", "", "w167h288", {166.56, 288}, shipping},
        // An instance prints on its queue's paper.
        {"TwinOld/badges", "w167h288", "w167h288", {166.56, 288}, shipping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.queue) + " " + c.paper);
        const auto area =
            QueuePaperArea(QString::fromLatin1(c.queue), QString::fromLatin1(c.paper));
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(area->keyword, QLatin1String(c.keyword));
        EXPECT_NEAR(area->size.width(), c.size.width(), 0.01);
        EXPECT_NEAR(area->size.height(), c.size.height(), 0.01);
        expectNear(area->imageable, c.imageable);
    }
}

TEST(QueuePaperArea, NothingForAnUnknownQueueOrPaper) {
    ZELKORA_REQUIRE_CUPS();
    EXPECT_FALSE(QueuePaperArea(QStringLiteral("NoSuchQueue"), QStringLiteral("w167h288")));
    EXPECT_FALSE(QueuePaperArea(QStringLiteral("TwinOld"), QStringLiteral("w999h999")));
    EXPECT_FALSE(QueuePaperArea(QString(), QString()));
}
