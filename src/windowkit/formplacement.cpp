/*
 * Bridges widgets and the twip-based form settings. WidgetFormWindow reads and sets frame geometry
 * in twips, measured from the top-left of the widget's own screen. The free functions give twips
 * per pixel from the screen's logical DPI, centre or store a window's frame, and swap numeric
 * captions for string-table texts. Every conversion uses the screen the widget is on, else the
 * primary screen.
 */
#include "windowkit/formplacement.h"

#include "foundation/resources.h"
#include "settings/settingsstore.h"
#include "util/twips.h"
#include "windowkit/uiscale.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

namespace zelkora {

namespace {

const QScreen* screenOf(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    // A null widget, or one not yet on a screen, takes the primary screen; that too may be null,
    // which every caller checks.
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The string of a numeric id held in `id`, if it is one the table knows.
std::optional<QString> stringFor(const QVariant& id) {
    bool ok = false;
    // Text such as " 12 " is trimmed and parsed. Zero, negatives and words such as "Close" give
    // nothing, so a caption that already reads as words stays.
    const int number = id.toString().trimmed().toInt(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return LoadResString(number);
}

void replaceToolTip(QWidget* widget) {
    if (const auto text = stringFor(widget->toolTip()))
        widget->setToolTip(*text);
}

void loadActionCaptions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (const auto text = stringFor(action->text()))
            action->setText(*text);
        // A tool tip that reads the same as the action's text is left alone. QAction reports its
        // text as the tool tip when none was set.
        if (const auto tip = stringFor(action->toolTip());
            tip && action->toolTip() != action->text())
            action->setToolTip(*tip);
        if (QMenu* menu = action->menu())
            loadActionCaptions(menu->actions());
    }
}

void loadControlCaption(QWidget* control) {
    // Labels, buttons and group boxes take their id from the "tag" property, not from their
    // visible text.
    const QVariant tag = control->property("tag");
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (const auto text = stringFor(tag))
            label->setText(*text);
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (const auto text = stringFor(tabs->tabData(i)))
                tabs->setTabText(i, *text);
            if (const auto tip = stringFor(tabs->tabToolTip(i)))
                tabs->setTabToolTip(i, *tip);
        }
        return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        QTreeWidgetItem* header = tree->headerItem();
        // Tree column headers keep their ids under Qt::UserRole of the header item. A tree without
        // a header item skips the loop.
        for (int column = 0; header && column < header->columnCount(); ++column) {
            if (const auto text = stringFor(header->data(column, Qt::UserRole)))
                header->setText(column, *text);
        }
        return;
    }
    // Only buttons and group boxes take the tag's text here, but every other control still falls
    // through to its tool tip.
    if (const auto text = stringFor(tag)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(*text);
        else if (auto* box = qobject_cast<QGroupBox*>(control))
            box->setTitle(*text);
    }
    replaceToolTip(control);
}

QRect screenArea(const QWidget* widget) {
    const QScreen* screen = screenOf(widget);
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

int WidgetFormWindow::left() const {
    // The offset is from the screen's own left edge, so a window on a second screen reads as
    // placed on that screen.
    return pixelsToTwips(m_widget->frameGeometry().x() - screenArea(m_widget).x(),
                         TwipsPerPixelX(m_widget));
}

int WidgetFormWindow::top() const {
    return pixelsToTwips(m_widget->frameGeometry().y() - screenArea(m_widget).y(),
                         TwipsPerPixelY(m_widget));
}

int WidgetFormWindow::width() const {
    return pixelsToTwips(m_widget->frameGeometry().width(), TwipsPerPixelX(m_widget));
}

int WidgetFormWindow::height() const {
    return pixelsToTwips(m_widget->frameGeometry().height(), TwipsPerPixelY(m_widget));
}

FormWindow::WindowState WidgetFormWindow::windowState() const {
    if (m_widget->isMinimized())
        return WindowState::Minimised;
    if (m_widget->isMaximized())
        return WindowState::Maximised;
    return WindowState::Normal;
}

void WidgetFormWindow::move(int left, int top, int width, int height) {
    const double tx = TwipsPerPixelX(m_widget);
    const double ty = TwipsPerPixelY(m_widget);
    const QRect area = screenArea(m_widget);
    // The frame goes where asked; the client area is what remains inside the frame.
    const QRect frame = m_widget->frameGeometry();
    const QRect client = m_widget->geometry();
    // The frame's extra size is taken off before resizing. For example, a frame of 820 x 630
    // around an 800 x 600 client gives 20 x 30, so the outer size ends where asked. The size never
    // goes below zero.
    const int frameWidth = frame.width() - client.width();
    const int frameHeight = frame.height() - client.height();
    m_widget->move(area.x() + twipsToPixels(left, tx), area.y() + twipsToPixels(top, ty));
    m_widget->resize(qMax(0, twipsToPixels(width, tx) - frameWidth),
                     qMax(0, twipsToPixels(height, ty) - frameHeight));
}

void WidgetFormWindow::maximise() {
    m_widget->showMaximized();
}

int WidgetFormWindow::screenWidth() const {
    return pixelsToTwips(screenArea(m_widget).width(), TwipsPerPixelX(m_widget));
}

int WidgetFormWindow::screenHeight() const {
    return pixelsToTwips(screenArea(m_widget).height(), TwipsPerPixelY(m_widget));
}

int WidgetFormWindow::twipsPerPixelX() const {
    // Rounded to an integer, the type the form interface takes; the double functions below keep
    // the fraction for conversions.
    return qRound(TwipsPerPixelX(m_widget));
}

int WidgetFormWindow::twipsPerPixelY() const {
    return qRound(TwipsPerPixelY(m_widget));
}

double TwipsPerPixelX(const QWidget* widget) {
    const QScreen* screen = screenOf(widget);
    // Uses logical DPI, so desktop font scaling changes the ratio; 96 is assumed when there is no
    // screen.
    return twipsPerPixel(screen ? screen->logicalDotsPerInchX() : 96.0);
}

double TwipsPerPixelY(const QWidget* widget) {
    const QScreen* screen = screenOf(widget);
    return twipsPerPixel(screen ? screen->logicalDotsPerInchY() : 96.0);
}

double ScaledTwipsPerPixelX(const QWidget* widget) {
    // Dividing by the scale, a ratio of 15 at scale 1.5 becomes 10, so each twip covers more
    // pixels and the layout grows.
    return TwipsPerPixelX(widget) / CurrentUiScale();
}

double ScaledTwipsPerPixelY(const QWidget* widget) {
    return TwipsPerPixelY(widget) / CurrentUiScale();
}

void GetFormPosition(QWidget* window, int scaleWidth, int scaleHeight) {
    // The properties are set before the screen check, so they are kept even when no screen is
    // found and the window is not moved.
    window->setProperty("scaleWidth", scaleWidth);
    window->setProperty("scaleHeight", scaleHeight);
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const double tx = TwipsPerPixelX(window);
    const double ty = TwipsPerPixelY(window);
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    const int screenWidth = pixelsToTwips(area.width(), tx);
    const int screenHeight = pixelsToTwips(area.height(), ty);
    // Centring in twips: a screen 19200 wide and a frame 12000 wide give left 3600. A frame wider
    // than the screen gives a negative left.
    const int left = (screenWidth - pixelsToTwips(frame.width(), tx)) / 2;
    const int top = (screenHeight - pixelsToTwips(frame.height(), ty)) / 2;
    window->move(area.x() + twipsToPixels(left, tx), area.y() + twipsToPixels(top, ty));
}

void StoreFormPosition(const QWidget* window) {
    // Only a minimised window is skipped; a maximised frame is stored like any other.
    if (window->isMinimized())
        return;
    const double tx = TwipsPerPixelX(window);
    const double ty = TwipsPerPixelY(window);
    const QRect frame = window->frameGeometry();
    const QString name = window->objectName();
    // Unlike left() and top(), these are desktop coordinates, not offsets from the window's own
    // screen.
    SaveSetting(name + QStringLiteral("Left"), QString::number(pixelsToTwips(frame.x(), tx)));
    SaveSetting(name + QStringLiteral("Top"), QString::number(pixelsToTwips(frame.y(), ty)));
    SaveSetting(name + QStringLiteral("Width"), QString::number(pixelsToTwips(frame.width(), tx)));
    SaveSetting(name + QStringLiteral("Height"),
                QString::number(pixelsToTwips(frame.height(), ty)));
}

void LoadCaptions(QWidget* window) {
    if (const auto title = stringFor(window->property("tag")))
        window->setWindowTitle(*title);
    loadActionCaptions(window->actions());
    // findChildren searches every descendant, so controls inside group boxes and tab pages are
    // covered as well.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // Menus and menu bars load their actions' captions. Toolbars below load tool tips only, so
        // their buttons keep the text as designed.
        if (qobject_cast<QMenu*>(control) || qobject_cast<QMenuBar*>(control)) {
            loadActionCaptions(control->actions());
            continue;
        }
        if (auto* bar = qobject_cast<QToolBar*>(control)) {
            for (QAction* action : bar->actions()) {
                if (const auto tip = stringFor(action->toolTip()))
                    action->setToolTip(*tip);
            }
            continue;
        }
        loadControlCaption(control);
    }
}

} // namespace zelkora
