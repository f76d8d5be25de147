/*
 * The "General" property page edits MousePointer of the first control in the selection. The
 * selection is held as QPointers, so controls deleted after being selected are skipped. User edits
 * in txtMousePointer raise Changed, and applyChanges checks the number with HoverButton and passes
 * it to a replaceable writer. A new selection reloads the text and clears Changed.
 */
#include "controls/tristel/general.h"

#include "controls/tristel/hoverbutton.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace zelkora::controls {

namespace {

constexpr const char* mousePointerProperty = "MousePointer";

// Returns the first control still alive; a QPointer reads null once its object is deleted.
QObject* firstOf(const QList<QPointer<QObject>>& controls) {
    for (const auto& control : controls) {
        if (control)
            return control;
    }
    return nullptr;
}

} // namespace

// The default writer sets the dynamic or declared property on the control itself.
General::General(QWidget* parent)
    : QWidget(parent)
    , lblMousePointer(new QLabel(QStringLiteral("MousePointer:"), this))
    , txtMousePointer(new QLineEdit(this))
    , m_writer([](QObject* control, const char* name, const QVariant& value) {
        control->setProperty(name, value);
    }) {
    setObjectName(QStringLiteral("General"));
    setWindowTitle(QStringLiteral("General"));
    lblMousePointer->setObjectName(QStringLiteral("lblMousePointer"));
    txtMousePointer->setObjectName(QStringLiteral("txtMousePointer"));
    lblMousePointer->setBuddy(txtMousePointer);
    // The property is a 16-bit number; the control itself decides which numbers it takes.
    txtMousePointer->setValidator(new QIntValidator(-32768, 32767, txtMousePointer));

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblMousePointer, 0, 0);
    layout->addWidget(txtMousePointer, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    // textEdited comes only from user edits, not from setText, so loading a selection does not
    // mark the page changed.
    connect(txtMousePointer, &QLineEdit::textEdited, this, [this] { setChanged(true); });
}

// Copied into QPointers so that controls deleted later drop out of the selection instead of
// dangling.
void General::setSelectedControls(const QList<QObject*>& controls) {
    m_controls.clear();
    for (QObject* control : controls)
        m_controls.append(control);
    const QObject* first = firstOf(m_controls);
    // With no live control the box is emptied and disabled, and applyChanges will return false.
    txtMousePointer->setText(first ? first->property(mousePointerProperty).toString() : QString());
    txtMousePointer->setEnabled(first != nullptr);
    setChanged(false);
}

QList<QObject*> General::selectedControls() const {
    QList<QObject*> result;
    for (const auto& control : m_controls) {
        if (control)
            result.append(control);
    }
    return result;
}

// Only the first live control is written; other selected controls keep their value.
bool General::applyChanges() {
    QObject* first = firstOf(m_controls);
    if (!first)
        return false;
    bool ok = false;
    // Empty text or a lone "-", which the validator lets stand while typing, fails toInt and
    // returns false.
    const int pointer = txtMousePointer->text().toInt(&ok);
    // A number the validator accepts can still be refused here by
    // HoverButton::isValidMousePointer.
    if (!ok || !HoverButton::isValidMousePointer(pointer))
        return false;
    m_writer(first, mousePointerProperty, pointer);
    setChanged(false);
    return true;
}

// A null writer is ignored, so the page always keeps a usable one.
void General::setPropertyWriter(PropertyWriter writer) {
    if (writer)
        m_writer = std::move(writer);
}

// Emits changedChanged only on a real transition, so repeated edits give one signal.
void General::setChanged(bool changed) {
    if (m_changed == changed)
        return;
    m_changed = changed;
    Q_EMIT changedChanged(changed);
}

} // namespace zelkora::controls
