#include "expected/visitcodes.h"

#include "foundation/visitcode.h"
#include "util/errorcodes.h"

#include <QBuffer>
#include <QImage>
#include <array>
#include <memory>
#include <sodium.h>
#include <zint.h>

namespace zelkora::expected {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

StationError qrError(const QString& detail) {
    return {kErrInvalidCall, QStringLiteral("The visit's QR code cannot be made: ") + detail,
            QStringLiteral("VisitCodeQrPng")};
}

// The quiet zone a reader needs around a QR symbol, in modules.
constexpr int kQuietModules = 4;

} // namespace

QString NewVisitCode() {
    // 32 letters: each takes 5 bits of a random byte, so every letter is equally likely.
    static_assert(sizeof(kVisitCodeAlphabet) - 1 == 32);
    std::array<unsigned char, kVisitCodeLength> random{};
    randombytes_buf(random.data(), random.size());
    QString code = QLatin1String(kVisitCodePrefix);
    for (const unsigned char byte : random)
        code += QLatin1Char(kVisitCodeAlphabet[byte & 0x1F]);
    sodium_memzero(random.data(), random.size());
    return code;
}

StationError VisitCodeQrPng(const QString& code, QByteArray* png, int modulePixels) {
    png->clear();
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return qrError(QStringLiteral("out of memory"));
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = 2; // error correction M: a crumpled print or a cracked phone still reads
    const QByteArray data = code.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) >= ZINT_ERROR)
        return qrError(QString::fromUtf8(symbol->errtxt));
    const int modules = symbol->width;
    if (modules <= 0 || symbol->rows != modules)
        return qrError(QStringLiteral("no symbol"));
    // Painted from zint's module matrix, so every module is whole pixels wide.
    const int side = (modules + 2 * kQuietModules) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if (!(symbol->encoded_data[row][column / 8] & (1 << (column % 8))))
                continue;
            const int x = (column + kQuietModules) * modulePixels;
            const int y = (row + kQuietModules) * modulePixels;
            for (int dy = 0; dy < modulePixels; ++dy)
                std::fill_n(image.scanLine(y + dy) + x, modulePixels, uchar(0));
        }
    }
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return qrError(QStringLiteral("the PNG image was not written"));
    return {};
}

} // namespace zelkora::expected
