/*
 * Measures text in twips for fitting. textSize splits the text into lines, takes the widest line
 * and stacks the line heights from Qt font metrics, then scales pixels to twips with the logical
 * DPI of the paint device, or else of the primary screen. grantedPointSize reports the point size
 * the font system resolves for a requested font.
 */
#include "controls/fitfield/textmeasurer.h"

#include "controls/fitfield/screenmetrics.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace zelkora::controls::fitfield {

double TextMeasurer::grantedPointSize(const QFont& font) const {
    return QFontInfo(font).pointSizeF();
}

FontMetricsMeasurer::FontMetricsMeasurer(const QPaintDevice* device)
    : m_device(device) {}

QSizeF FontMetricsMeasurer::textSize(const QString& text, const QFont& font) const {
    const QFontMetricsF metrics = m_device ? QFontMetricsF(font, m_device) : QFontMetricsF(font);
    // 96 stays only when there is neither a device nor a primary screen.
    int dpiX = 96;
    int dpiY = 96;
    if (m_device) {
        dpiX = m_device->logicalDpiX();
        dpiY = m_device->logicalDpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiX = qRound(screen->logicalDotsPerInchX());
        dpiY = qRound(screen->logicalDotsPerInchY());
    }

    // "\r\n" is tried before "\r", so a Windows line end is one break: "a\r\nb" gives two lines,
    // not three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    qreal width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The first line counts its full height and each further line adds the line spacing; three
    // lines give height() + 2 × lineSpacing(). Empty text still splits into one empty line, so the
    // width is 0 and the height is one line.
    const qreal height = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    return {width * twipsPerPixel(dpiX), height * twipsPerPixel(dpiY)};
}

double FontMetricsMeasurer::grantedPointSize(const QFont& font) const {
    // Rebuilding the font for the device resolves its size at that device's DPI, not the screen's.
    return m_device ? QFontInfo(QFont(font, m_device)).pointSizeF() : QFontInfo(font).pointSizeF();
}

} // namespace zelkora::controls::fitfield
