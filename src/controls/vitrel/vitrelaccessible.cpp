/*
 * Presents a Vitrel to assistive technology as a push button. Its Return-bound press action emits
 * the control's Click, and its name falls back to the visible captions.
 */
#include "controls/vitrel/vitrelaccessible.h"

#include "controls/vitrel/vitrel.h"

namespace zelkora::controls {

VitrelAccessible::VitrelAccessible(Vitrel* control)
    : AccessibleButton(control, {QStringLiteral("Return")}) {}

Vitrel* VitrelAccessible::control() const {
    return static_cast<Vitrel*>(widget());
}

QString VitrelAccessible::text(QAccessible::Text t) const {
    // The captions stand in only for Name, and only while the host's accessible name is empty.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return control()->accessibleCaption();
    return QAccessibleWidget::text(t);
}

void VitrelAccessible::press() {
    control()->press();
}

} // namespace zelkora::controls
