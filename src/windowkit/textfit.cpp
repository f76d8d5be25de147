/*
 * Text fitting for the station's windows and the home screen's label-type buttons. The general
 * helpers shrink a font in half-point steps until the text fits. FittingPointSize measures one
 * line and FitLabelText builds on it. FitCaption measures one line and then wrapped text. The
 * Home… functions feed FitCaption the home button's design sizes: the font, the room left after
 * the rounded ends, and the height left beside an optional description. KeepUsableWidth and
 * KeepComboWidth hold a minimum width, in characters, for input controls.
 */
#include "windowkit/textfit.h"

#include "windowkit/resourcepicture.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace zelkora {

namespace {

constexpr double kStep = 0.5;
// The part of a button's width its picture's rounded ends take, each side.
constexpr double kCaptionMargin = 0.06;
// The part of a button's height a title alone may take.
constexpr double kTitleShareAlone = 0.85;

// Each line split at '\n' is measured on its own, so a multi-line text counts as wide as its
// longest line.
double widestLine(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

double FittingPointSize(const QFont& font, const QString& text, double width, double floorPoints) {
    QFont trial = font;
    // A font sized in pixels reports no point size, so the search starts at the floor. The loop
    // then never runs and the floor is returned.
    double points = font.pointSizeF() > 0 ? font.pointSizeF() : floorPoints;
    // Example: 13 pt that fits at 11.5 tries 13, 12.5, 12, 11.5 and returns 11.5. The floor itself
    // is never measured; it is returned untested.
    while (points > floorPoints) {
        trial.setPointSizeF(points);
        if (widestLine(trial, text) <= width)
            return points;
        points -= kStep;
    }
    return std::max(floorPoints, 1.0);
}

void FitLabelText(QLabel* label, const QFont& full, double floorPoints) {
    const double width = label->contentsRect().width();
    QFont font = full;
    font.setPointSizeF(FittingPointSize(full, label->text(), width, floorPoints));
    label->setFont(font);
    // Only when even the shrunken font is too wide does the label switch to word wrap.
    const bool wraps = widestLine(font, label->text()) > width;
    label->setWordWrap(wraps);
    // On one line, the needed height is the font's line height rounded up plus the label's frame
    // and margins. The label only grows here and is never shrunk.
    const int needed = wraps ? label->heightForWidth(label->width())
                             : static_cast<int>(QFontMetricsF(font).height() + 0.999) +
                                   label->height() - label->contentsRect().height();
    if (label->height() < needed)
        label->resize(label->width(), needed);
}

CaptionFit FitCaption(const QFont& full, const QString& text, double room, double maxHeight) {
    const double fullPoints = full.pointSizeF() > 0 ? full.pointSizeF() : 9.0;
    // With a full size of 13, sizes down to 10 must fit on one line. From 9.5 down, wrapping is
    // tried.
    const double wrapBelow = fullPoints * 0.75;
    QFont font = full;
    for (double points = fullPoints; points >= 1; points -= kStep) {
        font.setPointSizeF(points);
        const QFontMetricsF metrics(font);
        if (points >= wrapBelow) {
            if (widestLine(font, text) <= room && metrics.height() <= maxHeight)
                return {points, false};
            continue;
        }
        const QRectF wrapped =
            metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, text);
        if (wrapped.width() <= room + 0.5 && wrapped.height() <= maxHeight)
            return {points, widestLine(font, text) > room};
    }
    // Nothing fits even at 1 point: the smallest size, marked as wrapped.
    return {1, true};
}

void KeepUsableWidth(QLineEdit* field, int characters) {
    const QFontMetrics metrics(field->font());
    QStyleOptionFrame option;
    option.initFrom(field);
    const QSize text(metrics.averageCharWidth() * characters, metrics.height());
    // The style adds the field's frame and padding around the text area.
    const int width =
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
    field->setMinimumWidth(std::max(field->minimumWidth(), width));
}

void KeepComboWidth(QComboBox* box, int characters) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(characters);
}

QFont HomeTitleFont() {
    QFont font{QStringLiteral("Liberation Sans")};
    font.setPointSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

double CaptionRoom(double buttonWidth) {
    // For the 151-pixel button picture: 151 × 0.88 = 132.88 pixels.
    return buttonWidth * (1 - 2 * kCaptionMargin);
}

double HomeTitleRoom() {
    return CaptionRoom(ArtworkDesignSize(Artwork::ButtonMouseOut).width());
}

double TitleHeight(double buttonHeight, double descriptionHeight) {
    if (descriptionHeight <= 0)
        return buttonHeight * kTitleShareAlone;
    // The title starts at most a third of the description's height above the quarter line, and
    // the description starts its own height above the three-quarter line.
    return std::max(buttonHeight / 4, buttonHeight / 2 - descriptionHeight * 2 / 3);
}

QFont HomeDescriptionFont() {
    QFont font{QStringLiteral("Liberation Sans")};
    font.setPointSize(9);
    return font;
}

CaptionFit HomeTitleFit(const QString& title, bool withDescription) {
    const double description = withDescription ? QFontMetricsF(HomeDescriptionFont()).height() : 0;
    return FitCaption(
        HomeTitleFont(), title, HomeTitleRoom(),
        TitleHeight(ArtworkDesignSize(Artwork::ButtonMouseOut).height(), description));
}

} // namespace zelkora
