/*
 * An application-wide event filter that acts when a dialog, window or sheet hides. It queues a
 * zero-delay call that raises and activates the modal window then on top, else the window holding
 * the hidden one's parent widget. Every path returns false, so no hide event is ever stopped.
 */
#include "windowkit/focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zelkora {

namespace {

bool returnsFocus(const QWidget* widget) {
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Dialog || type == Qt::Window || type == Qt::Sheet;
}

} // namespace

FocusReturn::FocusReturn(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("focusReturn"));
}

FocusReturn* FocusReturn::install(QCoreApplication* app) {
    if (!app)
        return nullptr;
    // Only direct children of the application are searched, so a FocusReturn parented elsewhere is
    // not found and a second one is made.
    if (auto* existing = app->findChild<FocusReturn*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* filter = new FocusReturn(app);
    app->installEventFilter(filter);
    return filter;
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto* hidden = static_cast<QWidget*>(watched);
    if (!returnsFocus(hidden))
        return false;
    // These are QPointers because either window may be deleted before the queued call runs; a
    // deleted one then reads as null.
    QPointer<QWidget> opener = hidden->parentWidget() ? hidden->parentWidget()->window() : nullptr;
    QPointer<QWidget> gone = hidden;
    // After the hide has run its course: a dialog's exec() returns first, and whatever its
    // caller opens next is the modal window then.
    QTimer::singleShot(0, this, [opener, gone] {
        QWidget* target = QApplication::activeModalWidget();
        if (target == nullptr)
            target = opener;
        // Nothing is done when the only candidate is the window that just hid, or is itself not
        // shown.
        if (target == nullptr || target == gone || !target->isVisible())
            return;
        if (QApplication::activeWindow() == target)
            return;
        target->raise();
        target->activateWindow();
    });
    return false;
}

} // namespace zelkora
