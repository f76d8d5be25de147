/*
 * Describes an AutoSizeTextbox to assistive technology. Name, value and description come from the
 * box's label, text and tooltip. State and focus come from the inner QLineEdit, because that
 * field, not the outer widget, holds the focus and the read-only and enabled flags.
 * installAutoSizeTextboxAccessibility registers this class through the shared factory template for
 * AutoSizeTextbox.
 */
#include "controls/fitfield/autosizeaccessible.h"

#include "controls/common/accessiblefactory.h"
#include "controls/fitfield/autosizetextbox.h"

#include <QLineEdit>

namespace zelkora::controls {

AutoSizeTextboxAccessible::AutoSizeTextboxAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText) {}

AutoSizeTextbox* AutoSizeTextboxAccessible::box() const {
    // The unchecked downcast assumes the widget is an AutoSizeTextbox, the type the factory below
    // pairs this interface with.
    return static_cast<AutoSizeTextbox*>(widget());
}

QString AutoSizeTextboxAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name:
        return box()->accessibleLabel();
    case QAccessible::Value:
        // A password field never reads its text aloud.
        return box()->PasswordChar().isEmpty() ? box()->Text() : QString();
    case QAccessible::Description:
        // An explicit accessible description wins; otherwise the field's tooltip is used, which
        // may be empty.
        if (!box()->accessibleDescription().isEmpty())
            return box()->accessibleDescription();
        return box()->ToolTipText();
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State AutoSizeTextboxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const QLineEdit* field = box()->textField();
    state.focusable = true;
    state.focused = field->hasFocus();
    state.editable = !field->isReadOnly();
    state.readOnly = field->isReadOnly();
    state.passwordEdit = !box()->PasswordChar().isEmpty();
    state.disabled = !field->isEnabled();
    return state;
}

QAccessibleInterface* AutoSizeTextboxAccessible::focusChild() const {
    QLineEdit* field = box()->textField();
    // The inner field is reported as the focus child only while it has the focus; otherwise there
    // is none.
    return field->hasFocus() ? QAccessible::queryAccessibleInterface(field) : nullptr;
}

void installAutoSizeTextboxAccessibility() {
    installAccessibleFactory<AutoSizeTextbox, AutoSizeTextboxAccessible>();
}

} // namespace zelkora::controls
