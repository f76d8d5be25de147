/*
 * Turns text into a QR code and paints it. EncodeQrCode has libzint lay the symbol out as vector
 * rectangles, then rescales them into whole-module runs stored in a QrCode. PaintQrCode later
 * draws those runs as square modules inside a box, with a white quiet zone around them. A QrCode
 * with zero modules is drawn as nothing.
 */
#include "checkin/label/qrcode.h"

#include "checkin/label/zintsymbol.h"
#include "util/errorcodes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zelkora::label {

namespace {

StationError qrError(const QString& why) {
    return {kErrPrinter, QStringLiteral("The QR code cannot be made: ") + why,
            QStringLiteral("EncodeQrCode")};
}

} // namespace

// The output is cleared first, so after any error the caller holds zero modules, which PaintQrCode
// skips.
StationError EncodeQrCode(const QString& text, QrCode* code) {
    *code = {};
    const ZintSymbol symbol(ZBarcode_Create());
    if (!symbol)
        return qrError(QStringLiteral("out of memory."));
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = 2; // level M: a printed page that gets creased or wet still reads
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray data = text.toUtf8();
    // Results below ZINT_ERROR are zint warnings and are accepted; only real errors from encoding
    // or from building the vector output stop here.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR)
        return qrError(QString::fromUtf8(symbol->errtxt));
    if (!symbol->vector || symbol->width <= 0 || symbol->vector->width <= 0)
        return qrError(QString::fromUtf8(symbol->errtxt));
    // zint's vector units are its own X-dimension: the width in modules turns them back.
    const double unitsPerModule = symbol->vector->width / symbol->width;
    code->modules = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        // Each rectangle becomes a run in module units, rounded to whole modules; a run that
        // rounds to zero width or height is dropped.
        const QRect run(static_cast<int>(std::lround(rect->x / unitsPerModule)),
                        static_cast<int>(std::lround(rect->y / unitsPerModule)),
                        static_cast<int>(std::lround(rect->width / unitsPerModule)),
                        static_cast<int>(std::lround(rect->height / unitsPerModule)));
        if (run.width() > 0 && run.height() > 0)
            code->dark.append(run);
    }
    return {};
}

void PaintQrCode(const QrCode& code, const QRectF& box, QPainter& painter) {
    if (code.modules <= 0)
        return;
    const int total = code.modules + 2 * kQrQuietZoneModules;
    // Example: a 21-module symbol plus two 4-module quiet zones gives 29; a 290 x 145 box gives
    // 5-unit modules, a 145-unit square centred across the width.
    const double module = std::min(box.width(), box.height()) / total;
    const QPointF origin(box.center().x() - module * total / 2.0,
                         box.center().y() - module * total / 2.0);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The white fill covers the quiet zone as well as the symbol's light modules.
    painter.fillRect(QRectF(origin, QSizeF(module * total, module * total)), Qt::white);
    const QPointF symbol =
        origin + QPointF(module * kQrQuietZoneModules, module * kQrQuietZoneModules);
    for (const QRect& run : code.dark)
        painter.fillRect(QRectF(symbol.x() + run.x() * module, symbol.y() + run.y() * module,
                                run.width() * module, run.height() * module),
                         Qt::black);
    painter.restore();
}

} // namespace zelkora::label
