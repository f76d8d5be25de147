#pragma once

#include <QFont>
#include <QPageLayout>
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

void hline(QPainter& painter, const Scale& s, double top, double from, double to);
void vline(QPainter& painter, const Scale& s, double left, double from, double to);

} // namespace zelkora::reportdrawing
