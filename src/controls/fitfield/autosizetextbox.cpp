/*
 * Implements a text box whose inner QLineEdit rescales its font to fill the box. Each text change
 * and resize runs UpdateTextBox, which converts the size to twips, subtracts the border allowance
 * and asks FitFont for a point size between the minimum and maximum. It then places the field 15
 * twips in. The outer widget paints only a frame colour, which follows focus when ShowFocus is on.
 * The field's key and mouse events are filtered and re-emitted as host-style events with key codes
 * and twip coordinates. The property setters report through propertyChanged, and properties load
 * from and save to a PropertyBag.
 */
#include "controls/fitfield/autosizetextbox.h"

#include "controls/common/bagvalues.h"
#include "controls/common/eventcodes.h"
#include "controls/common/mousepointer.h"
#include "controls/common/propertybag.h"
#include "controls/fitfield/autosizeaccessible.h"
#include "controls/fitfield/fitfont.h"
#include "controls/fitfield/textmeasurer.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <array>

namespace zelkora::controls {

using fitfield::BorderAllowance;
using fitfield::FitFont;
using fitfield::FitResult;
using fitfield::FontMetricsMeasurer;
using fitfield::layoutTextBox;
using fitfield::TextBoxLayout;

namespace {

// A property's dispatch identifier is this base plus its table number, e.g. Text (9) is
// 0x68030009.
constexpr qint32 kPropertyBase = 0x68030000;
// Refresh is not in the table and is checked on its own in both lookups.
constexpr qint32 kRefreshDispId = 0x6003001E;
constexpr quint32 kWindowBackground = 0x80000005u;
constexpr quint32 kWindowText = 0x80000008u;
constexpr quint32 kRed = 0xFFu;

struct DispEntry {
    qint32 number;
    const char* name;
};

// Property numbers of the host interface; the dispatch identifier is the base plus the number.
constexpr std::array<DispEntry, 30> kMembers{{
    {0, "FocusColor"},    {1, "FocusAlwaysOn"}, {2, "ShowFocus"},    {3, "MoveOnEnter"},
    {4, "Font"},          {5, "MinFontSize"},   {6, "MaxFontSize"},  {7, "WhatsThisHelpID"},
    {8, "ToolTipText"},   {9, "Text"},          {10, "ScrollBars"},  {11, "RightToLeft"},
    {12, "PasswordChar"}, {13, "OLEDropMode"},  {14, "OLEDragMode"}, {15, "MousePointer"},
    {16, "MouseIcon"},    {17, "MaxLength"},    {18, "Locked"},      {19, "LinkTopic"},
    {20, "LinkTimeout"},  {21, "LinkMode"},     {22, "LinkItem"},    {23, "HideSelection"},
    {24, "Appearance"},   {25, "Alignment"},    {26, "BorderStyle"}, {27, "Enabled"},
    {28, "ForeColor"},    {29, "BackColor"},
}};

// Event identifiers are 1-based positions in this list: 1 is Click, 9 is MouseUp.
constexpr std::array<const char*, 9> kEvents{{"Click", "Change", "DblClick", "KeyDown", "KeyPress",
                                              "KeyUp", "MouseDown", "MouseMove", "MouseUp"}};

int roundToWhole(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// The virtual-key code a host expects for a Qt key, 0 for keys without one.
qint16 keyCodeFor(const QKeyEvent& key) {
    const int k = key.key();
    // Main-row digits keep their Qt code, which is their ASCII code 48..57; keypad digits give 96
    // plus the digit, so keypad 5 gives 101.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<qint16>(key.modifiers() & Qt::KeypadModifier ? 96 + (k - Qt::Key_0) : k);
    // Qt's letter codes equal uppercase ASCII, 65..90, so they pass through unchanged.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<qint16>(k);
    // Function keys are consecutive in Qt: F1 gives 112, F12 gives 123.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<qint16>(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Menu:
        return 93;
    // Keys outside this table give 0, which filterKey treats as a key without a code.
    default:
        return 0;
    }
}

QString stripMnemonic(QString text) {
    // Example: "&Name:" becomes "Name:"; an ampersand at the very end is simply removed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1); // "&&" keeps the second ampersand
    }
    return text;
}

} // namespace

// The field is created with this widget as its Qt parent, so it is deleted with the box.
AutoSizeTextbox::AutoSizeTextbox(QWidget* parent)
    : QWidget(parent)
    , m_text1(new QLineEdit(this))
    , m_measurer(std::make_unique<FontMetricsMeasurer>(this)) {
    installAutoSizeTextboxAccessibility();

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setMouseTracking(true);
    // Routes the field's key, mouse and focus events through eventFilter.
    m_text1->installEventFilter(this);
    // Focus given to the box passes to the field, and the box copies the field's focus policy so
    // tabbing reaches it.
    setFocusProxy(m_text1);
    setFocusPolicy(m_text1->focusPolicy());

    // The fit comes first, so a Change handler already sees the new size.
    connect(m_text1, &QLineEdit::textChanged, this, [this] {
        UpdateTextBox();
        Q_EMIT Change();
    });

    // Runs before any properties are loaded, so the frame follows the member default.
    m_text1->setFrame(m_borderStyle == FixedSingle);
    m_text1->setAcceptDrops(false);
    applyColors();
    applyMaxLength();
    InitProperties();
    // The default size is 2400 x 600 twips, converted to pixels by the current screen metrics.
    resize(screenMetrics().toPixelsX(2400), screenMetrics().toPixelsY(600));
}

AutoSizeTextbox::~AutoSizeTextbox() = default;

// A linear search of the table; an unknown identifier gives an empty string.
QString AutoSizeTextbox::memberForDispId(qint32 dispId) {
    if (dispId == kRefreshDispId)
        return QStringLiteral("Refresh");
    for (const auto& entry : kMembers) {
        if (kPropertyBase + entry.number == dispId)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// Names match case-sensitively; an unknown name gives -1.
qint32 AutoSizeTextbox::dispIdForMember(const QString& member) {
    if (member == QLatin1String("Refresh"))
        return kRefreshDispId;
    for (const auto& entry : kMembers) {
        if (member == QLatin1String(entry.name))
            return kPropertyBase + entry.number;
    }
    return -1;
}

QString AutoSizeTextbox::eventForDispId(qint32 dispId) {
    // Identifiers below 1 or above 9 give an empty string.
    if (dispId < 1 || dispId > static_cast<qint32>(kEvents.size()))
        return {};
    return QString::fromLatin1(kEvents[static_cast<std::size_t>(dispId - 1)]);
}

// Resets only the font-size range, focus settings and font; every other property keeps its current
// value.
void AutoSizeTextbox::InitProperties() {
    m_maxFontSize = 200;
    m_minFontSize = 2;
    m_moveOnEnter = false;
    m_showFocus = false;
    m_focusColor = kRed;
    m_focusAlwaysOn = false;
    // m_surfaceFont is the font UpdateTextBox fits from; the fitted size is written only to the
    // field's font, so m_font keeps its own size.
    m_font = QWidget::font();
    m_surfaceFont = m_font;
    applyFrameAfterLoad();
}

void AutoSizeTextbox::ReadProperties(const PropertyBag& bag) {
    // The size range is taken as stored, without the setters' corrections.
    m_maxFontSize = bag.read(QStringLiteral("MaxFontSize"), 200.0).toDouble();
    m_minFontSize = bag.read(QStringLiteral("MinFontSize"), 2.0).toDouble();
    m_moveOnEnter = bag.read(QStringLiteral("MoveOnEnter"), false).toBool();
    m_showFocus = bag.read(QStringLiteral("ShowFocus"), false).toBool();
    m_focusColor = oleColorFrom(bag.read(QStringLiteral("FocusColor"), kRed), kRed);
    m_focusAlwaysOn = bag.read(QStringLiteral("FocusAlwaysOn"), false).toBool();
    const QVariant font = bag.read(QStringLiteral("Font"), QWidget::font());
    m_font = font.canConvert<QFont>() ? font.value<QFont>() : QWidget::font();
    m_surfaceFont = m_font;
    // Setting the text emits textChanged, so UpdateTextBox and Change run here, before border,
    // appearance and later properties are read.
    m_text1->setText(bag.read(QStringLiteral("Text"), QString()).toString());

    m_backColor =
        oleColorFrom(bag.read(QStringLiteral("BackColor"), kWindowBackground), kWindowBackground);
    m_foreColor = oleColorFrom(bag.read(QStringLiteral("ForeColor"), kWindowText), kWindowText);
    applyColors();
    m_text1->setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    // Only 0 means None; any other stored number becomes FixedSingle.
    m_borderStyle = bag.read(QStringLiteral("BorderStyle"), 1).toInt() == 0 ? None : FixedSingle;
    m_text1->setFrame(m_borderStyle == FixedSingle);
    const int alignment = bag.read(QStringLiteral("Alignment"), 0).toInt();
    // 1 is right-justified, 2 centred, any other number left-justified.
    setAlignment(alignment == 1 ? RightJustify : alignment == 2 ? Center : LeftJustify);
    // Only 0 means Flat; any other number becomes ThreeD.
    m_appearance = bag.read(QStringLiteral("Appearance"), 1).toInt() == 0 ? Flat : ThreeD;
    m_linkItem = bag.read(QStringLiteral("LinkItem"), QString()).toString();
    m_linkMode = bag.read(QStringLiteral("LinkMode"), 0).toInt();
    m_linkTimeout = bag.read(QStringLiteral("LinkTimeout"), 50).toInt();
    m_linkTopic = bag.read(QStringLiteral("LinkTopic"), QString()).toString();
    m_text1->setReadOnly(bag.read(QStringLiteral("Locked"), false).toBool());
    m_maxLength = bag.read(QStringLiteral("MaxLength"), 0).toInt();
    applyMaxLength();
    m_mouseIcon = pictureFrom(bag.read(QStringLiteral("MouseIcon"), QVariant()));
    m_mousePointer = bag.read(QStringLiteral("MousePointer"), 0).toInt();
    // The icon is read first because a custom pointer code uses it.
    applyCursor();
    m_oleDragMode = bag.read(QStringLiteral("OLEDragMode"), 0).toInt();
    // Only drag mode 1 enables dragging out of the field, and only drop mode 2 accepts drops.
    m_text1->setDragEnabled(m_oleDragMode == 1);
    m_oleDropMode = bag.read(QStringLiteral("OLEDropMode"), 0).toInt();
    m_text1->setAcceptDrops(m_oleDropMode == 2);
    m_passwordChar = bag.read(QStringLiteral("PasswordChar"), QString()).toString();
    m_text1->setEchoMode(m_passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    m_rightToLeft = bag.read(QStringLiteral("RightToLeft"), false).toBool();
    m_text1->setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_text1->setToolTip(bag.read(QStringLiteral("ToolTipText"), QString()).toString());
    m_whatsThisHelpID = bag.read(QStringLiteral("WhatsThisHelpID"), 0).toInt();
    // The frame colour is recomputed once ShowFocus, FocusAlwaysOn and BackColor have all been
    // read.
    applyFrameAfterLoad();
    syncAccessibleName();
}

void AutoSizeTextbox::WriteProperties(PropertyBag& bag) const {
    // The third argument is the same default ReadProperties uses, so a written value reads back
    // unchanged.
    bag.write(QStringLiteral("MaxFontSize"), m_maxFontSize, 200.0);
    bag.write(QStringLiteral("MinFontSize"), m_minFontSize, 2.0);
    bag.write(QStringLiteral("MoveOnEnter"), m_moveOnEnter, false);
    bag.write(QStringLiteral("ShowFocus"), m_showFocus, false);
    bag.write(QStringLiteral("FocusColor"), m_focusColor, kRed);
    bag.write(QStringLiteral("FocusAlwaysOn"), m_focusAlwaysOn, false);
    bag.write(QStringLiteral("Font"), m_font, QWidget::font());
    bag.write(QStringLiteral("BackColor"), m_backColor, kWindowBackground);
    bag.write(QStringLiteral("ForeColor"), m_foreColor, kWindowText);
    // Read from the field's own disabled attribute, so a disabled parent window does not change
    // what is saved.
    bag.write(QStringLiteral("Enabled"), Enabled(), true);
    bag.write(QStringLiteral("BorderStyle"), static_cast<int>(m_borderStyle), 1);
    bag.write(QStringLiteral("Alignment"), static_cast<int>(m_alignment), 0);
    bag.write(QStringLiteral("Appearance"), static_cast<int>(m_appearance), 1);
    bag.write(QStringLiteral("LinkItem"), m_linkItem, QString());
    bag.write(QStringLiteral("LinkMode"), m_linkMode, 0);
    bag.write(QStringLiteral("LinkTimeout"), m_linkTimeout, 50);
    bag.write(QStringLiteral("LinkTopic"), m_linkTopic, QString());
    bag.write(QStringLiteral("Locked"), Locked(), false);
    bag.write(QStringLiteral("MaxLength"), m_maxLength, 0);
    // A picture has no equality; "none" is simply not written.
    bag.write(QStringLiteral("MouseIcon"), pictureValue(m_mouseIcon), QVariant());
    bag.write(QStringLiteral("MousePointer"), m_mousePointer, 0);
    bag.write(QStringLiteral("OLEDragMode"), m_oleDragMode, 0);
    bag.write(QStringLiteral("OLEDropMode"), m_oleDropMode, 0);
    bag.write(QStringLiteral("PasswordChar"), m_passwordChar, QString());
    bag.write(QStringLiteral("RightToLeft"), m_rightToLeft, false);
    // Taken from the field, so it includes what the user typed.
    bag.write(QStringLiteral("Text"), Text(), QString());
    bag.write(QStringLiteral("ToolTipText"), ToolTipText(), QString());
    bag.write(QStringLiteral("WhatsThisHelpID"), m_whatsThisHelpID, 0);
}

void AutoSizeTextbox::setTextMeasurer(std::unique_ptr<TextMeasurer> measurer) {
    // A null measurer restores the font-metrics one, keeping m_measurer non-null for
    // UpdateTextBox.
    m_measurer = measurer ? std::move(measurer) : std::make_unique<FontMetricsMeasurer>(this);
}

void AutoSizeTextbox::setScreenMetrics(std::optional<ScreenMetrics> metrics) {
    // Passing std::nullopt returns to metrics taken from this widget.
    m_metrics = metrics;
}

ScreenMetrics AutoSizeTextbox::screenMetrics() const {
    // A value set by setScreenMetrics wins; otherwise the metrics are taken from this widget on
    // every call.
    return m_metrics ? *m_metrics : ScreenMetrics::forWidget(*this);
}

void AutoSizeTextbox::UpdateTextBox() {
    const ScreenMetrics metrics = screenMetrics();
    // The allowance depends on the 3-D appearance, the single border and whether ScrollBars is
    // non-zero.
    const int allowance = BorderAllowance(metrics, m_appearance == ThreeD,
                                          m_borderStyle == FixedSingle, ScrollBars() != 0);
    const TextBoxLayout layout =
        layoutTextBox(metrics.toTwipsX(width()), metrics.toTwipsY(height()), allowance);

    // Qt leaves the family of a default font empty, meaning the default face; name it so the
    // fit runs rather than treating the font as faceless.
    QString face = m_surfaceFont.family();
    if (face.isEmpty())
        face = QFontInfo(m_surfaceFont).family();

    const FitResult fit =
        FitFont(m_text1->text(), face, m_minFontSize, m_maxFontSize, layout.availableWidth,
                layout.availableHeight, m_surfaceFont, *m_measurer);
    // When the fit does not apply, the field keeps its previous font but is still placed below.
    if (fit.applies()) {
        QFont fieldFont = m_text1->font();
        // The family is copied from m_surfaceFont as it stands, even when empty, while the fit
        // above was measured with the resolved face.
        fieldFont.setFamily(m_surfaceFont.family());
        fieldFont.setPointSizeF(fit.grantedSize);
        fieldFont.setBold(m_surfaceFont.bold());
        fieldFont.setItalic(m_surfaceFont.italic());
        m_text1->setFont(fieldFont);
    }
    // Qt redraws on a font or geometry change, so the field is placed once, 15 twips in.
    m_text1->setGeometry(metrics.toPixelsX(15), metrics.toPixelsY(15),
                         std::max(0, metrics.toPixelsX(layout.fieldWidth)),
                         std::max(0, metrics.toPixelsY(layout.fieldHeight)));
}

QColor AutoSizeTextbox::frameColor() const {
    return colorFromOle(m_frameColor);
}

// An explicit accessible name wins. Otherwise a sibling QLabel whose buddy is this box supplies
// its text without mnemonic ampersands. With neither, the name is empty.
QString AutoSizeTextbox::accessibleLabel() const {
    if (!accessibleName().isEmpty())
        return accessibleName();
    if (const QWidget* parent = parentWidget()) {
        for (const QObject* child : parent->children()) {
            // Only the parent's direct children are searched, so a label nested deeper is not
            // found.
            const auto* label = qobject_cast<const QLabel*>(child);
            if (label && label->buddy() == this)
                return stripMnemonic(label->text());
        }
    }
    return {};
}

int AutoSizeTextbox::MaxFontSize() const {
    return roundToWhole(m_maxFontSize);
}

void AutoSizeTextbox::setMaxFontSize(int size) {
    // Below 2 resets to 200 rather than clamping: 1 gives 200, 5 stays 5. No refit runs here; the
    // limit takes effect at the next text change or resize.
    m_maxFontSize = size < 2 ? 200 : size;
    changed("MaxFontSize");
}

int AutoSizeTextbox::MinFontSize() const {
    return roundToWhole(m_minFontSize);
}

void AutoSizeTextbox::setMinFontSize(int size) {
    // Below 2 is clamped to 2: 0 gives 2, 10 stays 10.
    m_minFontSize = size < 2 ? 2 : size;
    changed("MinFontSize");
}

void AutoSizeTextbox::setMoveOnEnter(bool on) {
    m_moveOnEnter = on;
    changed("MoveOnEnter");
}

void AutoSizeTextbox::setShowFocus(bool on) {
    m_showFocus = on;
    changed("ShowFocus");
}

QColor AutoSizeTextbox::FocusColor() const {
    return colorFromOle(m_focusColor);
}

void AutoSizeTextbox::setFocusColor(const QColor& color) {
    setFocusColorValue(oleFromColor(color));
}

void AutoSizeTextbox::setFocusColorValue(quint32 value) {
    m_focusColor = value;
    changed("FocusColor");
}

void AutoSizeTextbox::setFocusAlwaysOn(bool on) {
    m_focusAlwaysOn = on;
    // Turning it on shows the focus colour at once, whatever ShowFocus and the focus are. Turning
    // it off shows the back colour even while the field has focus.
    setFrameColor(on ? m_focusColor : m_backColor);
    changed("FocusAlwaysOn");
}

void AutoSizeTextbox::putFont(const QFont& font) {
    // Only bold, italic and family are taken; the point size stays, since the fit chooses the
    // field's size.
    m_font.setBold(font.bold());
    m_font.setItalic(font.italic());
    m_font.setFamily(font.family());
    changed("Font");
    // propertyChanged goes out before the refit, so a listener runs before the field is rescaled.
    m_surfaceFont = m_font;
    UpdateTextBox();
}

void AutoSizeTextbox::setBackColorValue(quint32 value) {
    m_backColor = value;
    // applyColors also repaints the outer widget, but the frame keeps its stored colour until the
    // next focus change or load.
    applyColors();
    changed("BackColor");
}

void AutoSizeTextbox::setForeColorValue(quint32 value) {
    m_foreColor = value;
    applyColors();
    changed("ForeColor");
}

QColor AutoSizeTextbox::BackColor() const {
    return colorFromOle(m_backColor);
}

void AutoSizeTextbox::setBackColor(const QColor& color) {
    setBackColorValue(oleFromColor(color));
}

QColor AutoSizeTextbox::ForeColor() const {
    return colorFromOle(m_foreColor);
}

void AutoSizeTextbox::setForeColor(const QColor& color) {
    setForeColorValue(oleFromColor(color));
}

bool AutoSizeTextbox::Enabled() const {
    // The field's own flag, whatever the host did to the control or the window around it.
    return !m_text1->testAttribute(Qt::WA_ForceDisabled);
}

void AutoSizeTextbox::putEnabled(bool enabled) {
    m_text1->setEnabled(enabled);
    changed("Enabled");
}

void AutoSizeTextbox::setBorderStyle(astBorderStyle style) {
    // Any value other than None is stored as FixedSingle.
    m_borderStyle = style == None ? None : FixedSingle;
    m_text1->setFrame(m_borderStyle == FixedSingle);
    changed("BorderStyle");
}

void AutoSizeTextbox::setAlignment(AlignmentConstants alignment) {
    m_alignment = alignment;
    // Vertical centring is always added to the chosen horizontal alignment.
    const Qt::Alignment horizontal = alignment == RightJustify ? Qt::AlignRight
                                     : alignment == Center     ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
    m_text1->setAlignment(horizontal | Qt::AlignVCenter);
    changed("Alignment");
}

void AutoSizeTextbox::setAppearance(astAppearance appearance) {
    // Any value other than Flat is stored as ThreeD.
    m_appearance = appearance == Flat ? Flat : ThreeD;
    changed("Appearance");
}

void AutoSizeTextbox::setLinkItem(const QString& item) {
    m_linkItem = item;
    changed("LinkItem");
}

void AutoSizeTextbox::setLinkMode(int mode) {
    m_linkMode = mode;
    changed("LinkMode");
}

void AutoSizeTextbox::setLinkTimeout(int timeout) {
    m_linkTimeout = timeout;
    changed("LinkTimeout");
}

void AutoSizeTextbox::setLinkTopic(const QString& topic) {
    m_linkTopic = topic;
    changed("LinkTopic");
}

bool AutoSizeTextbox::Locked() const {
    return m_text1->isReadOnly();
}

void AutoSizeTextbox::setLocked(bool locked) {
    m_text1->setReadOnly(locked);
    changed("Locked");
}

void AutoSizeTextbox::setMaxLength(int length) {
    m_maxLength = length;
    applyMaxLength();
    changed("MaxLength");
}

void AutoSizeTextbox::setMouseIcon(const QPixmap& icon) {
    m_mouseIcon = icon;
    applyCursor();
    changed("MouseIcon");
}

void AutoSizeTextbox::setMousePointer(int pointer) {
    m_mousePointer = pointer;
    applyCursor();
    changed("MousePointer");
}

void AutoSizeTextbox::setOLEDragMode(int mode) {
    m_oleDragMode = mode;
    m_text1->setDragEnabled(mode == 1);
    changed("OLEDragMode");
}

void AutoSizeTextbox::setOLEDropMode(int mode) {
    m_oleDropMode = mode;
    // Only automatic dropping is possible here: there are no drag-and-drop events for a
    // manual host to decide with.
    m_text1->setAcceptDrops(mode == 2);
    changed("OLEDropMode");
}

void AutoSizeTextbox::setPasswordChar(const QString& passwordChar) {
    m_passwordChar = passwordChar;
    // Any non-empty string turns on Qt's password echo, which draws the style's own mask
    // character, not the one stored.
    m_text1->setEchoMode(passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    changed("PasswordChar");
}

void AutoSizeTextbox::setRightToLeft(bool on) {
    m_rightToLeft = on;
    m_text1->setLayoutDirection(on ? Qt::RightToLeft : Qt::LeftToRight);
    changed("RightToLeft");
}

QString AutoSizeTextbox::Text() const {
    return m_text1->text();
}

void AutoSizeTextbox::setText(const QString& text) {
    // When the text changes, textChanged refits the font and emits Change before propertyChanged.
    m_text1->setText(text);
    changed("Text");
}

QString AutoSizeTextbox::ToolTipText() const {
    return m_text1->toolTip();
}

void AutoSizeTextbox::setToolTipText(const QString& text) {
    m_text1->setToolTip(text);
    changed("ToolTipText");
}

void AutoSizeTextbox::setWhatsThisHelpID(int id) {
    m_whatsThisHelpID = id;
    changed("WhatsThisHelpID");
}

void AutoSizeTextbox::Refresh() {
    // Repaints only the inner field, not the frame around it.
    m_text1->update();
}

bool AutoSizeTextbox::eventFilter(QObject* watched, QEvent* event) {
    // Objects other than the field go to the base handling.
    if (watched != m_text1)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The key event is swallowed when filterKey returns true.
        return filterKey(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        filterMouse(event);
        // Mouse events are reported but always reach the field.
        return false;
    case QEvent::FocusIn:
        // The label may have changed since the last sync, so the name is refreshed on each focus.
        syncAccessibleName();
        if (m_showFocus)
            setFrameColor(m_focusColor);
        return false;
    case QEvent::FocusOut:
        // With FocusAlwaysOn the focus colour stays after the field loses focus.
        if (m_showFocus && !m_focusAlwaysOn)
            setFrameColor(m_backColor);
        return false;
    default:
        return false;
    }
}

bool AutoSizeTextbox::filterKey(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab belongs to focus navigation, not to the field's key events.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;

    // A handler may delete the box; alive then becomes null, and the event is swallowed without
    // touching members.
    const QPointer<AutoSizeTextbox> alive(this);
    KeyCodeArgs codes{keyCodeFor(*key), shiftCode(key->modifiers())};
    // Kept to tell later whether KeyDown cleared the code.
    const qint16 originalCode = codes.KeyCode;

    if (event->type() == QEvent::KeyRelease) {
        // Auto-repeat releases are not reported, while each repeated press still reaches KeyDown.
        if (key->isAutoRepeat())
            return false;
        Q_EMIT KeyUp(&codes);
        // A release is swallowed only when a handler deleted the box.
        return !alive;
    }

    // Enter moves the focus before KeyDown, which then sees code 0. The typed carriage return is
    // cleared below as well.
    if (m_moveOnEnter && codes.KeyCode == 13) {
        focusNextPrevChild(true); // as the Tab keystroke the host's tab order follows
        codes.KeyCode = 0;
    }
    Q_EMIT KeyDown(&codes);
    if (!alive)
        return true;

    const QString typed = key->text();
    // Only single-character text counts as typed; arrows, modifiers and Delete's 0x7F take this
    // branch. Example: Left (code 37) reaches the field unless KeyDown set the code to 0, which
    // swallows it.
    if (typed.size() != 1 || typed.at(0).unicode() == 0x7F) {
        // No character: the key reaches the field unless KeyDown cleared its code.
        return originalCode != 0 && codes.KeyCode == 0;
    }

    // Characters above 0x7FFF wrap to negative values here; the replacement below converts back
    // through quint16, so they survive the round trip.
    KeyAsciiArgs character{static_cast<qint16>(typed.at(0).unicode())};
    const qint16 originalCharacter = character.KeyAscii;
    if (m_moveOnEnter && character.KeyAscii == 13)
        character.KeyAscii = 0;
    Q_EMIT KeyPress(&character);
    if (!alive)
        return true;
    // A handler setting KeyAscii to 0 swallows the character.
    if (character.KeyAscii == 0)
        return true;
    // A changed character is inserted by hand in place of the typed one. A non-printable
    // replacement or a locked field drops it. Example: turning 'a' (97) into 'A' (65) makes 'A'
    // appear.
    if (character.KeyAscii != originalCharacter) {
        const QChar replacement(static_cast<char16_t>(static_cast<quint16>(character.KeyAscii)));
        if (replacement.isPrint() && !m_text1->isReadOnly())
            m_text1->insert(QString(replacement));
        return true;
    }
    // An unchanged character goes on to the field as usual.
    return false;
}

void AutoSizeTextbox::filterMouse(QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ScreenMetrics metrics = screenMetrics();
    const QPointF at = mouse->position();
    const qint16 shift = shiftCode(mouse->modifiers());
    // A press or release reports only the button that changed; a move reports every button held.
    const Qt::MouseButtons buttons =
        event->type() == QEvent::MouseMove ? mouse->buttons() : Qt::MouseButtons(mouse->button());
    // Positions are relative to the field and converted to twips.
    MouseArgs args{buttonCode(buttons), shift, static_cast<float>(metrics.toTwipsX(at.x())),
                   static_cast<float>(metrics.toTwipsY(at.y()))};

    const QPointer<AutoSizeTextbox> alive(this);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only a left press arms a click.
        m_pressed = mouse->button() == Qt::LeftButton;
        Q_EMIT MouseDown(&args);
        break;
    case QEvent::MouseButtonRelease: {
        // A Click needs a left press and a left release inside the field; dragging out before
        // releasing gives MouseUp alone.
        const bool click = m_pressed && mouse->button() == Qt::LeftButton &&
                           m_text1->rect().contains(at.toPoint());
        m_pressed = false;
        Q_EMIT MouseUp(&args);
        // Click is skipped when a MouseUp handler deleted the box.
        if (click && alive)
            Q_EMIT Click();
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Qt's double-click event takes the place of the second press. The host therefore sees
        // MouseDown, MouseUp, Click, DblClick, MouseUp, with no second Click, since m_pressed is
        // not armed.
        Q_EMIT DblClick();
        break;
    default:
        Q_EMIT MouseMove(&args);
        break;
    }
}

void AutoSizeTextbox::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    // The whole widget is filled with the frame colour; the field drawn over it leaves the 15-twip
    // margin showing as the frame.
    painter.fillRect(rect(), colorFromOle(m_frameColor));
}

void AutoSizeTextbox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize refits the font and places the field again.
    UpdateTextBox();
}

void AutoSizeTextbox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Labels may be given their buddy after construction, so the name is refreshed when shown.
    syncAccessibleName();
}

void AutoSizeTextbox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // System colours follow the palette.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void AutoSizeTextbox::setFrameColor(quint32 value) {
    // Repaints the outer widget so paintEvent draws the new colour.
    m_frameColor = value;
    update();
}

void AutoSizeTextbox::applyFrameAfterLoad() {
    // After a load or reset, the focus colour shows only when both FocusAlwaysOn and ShowFocus are
    // on.
    setFrameColor(m_focusAlwaysOn && m_showFocus ? m_focusColor : m_backColor);
}

void AutoSizeTextbox::applyColors() {
    QPalette palette = m_text1->palette();
    const QColor back = colorFromOle(m_backColor);
    const QColor fore = colorFromOle(m_foreColor);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, back);
    // A disabled field keeps its background but greys its text, as text boxes do.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, fore);
    m_text1->setPalette(palette);
    update();
}

void AutoSizeTextbox::applyCursor() {
    // The field takes any number: codes that name no pointer, and 99 without an icon, show
    // the arrow rather than the field's I-beam.
    if (m_mousePointer == DefaultMousePointer)
        m_text1->unsetCursor();
    else
        m_text1->setCursor(
            pointerCursor(m_mousePointer, m_mouseIcon).value_or(QCursor(Qt::ArrowCursor)));
}

void AutoSizeTextbox::applyMaxLength() {
    // Zero or a negative length means no limit, Qt's 32767; larger values are capped, so 50000
    // becomes 32767.
    constexpr int kQtLimit = 32767;
    m_text1->setMaxLength(m_maxLength <= 0 ? kQtLimit : std::min(m_maxLength, kQtLimit));
}

void AutoSizeTextbox::syncAccessibleName() {
    const QString name = accessibleLabel();
    // Set only on a difference, so an unchanged name raises no accessibility change.
    if (m_text1->accessibleName() != name)
        m_text1->setAccessibleName(name);
    if (m_text1->accessibleDescription() != accessibleDescription())
        m_text1->setAccessibleDescription(accessibleDescription());
}

void AutoSizeTextbox::changed(const char* name) {
    // The setters all report through this one signal, naming the property.
    Q_EMIT propertyChanged(QString::fromLatin1(name));
}

} // namespace zelkora::controls
