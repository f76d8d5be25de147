#pragma once

#include <QProxyStyle>
#include <QSize>
#include <QString>

class QApplication;
class QWidget;

namespace zelkora {

// The settings key that overrides the station-wide scale of windows and message boxes: a
// number from 0.5 to 4 ("1.5"), or empty / "auto" for the scale derived from the screen.
inline constexpr char kUiScaleSetting[] = "UiScale";

// The least and greatest scale an override may set.
inline constexpr double kUiScaleMin = 0.5;
inline constexpr double kUiScaleMax = 4.0;

// The scale the station's windows take on a screen of `pixels`: grows with the screen's height
// as the home screen's own pictures and captions do, 1 on a 1024x768 screen and never less.
double ScreenUiScale(QSize pixels);

// The scale for `setting` (the UiScale value) on a screen of `pixels`: the setting's number
// when it is one inside the bounds, the screen's scale otherwise.
double UiScaleFor(const QString& setting, QSize pixels);

// The least height and width, in pixels, of what a finger presses at `scale`: 44 on screens
// up to 1080 lines high, growing with the scale beyond.
int TouchTarget(double scale);

// The scale in effect for the station's windows: the one ApplyUiScale set, 1 before that.
double CurrentUiScale();

// The application's style with every size scaled: indicators, icons and scroll bars grow with
// the scale, and every control a person presses (push and tool buttons, check boxes, radio
// buttons, combo boxes, fields, menu bar entries and menu entries, tabs, the rows of a list) is
// at least a touch target high (push and tool buttons also that wide).
class ScaledStyle final : public QProxyStyle {
public:
    explicit ScaledStyle(double scale, QStyle* base = nullptr);

    double scale() const { return m_scale; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    double m_scale;
    int m_target;
};

// Scales the whole station: the application font grows by `scale` and the ScaledStyle takes
// over the application's style, so every window and message box made afterwards scales with
// it. Called once at start-up; a later call replaces the scale.
void ApplyUiScale(QApplication* app, double scale);

// The scale from the UiScale setting for the primary screen, applied (start-up's one call).
double ApplyStationUiScale(QApplication* app);

} // namespace zelkora
