/*
 * Makes visit codes and their images. NewVisitCode appends random letters from the fixed alphabet
 * to the prefix. VisitCodeQrPng encodes a code as a QR symbol, paints it on a white grayscale
 * image and returns the PNG bytes.
 */
#include "expected/visitcodes.h"

#include "checkin/label/qrcode.h"
#include "foundation/visitcode.h"
#include "util/errorcodes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <array>
#include <sodium.h>

namespace zelkora::expected {

namespace {

StationError qrError(const QString& detail) {
    return {kErrInvalidCall, QStringLiteral("The visit's QR code cannot be made: ") + detail,
            QStringLiteral("VisitCodeQrPng")};
}

} // namespace

QString NewVisitCode() {
    // 32 letters: each takes 5 bits of a random byte, so every letter is equally likely.
    static_assert(sizeof(kVisitCodeAlphabet) - 1 == 32);
    std::array<unsigned char, kVisitCodeLength> random{};
    randombytes_buf(random.data(), random.size());
    QString code = QLatin1String(kVisitCodePrefix);
    // Masking with 0x1F keeps the low 5 bits; because 256 is a multiple of 32, each letter comes
    // from exactly eight byte values.
    for (const unsigned char byte : random)
        code += QLatin1Char(kVisitCodeAlphabet[byte & 0x1F]);
    // Zeroing the buffer keeps the random bytes from lingering in memory after the code is built.
    sodium_memzero(random.data(), random.size());
    return code;
}

StationError VisitCodeQrPng(const QString& code, QByteArray* png, int modulePixels) {
    // Cleared first, so an encoding error returns with no image.
    png->clear();
    label::QrCode qr;
    if (StationError e = label::EncodeQrCode(code, &qr); e.isError())
        return e;
    // Every module whole pixels wide: the box is a whole number of modules.
    const int side = (qr.modules + 2 * label::kQrQuietZoneModules) * modulePixels;
    // The side works out as (modules + 2 × quiet zone) × modulePixels; for example, a 21-module
    // symbol at 8 pixels is (21 + 2q) × 8. The white fill is the background the symbol is painted
    // on.
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // The painter's scope closes before the save, so all drawing is finished when the image is
        // written.
        QPainter painter(&image);
        label::PaintQrCode(qr, QRectF(0, 0, side, side), painter);
    }
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return qrError(QStringLiteral("the PNG image was not written"));
    return {};
}

} // namespace zelkora::expected
