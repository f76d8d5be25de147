#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

class QLabel;
class QWidget;

namespace zelkora {

class Ticker;

// The setting of the idle time in seconds (section "Settings"); 0 switches the return off.
inline constexpr char kIdleReturnSetting[] = "IdleReturnSeconds";
inline constexpr std::chrono::seconds kIdleReturnDefault{120};
// How long before the return the notice counts down.
inline constexpr std::chrono::seconds kIdleWarning{15};

struct IdleReturnOptions {
    std::chrono::seconds timeout = kIdleReturnDefault; // 0: never return
    Ticker* ticker = nullptr;                          // default: a system ticker of its own
};

// The idle time from the settings store: kIdleReturnSetting in whole seconds, the default when
// it is missing or not a number, 0 when it is 0 or negative.
std::chrono::seconds IdleReturnTimeout();

// Brings the station back to its home screen when nobody has touched it for a while, so that a
// half-filled form, the list of who is on site or an administration window is never left open
// for the next person. Every press, key, wheel or touch anywhere in the program counts as use.
// When the idle time is up, every window over the home screen is closed as its Cancel would close
// it, without the questions its close asks (nothing is stored: a form is cancelled, settings are
// discarded); kIdleWarning before, a notice inside the top window counts down. Time is the
// station's clock (devices/clock.h), looked at on each tick of the ticker.
class IdleReturn final : public QObject {
    Q_OBJECT
public:
    IdleReturn(QWidget* home, IdleReturnOptions options = {});
    ~IdleReturn() override;

    // Watches the application's input and starts ticking; nothing happens with a timeout of 0.
    void start();
    void stop();

    // The time since the last input.
    std::chrono::milliseconds idle() const;
    // The countdown notice while it is shown, else null.
    QLabel* notice() const;

Q_SIGNALS:
    // Every window over the home screen was closed for being idle.
    void returnedHome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void touched();
    QWidget* topWindow() const;
    void showNotice(QWidget* window, std::chrono::seconds left);
    void hideNotice();
    void closeWindowsOverHome();

    QPointer<QWidget> m_home;
    IdleReturnOptions m_options;
    std::unique_ptr<Ticker> m_ownTicker;
    Ticker* m_ticker = nullptr;
    QDateTime m_lastInput;
    QPointer<QLabel> m_notice;
    bool m_running = false;
};

} // namespace zelkora
