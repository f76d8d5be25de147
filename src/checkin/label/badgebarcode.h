#pragma once

#include "util/error.h"

#include <QList>
#include <QRect>
#include <QString>

class QPainter;

namespace zelkora::label {

// One bar of a linear symbol, in modules from the symbol's left edge.
struct BarcodeBar {
    int start = 0;
    int width = 0;
};

// A Code 128 symbol as bars, without human-readable text or quiet zones.
struct BarcodeBars {
    int modules = 0; // the symbol's width
    QList<BarcodeBar> bars;
};

// The quiet zone a scanner needs on either side of a Code 128 symbol, in modules.
inline constexpr int kQuietZoneModules = 10;

// Encodes `text` as Code 128 with libzint, read from zint's vector output. zint's own message
// comes back when the text cannot be encoded.
StationError EncodeCode128(const QString& text, BarcodeBars* bars);

// Whole device pixels per module for a symbol of `modules` (quiet zones added) across
// `availablePixels` at `dpi`: the 10 mil module of a hand scanner's comfort where it fits,
// narrower down to one pixel where it does not; 0 when not even that fits.
int ModulePixels(int modules, double dpi, double availablePixels);

// Paints `bars` centred in `box` (device pixels) with `modulePixels` per module, every edge on
// a whole device pixel so no module is blurred or one pixel wider than its neighbours.
void PaintBarcode(const BarcodeBars& bars, int modulePixels, const QRectF& box, QPainter& painter);

} // namespace zelkora::label
