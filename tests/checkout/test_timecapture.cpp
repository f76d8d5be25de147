/*
 * Checks that TimeCapture::InitForm splits a signed total of minutes into hour and minute text,
 * and that Cancel returns zero and clears the minutes SetCapturedMinutes stored. Each table row is
 * traced by its total, so a failure names the row.
 */
#include "checkout/timecapture.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

TEST(TimeCaptureTest, InitFormSplitsTheMinutes) {
    struct Case {
        qint16 total;
        const char* hours;
        const char* minutes;
    };
    // Whole hours go to the hours text and the rest to the minutes text: 32767 is 546 × 60 = 32760
    // plus 7. A negative total keeps hours at 0 and shows all of it as minutes.
    const Case cases[] = {
        {125, "2", "5"},
        {59, "0", "59"},
        {0, "0", "0"},
        {60, "1", "0"},
        {32767, "546", "7"},
        // A check-in after now (the list reaches a day ahead): nothing can be accepted.
        {-30, "0", "-30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        TimeCapture capture;
        capture.InitForm(c.total);
        EXPECT_EQ(capture.elapsed(), c.total);
        EXPECT_EQ(capture.hoursText(), QLatin1String(c.hours));
        EXPECT_EQ(capture.minutesText(), QLatin1String(c.minutes));
    }
}

TEST(TimeCaptureTest, CancelGivesZero) {
    SetCapturedMinutes(12);
    EXPECT_EQ(TimeCapture::Cancel(), 0);
    EXPECT_EQ(CapturedMinutes(), 0);
}

} // namespace
} // namespace zelkora
