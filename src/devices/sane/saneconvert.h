#pragma once

#include "util/error.h"
#include "util/errorcodes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <optional>
#include <sane/sane.h>

namespace zelkora::capture::sane {

// The pieces of a scan that carry no device: option values, the picture from SANE's bytes and
// SANE's status codes as the station's scanner errors.

inline constexpr double kMillimetresPerInch = 25.4;

// The value of an option word of `type` (SANE_TYPE_FIXED is 16.16 fixed point, SANE_TYPE_INT a
// whole number) in the option's unit.
double WordValue(SANE_Word word, SANE_Value_Type type);

// The word that sets a numeric option (SANE_TYPE_INT or SANE_TYPE_FIXED) as near to `wanted` as
// its constraint allows: a range clamps and keeps to its quantisation steps, a word list gives
// its nearest entry, an integer rounds to the nearest whole number. Nothing for other types.
std::optional<SANE_Word> OptionWord(const SANE_Option_Descriptor& option, double wanted);

// One frame of a scan as sane_get_parameters described it and sane_read delivered it.
struct ScanFrame {
    SANE_Parameters parameters{};
    QByteArray data;
};

// The picture of a scan: one grey or RGB frame, or a red, a green and a blue frame, of depth 1,
// 8 or 16 (16-bit samples in the machine's byte order keep their high byte). A frame of unknown
// height (lines -1) is as high as its whole lines. A null image for what it cannot read.
QImage ScanImage(const QList<ScanFrame>& frames);

// The scanner component's codes (util/errorcodes.h): a SANE status keeps its number (6 for a
// jammed feeder), a cancelled scan is the silent code kScannerCodeCancelled, and the back end's
// own failures follow.

// A SANE status as a scanner error: `what` failed (first line), then SANE's own words for the
// status (second line), so that the message reads "6: The scan could not be read.  Document
// feeder jammed".
StationError StatusError(SANE_Status status, const QString& what);

} // namespace zelkora::capture::sane
