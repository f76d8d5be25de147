#pragma once

#include "db/expectedvisits.h"
#include "util/error.h"

#include <QDateTime>
#include <QString>

namespace zelkora::expected {

// The settings store key of the arrival margin: minutes before an expected visit's window opens
// and after it closes that its code still checks in. Empty or negative: the whole day.
inline constexpr char kArrivalMarginSetting[] = "ExpectedArrivalMarginMinutes";

// The arrival margin from the settings store; -1 for the whole day.
int ArrivalMarginFromSettings();

// What a scanned visit code may do.
struct ArrivalCheck {
    enum class Outcome {
        Welcome,       // the visit is expected now: check it in
        Unknown,       // no visit has this code
        Used,          // the visit has arrived already
        Cancelled,     // the visit was cancelled
        NotToday,      // the visit is on another day
        OutsideWindow, // today, but outside its window and the margin
        Failed,        // the database could not be read (error)
    };
    Outcome outcome = Outcome::Unknown;
    db::ExpectedVisit visit; // every outcome but Unknown and Failed
    StationError error;      // Failed only

    // What the desk is told of every outcome but Welcome and Failed.
    QString message() const;
};

// Decides whether `code` checks its visit in at `now` (wall-clock time): only its own visit,
// only on its day (within `marginMinutes` of its window when that is 0 or more), only while it
// is expected. Nothing is written.
ArrivalCheck CheckArrivalCode(const QString& code, const QDateTime& now, int marginMinutes);

} // namespace zelkora::expected
