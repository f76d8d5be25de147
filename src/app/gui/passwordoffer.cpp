#include "app/gui/passwordoffer.h"

#include "app/home/adminpassword.h"
#include "windowkit/windowparts.h"

#include <QEvent>

namespace zelkora {

namespace {

constexpr int kMargin = 12;

} // namespace

PasswordOffer::PasswordOffer(QWidget* backdrop)
    : QPushButton(QStringLiteral("Set the administrator password"), backdrop) {
    setObjectName(QStringLiteral("cmdSetPassword"));
    setAccessibleName(QStringLiteral("Set the station's own administrator password"));
    setToolTip(QStringLiteral("The station still opens with the built-in password, the same at "
                              "every site. Set one of your own."));
    setMinimumHeight(kTouchHeight);
    setCursor(Qt::PointingHandCursor);
    // The home screen's buttons take the keyboard; this one only the finger or the mouse.
    setFocusPolicy(Qt::NoFocus);
    backdrop->installEventFilter(this);
    refresh();
}

void PasswordOffer::refresh() {
    setVisible(!SiteAdminPasswordSet());
    place();
}

void PasswordOffer::place() {
    const QWidget* backdrop = parentWidget();
    const QSize size = sizeHint().expandedTo(QSize(kTouchButtonWidth, kTouchHeight));
    resize(size);
    move(kMargin, backdrop->height() - size.height() - kMargin);
    raise();
}

bool PasswordOffer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QPushButton::eventFilter(watched, event);
}

} // namespace zelkora
