/*
 * HoverButton draws itself entirely through the child picBack, which paints the picture of the
 * current state over the back colour and forwards mouse input to the button unless it is in design
 * mode. Mouse presses, Space and the tracker m_cPTM's hover and leave reports each pick a picture
 * with showPicture and a logical state with setState. The state drives accessibility events, and
 * Click is raised by a left release on the button, by Return, by a Space release or by click().
 * Properties are persisted through a PropertyBag and announced by propertyChanged.
 */
#include "controls/tristel/hoverbutton.h"

#include "controls/common/bagvalues.h"
#include "controls/common/eventcodes.h"
#include "controls/common/mousepointer.h"
#include "controls/tristel/hoverbuttonaccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMetaClassInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace zelkora::controls {

namespace {

// Each name serves both as the PropertyBag key and as the name sent with propertyChanged.
const QLatin1String imageOverName("ImageOver");
const QLatin1String imageOutName("ImageOut");
const QLatin1String imageDownName("ImageDown");
const QLatin1String mouseIconName("MouseIcon");
const QLatin1String mousePointerName("MousePointer");
const QLatin1String backColorName("BackColor");

} // namespace

// picBack: fills the button, paints the current picture unscaled at its top left over the
// background colour, and hands all mouse input to the button.
class HoverButtonPicture : public QWidget {
public:
    explicit HoverButtonPicture(HoverButton* owner)
        : QWidget(owner)
        , m_owner(owner) {
        setObjectName(QStringLiteral("picBack"));
        // NoFocus keeps keyboard focus, and so the Space and Enter handling, on the button itself.
        setFocusPolicy(Qt::NoFocus);
    }

    void setPicture(const QPixmap& picture) {
        m_picture = picture;
        update();
    }
    QPixmap picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Resolved at every paint, so a system colour follows a change of the desktop theme.
        painter.fillRect(rect(), colorFromOle(m_owner->m_backColor));
        // With no picture only the background colour shows.
        if (!m_picture.isNull())
            painter.drawPixmap(0, 0, m_picture);
        if (m_owner->showsFocusFrame()) {
            // Drawn here rather than by the style: some styles tint the whole focused area,
            // which would hide the picture.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // Inset by 2 pixels on each side: on a 64 × 32 button the dotted frame runs from (2,2)
            // to (62,30).
            painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
    }

    // In design mode all mouse input is swallowed here, so neither pictures nor events change.
    void mouseMoveEvent(QMouseEvent*) override {
        if (!m_owner->m_designMode)
            m_owner->onMouseMove();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_owner->m_designMode)
            m_owner->onMousePress(*event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (!m_owner->m_designMode)
            m_owner->onMouseDoubleClick(*event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_owner->m_designMode)
            m_owner->onMouseRelease(*event);
    }

private:
    HoverButton* m_owner;
    QPixmap m_picture;
};

// picBack fills the whole button (see resizeEvent), which is why the button itself is marked
// opaque and never paints.
HoverButton::HoverButton(QWidget* parent)
    : QWidget(parent)
    , picBack(new HoverButtonPicture(this))
    , m_cPTM(new cMouseTrack(this)) {
    installHoverButtonAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    picBack->setPicture(m_imageOut);
    m_cPTM->setObjectName(QStringLiteral("m_cPTM"));
    // Tracking is attached to picBack, not to the button, because picBack is the widget that
    // receives the mouse.
    m_cPTM->AttachMouseTracking(picBack, cMouseTrack::automaticMethod);
    connect(m_cPTM, &cMouseTrack::MouseHover, this, &HoverButton::onTrackerHover);
    connect(m_cPTM, &cMouseTrack::MouseLeave, this, &HoverButton::onTrackerLeave);
}

// Detaching here, while picBack still exists, removes the tracker's event filter and restores
// picBack's mouse tracking before QWidget's destructor deletes the children.
HoverButton::~HoverButton() {
    m_cPTM->DetachMouseTracking();
}

// Only stored; the new picture appears at the next state change that calls showPicture.
void HoverButton::setImageOver(const QPixmap& picture) {
    m_imageOver = picture;
    Q_EMIT propertyChanged(imageOverName);
}

void HoverButton::setImageOut(const QPixmap& picture) {
    m_imageOut = picture;
    picBack->setPicture(m_imageOut);
    Q_EMIT propertyChanged(imageOutName);
}

void HoverButton::setImageDown(const QPixmap& picture) {
    m_imageDown = picture;
    Q_EMIT propertyChanged(imageDownName);
}

QPixmap HoverButton::mouseIcon() const {
    return m_mouseIcon;
}

// The pointer is re-applied at once, so a new icon shows while MousePointer is Custom.
void HoverButton::setMouseIcon(const QPixmap& icon) {
    m_mouseIcon = icon;
    updatePointer();
    Q_EMIT propertyChanged(mouseIconName);
}

bool HoverButton::isValidMousePointer(int pointer) {
    return isMousePointerCode(pointer);
}

void HoverButton::setMousePointer(int pointer) {
    // Refused values leave the pointer unchanged and emit no propertyChanged.
    if (!isValidMousePointer(pointer))
        return;
    m_mousePointer = pointer;
    updatePointer();
    Q_EMIT propertyChanged(mousePointerName);
}

QColor HoverButton::backColor() const {
    return colorFromOle(m_backColor);
}

void HoverButton::setBackColor(const QColor& color) {
    // An invalid colour is ignored, so BackColor never becomes invalid.
    if (!color.isValid())
        return;
    setBackColorValue(oleFromColor(color));
}

// The raw value is kept and only resolved at paint time, so a system colour number stays a system
// colour.
void HoverButton::setBackColorValue(quint32 value) {
    m_backColor = value;
    picBack->update();
    Q_EMIT propertyChanged(backColorName);
}

// Only the three picture fields are reset; no signal is emitted and picBack is not touched here.
void HoverButton::initProperties() {
    m_imageDown = QPixmap();
    m_imageOver = QPixmap();
    m_imageOut = QPixmap();
}

void HoverButton::readProperties(const PropertyBag& bag) {
    m_imageOver = pictureFrom(bag.read(imageOverName, {}));
    m_imageOut = pictureFrom(bag.read(imageOutName, {}));
    m_imageDown = pictureFrom(bag.read(imageDownName, {}));
    m_mouseIcon = pictureFrom(bag.read(mouseIconName, {}));

    // A value this control would refuse at run time falls back to its default.
    bool ok = false;
    // Unreadable text such as "abc" fails toInt and, like a refused number, falls back to Default
    // (0).
    const int pointer = bag.read(mousePointerName, int(Default)).toInt(&ok);
    m_mousePointer = ok && isValidMousePointer(pointer) ? pointer : int(Default);

    m_backColor = oleColorFrom(bag.read(backColorName, defaultBackColor), defaultBackColor);

    // ImageOut is shown whatever the current state, since loading starts the button in a fresh
    // look.
    picBack->setPicture(m_imageOut);
    updatePointer();
    picBack->update();
}

void HoverButton::writeProperties(PropertyBag& bag) const {
    bag.write(imageOverName, pictureData(m_imageOver), {});
    bag.write(imageOutName, pictureData(m_imageOut), {});
    bag.write(imageDownName, pictureData(m_imageDown), {});
    bag.write(mouseIconName, pictureData(m_mouseIcon), {});
    bag.write(mousePointerName, m_mousePointer, int(Default));
    bag.write(backColorName, m_backColor, defaultBackColor);
}

void HoverButton::click() {
    Q_EMIT Click();
}

QPixmap HoverButton::shownPicture() const {
    return picBack->picture();
}

// The order matches the DispId class infos: dispId 4 gives names[3], "MouseDown"; 0 or 8 give an
// empty text.
QString HoverButton::eventName(int dispId) {
    static const char* const names[] = {"Click",   "MouseOver",  "MouseOut", "MouseDown",
                                        "MouseUp", "MouseHover", "DblClick"};
    if (dispId < 1 || dispId > int(std::size(names)))
        return {};
    return QString::fromLatin1(names[dispId - 1]);
}

QString HoverButton::description(const QString& name) {
    // Looks up the class info "Description.<name>"; events other than Click have none and yield an
    // empty text.
    const QByteArray key = "Description." + name.toLatin1();
    const QMetaObject& meta = staticMetaObject;
    const int index = meta.indexOfClassInfo(key.constData());
    return index < 0 ? QString() : QString::fromLatin1(meta.classInfo(index).value());
}

QSize HoverButton::sizeHint() const {
    if (!m_imageOut.isNull())
        return m_imageOut.deviceIndependentSize().toSize();
    return {64, 32};
}

void HoverButton::resizeEvent(QResizeEvent* event) {
    picBack->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void HoverButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Auto repeat is ignored, so holding Space presses once and clicks once on release.
        if (!event->isAutoRepeat() && !m_designMode) {
            m_spaceDown = true;
            showPicture(ButtonState::Down);
            setState(ButtonState::Down);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter click at once on the press, without showing the Down picture.
        if (!event->isAutoRepeat() && !m_designMode)
            click();
        return;
    default:
        // Other keys go to QWidget so that focus movement and shortcuts still work.
        QWidget::keyPressEvent(event);
    }
}

void HoverButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // A Space release without a press seen here, such as one pressed in another widget before
    // focus moved, is ignored.
    if (event->isAutoRepeat() || !m_spaceDown)
        return;
    m_spaceDown = false;
    // Returns to Over or Out depending on whether the mouse is still on the button before Click is
    // raised.
    showPicture(m_mouseOver ? ButtonState::Over : ButtonState::Out);
    setState(m_mouseOver ? ButtonState::Over : ButtonState::Out);
    click();
}

void HoverButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Only keyboard focus shows the frame; focus from a mouse click does not.
    m_focusFrame = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                   reason == Qt::ShortcutFocusReason;
    picBack->update();
    QWidget::focusInEvent(event);
}

void HoverButton::focusOutEvent(QFocusEvent* event) {
    // Space released elsewhere cancels the press, as with any push button.
    if (m_spaceDown) {
        m_spaceDown = false;
        showPicture(m_mouseOver ? ButtonState::Over : ButtonState::Out);
        setState(m_mouseOver ? ButtonState::Over : ButtonState::Out);
    }
    m_focusFrame = false;
    picBack->update();
    QWidget::focusOutEvent(event);
}

void HoverButton::onMouseMove() {
    // Tracking already running means MouseOver was raised for this visit; after a hover the
    // tracker is restarted in onTrackerHover, so MouseOver comes once per entry.
    if (m_cPTM->Tracking())
        return;
    showPicture(ButtonState::Over);
    m_cPTM->StartMouseTracking();
    m_mouseOver = true;
    // A move while the button is Down leaves the state Down.
    if (m_state == ButtonState::Out)
        setState(ButtonState::Over);
    Q_EMIT MouseOver();
}

void HoverButton::onMousePress(const QMouseEvent& event) {
    // Any button shows the Down picture, but only the left one can lead to Click.
    if (event.button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_doubleClicked = false;
    }
    showPicture(ButtonState::Down);
    setState(ButtonState::Down);
    const QPointF at = event.position();
    Q_EMIT MouseDown(buttonCode(event.button()), shiftCode(event.modifiers()), float(at.x()),
                     float(at.y()));
}

// The first press of a pair comes through onMousePress; this handles the second one.
void HoverButton::onMouseDoubleClick(const QMouseEvent& event) {
    // The second press of a left double click reports DblClick in place of MouseDown.
    if (event.button() != Qt::LeftButton) {
        onMousePress(event);
        return;
    }
    m_leftPressed = true;
    m_doubleClicked = true;
    showPicture(ButtonState::Down);
    setState(ButtonState::Down);
    Q_EMIT DblClick();
}

void HoverButton::onMouseRelease(const QMouseEvent& event) {
    // Example: a left press, a drag off a 64 × 32 button and a release at (70,10) fail contains,
    // so MouseUp is raised but no Click. A release after DblClick never clicks either, so a double
    // click raises one Click, not two.
    const bool clicks = event.button() == Qt::LeftButton && m_leftPressed && !m_doubleClicked &&
                        picBack->rect().contains(event.position().toPoint());
    if (event.button() == Qt::LeftButton) {
        m_leftPressed = false;
        m_doubleClicked = false;
    }
    // Shown for every button's release; a release outside is followed by the tracker's leave,
    // which then shows Out.
    showPicture(ButtonState::Over);
    setState(ButtonState::Over);
    const QPointF at = event.position();
    Q_EMIT MouseUp(buttonCode(event.button()), shiftCode(event.modifiers()), float(at.x()),
                   float(at.y()));
    if (clicks)
        Q_EMIT Click();
}

// Restarting tracking keeps leave reports coming after the rest was reported.
void HoverButton::onTrackerHover() {
    Q_EMIT MouseHover();
    m_cPTM->StartMouseTracking();
}

void HoverButton::onTrackerLeave() {
    showPicture(ButtonState::Out);
    m_mouseOver = false;
    // While Space holds the button it stays Down logically, so accessibility keeps it pressed
    // though the Out picture shows.
    if (!m_spaceDown)
        setState(ButtonState::Out);
    Q_EMIT MouseOut();
}

QPixmap HoverButton::pictureFor(ButtonState state) const {
    // A missing picture falls back to the one of the calmer state, so a button without
    // ImageOver does not keep looking pressed after the release.
    switch (state) {
    // Example: Down with neither ImageDown nor ImageOver falls through both cases and returns
    // ImageOut.
    case ButtonState::Down:
        if (!m_imageDown.isNull())
            return m_imageDown;
        [[fallthrough]];
    case ButtonState::Over:
        if (!m_imageOver.isNull())
            return m_imageOver;
        [[fallthrough]];
    case ButtonState::Out:
        break;
    }
    return m_imageOut;
}

void HoverButton::showPicture(ButtonState state) {
    picBack->setPicture(pictureFor(state));
}

void HoverButton::setState(ButtonState state) {
    if (m_state == state)
        return;
    // Only entering or leaving Down is announced: Out to Over sends nothing, Over to Down sends a
    // pressed change.
    const bool pressedChanged = (m_state == ButtonState::Down) != (state == ButtonState::Down);
    m_state = state;
    if (pressedChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent accessibleEvent(this, changed);
        QAccessible::updateAccessibility(&accessibleEvent);
    }
}

void HoverButton::updatePointer() {
    // Applied to picBack, the widget the mouse is actually over.
    applyMousePointer(*picBack, m_mousePointer, m_mouseIcon);
}

} // namespace zelkora::controls
