#pragma once

#include "util/error.h"

#include <QList>
#include <QRect>
#include <QString>

class QPainter;

namespace zelkora::label {

// A QR code as its dark modules: runs of modules in a row, in modules from the top left, without
// the quiet zone.
struct QrCode {
    int modules = 0; // the symbol's width and height
    QList<QRect> dark;
};

// The quiet zone a reader needs around a QR code, in modules.
inline constexpr int kQrQuietZoneModules = 4;

// Encodes `text` (UTF-8 bytes) as a QR code with error correction level M by libzint; zint's own
// message comes back when the text cannot be encoded.
StationError EncodeQrCode(const QString& text, QrCode* code);

// Paints `code` black on white in `box` (device units), its quiet zone included, as large as the
// box's shorter side allows.
void PaintQrCode(const QrCode& code, const QRectF& box, QPainter& painter);

} // namespace zelkora::label
