#pragma once

#include <QObject>

class QCoreApplication;

namespace zelkora {

// Keeps the mouse wheel from changing a choice nobody picked: over a list box, a number box, a
// date or time box or a slider that does not have the focus, the wheel scrolls what holds it (the
// settings' scroll area) instead, and passing over such a control no longer gives it the focus.
// A control with the focus still takes the wheel. One filter on the application covers every
// window, those made later included.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Installs the guard on `app` (owned by it); a second call finds the first guard.
    static WheelGuard* install(QCoreApplication* app);

    // True when `widget` is a control the wheel changes.
    static bool guards(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
};

} // namespace zelkora
