#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zelkora {

class ServerWait;

// The calm window of a station whose database server is away at start-up ("frmServerWait"): what
// the wait says (the server, why it cannot be reached, when it tries again), "Try Again" (Enter)
// and "Quit" (Escape). It only wires its buttons to the wait: accepted once the server answers,
// rejected on Quit.
class ServerWaitWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ServerWaitWindow(ServerWait& wait, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QLabel* reason() const { return m_reason; }
    QLabel* countdown() const { return m_countdown; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QPushButton* quitButton() const { return m_quit; }

public Q_SLOTS:
    // Escape and the window's close come here: the person gives up.
    void reject() override;

private:
    void update();

    ServerWait& m_wait;
    QLabel* m_icon;
    QLabel* m_heading;
    QLabel* m_reason;
    QLabel* m_countdown;
    QPushButton* m_tryAgain;
    QPushButton* m_quit;
};

} // namespace zelkora
