#pragma once

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QPaintDevice;

// The drawing vocabulary of the station's report designs: twips measured from a section's top
// left, fields kept inside their box, thin rules, Arial or its installed look-alike.
namespace zelkora::reportdrawing {

inline constexpr double kTwipsPerInch = 1440;

// The page of the station's reports: portrait Letter with these margins (twips), which leave
// a 10620-twip wide design and the printable height below.
inline constexpr double kSideMargin = 810;
inline constexpr double kTopMargin = 720;
inline constexpr double kPageHeight = 15840 - 2 * kTopMargin;
QPageLayout letterPageLayout();

// Maps "Arial" to the installed look-alikes once, so every design measures the same face.
void installFontSubstitutes();

QFont font(double points, bool bold = false, bool italic = false);

// Twips to device pixels, from the section's top left.
struct Scale {
    double x;
    double y;
    explicit Scale(const QPaintDevice& device);
    QRectF rect(double left, double top, double width, double height) const {
        return {left * x, top * y, width * x, height * y};
    }
    QPointF point(double left, double top) const { return {left * x, top * y}; }
};

// A field: `text` in the box (twips) at `top` of its section; a one-line field too narrow for
// its text ends it in an ellipsis, a wrapping one is cut at the box's bottom.
void drawField(QPainter& painter, const Scale& s, double left, double top, double width,
               double height, const QString& text, const QFont& f,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop, bool wrap = false);

// Paints one page of a report laid out as lines top down: the header, each line below the one
// before from `top` (twips) by its height, then the footer, with smooth edges.
template <typename Line, typename Header, typename PaintLine, typename HeightOf, typename Footer>
void paintLinePage(QPainter& painter, const QList<Line>& lines, double top, Header&& header,
                   PaintLine&& paintLine, HeightOf&& heightOf, Footer&& footer) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    header();
    const Scale s(*painter.device());
    for (const Line& line : lines) {
        painter.save();
        painter.translate(0, top * s.y);
        paintLine(line);
        painter.restore();
        top += heightOf(line);
    }
    footer();
    painter.restore();
}

void hline(QPainter& painter, const Scale& s, double top, double from, double to);
void vline(QPainter& painter, const Scale& s, double left, double from, double to);

} // namespace zelkora::reportdrawing
