#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace zelkora {

// How small a label-type title ends up where it is shown, in points: on the home screen's
// button at its design size (larger screens scale it up) and on the printed badge.
struct TitleSizes {
    double homePoints = 0;
    bool homeWrapped = false;
    double badgePoints = 0;
};
TitleSizes TitleSizesFor(const QString& title, bool withDescription);

// The line Default Settings shows under a label type's title when the title will be shrunk
// below a readable size on the home screen or on the badge; empty when it reads well.
QString TitleReadabilityWarning(const QString& title, const QString& description);

// A line inside the dialog (not a message box) under `title` that shows the warning for what
// `title` and `description` hold, kept up to date as they are edited; hidden while empty.
QLabel* MakeTitleWarning(QWidget* parent, QLineEdit* title, QLineEdit* description);

} // namespace zelkora
