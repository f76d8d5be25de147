/*
 * Implements the drawing helpers shared by the report designs: a Letter page layout built from
 * twip margins, fonts on one face, the twips-to-pixels Scale, clipped text fields and straight
 * rules. Every position passes through Scale, so one design prints alike on any device.
 */
#include "reports/summary/reportdrawing.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace zelkora::reportdrawing {

namespace {
const QString kFont = QStringLiteral("Arial");
}

// Substitutes are registered only when the face has none yet, so repeated calls add nothing twice
// and substitutes set elsewhere are kept.
void installFontSubstitutes() {
    if (QFont::substitutes(kFont).isEmpty())
        QFont::insertSubstitutions(kFont,
                                   {QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
}

QPageLayout letterPageLayout() {
    // Twips become points by dividing by 20: 810 gives 40.5 pt per side, 720 gives 36 pt; the
    // bottom reuses the top margin.
    const double side = kSideMargin / 20; // points
    const double top = kTopMargin / 20;
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(side, top, side, top), QPageLayout::Point);
}

QFont font(double points, bool bold, bool italic) {
    QFont f(kFont);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// On a 96 dpi device one twip is 96/1440 pixels, so 1440 twips span 96 pixels.
Scale::Scale(const QPaintDevice& device)
    : x(device.logicalDpiX() / kTwipsPerInch)
    , y(device.logicalDpiY() / kTwipsPerInch) {}

void drawField(QPainter& painter, const Scale& s, double left, double top, double width,
               double height, const QString& text, const QFont& f, Qt::Alignment align, bool wrap) {
    // An empty text returns before setFont, leaving the painter's font unchanged.
    if (text.isEmpty())
        return;
    painter.setFont(f);
    const QRectF box = s.rect(left, top, width, height);
    // A one-line field too narrow for its text (a long name) ends in an ellipsis, so the cut is
    // seen; the clip still keeps a wrapped field inside its box.
    const QString shown =
        wrap ? text
             : QFontMetricsF(f, painter.device()).elidedText(text, Qt::ElideRight, box.width());
    // Save and restore keep this clip from reaching the next field.
    painter.save();
    painter.setClipRect(box);
    painter.drawText(box, static_cast<int>(align) | (wrap ? Qt::TextWordWrap : 0), shown);
    painter.restore();
}

void hline(QPainter& painter, const Scale& s, double top, double from, double to) {
    painter.drawLine(s.point(from, top), s.point(to, top));
}

void vline(QPainter& painter, const Scale& s, double left, double from, double to) {
    painter.drawLine(s.point(left, from), s.point(left, to));
}

} // namespace zelkora::reportdrawing
