/*
 * Helpers for driving the three-state button in tests: a timer that fires only when told,
 * synthetic mouse, enter and leave events delivered through the application, solid pictures, and a
 * log of the button's signals as strings. A test installs the fake timer in the button's tracker
 * before sending events and calls fire() where real time would have passed. It then compares
 * EventLog::take() with a list built by events(). The PrintTo overloads let GoogleTest show Qt
 * strings when such comparisons fail.
 */
#pragma once

#include "controls/tristel/hoverbutton.h"
#include "controls/tristel/mousetrack.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace zelkora::controls::test {

// A rest timer the test fires by hand.
class FakeHoverTimer : public HoverTimer {
public:
    // Only records the request; interval keeps the last length asked for and starts counts every
    // call, so a test can check that a shot was armed and for how long.
    void start(int milliseconds) override {
        running = true;
        interval = milliseconds;
        ++starts;
    }
    void stop() override { running = false; }
    bool isActive() const override { return running; }
    // Elapses the running shot, as the real timer would after its interval.
    void fire() {
        // Firing a stopped timer fails the test and returns before the handler. running is cleared
        // before onTimeout so that a restart from inside the handler stays in effect.
        ASSERT_TRUE(running) << "the hover timer is not running";
        running = false;
        onTimeout();
    }

    bool running = false;
    // -1 until start is first called.
    int interval = -1;
    int starts = 0;
};

// Installs a fake timer into `tracker` and returns it (the tracker owns it).
inline FakeHoverTimer* installFakeTimer(cMouseTrack& tracker) {
    // The tracker takes ownership; the returned pointer stays valid only while the tracker keeps
    // this timer.
    auto timer = std::make_unique<FakeHoverTimer>();
    FakeHoverTimer* raw = timer.get();
    tracker.setHoverTimer(std::move(timer));
    return raw;
}

// Mouse input as Qt delivers it to a widget, through the application (so event filters run).
inline void sendMove(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::NoButton,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      Qt::NoButton, held, modifiers);
    // sendEvent delivers synchronously, so the widget has handled the move when this returns.
    QApplication::sendEvent(widget, &event);
}

inline void sendPress(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, button,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void sendDoubleClick(QWidget* widget, QPoint at) {
    sendPress(widget, at, Qt::LeftButton, Qt::NoModifier, QEvent::MouseButtonDblClick);
}

inline void sendRelease(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // After a release no button is held, so the held set is empty.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      button, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void sendEnter(QWidget* widget, QPoint at) {
    const QPointF local(at);
    QEnterEvent event(local, local, QPointF(widget->mapToGlobal(at)));
    QApplication::sendEvent(widget, &event);
}

inline void sendLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A solid picture; distinct colours tell the three states apart on screen and in a grab.
inline QPixmap solidPicture(const QColor& colour, QSize size = {48, 24}) {
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// The button's events as text, in the order they were raised.
class EventLog {
public:
    explicit EventLog(HoverButton& button) {
        // The button is each connection's context, so Qt drops the connections when the button is
        // destroyed.
        QObject::connect(&button, &HoverButton::Click, &button, [this] { add("Click"); });
        QObject::connect(&button, &HoverButton::DblClick, &button, [this] { add("DblClick"); });
        QObject::connect(&button, &HoverButton::MouseOver, &button, [this] { add("MouseOver"); });
        QObject::connect(&button, &HoverButton::MouseOut, &button, [this] { add("MouseOut"); });
        QObject::connect(&button, &HoverButton::MouseHover, &button, [this] { add("MouseHover"); });
        QObject::connect(
            &button, &HoverButton::MouseDown, &button,
            [this](qint16 b, qint16 s, float x, float y) { add("MouseDown", b, s, x, y); });
        QObject::connect(
            &button, &HoverButton::MouseUp, &button,
            [this](qint16 b, qint16 s, float x, float y) { add("MouseUp", b, s, x, y); });
    }

    // Hands back everything logged since the previous take and empties the log, so each check sees
    // only its own step's events.
    QStringList take() {
        QStringList result = m_events;
        m_events.clear();
        return result;
    }

private:
    void add(const char* name) { m_events.append(QString::fromLatin1(name)); }
    // QString::arg(double) uses its default format, so whole values print without decimals:
    // MouseDown with 1, 0, 30.0 and 20.0 logs MouseDown(1,0,30,20).
    void add(const char* name, qint16 button, qint16 shift, float x, float y) {
        m_events.append(QStringLiteral("%1(%2,%3,%4,%5)")
                            .arg(QString::fromLatin1(name))
                            .arg(button)
                            .arg(shift)
                            .arg(double(x))
                            .arg(double(y)));
    }

    QStringList m_events;
};

inline QStringList events(std::initializer_list<const char*> names) {
    QStringList result;
    for (const char* name : names)
        result.append(QString::fromLatin1(name));
    return result;
}

} // namespace zelkora::controls::test

// Lets GoogleTest print Qt strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Lists print as [a, b]. The overloads sit in Qt's namespace so argument-dependent lookup finds
// them for QString and QStringList.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE
