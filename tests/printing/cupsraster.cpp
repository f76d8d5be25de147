/*
 * Turns a CUPS raster file into upright greyscale page images at the raster's resolution, for
 * comparison in printing tests. For each page header, ReadCupsRaster checks the kind with
 * supported(), sizes a white image from the page size in points times dpi/72, and writes each
 * raster line at the imaging box's offset, converting pixels with grey(). Lines and columns
 * outside the image are dropped. Any bad page or short read clears every page read so far and sets
 * the error.
 */
#include "cupsraster.h"

#include <QFile>
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zelkora::test {

namespace {

// The grey (0 black, 255 white) of pixel `x` of a raster line.
int grey(const cups_page_header2_t& h, const unsigned char* line, unsigned x) {
    // In K space a set bit or a high value means ink; in W, sW and RGB a high value means white.
    const bool ink = h.cupsColorSpace == CUPS_CSPACE_K;
    if (h.cupsBitsPerPixel == 1) {
        // Bits are packed from the most significant bit: x = 10 reads byte 1, shifted right by 7 -
        // 2 = 5.
        const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
        return set == ink ? 0 : 255;
    }
    // K values are inverted, so 255 of ink becomes grey 0.
    if (h.cupsBitsPerPixel == 8)
        return ink ? 255 - line[x] : line[x];
    // The remaining supported kind is 24-bit chunked RGB, with three bytes per pixel.
    const unsigned char* rgb = line + 3 * x;
    return qGray(rgb[0], rgb[1], rgb[2]);
}

// Allows exactly the colour space and depth combinations that grey() can convert.
bool supported(const cups_page_header2_t& h) {
    switch (h.cupsColorSpace) {
    case CUPS_CSPACE_K:
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
        return h.cupsBitsPerPixel == 1 || h.cupsBitsPerPixel == 8;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
        return h.cupsBitsPerPixel == 24 && h.cupsColorOrder == CUPS_ORDER_CHUNKED;
    default:
        return false;
    }
}

} // namespace

QList<RasterPage> ReadCupsRaster(const QString& path, QString* error) {
    QList<RasterPage> pages;
    // Cleared first, because later steps treat a non-empty error as failure.
    error->clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return {};
    }
    // A null raster skips the loop, and the file is then reported as having no page.
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t h;
    while (raster && cupsRasterReadHeader2(raster, &h)) {
        // One dpi value is kept per page, so unequal or zero resolutions are rejected.
        if (!supported(h) || h.HWResolution[0] != h.HWResolution[1] || h.HWResolution[0] == 0) {
            *error = QStringLiteral("raster page of colour space %1, %2 bits, %3x%4 dpi")
                         .arg(h.cupsColorSpace)
                         .arg(h.cupsBitsPerPixel)
                         .arg(h.HWResolution[0])
                         .arg(h.HWResolution[1]);
            pages.clear();
            break;
        }
        RasterPage page;
        page.dpi = static_cast<int>(h.HWResolution[0]);
        // Points to pixels: at 300 dpi k is about 4.1667, so a 288-point width gives 1200 pixels.
        const double k = page.dpi / 72.0;
        // The imaging box counts from the bottom-left corner, as PostScript does.
        const auto& box = h.ImagingBoundingBox;
        // The box is flipped to count from the top: on a 432-point page, a box top of 420 gives a
        // top of 12 points. An empty box falls back to the whole page.
        page.imagingBox =
            box[2] > box[0] && box[3] > box[1]
                ? QRectF(box[0], h.PageSize[1] - box[3], box[2] - box[0], box[3] - box[1])
                : QRectF(0, 0, h.PageSize[0], h.PageSize[1]);
        page.image =
            QImage(qRound(h.PageSize[0] * k), qRound(h.PageSize[1] * k), QImage::Format_Grayscale8);
        // Starts white, so anything outside the imaging box stays white.
        page.image.fill(255);
        // 300 dpi / 0.0254 gives about 11811 dots per metre.
        page.image.setDotsPerMeterX(qRound(page.dpi / 0.0254));
        page.image.setDotsPerMeterY(qRound(page.dpi / 0.0254));
        const int left = qRound(page.imagingBox.left() * k);
        const int top = qRound(page.imagingBox.top() * k);
        std::vector<unsigned char> line(h.cupsBytesPerLine);
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            // A short read clears all pages and leaves the line loop; the check after the loop
            // then leaves the page loop.
            if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) == 0) {
                *error = QStringLiteral("raster ends inside page %1").arg(pages.size() + 1);
                pages.clear();
                break;
            }
            const int row = top + static_cast<int>(y);
            if (row < 0 || row >= page.image.height())
                continue;
            uchar* out = page.image.scanLine(row);
            for (unsigned x = 0; x < h.cupsWidth; ++x) {
                const int column = left + static_cast<int>(x);
                if (column >= 0 && column < page.image.width())
                    out[column] = static_cast<uchar>(grey(h, line.data(), x));
            }
        }
        if (!error->isEmpty())
            break;
        pages.append(page);
    }
    // The raster reads from fd, so it is closed before fd.
    if (raster)
        cupsRasterClose(raster);
    ::close(fd);
    // An empty result therefore always comes with an error.
    if (pages.isEmpty() && error->isEmpty())
        *error = QStringLiteral("no raster page in %1").arg(path);
    return pages;
}

} // namespace zelkora::test
