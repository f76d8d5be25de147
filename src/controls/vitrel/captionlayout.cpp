/*
 * Computes where the picture box's two caption lines go, in whole twips, from the control's size
 * and each line's measured size. Only AdjustLabels is public; the helpers round sizes and floor
 * positions. Everything works on values and copies, so no state is shared between calls.
 */
#include "controls/vitrel/captionlayout.h"

#include "controls/common/twips.h"

#include <cmath>

namespace zelkora::controls::vitrel {

namespace {

// Floors instead of truncating, so negative positions round down: -0.5 gives -1, where a plain
// cast would give 0.
int floorTwips(double value) {
    return static_cast<int>(std::floor(value));
}

// The height is rounded before halving but the width is not. Example: height 1500 with box height
// 301 gives floor(750 - 150.5) = 599; width 1500 with box width 601 gives floor(750 - 300.5) =
// 449.
void centre(CaptionBox& box, int width, int height) {
    const int boxHeight = roundTwips(box.height);
    box.top = floorTwips(height / 2.0 - boxHeight / 2.0);
    box.left = floorTwips(width / 2.0 - box.width / 2.0);
}

} // namespace

CaptionPair AdjustLabels(double width, double height, CaptionPair captions) {
    const int w = roundTwips(width);
    const int h = roundTwips(height);
    CaptionBox& one = captions.line1;
    CaptionBox& two = captions.line2;

    if (one.visible && two.visible) {
        const int h1 = roundTwips(one.height);
        const int h2 = roundTwips(two.height);
        // Example without the raise: h = 1500 and h1 = h2 = 200 give top1 = 375; 750 <= 575 is
        // false, so top1 stays, and top2 = floor(1125 - 200) = 925.
        int top1 = floorTwips(h / 4.0);
        const int left1 = floorTwips(w / 2.0 - one.width / 2.0);
        // Line 1 reaching the middle is raised by a third of line 2's height, not its own.
        if (floorTwips(h / 2.0) <= h1 + top1)
            top1 = floorTwips(h / 4.0 - h2 / 3.0);
        const int top2 = floorTwips(h * 3.0 / 4.0 - h2);
        const int left2 = floorTwips(w / 2.0 - two.width / 2.0);
        one.top = top1;
        two.top = top2;
        one.left = left1;
        two.left = left2;
    } else if (one.visible) {
        centre(one, w, h);
    } else if (two.visible) {
        centre(two, w, h);
    }
    return captions;
}

} // namespace zelkora::controls::vitrel
