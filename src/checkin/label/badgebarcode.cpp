/*
 * Turns text into Code 128 bars with libzint and paints them so every module is a whole number of
 * device pixels. EncodeCode128 reads zint's vector rectangles back into module units. ModulePixels
 * picks one integer module width for a given resolution and space. PaintBarcode then draws the
 * bars centred in a box at that width. The header asks for ModulePixels to be given the module
 * count with quiet zones added, while PaintBarcode draws only the symbol's own modules.
 */
#include "checkin/label/badgebarcode.h"

#include "checkin/label/zintsymbol.h"
#include "util/errorcodes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zelkora::label {

namespace {

StationError zintError(const zint_symbol& symbol) {
    return {kErrPrinter,
            QStringLiteral("The badge's barcode cannot be made: ") +
                QString::fromUtf8(symbol.errtxt),
            QStringLiteral("EncodeCode128")};
}

// 10 mil: the module width hand scanners read at arm's length.
constexpr double kPreferredModuleInches = 0.010;

} // namespace

StationError EncodeCode128(const QString& text, BarcodeBars* bars) {
    *bars = {};
    const ZintSymbol symbol(ZBarcode_Create());
    // A null symbol from ZBarcode_Create is reported as running out of memory.
    if (!symbol)
        return {kErrPrinter, QStringLiteral("Out of memory for the badge's barcode."),
                QStringLiteral("EncodeCode128")};
    symbol->symbology = BARCODE_CODE128;
    // The text is handed over as UTF-8 and zint turns it into Code 128's Latin-1, refusing
    // what Latin-1 cannot carry instead of encoding the bytes.
    symbol->input_mode = UNICODE_MODE;
    // No human-readable text, whitespace or border, so the vector output holds nothing but the
    // bars.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray data = text.toUtf8();
    // Results at ZINT_ERROR or above fail, from either encoding or vector buffering; warnings
    // below it are accepted.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR)
        return zintError(*symbol);
    // A missing vector or a zero width would leave nothing to divide by below.
    if (!symbol->vector || symbol->width <= 0 || symbol->vector->width <= 0)
        return zintError(*symbol);

    // zint scales its vector units by its own X-dimension; the symbol's width in modules turns
    // them back into modules.
    const double unitsPerModule = symbol->vector->width / symbol->width;
    bars->modules = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        // lround absorbs floating drift in zint's coordinates, and rectangles that round to zero
        // width are dropped.
        const int start = static_cast<int>(std::lround(rect->x / unitsPerModule));
        const int width = static_cast<int>(std::lround(rect->width / unitsPerModule));
        if (width > 0)
            bars->bars.append({start, width});
    }
    // Bars are kept left to right, whatever order zint links its rectangles in.
    std::sort(bars->bars.begin(), bars->bars.end(),
              [](const BarcodeBar& a, const BarcodeBar& b) { return a.start < b.start; });
    return {};
}

int ModulePixels(int modules, double dpi, double availablePixels) {
    if (modules <= 0 || dpi <= 0)
        return 0;
    // The preferred width is 10 mil in pixels, at least 1: at 300 dpi lround(3.0) gives 3, and at
    // 203 dpi lround(2.03) gives 2.
    const int preferred = std::max(1, static_cast<int>(std::lround(kPreferredModuleInches * dpi)));
    // For example, 200 pixels over 88 modules floors to 2, so min(3, 2) gives 2; 50 pixels floors
    // to 0, and 0 is returned.
    const double fitting = std::floor(availablePixels / modules);
    return static_cast<int>(std::min<double>(preferred, std::max(0.0, fitting)));
}

void PaintBarcode(const BarcodeBars& bars, int modulePixels, const QRectF& box, QPainter& painter) {
    if (modulePixels <= 0 || bars.bars.isEmpty())
        return;
    const int width = bars.modules * modulePixels;
    // Left, top and height are rounded once, so each bar's edges are integer offsets from them.
    const int left = static_cast<int>(std::lround(box.center().x() - width / 2.0));
    const int top = static_cast<int>(std::lround(box.top()));
    const int height = static_cast<int>(std::lround(box.bottom())) - top;
    painter.save();
    // Antialiasing off keeps bar edges from being shaded into neighbouring pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const BarcodeBar& bar : bars.bars)
        painter.drawRect(
            QRect(left + bar.start * modulePixels, top, bar.width * modulePixels, height));
    painter.restore();
}

} // namespace zelkora::label
