// The note Default Settings shows for a label too small for the badge, from the printable area
// of the chosen paper.
#include "../../printing/cupsserver.h"
#include "checkin/label/badgefit.h"

#include <gtest/gtest.h>

namespace zelkora::label {
namespace {

// Builds a paper whose printable area is inset by the same margin on all four sides; paper(90,
// 252, 4.32) gives an imageable rectangle at (4.32, 4.32) of 81.36 x 243.36 points.
printing::PaperArea paper(double width, double length, double margin) {
    printing::PaperArea area;
    area.size = QSizeF(width, length);
    area.imageable = QRectF(margin, margin, width - 2 * margin, length - 2 * margin);
    return area;
}

TEST(BadgeFitNoteTest, OnlyALabelBelowTheReadableScaleIsTold) {
    struct Case {
        const char* what;
        printing::PaperArea area;
        const char* percent; // empty: nothing to tell
    };
    const Case cases[] = {
        {"30256 Shipping", paper(166.56, 288, 4.32), ""},
        {"4 x 6 in", paper(288, 432, 0), ""},
        {"11356 White Name Badge", paper(117.12, 252, 4.32), "70%"},
        {"1.25 x 3.5 in address label", paper(90, 252, 4.32), "52%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString note = BadgeFitNote(c.area);
        // Only the first character is tested, so the empty-note branch is taken just when the
        // percent string has no characters.
        if (!*c.percent) {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
            continue;
        }
        // A note is checked for its opening sentence and for the case's percentage only; any other
        // wording in it is not pinned.
        EXPECT_TRUE(note.startsWith(QStringLiteral("The label is too small for the badge")))
            << note.toStdString();
        EXPECT_TRUE(note.contains(QLatin1String(c.percent))) << note.toStdString();
    }
}

TEST(BadgeFitNoteTest, TheQueuesPaperDecidesAndAnUnknownQueueTellsNothing) {
    ZELKORA_REQUIRE_CUPS();
    // Two known queues with the paper number given here, and a queue the scheduler does not have,
    // must all give an empty note.
    EXPECT_TRUE(LabelPaperFitNote(QStringLiteral("TwinOld"), 1).isEmpty());
    EXPECT_TRUE(LabelPaperFitNote(QStringLiteral("Twin450"), 2).isEmpty());
    EXPECT_TRUE(LabelPaperFitNote(QStringLiteral("NoSuchQueue"), 1).isEmpty());
}

} // namespace
} // namespace zelkora::label
