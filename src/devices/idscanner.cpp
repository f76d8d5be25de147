/*
 * Builds scanner errors and decides which reach the user: ScannerError numbers a code above the
 * scanner base under the scanner source name, NoIdScanner fails every operation with the
 * no-scanner code, and ScannerErrorMessage filters and formats errors.
 */
#include "devices/idscanner.h"

namespace zelkora::capture {

StationError ScannerError(long code, const QString& description) {
    return {kScannerErrorBase + code, description, QLatin1String(kScannerErrorSource)};
}

// The source "NoIdScanner" does not contain kScannerErrorSource, so ScannerErrorMessage shows
// nothing for this error.
StationError NoIdScanner::openSource() {
    return {kScannerErrorBase + kScannerCodeNoScanner, QStringLiteral("No scanner is connected."),
            QStringLiteral("NoIdScanner")};
}

std::optional<QString> ScannerErrorMessage(const StationError& error) {
    // Both ends are exclusive, so the base number itself is never reported.
    if (error.number <= kScannerErrorBase || error.number >= kScannerErrorBase + kScannerErrorRange)
        return std::nullopt;
    if (!error.source.contains(QLatin1String(kScannerErrorSource), Qt::CaseInsensitive))
        return std::nullopt;
    const long code = error.number - kScannerErrorBase;
    if (code == kScannerCodeCancelled)
        return std::nullopt;
    // Only the first line feed is replaced: code 12 with "Line one\nLine two" gives "12: Line one
    // Line two"; any later line feeds stay.
    const qsizetype lineFeed = error.description.indexOf(QLatin1Char('\n'));
    const QString text = lineFeed < 0 ? error.description
                                      : error.description.left(lineFeed) + QStringLiteral("  ") +
                                            error.description.mid(lineFeed + 1);
    return QString::number(code) + QStringLiteral(": ") + text;
}

} // namespace zelkora::capture
