#pragma once

#include <QPushButton>

namespace zelkora {

// The home screen's offer to set the station's own administrator password, shown in the lower
// left corner of `backdrop` while the built-in password still opens the administration: the
// first day's start, for an administrator who never opens the Utilities menu.
class PasswordOffer final : public QPushButton {
    Q_OBJECT
public:
    explicit PasswordOffer(QWidget* backdrop);

    // Shows the offer only while the site has no password of its own.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

} // namespace zelkora
