#pragma once

#include <QFont>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zelkora {

// The largest size, from `font`'s own down in half points, at which `text` fits `width` pixels
// on one line (each line of a multi-line text); `floorPoints` when even that is too wide.
double FittingPointSize(const QFont& font, const QString& text, double width, double floorPoints);

// Sets `label` to `full` shrunk so its text fits the label's width on one line. Where it would
// fall under `floorPoints` it keeps that size and wraps at word breaks instead, the label
// growing downwards to the height the wrapped text needs: a text from the settings is never cut.
void FitLabelText(QLabel* label, const QFont& full, double floorPoints);

// How a button caption fits its room: the size it takes, and whether it wraps onto more lines.
struct CaptionFit {
    double points = 0;
    bool wrapped = false;
};

// Fits `text` to a caption `room` pixels wide and at most `maxHeight` high, from `full`'s size
// down: on one line while that keeps three quarters of the full size, wrapped at word breaks
// below that, smaller still only when the wrapped text (or its longest word) still does not fit.
CaptionFit FitCaption(const QFont& full, const QString& text, double room, double maxHeight);

// Gives `field` room for `characters` average characters of its font at least, so a wide
// neighbour in its layout (a long name in a list) cannot squeeze it to nothing.
void KeepUsableWidth(QLineEdit* field, int characters);

// Sizes `box` for `characters` characters whatever its entries hold: a long entry no longer
// widens it (its list still shows the entry whole), and it never gets narrower than that.
void KeepComboWidth(QComboBox* box, int characters);

// The caption font of a label-type button on the home screen, at the design size the home
// screen scales from, and the width a title has on that button at the same size (pixels).
QFont HomeTitleFont();
double HomeTitleRoom();
// The room a caption has on a button `buttonWidth` pixels wide: its picture less a margin each
// side, so a fitted caption never touches the button's rounded ends.
double CaptionRoom(double buttonWidth);

// The sizes under which a label-type title no longer reads well: on the home screen's button
// at its design size (larger screens scale it up), and on the printed badge.
inline constexpr double kReadableHomeTitlePoints = 8;
inline constexpr double kReadableBadgeTitlePoints = 10;

// The height a title may take on a button `buttonHeight` pixels high above a description
// `descriptionHeight` high (0 for none): the title starts near the quarter line and the
// description ends on the three-quarter line, so the title keeps clear of it.
double TitleHeight(double buttonHeight, double descriptionHeight);

// The description font of a label-type button at the home screen's design size.
QFont HomeDescriptionFont();

// The fit of a label-type title on the home screen's button at its design size, above a
// one-line description or alone.
CaptionFit HomeTitleFit(const QString& title, bool withDescription);

} // namespace zelkora
