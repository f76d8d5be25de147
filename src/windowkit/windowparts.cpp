/*
 * Small builders and sizing helpers shared by the station's dialogs. They create touch-sized
 * buttons, footer-picture labels and wrapped instruction lines. Two helpers set a window's size:
 * PlaceWindow converts a twip design size, and ResizeWithinScreen scales a pixel design size by
 * CurrentUiScale and caps it at the screen.
 */
#include "windowkit/windowparts.h"

#include "util/twips.h"
#include "windowkit/formplacement.h"
#include "windowkit/uiscale.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace zelkora {

namespace {

// The band of a small dialog's footer strip, in pixels.
constexpr int kStripHeight = 24;

} // namespace

QPushButton* MakeTouchButton(QWidget* parent, const char* name, const QString& caption,
                             const QString& accessible, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // A button with an empty caption (icon only) also gets an empty accessible name unless one is
    // passed.
    button->setAccessibleName(accessible.isEmpty() ? caption : accessible);
    button->setMinimumHeight(height);
    return button;
}

QLabel* MakeFooterPicture(QWidget* parent, const char* name, const QString& accessible,
                          FooterStyle style, Qt::Alignment alignment) {
    auto* footer = new QLabel(parent);
    footer->setObjectName(QLatin1String(name));
    footer->setAccessibleName(accessible);
    if (style == FooterStyle::Strip) {
        // The picture stretches to the label's width at a fixed 24-pixel height.
        footer->setScaledContents(true);
        footer->setFixedHeight(kStripHeight);
    } else {
        footer->setAlignment(alignment);
    }
    return footer;
}

void PlaceWindow(QWidget* window, int scaleWidth, int scaleHeight) {
    const QSize design(twipsToPixels(scaleWidth, ScaledTwipsPerPixelX(window)),
                       twipsToPixels(scaleHeight, ScaledTwipsPerPixelY(window)));
    // The design size is a floor: a layout that needs more makes the window larger.
    window->resize(design.expandedTo(window->minimumSizeHint()));
    GetFormPosition(window, scaleWidth, scaleHeight);
}

QLabel* MakeInstruction(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblInstruction"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void ResizeWithinScreen(QWidget* window, QSize design) {
    // Example: 800 × 600 at scale 1.4 becomes 1120 × 840. On a screen with 1024 × 738 free, it is
    // capped at 1008 × 690.
    const QSize wanted = (design * CurrentUiScale()).expandedTo(window->minimumSizeHint());
    const QScreen* shown = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // A margin for a frame, when a window manager draws one.
    const QSize room = shown ? shown->availableGeometry().size() - QSize(16, 48) : wanted;
    // The cap is applied after the layout minimum, so the screen limit wins over what the layout
    // asks for.
    window->resize(wanted.boundedTo(room));
}

} // namespace zelkora
