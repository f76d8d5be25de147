/*
 * Registers HoverButton with Qt Designer and gives it a context-menu action that edits it through
 * the General property page. TristelPlugin builds each new button through the shared
 * DesignerWidgetPlugin base. When Designer initialises extensions, it registers
 * HoverButtonTaskMenuFactory with the extension manager. The factory creates a HoverButtonTaskMenu
 * for a HoverButton whenever Designer asks for the task-menu interface. The menu's action opens a
 * modal dialog around General, which applies the page's pending changes on Apply or OK.
 */
#include "controls/tristel/tristelplugin.h"

#include "controls/tristel/general.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>

namespace zelkora::controls {

TristelPlugin::TristelPlugin(QObject* parent)
    : QObject(parent)
    , DesignerWidgetPlugin<HoverButton>(
          {QStringLiteral("Three-state image button"),
           QStringLiteral("A button drawn from three pictures: ImageOut, ImageOver while the "
                          "mouse is over it, and ImageDown while it is held down."),
           QStringLiteral("controls/tristel/hoverbutton.h"), QStringLiteral("hoverButton"),
           QSize(64, 32)}) {}

// The base creates the widget as a HoverButton, so the static_cast holds. initProperties runs on
// each new instance before Designer receives it.
QWidget* TristelPlugin::createWidget(QWidget* parent) {
    auto* button = static_cast<HoverButton*>(DesignerWidgetPlugin::createWidget(parent));
    button->initProperties();
    return button;
}

void TristelPlugin::initializeExtensions(QDesignerFormEditorInterface* core) {
    if (!core)
        return;
    // The factory is constructed with the manager as its QObject parent, so it lives and dies with
    // the manager.
    QExtensionManager* manager = core->extensionManager();
    if (manager)
        manager->registerExtensions(new HoverButtonTaskMenuFactory(manager),
                                    Q_TYPEID(QDesignerTaskMenuExtension));
}

// m_button is a QPointer, so it reads null once the button is deleted. The action is parented to
// the menu and is destroyed with it.
HoverButtonTaskMenu::HoverButtonTaskMenu(HoverButton* button, QObject* parent)
    : QObject(parent)
    , m_button(button)
    , m_editAction(new QAction(QStringLiteral("Edit MousePointer..."), this)) {
    connect(m_editAction, &QAction::triggered, this, &HoverButtonTaskMenu::editMousePointer);
}

QAction* HoverButtonTaskMenu::preferredEditAction() const {
    return m_editAction;
}

QList<QAction*> HoverButtonTaskMenu::taskActions() const {
    // The edit action is both the default action and the only entry in the menu.
    return {m_editAction};
}

void HoverButtonTaskMenu::editMousePointer() {
    if (!m_button)
        return;
    // The dialog lives on the stack and exec() blocks, so the page, the button box and the
    // lambdas' captures of `dialog` stay valid for the whole edit and are destroyed on return.
    QDialog dialog(m_button->window());
    dialog.setWindowTitle(QStringLiteral("HoverButton Properties"));
    auto* page = new General(&dialog);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addWidget(buttons);

    // Through the form window's cursor, so Designer records the change (and can undo it).
    if (QDesignerFormWindowInterface* form =
            QDesignerFormWindowInterface::findFormWindow(m_button.data())) {
        // Only widgets are written through the cursor; a non-widget control passed to the writer
        // is skipped. When the button is in no form window, no writer is set here.
        page->setPropertyWriter([form](QObject* control, const char* name, const QVariant& value) {
            if (control->isWidgetType())
                form->cursor()->setWidgetProperty(static_cast<QWidget*>(control),
                                                  QString::fromLatin1(name), value);
        });
    }
    page->setSelectedControls({m_button.data()});

    // Apply starts disabled and is then driven by the page's changedChanged signal, so it is only
    // clickable while the page holds unapplied edits.
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setEnabled(false);
    connect(page, &General::changedChanged, apply, &QPushButton::setEnabled);
    // Returns true when there is nothing to apply or applying succeeds. On failure it warns and
    // returns false, which keeps the dialog open when OK was pressed.
    const auto applyPage = [&dialog, page] {
        if (!page->isChanged() || page->applyChanges())
            return true;
        QMessageBox::warning(&dialog, dialog.windowTitle(),
                             QStringLiteral("Invalid property value"));
        return false;
    };
    connect(apply, &QPushButton::clicked, &dialog, applyPage);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, applyPage] {
        if (applyPage())
            dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

HoverButtonTaskMenuFactory::HoverButtonTaskMenuFactory(QExtensionManager* parent)
    : QExtensionFactory(parent) {}

QObject* HoverButtonTaskMenuFactory::createExtension(QObject* object, const QString& iid,
                                                     QObject* parent) const {
    // Any other interface id, or an object that is not a HoverButton, gets null, so Designer
    // offers no menu from this factory.
    if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)))
        return nullptr;
    if (auto* button = qobject_cast<HoverButton*>(object))
        return new HoverButtonTaskMenu(button, parent);
    return nullptr;
}

} // namespace zelkora::controls
