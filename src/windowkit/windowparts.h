#pragma once

#include <QSize>
#include <QString>
#include <Qt>

class QLabel;
class QPushButton;
class QWidget;

namespace zelkora {

// The height of what a finger presses on the station's windows: buttons, check boxes, fields.
inline constexpr int kTouchHeight = 44;
// The administration windows show many settings on one screen and use a denser size.
inline constexpr int kDenseTouchHeight = 36;
// The least width of a dialog's push button, so that short captions are still easy to hit.
inline constexpr int kTouchButtonWidth = 96;

// A push button called `name` showing `caption`, at least `height` high; `accessible` is what a
// screen reader says, the caption when empty.
QPushButton* MakeTouchButton(QWidget* parent, const char* name, const QString& caption,
                             const QString& accessible = {}, int height = kTouchHeight);

// How a window shows its footer picture: stretched across a low band under a small dialog, or
// at its own size in a larger window.
enum class FooterStyle { Strip, Picture };

// The label that holds a window's footer picture (set with SetResourcePicture when the window
// loads), called `name`, with `accessible` for a screen reader.
QLabel* MakeFooterPicture(QWidget* parent, const char* name, const QString& accessible,
                          FooterStyle style,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// Gives `window` its design size of scaleWidth x scaleHeight twips, grown where its layout needs
// more, then its coordinate system and position (GetFormPosition).
void PlaceWindow(QWidget* window, int scaleWidth, int scaleHeight);

// The line at the top of a dialog that says what it is for and what to do: a kiosk without a
// window manager shows no titles.
QLabel* MakeInstruction(QWidget* parent, const QString& text);

// Resizes `window` to `design` pixels grown by the station's scale (and to what its layout
// needs), never larger than the screen it is on has room for.
void ResizeWithinScreen(QWidget* window, QSize design);

} // namespace zelkora
