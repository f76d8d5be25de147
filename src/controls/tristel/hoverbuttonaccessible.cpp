/*
 * HoverButtonAccessible presents a HoverButton to assistive technology as a push button. It takes
 * pressed and hot-tracked flags from the button's logical state, falls back to the tool tip for a
 * missing name and presses through click().
 */
#include "controls/tristel/hoverbuttonaccessible.h"

#include "controls/common/accessiblefactory.h"
#include "controls/tristel/hoverbutton.h"

namespace zelkora::controls {

HoverButtonAccessible::HoverButtonAccessible(HoverButton* button)
    : AccessibleButton(button, {QStringLiteral("Space"), QStringLiteral("Return")}) {}

HoverButton* HoverButtonAccessible::button() const {
    return static_cast<HoverButton*>(widget());
}

QAccessible::State HoverButtonAccessible::state() const {
    QAccessible::State result = QAccessibleWidget::state();
    result.pressed = button()->state() == HoverButton::ButtonState::Down;
    // Over reads as hot tracked and Down as pressed, so Out leaves both clear.
    result.hotTracked = button()->state() == HoverButton::ButtonState::Over;
    return result;
}

QString HoverButtonAccessible::text(QAccessible::Text textType) const {
    QString result = QAccessibleWidget::text(textType);
    if (result.isEmpty() && textType == QAccessible::Name)
        result = widget()->toolTip();
    return result;
}

void HoverButtonAccessible::press() {
    // Goes through click(), so Click is raised without the Down picture or any state change.
    button()->click();
}

// Called from every HoverButton constructor.
void installHoverButtonAccessibility() {
    installAccessibleFactory<HoverButton, HoverButtonAccessible>();
}

} // namespace zelkora::controls
