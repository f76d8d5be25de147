#include "windowkit/uiscale.h"

#include "settings/settingsstore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace zelkora {

namespace {

// The screen the station's windows were designed on, with the home screen's border pixels.
constexpr double kDesignLines = 768;
constexpr double kBorderLines = 10;
// The touch target on a screen up to 1080 lines, and that screen's scale.
constexpr int kTouchPixels = 44;
const double kFullHdScale = (1080 + kBorderLines) / (kDesignLines + kBorderLines);

double g_scale = 1.0;
// The application font's size before any scale, so a second ApplyUiScale does not compound.
double g_basePoints = 0;

int scaled(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels * scale));
}

} // namespace

double ScreenUiScale(QSize pixels) {
    if (pixels.height() <= 0)
        return 1.0;
    return std::max(1.0, (pixels.height() + kBorderLines) / (kDesignLines + kBorderLines));
}

double UiScaleFor(const QString& setting, QSize pixels) {
    bool ok = false;
    const double value = setting.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value) && value >= kUiScaleMin && value <= kUiScaleMax)
        return value;
    return ScreenUiScale(pixels);
}

int TouchTarget(double scale) {
    return std::max(kTouchPixels,
                    static_cast<int>(std::ceil(kTouchPixels * scale / kFullHdScale - 0.01)));
}

double CurrentUiScale() {
    return g_scale;
}

ScaledStyle::ScaledStyle(double scale, QStyle* base)
    : QProxyStyle(base)
    , m_scale(scale)
    , m_target(TouchTarget(scale)) {}

int ScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // A box a finger can see it hit: at least half a touch target.
        return std::max(scaled(base, m_scale), m_target / 2);
    case PM_HeaderDefaultSectionSizeVertical:
        // A row of a list (who is on site) is picked by a finger too.
        return std::max(scaled(base, m_scale), m_target);
    case PM_MessageBoxIconSize:
    case PM_LargeIconSize:
    case PM_ToolBarIconSize:
    case PM_SmallIconSize:
    case PM_ButtonIconSize:
    case PM_ScrollBarExtent:
    case PM_SliderThickness:
    case PM_SliderLength:
    case PM_ToolBarExtensionExtent:
        return scaled(base, m_scale);
    default:
        return base;
    }
}

QSize ScaledStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                    const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
    case CT_ToolButton:
        result = result.expandedTo(QSize(m_target, m_target));
        break;
    case CT_CheckBox:
    case CT_RadioButton:
    case CT_ComboBox:
    case CT_LineEdit:
    case CT_SpinBox:
    case CT_MenuBarItem:
    case CT_TabBarTab:
        result.setHeight(std::max(result.height(), m_target));
        break;
    case CT_MenuItem:
        // A separator stays thin; every entry a person picks is a touch target high.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(std::max(result.height(), m_target));
        break;
    default:
        break;
    }
    return result;
}

void ApplyUiScale(QApplication* app, double scale) {
    if (app == nullptr || !std::isfinite(scale) || scale <= 0)
        return;
    QFont font = QApplication::font();
    if (g_basePoints <= 0)
        g_basePoints = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    font.setPointSizeF(g_basePoints * scale);
    QApplication::setFont(font);
    g_scale = scale;
    // The application owns its style and deletes the one it replaces.
    QApplication::setStyle(new ScaledStyle(scale));
}

double ApplyStationUiScale(QApplication* app) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    const double scale = UiScaleFor(GetSetting(QLatin1String(kUiScaleSetting)), pixels);
    ApplyUiScale(app, scale);
    return scale;
}

} // namespace zelkora
