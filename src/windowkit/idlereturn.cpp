/*
 * Returns the kiosk to its home screen after a spell without input. start() installs an
 * application event filter and a one-second ticker, and each input event resets the last-input
 * time. Each tick shows a notice over the top window during the final kIdleWarning, then closes
 * every window over the home one. While only the home screen is up, nothing closes and no notice
 * shows.
 */
#include "windowkit/idlereturn.h"

#include "devices/clock.h"
#include "devices/ticker.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace zelkora {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Only presses and touches count: mouse moves, releases and key releases never reset the idle
// time.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

seconds IdleReturnTimeout() {
    bool ok = false;
    const int value = GetSetting(QLatin1String(kIdleReturnSetting)).trimmed().toInt(&ok);
    if (!ok)
        return kIdleReturnDefault;
    // A negative setting becomes 0, which start() takes as switched off; a non-number falls back
    // to the default.
    return seconds(std::max(value, 0));
}

IdleReturn::IdleReturn(QWidget* home, IdleReturnOptions options)
    : m_home(home)
    , m_options(options) {}

IdleReturn::~IdleReturn() {
    stop();
}

void IdleReturn::start() {
    // Calling start() a second time, or with no positive timeout, does nothing.
    if (m_running || m_options.timeout <= seconds(0))
        return;
    m_running = true;
    m_lastInput = Clock::current().now();
    qApp->installEventFilter(this);
    m_ticker = GivenOrSystemTicker(m_options.ticker, m_ownTicker);
    m_ticker->start(seconds(1), [this] { tick(); });
}

void IdleReturn::stop() {
    if (!m_running)
        return;
    m_running = false;
    qApp->removeEventFilter(this);
    m_ticker->stop();
    hideNotice();
}

milliseconds IdleReturn::idle() const {
    return milliseconds(m_lastInput.msecsTo(Clock::current().now()));
}

QLabel* IdleReturn::notice() const {
    return m_notice && m_notice->isVisible() ? m_notice.data() : nullptr;
}

bool IdleReturn::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type()))
        touched();
    // The event always passes on; input is only noted here.
    return QObject::eventFilter(watched, event);
}

void IdleReturn::touched() {
    m_lastInput = Clock::current().now();
    hideNotice();
}

QWidget* IdleReturn::topWindow() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Without a modal window, the first visible top-level window that is not home, a popup or a
    // tool tip, in the order Qt lists them.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != m_home && window->isVisible() && window->windowType() != Qt::Popup &&
            window->windowType() != Qt::ToolTip)
            return window;
    }
    return nullptr;
}

void IdleReturn::tick() {
    QWidget* top = topWindow();
    if (!top) {
        hideNotice(); // the home screen alone stays as it is
        return;
    }
    // For example, a 120 s timeout with 115.4 s idle leaves 4600 ms, shown as 5 s because the
    // value is rounded up.
    const milliseconds left = std::chrono::duration_cast<milliseconds>(m_options.timeout) - idle();
    if (left <= milliseconds(0)) {
        closeWindowsOverHome();
        return;
    }
    if (left <= std::chrono::duration_cast<milliseconds>(kIdleWarning))
        showNotice(top, std::chrono::ceil<seconds>(left));
    else
        hideNotice();
}

void IdleReturn::showNotice(QWidget* window, seconds left) {
    // The notice belongs to one window. When the top window changes, the old notice is deleted and
    // made anew on the new window.
    if (m_notice && m_notice->parentWidget() != window)
        delete m_notice.data();
    if (!m_notice) {
        m_notice = new QLabel(window);
        m_notice->setObjectName(QStringLiteral("lblIdleNotice"));
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setWordWrap(true);
        m_notice->setAutoFillBackground(true);
        m_notice->setStyleSheet(
            QStringLiteral("QLabel { background: #fff4c2; color: black; border: 2px solid #c08a00; "
                           "padding: 8px; font-weight: bold; }"));
        // Mouse events pass through the notice to the window below it.
        m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_notice->setText(QStringLiteral("Returning to the home screen in %1 s — touch or press a "
                                     "key to stay")
                          .arg(left.count()));
    m_notice->setAccessibleName(m_notice->text());
    const int margin = 8;
    // The notice spans the window less 8 px on each side, with a width of at least 100 px. It sits
    // 8 px above the bottom edge, but never above the top.
    const int width = std::max(window->width() - 2 * margin, 100);
    m_notice->setFixedWidth(width);
    m_notice->adjustSize();
    m_notice->move(margin, std::max(window->height() - m_notice->height() - margin, 0));
    m_notice->show();
    m_notice->raise();
}

void IdleReturn::hideNotice() {
    if (m_notice)
        m_notice->hide();
}

void IdleReturn::closeWindowsOverHome() {
    hideNotice();
    int closed = 0;
    // From the top down: a message over a form first, then the form, as Cancel closes each.
    // QDialog::done bypasses reject(), whose questions nobody is there to answer.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* top = topWindow();
        if (!top)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->done(QDialog::Rejected);
        else
            top->close();
        if (top->isVisible())
            top->hide(); // a window that refused to close still leaves the screen
        ++closed;
    }
    // An open popup closes too, but on its own it does not count as a closed window or emit
    // returnedHome.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (closed == 0)
        return;
    WriteLog(QStringLiteral("Idle return: %1 window(s) over the home screen closed").arg(closed));
    Q_EMIT returnedHome();
}

} // namespace zelkora
