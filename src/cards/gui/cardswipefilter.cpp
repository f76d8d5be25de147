/*
 * Passes the key presses typed in one watched top-level window to a CardSwipe buffer, emits
 * cardSwiped when the buffer finishes a swipe, and consumes the keys it takes. install() puts the
 * filter on the whole application so that keys sent to any child control reach eventFilter.
 */
#include "cards/gui/cardswipefilter.h"

#include "foundation/message.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zelkora {

CardSwipeFilter::CardSwipeFilter(QWidget* window, BadgeTitleSource badgeTitle)
    : QObject(window)
    , m_window(window)
    , m_cardSwipe(std::move(badgeTitle)) {}

CardSwipeFilter* CardSwipeFilter::install(QWidget* window, BadgeTitleSource badgeTitle) {
    auto* filter = new CardSwipeFilter(window, std::move(badgeTitle));
    QCoreApplication::instance()->installEventFilter(filter);
    return filter;
}

bool CardSwipeFilter::eventFilter(QObject* watched, QEvent* event) {
    // m_window is a QPointer, so once the watched window is destroyed every event is passed on.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_window)
        return false;
    // window() is the widget's own top-level window: a dialog over the main window is its own.
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    CardSwipe::KeyResult outcome =
        m_cardSwipe.keyPressed(key->key(), key->modifiers(), key->text());
    if (outcome.swipe)
        Q_EMIT cardSwiped(*outcome.swipe);
    // Only keys that the buffer reports as swallowed are kept from the focused widget.
    return outcome.swallowed;
}

void ShowCardSwipeError(const StationError& error) {
    ShowMessage(CardSwipeErrorText(error), MsgOk | MsgCritical, {}, true);
}

} // namespace zelkora
