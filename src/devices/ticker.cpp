/*
 * Implements the product Ticker with a very coarse QTimer whose timeout runs the callback. start()
 * disconnects the previous callback before connecting the new one, so only the latest callback
 * fires.
 */
#include "devices/ticker.h"

#include <QTimer>

namespace zelkora {

namespace {

class SystemTicker final : public Ticker {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
        m_timer.stop();
        QObject::disconnect(m_connection);
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        m_timer.setInterval(interval);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<Ticker> MakeSystemTicker() {
    return std::make_unique<SystemTicker>();
}

} // namespace zelkora
