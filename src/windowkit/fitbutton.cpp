/*
 * Draws a push button's caption fitted to the button's contents rectangle. paintEvent strips
 * mnemonic ampersands and asks fittedLines for the lines and the point size. It then paints the
 * control from a style option whose text and font metrics are the fitted ones, so text() itself
 * never changes.
 */
#include "windowkit/fitbutton.h"

#include "windowkit/textfit.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zelkora {

FitButton::FitButton(QWidget* parent)
    : QPushButton(parent) {}

QString FitButton::fittedLines(const QString& text, const QFont& font, double width, double height,
                               double* points) {
    const CaptionFit fit = FitCaption(font, text, width, height);
    if (points)
        *points = fit.points;
    // An unwrapped fit keeps the caption as one line; only the size handed back through points
    // differs.
    if (!fit.wrapped)
        return text;
    QFont fitted = font;
    fitted.setPointSizeF(fit.points);
    const QFontMetricsF metrics(fitted);
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // Greedy wrap: a word joins the current line unless the line would then be wider than
        // width. A single word wider than width still gets a line of its own.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

void FitButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    double points = font().pointSizeF();
    option.text = fittedLines(QString(text()).remove(QLatin1Char('&')), font(), room.width(),
                              room.height(), &points);
    QFont fitted = font();
    fitted.setPointSizeF(points);
    painter.setFont(fitted);
    option.fontMetrics = QFontMetrics(fitted);
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace zelkora
