/*
 * Stops the mouse wheel from changing list boxes, spin boxes and sliders that lack the focus, with
 * a single filter on the application object. Polish events adjust each control's focus policy as
 * it is set up. Wheel events over an unfocused control are filtered out.
 */
#include "windowkit/wheelguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QSlider>

namespace zelkora {

WheelGuard::WheelGuard(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("wheelGuard"));
}

WheelGuard* WheelGuard::install(QCoreApplication* app) {
    if (!app)
        return nullptr;
    // Only a direct child of the application counts, which is where install puts the guard.
    if (auto* existing = app->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* guard = new WheelGuard(app);
    app->installEventFilter(guard);
    return guard;
}

bool WheelGuard::guards(const QObject* widget) {
    return qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QSlider*>(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        // The wheel would first give such a control the focus and then change it.
        if (guards(watched)) {
            auto* widget = static_cast<QWidget*>(watched);
            // Only the wheel part of the focus policy is removed. Tab and click focus stay.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        }
        break;
    case QEvent::Wheel:
        if (guards(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Unaccepted, the application hands the wheel on to the control's parent.
            event->ignore();
            // True keeps the control itself from seeing the wheel.
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelkora
