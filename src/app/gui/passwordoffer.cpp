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
    // A bottom corner or the middle of the bottom edge, whichever covers none of the home
    // screen's buttons (the lowest one reaches the corner on a 1024 x 768 screen).
    const int top = backdrop->height() - size.height() - kMargin;
    const QPoint places[] = {{kMargin, top},
                             {(backdrop->width() - size.width()) / 2, top},
                             {backdrop->width() - size.width() - kMargin, top}};
    const auto covers = [this, backdrop, size](QPoint at) {
        const QRect mine(at, size);
        for (const QWidget* other : backdrop->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->isVisibleTo(backdrop) && other->geometry().intersects(mine))
                return true;
        }
        return false;
    };
    QPoint chosen = places[0];
    for (const QPoint at : places) {
        if (!covers(at)) {
            chosen = at;
            break;
        }
    }
    move(chosen);
    raise();
}

bool PasswordOffer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QPushButton::eventFilter(watched, event);
}

} // namespace zelkora
