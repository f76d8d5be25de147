/*
 * Converts between SANE's data and the station's: numeric option values to and from option words,
 * with range steps and word lists applied; the frames of a scan into a QImage; and SANE status
 * codes into scanner errors. ScanImage checks each frame's width, depth and line length against
 * the bytes read and reduces every sample to 8 bits through greyPixel and sample8.
 */
#include "devices/sane/saneconvert.h"

#include "devices/idscanner.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zelkora::capture::sane {

namespace {

// A fixed word holds the value times 2^SANE_FIXED_SCALE_SHIFT; in the 16.16 format, 2.5 becomes
// the word 163840.
constexpr double kFixedScale = 1 << SANE_FIXED_SCALE_SHIFT;

double scaledWord(double wanted, SANE_Value_Type type) {
    const double scaled = type == SANE_TYPE_FIXED ? wanted * kFixedScale : wanted;
    // Clamped before any rounding or cast, since turning an out-of-range double into an integer is
    // undefined behaviour.
    const double limit = std::numeric_limits<SANE_Word>::max();
    return std::clamp(scaled, -limit, limit);
}

// A sample of `depth` bits (8 or 16) at sample index `i` of a line, as 8 bits.
int sample8(const uchar* line, int i, int depth) {
    if (depth == 16) {
        std::uint16_t value = 0;
        std::memcpy(&value, line + 2 * i, sizeof value); // the machine's own byte order
        // Only the high byte is kept: 65535 gives 255 and 511 gives 1.
        return value >> 8;
    }
    return line[i];
}

// The whole lines a frame holds, its declared number when it has one.
int lineCount(const ScanFrame& frame) {
    const SANE_Parameters& p = frame.parameters;
    if (p.bytes_per_line <= 0)
        return 0;
    const int whole = static_cast<int>(frame.data.size() / p.bytes_per_line);
    return p.lines < 0 ? whole : std::min(p.lines, whole);
}

bool depthSupported(int depth) {
    return depth == 1 || depth == 8 || depth == 16;
}

// The 8-bit grey value of pixel x of a grey (or single colour) line.
int greyPixel(const uchar* line, int x, int depth) {
    if (depth == 1) {
        // Bit 7 of each byte is the leftmost pixel and a set bit is black; example: x 10 reads bit
        // 5 of byte 1.
        const bool black = (line[x / 8] >> (7 - x % 8)) & 1;
        return black ? 0 : 255;
    }
    return sample8(line, x, depth);
}

} // namespace

double WordValue(SANE_Word word, SANE_Value_Type type) {
    return type == SANE_TYPE_FIXED ? word / kFixedScale : static_cast<double>(word);
}

std::optional<SANE_Word> OptionWord(const SANE_Option_Descriptor& option, double wanted) {
    if (option.type != SANE_TYPE_INT && option.type != SANE_TYPE_FIXED)
        return std::nullopt;
    // In words, unrounded until the end, so that a step is chosen by the value asked for.
    double word = scaledWord(wanted, option.type);
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range) {
        const SANE_Range& range = *option.constraint.range;
        const double low = range.min;
        // high never falls below low, so an upside-down range collapses to its minimum instead of
        // giving std::clamp bounds it forbids.
        const double high = std::max(range.min, range.max);
        word = std::clamp(word, low, high);
        if (range.quant > 0) {
            // Example: range 50 to 600 in steps of 100 and word 333 give 50 + round(2.83) × 100 =
            // 350; a step landing above the top moves down one.
            double stepped = low + std::round((word - low) / range.quant) * range.quant;
            if (stepped > high)
                stepped -= range.quant;
            return static_cast<SANE_Word>(stepped);
        }
    } else if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list) {
        const SANE_Word* list = option.constraint.word_list;
        // The first word of a SANE word list is its entry count, so the entries are list[1] to
        // list[count].
        const int count = list[0];
        if (count <= 0)
            return std::nullopt;
        SANE_Word best = list[1];
        for (int i = 2; i <= count; ++i) {
            if (std::abs(list[i] - word) < std::abs(best - word))
                best = list[i];
        }
        return best;
    }
    // Reached without a usable constraint or with a range of quant 0, where the clamped word is
    // just rounded.
    return static_cast<SANE_Word>(std::llround(word));
}

QImage ScanImage(const QList<ScanFrame>& frames) {
    if (frames.isEmpty())
        return {};
    const SANE_Parameters& first = frames.first().parameters;
    const int width = first.pixels_per_line;
    if (width <= 0 || !depthSupported(first.depth))
        return {};

    if (frames.size() == 1 && first.format == SANE_FRAME_GRAY) {
        const ScanFrame& frame = frames.first();
        const int height = lineCount(frame);
        // A line needs width × depth bits in whole bytes; example: 100 pixels at depth 1 need 13
        // bytes.
        if (height <= 0 || first.bytes_per_line < (width * first.depth + 7) / 8)
            return {};
        QImage image(width, height, QImage::Format_Grayscale8);
        const auto* bytes = reinterpret_cast<const uchar*>(frame.data.constData());
        for (int y = 0; y < height; ++y) {
            const uchar* line = bytes + static_cast<qsizetype>(y) * first.bytes_per_line;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uchar>(greyPixel(line, x, first.depth));
        }
        return image;
    }

    if (frames.size() == 1 && first.format == SANE_FRAME_RGB) {
        const ScanFrame& frame = frames.first();
        const int height = lineCount(frame);
        // RGB interleaves three samples per pixel, so a line needs width × 3 × depth/8 bytes and
        // 1-bit colour is refused; the samples then copy straight into Format_RGB888's R, G, B
        // order.
        if (first.depth == 1 || height <= 0 || first.bytes_per_line < width * 3 * (first.depth / 8))
            return {};
        QImage image(width, height, QImage::Format_RGB888);
        const auto* bytes = reinterpret_cast<const uchar*>(frame.data.constData());
        for (int y = 0; y < height; ++y) {
            const uchar* line = bytes + static_cast<qsizetype>(y) * first.bytes_per_line;
            uchar* out = image.scanLine(y);
            for (int i = 0; i < width * 3; ++i)
                out[i] = static_cast<uchar>(sample8(line, i, first.depth));
        }
        return image;
    }

    // Three passes: a red, a green and a blue frame of the same size, in any order.
    if (frames.size() == 3) {
        const ScanFrame* bands[3] = {nullptr, nullptr, nullptr};
        int height = -1;
        for (const ScanFrame& frame : frames) {
            const SANE_Parameters& p = frame.parameters;
            const int band = p.format == SANE_FRAME_RED     ? 0
                             : p.format == SANE_FRAME_GREEN ? 1
                             : p.format == SANE_FRAME_BLUE  ? 2
                                                            : -1;
            // A non-colour frame, a band seen twice, or a width or depth unlike the first frame's
            // rejects the whole scan.
            if (band < 0 || bands[band] || p.pixels_per_line != width || p.depth != first.depth ||
                p.bytes_per_line < (width * p.depth + 7) / 8)
                return {};
            bands[band] = &frame;
            const int lines = lineCount(frame);
            // The shortest band sets the height, so every row read below exists in all three
            // frames.
            height = height < 0 ? lines : std::min(height, lines);
        }
        if (height <= 0)
            return {};
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            uchar* out = image.scanLine(y);
            for (int band = 0; band < 3; ++band) {
                const ScanFrame& frame = *bands[band];
                const uchar* line = reinterpret_cast<const uchar*>(frame.data.constData()) +
                                    static_cast<qsizetype>(y) * frame.parameters.bytes_per_line;
                for (int x = 0; x < width; ++x)
                    out[3 * x + band] = static_cast<uchar>(greyPixel(line, x, first.depth));
            }
        }
        return image;
    }
    return {};
}

StationError StatusError(SANE_Status status, const QString& what) {
    // A cancel gets the station's own cancel code; any other status keeps its number and adds
    // sane_strstatus's words as a second line, or "Unknown" when it returns null.
    if (status == SANE_STATUS_CANCELLED)
        return ScannerError(kScannerCodeCancelled, what);
    const char* words = sane_strstatus(status);
    return ScannerError(static_cast<long>(status),
                        what + QLatin1Char('\n') +
                            (words ? QString::fromUtf8(words) : QStringLiteral("Unknown")));
}

} // namespace zelkora::capture::sane
