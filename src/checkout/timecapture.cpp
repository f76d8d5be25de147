/*
 * Holds the time capture dialog's logic and its one process-wide result. InitForm records the
 * elapsed minutes as the upper limit and splits them into proposed hour and minute texts. check
 * parses the user's two fields and ranks the total against that limit. Cancel and
 * SetCapturedMinutes write the shared value that CapturedMinutes returns.
 */
#include "checkout/timecapture.h"

#include "settings/vraxsettings.h"

#include <limits>

namespace zelkora {

namespace {

qint16 captured = 0;

bool fits16(int value) {
    return value >= std::numeric_limits<qint16>::min() &&
           value <= std::numeric_limits<qint16>::max();
}

} // namespace

qint16 CapturedMinutes() {
    return captured;
}

void SetCapturedMinutes(qint16 minutes) {
    captured = minutes;
}

void TimeCapture::InitForm(qint16 totalMinutes) {
    m_elapsed = totalMinutes;
    // Example: 135 gives hours "1" and minutes "15"; -30 gives hours "0" and minutes "-30", since
    // % keeps the sign of the dividend.
    const int hours = totalMinutes < 60 ? 0 : totalMinutes / 60;
    m_hours = QString::number(hours);
    m_minutes = QString::number(totalMinutes % 60);
}

TimeEntryCheck TimeCapture::check(const QString& hours, const QString& minutes) const {
    qint16 h = 0;
    qint16 m = 0;
    for (const auto& [text, target] : {std::pair{&hours, &h}, std::pair{&minutes, &m}}) {
        if (text->trimmed().isEmpty())
            continue;
        // The settings' number reading is the same conversion: trimmed, halves to even, 16 bits.
        const std::optional<qint16> number = settingcodec::parseNumber(*text);
        if (!number)
            return {TimeEntryVerdict::NotNumbers, 0};
        *target = *number;
    }
    // 16-bit arithmetic: the product overflows before the sum can bring it back into range.
    const int product = h * 60;
    const int total = product + m;
    if (!fits16(product) || !fits16(total))
        return {TimeEntryVerdict::Overflow, 0};
    const auto minutesTotal = static_cast<qint16>(total);
    // The upper limit is tested first, so with an Elapsed of -10 an entry of -5 is InTheFuture,
    // not BeforeCheckIn.
    if (m_elapsed < minutesTotal)
        return {TimeEntryVerdict::InTheFuture, minutesTotal};
    if (minutesTotal < 0)
        return {TimeEntryVerdict::BeforeCheckIn, minutesTotal};
    return {TimeEntryVerdict::Accepted, minutesTotal};
}

qint16 TimeCapture::Cancel() {
    SetCapturedMinutes(0);
    return 0;
}

} // namespace zelkora
