/*
 * Turns a scanned visit code into an ArrivalCheck. The database lookup comes first, then the
 * stored status, then the day, then the window widened by the margin, and the first failing test
 * decides the outcome. message() words each outcome the desk is shown, in the user's locale
 * formats. The margin comes from the settings store, where anything unparsable or negative means
 * no window check.
 */
#include "expected/arrival.h"

#include "settings/settingsstore.h"

#include <QLocale>

namespace zelkora::expected {

namespace {

QString dayText(const QDate& day) {
    return QLocale().toString(day, QLocale::LongFormat);
}

QString timeText(const QTime& time) {
    return QLocale().toString(time, QLocale::ShortFormat);
}

} // namespace

int ArrivalMarginFromSettings() {
    bool ok = false;
    const int minutes = GetSetting(QLatin1String(kArrivalMarginSetting)).trimmed().toInt(&ok);
    // Example: " 15 " gives 15, while "abc" or "-5" gives -1, which CheckArrivalCode treats as the
    // whole day.
    return ok && minutes >= 0 ? minutes : -1;
}

QString ArrivalCheck::message() const {
    switch (outcome) {
    case Outcome::Welcome:
    case Outcome::Failed:
        return {};
    case Outcome::Unknown:
        return QStringLiteral("This code is not known. Please ask at the reception desk.");
    case Outcome::Used:
        return QStringLiteral("This code has already been used: %1 checked in at %2.")
            .arg(visit.fullName(), timeText(visit.arrived.time()));
    case Outcome::Cancelled:
        return QStringLiteral("The visit of this code was cancelled. Please ask at the reception "
                              "desk.");
    case Outcome::NotToday:
        return QStringLiteral("This code is for a visit on %1, not today.").arg(dayText(visit.day));
    // A missing bound is shown as 0:00 or 23:59, the same bounds CheckArrivalCode applies.
    case Outcome::OutsideWindow:
        return QStringLiteral("This code is for a visit today between %1 and %2. Please ask at "
                              "the reception desk.")
            .arg(timeText(visit.from.isValid() ? visit.from : QTime(0, 0)),
                 timeText(visit.to.isValid() ? visit.to : QTime(23, 59)));
    }
    return {};
}

ArrivalCheck CheckArrivalCode(const QString& code, const QDateTime& now, int marginMinutes) {
    ArrivalCheck check;
    std::optional<db::ExpectedVisit> found;
    if (StationError e = db::FindExpectedByCode(code, &found); e.isError()) {
        check.outcome = ArrivalCheck::Outcome::Failed;
        check.error = e;
        return check;
    }
    // No visit found leaves the default outcome Unknown, with an empty visit.
    if (!found)
        return check;
    check.visit = *found;
    switch (found->status) {
    case db::ExpectedStatus::Arrived:
        check.outcome = ArrivalCheck::Outcome::Used;
        return check;
    case db::ExpectedStatus::Cancelled:
        check.outcome = ArrivalCheck::Outcome::Cancelled;
        return check;
    case db::ExpectedStatus::Expected:
    // A visit already marked NoShow may still check in, on its day and inside its window.
    case db::ExpectedStatus::NoShow:
        break;
    }
    if (found->day != now.date()) {
        check.outcome = ArrivalCheck::Outcome::NotToday;
        return check;
    }
    if (marginMinutes >= 0) {
        // Compared in whole minutes from midnight, with seconds dropped. Example: a 9:00 to 10:00
        // window with margin 15 accepts minutes 525 to 615, that is 8:45 to 10:15.
        const int minute = now.time().hour() * 60 + now.time().minute();
        const QTime from = found->from.isValid() ? found->from : QTime(0, 0);
        const QTime to = found->to.isValid() ? found->to : QTime(23, 59);
        if (minute < from.hour() * 60 + from.minute() - marginMinutes ||
            minute > to.hour() * 60 + to.minute() + marginMinutes) {
            check.outcome = ArrivalCheck::Outcome::OutsideWindow;
            return check;
        }
    }
    check.outcome = ArrivalCheck::Outcome::Welcome;
    return check;
}

} // namespace zelkora::expected
