/*
 * Implements the picture box control: a picture drawn inside an optional one-pixel border, two
 * caption labels over it, persisted properties, dispatch-id lookup, and KeyPress, MouseMove and
 * Click events. Caption positions are stored in twips in m_captionTwips and converted to pixels,
 * relative to the contents origin, by placeCaptions. m_pictureRegion is derived from the picture
 * and MaskColor; it clips painting and feeds updateSurfaceMask. For that reason, a change to the
 * picture or mask colour must recompute the region before the mask, and any change to style,
 * border, caption geometry or visibility must end with updateSurfaceMask.
 */
#include "controls/vitrel/vitrel.h"

#include "controls/common/accessiblefactory.h"
#include "controls/common/bagvalues.h"
#include "controls/common/eventcodes.h"
#include "controls/common/mousepointer.h"
#include "controls/common/twips.h"
#include "controls/vitrel/captionlayout.h"
#include "controls/vitrel/surfacemask.h"
#include "controls/vitrel/vitrelaccessible.h"
#include "util/errorcodes.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTransform>
#include <algorithm>
#include <limits>

namespace zelkora::controls {

namespace {

// Where the captions stand before any layout runs, in twips.
constexpr std::array<QPoint, 2> InitialCaptionTwips{QPoint(750, 293), QPoint(750, 1133)};
// A new control without a picture is this big, in twips.
constexpr int PlaceholderTwips = 1500;

// Any line other than 0 gets the second default.
QString defaultCaption(int line) {
    return line == 0 ? QStringLiteral("Line1") : QStringLiteral("Line2");
}

// Same line rule, e.g. prefixed(1, "Font") gives "Line2Font", the name used both as the bag key
// and in DispatchTable.
QString prefixed(int line, const char* property) {
    return (line == 0 ? QStringLiteral("Line1") : QStringLiteral("Line2")) +
           QLatin1String(property);
}

// A caption: sizes itself to its text whenever its font changes, including the host's font
// reaching it by inheritance.
class CaptionLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The base handles the change first, so adjustSize measures with the new font.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            adjustSize();
    }
};

// Pairs a default-interface number with its property name; both lookups below scan the table
// linearly.
struct DispatchEntry {
    qint32 number;
    const char* property;
};

// Numbers of the default interface; the dispatch identifier is 0x68030000 plus the number.
constexpr std::array<DispatchEntry, 18> DispatchTable{{
    {17, "ImageIndex"},
    {16, "Enabled"},
    {15, "BorderStyle"},
    {14, "MouseIcon"},
    {13, "MaskColor"},
    {12, "MousePointer"},
    {11, "Picture"},
    {10, "Line1Caption"},
    {9, "Line1ForeColor"},
    {8, "Line1Font"},
    {7, "Line1Visible"},
    {6, "Line2Caption"},
    {5, "Line2Font"},
    {4, "Line2ForeColor"},
    {3, "Line2Visible"},
    {2, "AutoSize"},
    {1, "BackStyle"},
    {0, "AutoAdjustLabels"},
}};
constexpr qint32 DispatchBase = 0x68030000;

} // namespace

// Order matters: the labels must exist before applyForeColor and fitCaption read them; the size
// must be set before placeCaptions converts twips; and updateSurfaceMask comes last because it
// reads the label geometry.
Vitrel::Vitrel(QWidget* parent)
    : QWidget(parent)
    , m_captionTwips(InitialCaptionTwips) {
    installAccessibleFactory<Vitrel, VitrelAccessible>();
    setFocusPolicy(Qt::StrongFocus);
    // Qt delivers moves without a button held only with mouse tracking on, so MouseMove is raised
    // on every hover movement.
    setMouseTracking(true);

    // Measures the picture's natural size; never shown.
    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->hide();

    for (int line = 0; line < 2; ++line) {
        auto* label = new CaptionLabel(defaultCaption(line), this);
        label->setObjectName(line == 0 ? QStringLiteral("Label1") : QStringLiteral("Label2"));
        // Captions come from settings: never interpret them as markup.
        label->setTextFormat(Qt::PlainText);
        label->setMargin(0);
        // This lets plain hover moves over a caption reach the event filter too.
        label->setMouseTracking(true);
        m_label.at(static_cast<std::size_t>(line)) = label;
        applyForeColor(line);
        fitCaption(line);
    }
    // The filter is installed only after both labels exist, because eventFilter compares the
    // watched object against both entries.
    for (QLabel* label : m_label)
        label->installEventFilter(this);
    setContentsMargins(1, 1, 1, 1);
    resize(sizeHint());
    placeCaptions();
    updateSurfaceMask();
}

Vitrel::~Vitrel() = default;

// Design mode drops the mask so the whole rectangle stays selectable, and with no picture the
// paint shows a dashed outline.
void Vitrel::setDesignMode(bool designMode) {
    m_designMode = designMode;
    updateSurfaceMask();
    update();
}

// Records the error and returns false, so a setter can end with `return fail(...)`.
bool Vitrel::fail(int number, const QString& description) {
    m_lastError = {number, description};
    return false;
}

// Suppressed during loadProperties, so loading emits no per-property change notifications.
void Vitrel::notifyChanged(const QString& name) {
    if (!m_loading)
        Q_EMIT propertyChanged(name);
}

// Raised after a caption's text or visibility changes, since either can change the text
// accessibleCaption builds.
void Vitrel::notifyNameChanged() {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// ---- Properties held by the control itself

bool Vitrel::setImageIndex(int imageIndex) {
    // Values outside qint16 are rejected before any other check, e.g. 40000 fails with Overflow
    // and leaves the index unchanged.
    if (imageIndex < std::numeric_limits<qint16>::min() ||
        imageIndex > std::numeric_limits<qint16>::max())
        return fail(kErrOverflow, QStringLiteral("Overflow"));
    // The host's layout (a form's setup code) sets design-time values before the first show.
    if (m_shown && !m_designMode && !m_loading)
        return fail(kErrNotAtRunTime, QStringLiteral("Let/Set not supported at run time."));
    m_imageIndex = static_cast<qint16>(imageIndex);
    succeed();
    notifyChanged(QStringLiteral("ImageIndex"));
    return true;
}

// Only stores the flag; it is read the next time a picture is set.
void Vitrel::setAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    notifyChanged(QStringLiteral("AutoSize"));
}

void Vitrel::setAutoAdjustLabels(bool autoAdjust) {
    m_autoAdjustLabels = autoAdjust;
    notifyChanged(QStringLiteral("AutoAdjustLabels"));
}

// ---- Surface

bool Vitrel::setBorderStyle(pbBorderstyle style) {
    // An integer cast to the enum that matches neither value is rejected with no state change.
    if (style != NoBorder && style != FixedSingle)
        return fail(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_borderStyle = style;
    // The contents rect shrinks by the border on each side; the picture is drawn there and the
    // captions are placed from its origin.
    const int border = style == FixedSingle ? 1 : 0;
    setContentsMargins(border, border, border, border);
    placeCaptions(); // same twips, new client origin
    updateSurfaceMask();
    update();
    succeed();
    notifyChanged(QStringLiteral("BorderStyle"));
    return true;
}

bool Vitrel::setBackStyle(pbBackStyle style) {
    if (style != Transparent && style != Opaque)
        return fail(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_backStyle = style;
    updateSurfaceMask();
    update();
    succeed();
    notifyChanged(QStringLiteral("BackStyle"));
    return true;
}

void Vitrel::setMouseIcon(const QPixmap& icon) {
    m_mouseIcon = icon;
    applyCursor();
    notifyChanged(QStringLiteral("MouseIcon"));
}

// Codes that isMousePointerCode rejects leave the pointer unchanged and only set lastError.
bool Vitrel::setMousePointer(int pointer) {
    if (!isMousePointerCode(pointer))
        return fail(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_mousePointer = pointer;
    applyCursor();
    succeed();
    notifyChanged(QStringLiteral("MousePointer"));
    return true;
}

void Vitrel::applyCursor() {
    applyMousePointer(*this, m_mousePointer, m_mouseIcon);
}

QColor Vitrel::maskColor() const {
    return colorFromOle(m_maskColor);
}

void Vitrel::setMaskColor(const QColor& color) {
    setMaskColorOle(oleFromColor(color));
}

// MaskColor is kept in OLE form, and the QColor setter converts into it. The region is recomputed
// before the mask because the mask is built from it.
void Vitrel::setMaskColorOle(quint32 color) {
    m_maskColor = color;
    updatePictureRegion();
    updateSurfaceMask();
    update();
    notifyChanged(QStringLiteral("MaskColor"));
}

void Vitrel::setPicture(const QImage& picture) {
    setPicture(QPixmap::fromImage(picture));
}

// The region is recomputed before the mask and before painting, both of which use it. The hidden
// label takes the pixmap so its size after adjustSize gives the natural size used by AutoSize.
void Vitrel::setPicture(const QPixmap& picture) {
    m_picture = picture;
    // The picture is its own mask: its MaskColor pixels are the see-through ones.
    updatePictureRegion();
    m_picture1->setPixmap(picture);
    m_picture1->adjustSize();
    // Clearing the picture leaves the size alone rather than collapsing the control.
    if (m_autoSize && !picture.isNull())
        resize(m_picture1->size());
    // This runs after the resize, so the captions lay out against the new size.
    if (m_autoAdjustLabels)
        runAdjustLabels();
    updateSurfaceMask();
    update();
    notifyChanged(QStringLiteral("Picture"));
}

// A null picture gives an empty region. Otherwise the region is built in device pixels and scaled
// to logical pixels when the device pixel ratio is not 1.
void Vitrel::updatePictureRegion() {
    if (m_picture.isNull()) {
        m_pictureRegion = {};
        return;
    }
    QRegion region = vitrel::opaqueRegion(m_picture.toImage(), colorFromOle(m_maskColor).rgb());
    const qreal ratio = m_picture.devicePixelRatio();
    if (!qFuzzyCompare(ratio, 1.0)) {
        QRegion scaled;
        const QTransform toLogical = QTransform::fromScale(1.0 / ratio, 1.0 / ratio);
        // toAlignedRect rounds outward, so a partly covered logical pixel counts: at ratio 2,
        // device rect (3,0,1,1) maps to (1.5,0,0.5,0.5) and then to (1,0,1,1).
        for (const QRect& rect : region)
            scaled += toLogical.mapRect(QRectF(rect)).toAlignedRect();
        region = scaled;
    }
    m_pictureRegion = region;
}

// In Transparent style only the picture's unmasked pixels, the visible captions and the border
// belong to the control; elsewhere the host shows and receives the mouse. Designer keeps the
// whole rectangle so the control can be selected.
void Vitrel::updateSurfaceMask() {
    // In Opaque style or design mode, the whole rectangle is the control's and takes the mouse.
    if (m_backStyle == Opaque || m_designMode) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        return;
    }
    const QRect inner = contentsRect();
    // The picture region is shifted to the contents origin and clipped to the inner rect, so a
    // picture larger than the control adds nothing outside it.
    QRegion region = m_pictureRegion.translated(inner.topLeft()) & QRegion(inner);
    for (const QLabel* label : m_label) {
        // Label geometry is in the control's coordinates, so it can be combined directly; hidden
        // captions add nothing.
        if (!label->isHidden())
            region |= label->geometry() & inner;
    }
    if (m_borderStyle == FixedSingle)
        region |= QRegion(rect()) - QRegion(inner);
    // An empty mask would mean "no mask": with nothing to show, let every click pass instead.
    if (region.isEmpty()) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setMask(region);
    }
}

// With no mask set, the whole rectangle counts. A point inside the rectangle but outside the mask
// is not on the surface.
bool Vitrel::surfaceContains(const QPoint& pos) const {
    return rect().contains(pos) && (mask().isEmpty() || mask().contains(pos));
}

// With a picture, the size is its pixel size divided by its device pixel ratio. Without one, it is
// 1500 twips each way converted by the widget's twip scale.
QSize Vitrel::sizeHint() const {
    if (!m_picture.isNull())
        return m_picture.deviceIndependentSize().toSize();
    const TwipScale scale = TwipScale::of(*this);
    return {scale.toPixelsX(PlaceholderTwips), scale.toPixelsY(PlaceholderTwips)};
}

// ---- Captions

QString Vitrel::caption(int line) const {
    // std::array::at throws std::out_of_range for a line other than 0 or 1; the other caption
    // accessors behave the same way.
    return m_label.at(static_cast<std::size_t>(line))->text();
}

// fitCaption runs before the layout because runAdjustLabels reads the label's size. A hidden
// line's position is left alone.
void Vitrel::setCaption(int line, const QString& text) {
    QLabel* label = m_label.at(static_cast<std::size_t>(line));
    label->setText(text);
    fitCaption(line);
    if (!label->isHidden())
        runAdjustLabels();
    notifyNameChanged();
    notifyChanged(prefixed(line, "Caption"));
}

QColor Vitrel::foreColor(int line) const {
    return colorFromOle(m_foreColor.at(static_cast<std::size_t>(line)));
}

void Vitrel::setForeColorOle(int line, quint32 color) {
    m_foreColor.at(static_cast<std::size_t>(line)) = color;
    applyForeColor(line);
    notifyChanged(prefixed(line, "ForeColor"));
}

// Only the Active and Inactive groups get the caption colour.
void Vitrel::applyForeColor(int line) {
    QLabel* label = m_label.at(static_cast<std::size_t>(line));
    QPalette palette = label->palette();
    const QColor color = foreColor(line);
    // The disabled group keeps the style's greyed text, so a disabled button looks disabled.
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    label->setPalette(palette);
}

QFont Vitrel::captionFont(int line) const {
    return m_label.at(static_cast<std::size_t>(line))->font();
}

void Vitrel::setCaptionFont(int line, const QFont& font) {
    QLabel* label = m_label.at(static_cast<std::size_t>(line));
    label->setFont(font);
    fitCaption(line);
    if (!label->isHidden())
        runAdjustLabels();
    notifyChanged(prefixed(line, "Font"));
}

bool Vitrel::captionVisible(int line) const {
    return !m_label.at(static_cast<std::size_t>(line))->isHidden();
}

void Vitrel::setCaptionVisible(int line, bool visible) {
    m_label.at(static_cast<std::size_t>(line))->setHidden(!visible);
    runAdjustLabels();
    updateSurfaceMask();
    notifyNameChanged();
    notifyChanged(prefixed(line, "Visible"));
}

// Hidden or empty lines are skipped, e.g. "A" and "B" give "A B"; with both hidden the result is
// an empty string.
QString Vitrel::accessibleCaption() const {
    QStringList lines;
    for (const QLabel* label : m_label) {
        if (!label->isHidden() && !label->text().isEmpty())
            lines.append(label->text());
    }
    return lines.join(QLatin1Char(' '));
}

// Captions size themselves to their text and font; a wrapping one takes its wrap width.
void Vitrel::fitCaption(int line) {
    // A positive wrap width fixes the label's width and takes its height from heightForWidth, with
    // the text centred. Zero sizes the label to its text.
    QLabel* label = m_label.at(static_cast<std::size_t>(line));
    const int wrap = m_wrapWidth.at(static_cast<std::size_t>(line));
    label->setWordWrap(wrap > 0);
    label->setAlignment(wrap > 0 ? Qt::AlignHCenter | Qt::AlignTop
                                 : Qt::AlignLeft | Qt::AlignVCenter);
    if (wrap > 0)
        label->resize(wrap, label->heightForWidth(wrap));
    else
        label->adjustSize();
}

void Vitrel::setCaptionWrapWidth(int line, int pixels) {
    const auto index = static_cast<std::size_t>(line == 0 ? 0 : 1);
    m_wrapWidth.at(index) = std::max(0, pixels);
    fitCaption(static_cast<int>(index));
    if (!m_label.at(index)->isHidden())
        runAdjustLabels();
}

// Converts each label's pixel size to twips, lays the pair out against the control's outer size,
// and writes the positions back. AdjustLabels leaves hidden lines at their stored positions. The
// pointers in `boxes` point into `pair`, so after the assignment they read the new positions.
void Vitrel::runAdjustLabels() {
    const TwipScale scale = TwipScale::of(*this);
    vitrel::CaptionPair pair;
    std::array<vitrel::CaptionBox*, 2> boxes{&pair.line1, &pair.line2};
    for (std::size_t line = 0; line < 2; ++line) {
        const QLabel* label = m_label.at(line);
        boxes.at(line)->visible = !label->isHidden();
        boxes.at(line)->width = scale.toTwipsX(label->width());
        boxes.at(line)->height = scale.toTwipsY(label->height());
        boxes.at(line)->left = m_captionTwips.at(line).x();
        boxes.at(line)->top = m_captionTwips.at(line).y();
    }
    pair = vitrel::AdjustLabels(scale.toTwipsX(width()), scale.toTwipsY(height()), pair);
    for (std::size_t line = 0; line < 2; ++line)
        m_captionTwips.at(line) = QPoint(boxes.at(line)->left, boxes.at(line)->top);
    placeCaptions();
}

void Vitrel::resetCaptionPositions() {
    m_captionTwips = InitialCaptionTwips;
    placeCaptions();
}

// Twips are relative to the contents origin, so a border change moves the labels by its width. For
// example, at 15 twips per pixel, x 750 gives 50 pixels, plus origin 1 gives 51.
void Vitrel::placeCaptions() {
    const TwipScale scale = TwipScale::of(*this);
    const QPoint origin = contentsRect().topLeft();
    for (std::size_t line = 0; line < 2; ++line) {
        const QPoint twips = m_captionTwips.at(line);
        m_label.at(line)->move(origin +
                               QPoint(scale.toPixelsX(twips.x()), scale.toPixelsY(twips.y())));
    }
}

// ---- Property bag

bool Vitrel::loadProperties(const PropertyBag& bag) {
    // The rollback restores the flag on every return. While the flag is set, notifyChanged stays
    // silent and setImageIndex allows changes.
    const QScopedValueRollback loading(m_loading, true);
    std::optional<ControlError> firstError;
    // Only the first failure is kept, because each failing setter overwrites m_lastError on its
    // own.
    auto check = [&](bool ok) {
        if (!ok && !firstError)
            firstError = m_lastError;
    };
    auto loadCaption = [&](int line) {
        QLabel* label = m_label.at(static_cast<std::size_t>(line));
        label->setText(bag.read(prefixed(line, "Caption"), defaultCaption(line)).toString());
        fitCaption(line);
    };
    auto loadForeColor = [&](int line) {
        m_foreColor.at(static_cast<std::size_t>(line)) =
            oleColorFrom(bag.read(prefixed(line, "ForeColor"), ButtonText), ButtonText);
        applyForeColor(line);
    };
    auto loadFont = [&](int line) {
        const QVariant saved = bag.read(prefixed(line, "Font"), QVariant());
        // Absent means the host's ambient font: inherit it rather than copy it.
        QLabel* label = m_label.at(static_cast<std::size_t>(line));
        label->setFont(saved.metaType() == QMetaType::fromType<QFont>() ? saved.value<QFont>()
                                                                        : QFont());
        fitCaption(line);
    };
    auto loadVisible = [&](int line) {
        m_label.at(static_cast<std::size_t>(line))
            ->setHidden(!bag.read(prefixed(line, "Visible"), true).toBool());
    };

    // The control's own flags start off, so reading the picture neither resizes nor lays out.
    m_autoSize = false;
    m_autoAdjustLabels = false;
    m_imageIndex = 0;
    // Captions start from their initial twips, so nothing carried over from an earlier load
    // affects the layout.
    resetCaptionPositions();

    setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    check(setBorderStyle(
        static_cast<pbBorderstyle>(bag.read(QStringLiteral("BorderStyle"), NoBorder).toInt())));
    setMouseIcon(pictureFrom(bag.read(QStringLiteral("MouseIcon"), QVariant())));
    setMaskColorOle(oleColorFrom(bag.read(QStringLiteral("MaskColor"), ButtonFace), ButtonFace));
    check(setMousePointer(bag.read(QStringLiteral("MousePointer"), 0).toInt()));
    setPicture(pictureFrom(bag.read(QStringLiteral("Picture"), QVariant())));
    loadCaption(0);
    loadForeColor(0);
    loadFont(0);
    loadVisible(0);
    loadCaption(1);
    loadFont(1);
    loadForeColor(1);
    loadVisible(1);
    // AutoSize is read after the picture, so it only affects pictures set later.
    m_autoSize = bag.read(QStringLiteral("AutoSize"), true).toBool();
    check(setBackStyle(
        static_cast<pbBackStyle>(bag.read(QStringLiteral("BackStyle"), Transparent).toInt())));
    m_autoAdjustLabels = bag.read(QStringLiteral("AutoAdjustLabels"), true).toBool();
    loadVisible(0);
    loadVisible(1);
    // This mirrors setImageIndex's range check. An out-of-range value leaves the 0 set above and
    // records Overflow.
    const int imageIndex = bag.read(QStringLiteral("ImageIndex"), 0).toInt();
    if (imageIndex >= std::numeric_limits<qint16>::min() &&
        imageIndex <= std::numeric_limits<qint16>::max())
        m_imageIndex = static_cast<qint16>(imageIndex);
    else
        check(fail(kErrOverflow, QStringLiteral("Overflow")));

    // The caption loaders do not touch the mask, so it is rebuilt once at the end.
    updateSurfaceMask();
    notifyNameChanged();
    // After a clean load, lastError is a default ControlError.
    m_lastError = firstError.value_or(ControlError{});
    return !firstError;
}

// Caption fonts are compared against the control's own font, which is the font a caption left at
// the ambient font inherits. Enabled is the control's own flag, not the state inherited from the
// host.
void Vitrel::saveProperties(PropertyBag& bag) const {
    const QFont ambient = font();
    auto saveVisible = [&](int line) {
        bag.write(prefixed(line, "Visible"), captionVisible(line), true);
    };
    bag.write(QStringLiteral("Enabled"), !testAttribute(Qt::WA_ForceDisabled), true);
    bag.write(QStringLiteral("BorderStyle"), int(m_borderStyle), int(NoBorder));
    bag.write(QStringLiteral("MouseIcon"), pictureValue(m_mouseIcon), QVariant());
    bag.write(QStringLiteral("MaskColor"), m_maskColor, ButtonFace);
    bag.write(QStringLiteral("MousePointer"), m_mousePointer, 0);
    bag.write(QStringLiteral("Picture"), pictureValue(m_picture), QVariant());
    bag.write(QStringLiteral("Line1Caption"), caption(0), defaultCaption(0));
    bag.write(QStringLiteral("Line1ForeColor"), m_foreColor[0], ButtonText);
    bag.write(QStringLiteral("Line1Font"), captionFont(0), ambient);
    saveVisible(0);
    bag.write(QStringLiteral("Line2Caption"), caption(1), defaultCaption(1));
    bag.write(QStringLiteral("Line2Font"), captionFont(1), ambient);
    bag.write(QStringLiteral("Line2ForeColor"), m_foreColor[1], ButtonText);
    saveVisible(1);
    bag.write(QStringLiteral("AutoSize"), m_autoSize, true);
    bag.write(QStringLiteral("BackStyle"), int(m_backStyle), int(Transparent));
    bag.write(QStringLiteral("AutoAdjustLabels"), m_autoAdjustLabels, true);
    saveVisible(0);
    saveVisible(1);
    bag.write(QStringLiteral("ImageIndex"), int(m_imageIndex), 0);
}

// ---- Identifiers

QString Vitrel::propertyForDispatchId(qint32 dispatchId) {
    // Example: 0x6803000B is base plus 11, giving "Picture". An unknown id gives an empty string.
    for (const DispatchEntry& entry : DispatchTable) {
        if (DispatchBase + entry.number == dispatchId)
            return QLatin1String(entry.property);
    }
    return {};
}

// The comparison is exact and case-sensitive; an unknown name gives nullopt.
std::optional<qint32> Vitrel::dispatchIdOf(const QString& property) {
    for (const DispatchEntry& entry : DispatchTable) {
        if (property == QLatin1String(entry.property))
            return DispatchBase + entry.number;
    }
    return std::nullopt;
}

// Event ids are small numbers with no DispatchBase offset; only 1 to 3 are known.
QString Vitrel::eventForDispatchId(qint32 dispatchId) {
    switch (dispatchId) {
    case 1:
        return QStringLiteral("KeyPress");
    case 2:
        return QStringLiteral("MouseMove");
    case 3:
        return QStringLiteral("Click");
    default:
        return {};
    }
}

// ---- Painting and events

void Vitrel::paintEvent(QPaintEvent*) {
    // Opaque style fills the whole rectangle, including the border area. In Transparent style the
    // picture is further clipped to its region so mask-colour pixels draw nothing. The border is
    // drawn last, over everything else.
    QPainter painter(this);
    const QRect inner = contentsRect();
    if (m_backStyle == Opaque)
        painter.fillRect(rect(), colorFromOle(ButtonFace));
    if (!m_picture.isNull()) {
        painter.save();
        QRegion clip(inner);
        if (m_backStyle == Transparent)
            clip &= m_pictureRegion.translated(inner.topLeft());
        painter.setClipRegion(clip);
        painter.drawPixmap(inner.topLeft(), m_picture);
        painter.restore();
    } else if (m_designMode) {
        painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        // The rect is shrunk by one because a one-pixel pen draws on the right and bottom edges,
        // which would otherwise fall outside the widget.
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    if (m_borderStyle == FixedSingle) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Vitrel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask depends on the rectangle and the contents rect, so it must be rebuilt on every
    // resize.
    updateSurfaceMask();
}

void Vitrel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
        // System colours follow the palette.
        applyForeColor(0);
        applyForeColor(1);
        updatePictureRegion();
        updateSurfaceMask();
        break;
    // WA_ForceDisabled is set only by setEnabled(false) on this widget itself. Comparing with
    // m_ownEnabled keeps repeated enabled changes from notifying twice.
    case QEvent::EnabledChange: {
        // Only the control's own state is a property; a disabled host changes nothing saved.
        const bool own = !testAttribute(Qt::WA_ForceDisabled);
        if (own != m_ownEnabled) {
            m_ownEnabled = own;
            notifyChanged(QStringLiteral("Enabled"));
        }
        break;
    }
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// m_shown is never cleared, so once the control has been shown, ImageIndex stays refused at run
// time even after hiding.
void Vitrel::showEvent(QShowEvent* event) {
    m_shown = true;
    QWidget::showEvent(event);
}

void Vitrel::keyPressEvent(QKeyEvent* event) {
    // Return and Enter map to 13, and a key with single-character text maps to that character's
    // UTF-16 code. Any other key, such as an arrow, goes to the base class. The signal receives
    // the address of the local value.
    qint16 keyAscii = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        keyAscii = 13;
    else if (event->text().size() == 1)
        keyAscii = static_cast<qint16>(event->text().at(0).unicode());
    if (keyAscii == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    Q_EMIT KeyPress(&keyAscii);
    event->accept();
}

void Vitrel::mousePressEvent(QMouseEvent* event) {
    // Only a left press is tracked; other buttons are accepted but ignored.
    if (event->button() == Qt::LeftButton)
        m_pressed = Element::Surface;
    event->accept();
}

void Vitrel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click starts no second Click.
    event->accept();
}

void Vitrel::mouseReleaseEvent(QMouseEvent* event) {
    // Click needs the left press to start on the surface and the release to land on it. Pressing
    // on the picture and releasing over a masked-out pixel gives no Click.
    const bool click = event->button() == Qt::LeftButton && m_pressed == Element::Surface &&
                       surfaceContains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = Element::None;
    event->accept();
    if (click)
        Q_EMIT Click();
}

void Vitrel::mouseMoveEvent(QMouseEvent* event) {
    // Coordinates are measured from the contents origin and sent in twips.
    raiseMouseMove(*event, contentsRect().topLeft());
    event->accept();
}

// Callers pass the origin to subtract; captions pass (0, 0), so their events carry label-local
// coordinates. The signal receives the addresses of local copies.
void Vitrel::raiseMouseMove(const QMouseEvent& event, const QPointF& origin) {
    const TwipScale scale = TwipScale::of(*this);
    const QPointF pos = event.position() - origin;
    qint16 button = buttonCode(event.buttons());
    qint16 shift = shiftCode(event.modifiers());
    auto x = static_cast<float>(scale.toTwipsX(pos.x()));
    auto y = static_cast<float>(scale.toTwipsY(pos.y()));
    Q_EMIT MouseMove(&button, &shift, &x, &y);
}

void Vitrel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The signal follows the base handling, so focus has already changed when listeners run.
    Q_EMIT focusGained();
}

void Vitrel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Q_EMIT focusLost();
}

// The captions raise the control's events themselves, with their own coordinates.
bool Vitrel::eventFilter(QObject* watched, QEvent* event) {
    const auto line = static_cast<std::size_t>(watched == m_label[1] ? 1 : 0);
    if (watched != m_label[0] && watched != m_label[1])
        return QWidget::eventFilter(watched, event);
    const Element element = line == 0 ? Element::Line1 : Element::Line2;
    QLabel* label = m_label.at(line);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressed = element;
        // Returning true consumes the event, so neither the label nor the control's own press
        // handler sees it.
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true; // no second Click for a double click
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The label's rect is in label-local coordinates, matching the event position delivered to
        // the label.
        const bool click = mouse->button() == Qt::LeftButton && m_pressed == element &&
                           label->rect().contains(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton)
            m_pressed = Element::None;
        if (click)
            Q_EMIT Click();
        return true;
    }
    case QEvent::MouseMove:
        raiseMouseMove(*static_cast<QMouseEvent*>(event), QPointF(0, 0));
        return true;
    case QEvent::Move:
    case QEvent::Resize:
        // A caption that moves or resizes changes the mask. The event still reaches the label
        // through the base filter.
        updateSurfaceMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zelkora::controls
