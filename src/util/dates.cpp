/*
 * Turns date-times into naive wall-clock values and formats them in the system locale's general
 * date form, built from the locale's short date and long time formats as adjusted by the two
 * helpers.
 */
#include "util/dates.h"

#include <QLocale>
#include <QRegularExpression>

namespace zelkora {

namespace {

QString fourDigitYear(QString format) {
    // A two-digit year format such as "M/d/yy" becomes "M/d/yyyy"; a format already holding "yyyy"
    // is left unchanged.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString withoutTimeZone(QString format) {
    // Drops each run of "t" with the blanks before it, so "h:mm:ss AP t" becomes "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    return format.remove(zone).trimmed();
}

} // namespace

QDateTime wallClock(const QDateTime& when) {
    if (!when.isValid() || when.timeSpec() == Qt::UTC)
        return when;
    const QDateTime local = when.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString generalDate(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    const QString date = fourDigitYear(locale.dateFormat(QLocale::ShortFormat));
    const QString time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    // At midnight the general date form is the date alone.
    if (when.time() == QTime(0, 0))
        return locale.toString(when.date(), date);
    return locale.toString(when.date(), date) + QLatin1Char(' ') +
           locale.toString(when.time(), time);
}

} // namespace zelkora
