/*
 * Computes the entry window's geometry in twips from a design and from whether the ID and photo
 * areas are shown. LayOutLabelData copies the design's rectangles, then one branch resizes the
 * optional frame and moves the button frame below or beside it. With the ID area, the frame grows
 * to hold the fixed-height ID picture. Without it, the frame shrinks to the two answer boxes. With
 * no photo area either, the required frame, buttons and window narrow to match.
 */
#include "checkin/entrylayout.h"

namespace zelkora {

namespace {

// Gaps of the layout rules.
constexpr int kGap = 130;
constexpr int kRightMargin = 200;
constexpr int kBottomAllowance = 700;

// Touch-sized rows: inputs 540 twips (36 pixels at 96 dpi), buttons 600. The required frame is
// high enough for the photo area at its largest, 320 x 240 pixels, with its buttons below it.
const LabelDataDesign kDesign{
    kLabelDataScaleWidth,     500, {120, 120, 10650, 5160}, // frmRequiredInformation
    {120, 5400, 10650, 4200},                               // frmOptionalData: T = 5400
    {6270, 9600, 4500, 720},                                // fraButtonControls
    {1800, 420, 3900, 540},                                 // cmbField1Answer
    {1800, 1080, 3900, 540},                                // cmbField2Answer
    {5940, 420, 4500, 2400},                                // picIDCard
    {1800, 1620, 3900, 900},                                // txtBadgeName
    {1800, 2640, 3900, 2280},                               // txtMessageBoard
};

} // namespace

const LabelDataDesign& DefaultLabelDataDesign() {
    return kDesign;
}

LabelDataLayout LayOutLabelData(const LabelDataDesign& d, bool idAreaShown, bool photoAreaShown) {
    LabelDataLayout l;
    l.idAreaShown = idAreaShown;
    l.photoAreaShown = photoAreaShown;
    l.requiredFrame = d.requiredFrame;
    l.optionalFrame = d.optionalFrame;
    l.buttonFrame = d.buttonFrame;
    l.idPicture = d.idPicture;
    l.messageBoardWidth = d.messageBoard.width;
    l.windowWidth = d.windowWidth;
    // Each branch places the button frame from this design top plus the optional frame's new
    // height.
    const int t = d.optionalFrame.top;

    if (idAreaShown) {
        l.idPicture.height = kIdPictureHeight;
        l.optionalFrame.width = d.requiredFrame.width;
        const int depth = l.idPicture.top + kIdPictureHeight + kGap;
        l.optionalFrame.height = depth;
        l.buttonFrame.top = t + depth + kGap;
        l.windowHeight = d.buttonFrame.height + t + depth + kGap + kBottomAllowance;
    } else {
        l.optionalFrame.width = d.field1Answer.left + d.field1Answer.width + kRightMargin;
        const int extent = d.field2Answer.top + d.field2Answer.height + kGap;
        l.optionalFrame.height = extent;
        const int bottom = t + extent;
        if (photoAreaShown) {
            // With the photo area beside it, the buttons' bottom lines up with the optional
            // frame's bottom: with kDesign the bottom is 5400 + 1080 + 540 + 130 = 7150, so the
            // buttons' top is 6430 and the window is 7850 high.
            l.buttonFrame.top = bottom - d.buttonFrame.height;
            l.windowHeight = bottom + kBottomAllowance;
        } else {
            // Without either area the buttons are right-aligned to the narrowed required frame:
            // with kDesign the width is 1800 + 3900 + 200 = 5900, the buttons' left is 1520, and
            // the window is 6220 wide and 8700 high.
            l.requiredFrame.width = l.optionalFrame.width;
            l.buttonFrame.top = bottom + kGap;
            l.windowHeight = d.buttonFrame.height + bottom + kGap + kBottomAllowance;
            const int right = l.requiredFrame.left + l.requiredFrame.width;
            l.buttonFrame.left = right - d.buttonFrame.width;
            l.windowWidth = right + kRightMargin;
            l.messageBoardWidth = d.badgeName.width;
        }
    }
    l.clientHeight = l.windowHeight - d.nonClientHeight;
    return l;
}

} // namespace zelkora
