#pragma once

#include <QObject>

class QCoreApplication;

namespace zelkora {

// Gives the keyboard back to the window that opened a dialog once the dialog closes. A kiosk
// without a window manager leaves the keyboard with whatever window lies under the pointer, so a
// person typing on after a message box would type into the wrong window. When a dialog or window
// hides, the window still waiting for an answer (the modal one now on top) is activated, else the
// window that opened the one that hid. Menus, lists' pop-ups and tool tips are left alone. One
// filter on the application covers every window, those made later included.
class FocusReturn final : public QObject {
    Q_OBJECT
public:
    // Installs the filter on `app` (owned by it); a second call finds the first one.
    static FocusReturn* install(QCoreApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusReturn(QObject* parent);
};

} // namespace zelkora
