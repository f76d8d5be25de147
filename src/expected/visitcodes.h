#pragma once

#include "util/error.h"

#include <QByteArray>
#include <QString>

namespace zelkora::expected {

// A new visit code (foundation/visitcode.h): the prefix and characters drawn from the operating
// system's random source, so no code tells anything about another.
QString NewVisitCode();

// `code` as a QR symbol in a PNG image, black on white with its quiet zone, `modulePixels`
// pixels per module. zint's own message comes back when it cannot be made.
StationError VisitCodeQrPng(const QString& code, QByteArray* png, int modulePixels = 8);

} // namespace zelkora::expected
