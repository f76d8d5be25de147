#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace zelkora::viewers {

// The height of what a finger presses, as on the station's other windows.
inline constexpr int kFingerHeight = 44;

// A push button of the finger's size that never takes Enter from the viewer's keys.
QPushButton* MakeViewerButton(QWidget* parent, const char* name, const QString& caption,
                              const QString& accessible = {});

// The heading inside a viewer: what is shown, since a kiosk may show no window title.
QLabel* MakeViewerHeading(QWidget* parent, const QString& text);

} // namespace zelkora::viewers
