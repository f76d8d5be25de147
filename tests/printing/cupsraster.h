#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace zelkora::test {

// One page of a CUPS raster stream (application/vnd.cups-raster) as the printer would mark it:
// the whole page at the raster's resolution, white where the raster sends nothing (outside its
// imaging box), black where it puts ink.
struct RasterPage {
    QImage image; // Format_Grayscale8, the page upright as it leaves the printer
    int dpi = 0;
    QRectF imagingBox; // the part the raster covers, in points from the page's top-left
};

// Reads every page of the raster file `path`: 1- and 8-bit black (K), white (W, sW) and 8-bit
// RGB pages. An empty list and `error` set when the file cannot be read or a page is of another
// kind.
QList<RasterPage> ReadCupsRaster(const QString& path, QString* error);

} // namespace zelkora::test
