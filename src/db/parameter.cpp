/*
 * Prepares values for binding as query parameters and converts dates between QDateTime and the
 * stored text "yyyy-MM-dd HH:mm:ss". BindableParameter first passes a value through ApplyNullRule,
 * then checks it against the parameter's declared type and size and reports a refusal as a
 * StationError; other types go through BindableValue. DateFromStored reads stored values of
 * several forms back into a QDateTime, and DateText writes one out again. LikePattern and
 * CharacterCount serve LIKE searches and length limits.
 */
#include "db/parameter.h"

#include "db/dberror.h"
#include "util/dates.h"

#include <QMetaType>

namespace zelkora::db {

namespace {

// The stored form of every date: 19 characters, with one space between date and time.
// DateFromStored's fast path checks exactly this length and the space at index 10.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Qt's integer, character and floating types count as numbers. A number held as text does not, so
// ApplyNullRule leaves such text alone.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// Builds the kErrTypeMismatch error naming the parameter; `what` completes the sentence, e.g. "a
// whole number".
StationError typeError(const Parameter& p, const QString& what) {
    return LayerError(kErrTypeMismatch,
                      QStringLiteral("The value of %1 is not %2.").arg(p.name, what));
}

} // namespace

// Empty text and negative numbers become a null QVariant, and every other value passes unchanged.
// Example: -1 becomes null, 0 stays 0, "" becomes null and " " stays.
QVariant ApplyNullRule(const QVariant& value) {
    if (isText(value))
        return value.toString().isEmpty() ? QVariant() : value;
    if (isNumber(value))
        return value.toDouble() < 0 ? QVariant() : value;
    return value;
}

// Returns true with *bound set, or false with *error set and *bound untouched. A value the null
// rule turns null binds as SQL NULL whatever the declared type, so no check runs on it.
bool BindableParameter(const Parameter& parameter, QVariant* bound, StationError* error) {
    const QVariant value = ApplyNullRule(parameter.value);
    if (!value.isValid() || value.isNull()) {
        *bound = QVariant();
        return true;
    }
    switch (parameter.type) {
    case ParamInteger: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // The number must fit a signed 32-bit column, so 2147483648 fails, as does text that is no
        // integer. Negative numeric variants were already made null, so the lower bound is reached
        // only through text such as "-5000000000".
        if (!ok || number > 2147483647LL || number < -2147483648LL) {
            *error = typeError(parameter, QStringLiteral("a whole number"));
            return false;
        }
        *bound = number;
        return true;
    }
    case ParamVarChar: {
        const QString text = value.toString();
        // Characters are measured, not UTF-16 units. A size of 0 or less sets no limit.
        const qsizetype length = CharacterCount(text);
        if (parameter.size > 0 && length > parameter.size) {
            *error = LayerError(kErrValueTooLong,
                                QStringLiteral("The text for %1 is %2 characters long; at most %3 "
                                               "fit.")
                                    .arg(parameter.name)
                                    .arg(length)
                                    .arg(parameter.size));
            return false;
        }
        *bound = text;
        return true;
    }
    // Both kinds are read through DateFromStored and bound as the 19-character text. A QDateTime,
    // a QDate and date text therefore all arrive in one form.
    case ParamTimeStamp:
    case ParamTime: {
        const QDateTime when = DateFromStored(value);
        if (!when.isValid()) {
            *error = typeError(parameter, QStringLiteral("a date and time"));
            return false;
        }
        *bound = DateText(when);
        return true;
    }
    // Other declared types get only BindableValue's conversion, with no range or length check.
    default:
        *bound = BindableValue(value);
        return true;
    }
}

// Dates become stored date text and booleans 1 or 0, as integer columns hold them. An invalid or
// null value gives an invalid QVariant.
QVariant BindableValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return DateText(value.toDateTime());
    case QMetaType::QDate:
        // Midnight on the wall clock, even where the clocks skip it.
        return DateText(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

// Seconds are kept and milliseconds dropped.
QString DateText(const QDateTime& when) {
    return wallClock(when).toString(kDateFormat);
}

// Returns an invalid QDateTime for null, unreadable text and any type other than QDateTime, QDate
// and QString, so callers test isValid. The text and date branches stamp the result UTC, with the
// wall-clock date and time in its fields.
QDateTime DateFromStored(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (stored.typeId()) {
    case QMetaType::QDateTime:
        return wallClock(stored.toDateTime());
    case QMetaType::QDate:
        return QDateTime(stored.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QString: {
        // Read as naive wall-clock values: a time in the hour skipped in spring is still a
        // valid visit time.
        const QString text = stored.toString().trimmed();
        QDateTime when;
        // The stored form is parsed field by field and stamped UTC, so no time zone can move or
        // reject it.
        if (text.size() == 19 && text.at(10) == QLatin1Char(' '))
            when = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                             QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
        if (!when.isValid()) {
            when = QDateTime::fromString(text, Qt::ISODate);
            // Text with an offset or Z is converted to local time and passed through wallClock.
            // Text without one is parsed again with a Z appended, which keeps its clock fields as
            // written.
            if (when.isValid() && when.timeSpec() != Qt::LocalTime)
                when = wallClock(when.toLocalTime());
            else
                when = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODate);
        }
        // Last, a bare ISO date becomes that day's midnight.
        if (!when.isValid()) {
            const QDate day = QDate::fromString(text, Qt::ISODate);
            if (day.isValid())
                when = QDateTime(day, QTime(0, 0), Qt::UTC);
        }
        // Restamping as UTC keeps the parsed date and time fields but drops whatever spec the ISO
        // branch left.
        return when.isValid() ? QDateTime(when.date(), when.time(), Qt::UTC) : when;
    }
    default:
        return {};
    }
}

// Backslash, % and _ each get a backslash before them, so they match literally under ESCAPE '\';
// with contains, the result is wrapped in %. Example: 50%_a gives 50\%\_a, or %50\%\_a% with
// contains.
QString LikePattern(const QString& text, bool contains) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return contains ? QLatin1Char('%') + escaped + QLatin1Char('%') : escaped;
}

// Each low surrogate is skipped, so a surrogate pair counts once. Example: a letter followed by an
// emoji has size 3 but a count of 2.
qsizetype CharacterCount(const QString& text) {
    qsizetype count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

} // namespace zelkora::db
