#include "viewers/viewerparts.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace zelkora::viewers {

QPushButton* MakeViewerButton(QWidget* parent, const char* name, const QString& caption,
                              const QString& accessible) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(accessible.isEmpty() ? caption : accessible);
    // At least a finger high, and as large as the station's scale makes a button: a short
    // window never squeezes it below that.
    const QSize hint = button->sizeHint();
    button->setMinimumHeight(std::max(kFingerHeight, hint.height()));
    button->setMinimumWidth(std::max(kFingerHeight * 2, hint.height() * 2));
    button->setAutoDefault(false);
    // The arrow and page keys belong to the document or picture, not to the buttons.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* MakeViewerHeading(QWidget* parent, const QString& text) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    return heading;
}

} // namespace zelkora::viewers
