/*
 * Builds the check-out window's list of open visits and carries out a check-out. The period comes
 * from LogoutDays and CheckoutPeriodAt, the TypeIDs from CheckoutTypeList and the order from the
 * fixed sort choices; all three go into a CheckoutQuery. Its sql/values give the whole list, and
 * pageSql/pageValues give keyset pages. In both pairs the placeholders in the text and the bound
 * values are built in the same order and must stay in step. The minute helpers turn a check-in
 * time into elapsed minutes for confirmation and back into the check-out time that CheckOutVisit
 * stores.
 */
#include "checkout/checkoutlist.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "db/sqldialect.h"
#include "db/visitwrites.h"
#include "foundation/log.h"
#include "notify/visitevents.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/dates.h"

#include <limits>

namespace zelkora {

namespace {

CheckoutSort sortOf(const char* choice, const char* column, CheckoutField field, bool descending) {
    return {QLatin1String(choice), QLatin1String(column), field, descending};
}

// Returns "?,?,?" for a count of 3, and an empty text for 0. Callers avoid 0, because "IN ()"
// would be invalid.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

const QList<CheckoutSort>& CheckoutSortChoices() {
    // Built once, on first use. The order is the list order, and front() is the default, so "Date"
    // must stay first.
    static const QList<CheckoutSort> choices{
        sortOf("Date", "Labels.LogInTime", kCheckoutCheckIn, false),
        sortOf("Badge Name", "Labels.BadgeName", kCheckoutBadgeName, false),
        sortOf("Name", "Labels.Name", kCheckoutName, false),
        sortOf("Info 1", "Labels.Field9", kCheckoutInfo1, false),
        sortOf("Info 2", "Labels.Field10", kCheckoutInfo2, false),
        sortOf("Date Descending", "Labels.LogInTime", kCheckoutCheckIn, true),
        sortOf("Badge Name Descending", "Labels.BadgeName", kCheckoutBadgeName, true),
        sortOf("Name Descending", "Labels.Name", kCheckoutName, true),
        sortOf("Info 1 Descending", "Labels.Field9", kCheckoutInfo1, true),
        sortOf("Info 2 Descending", "Labels.Field10", kCheckoutInfo2, true),
    };
    return choices;
}

// Exact, case-sensitive comparison of the displayed text, first match wins.
std::optional<CheckoutSort> CheckoutSortFor(const QString& choice) {
    for (const CheckoutSort& sort : CheckoutSortChoices()) {
        if (sort.choice == choice)
            return sort;
    }
    return std::nullopt;
}

const CheckoutSort& DefaultCheckoutSort() {
    return CheckoutSortChoices().front();
}

qint16 LogoutDays() {
    const QString stored = GetSetting(QStringLiteral("LogoutDays"), QStringLiteral("1"));
    // A stored value that does not parse as a 16-bit number is logged and replaced by 1, the same
    // as an absent setting.
    if (const std::optional<qint16> days = settingcodec::parseNumber(stored))
        return *days;
    WriteLog(QStringLiteral("LogoutDays \"") + stored + QStringLiteral("\" is no number; 1 used."));
    return 1;
}

// Example: now 2024-03-10 14:30 with logoutDays 1 gives 03-09 14:30 to 03-11 14:30, both as naive
// wall-clock values.
CheckoutPeriod CheckoutPeriodAt(const QDateTime& now, qint16 logoutDays) {
    // Wall-clock days, as the stored times are: a day back may land in the skipped spring hour.
    const QDateTime wall = wallClock(now);
    return {wall.addDays(-logoutDays), wall.addDays(1)};
}

QList<int> CheckoutTypeList(const cVRAXSettings& settings) {
    QList<int> types;
    // Label numbers start at 1, while TypeIDs start at 0. Only types that keep check-in and
    // check-out as separate steps can have open visits to list.
    for (int label = 1; label <= cVRAXSettings::kLabelTypeCount; ++label) {
        if (!settings.LabelIncludeCheckinAndCheckout(label))
            types << label - 1;
    }
    return types;
}

StationError LoadCheckoutTypeList(QList<int>* types) {
    cVRAXSettings settings;
    if (StationError e = settings.LoadValues(); e.isError())
        return e;
    *types = CheckoutTypeList(settings);
    return {};
}

CheckoutQuery::CheckoutQuery(const CheckoutPeriod& period, const QList<int>& typeIds,
                             const CheckoutSort& sort)
    : m_period(period)
    , m_types(typeIds)
    , m_sort(sort) {}

QString CheckoutQuery::selectAndWhere() const {
    // When every label type checks in and out in one step there is nothing to list; the query
    // stays valid and returns no rows.
    const QString types = m_types.isEmpty() ? QStringLiteral("1 = 0")
                                            : QStringLiteral("Labels.TypeID IN (") +
                                                  placeholders(m_types.size()) + QLatin1Char(')');
    // Bound order: from, to, then one value per TypeID. This is the same order that values()
    // produces.
    return QStringLiteral("SELECT Labels.ID AS \"ID\", Labels.BadgeName AS \"Badge Name\", "
                          "Labels.Name AS \"Name\", Labels.LogInTime AS \"Check In\", "
                          "Labels.Field9 AS \"Info1\", Labels.Field10 AS \"Info2\" "
                          "FROM Labels WHERE Labels.LogInTime >= ? AND Labels.LogInTime <= ? "
                          "AND Labels.LogOutTime IS NULL AND ") +
           types;
}

QString CheckoutQuery::orderBy() const {
    const QString direction = m_sort.descending ? QStringLiteral(" DESC") : QString();
    // Labels.ID is the final tie-breaker, so the order is total. Paging by (sort value, ID)
    // depends on this.
    return QStringLiteral(" ORDER BY ") + m_sort.column + direction +
           db::Dialect().nullsOrder(m_sort.descending) + QStringLiteral(", Labels.ID");
}

QString CheckoutQuery::sql() const {
    return selectAndWhere() + orderBy();
}

QVariantList CheckoutQuery::values() const {
    QVariantList values{db::DateText(m_period.from), db::DateText(m_period.to)};
    for (int type : m_types)
        values << type;
    return values;
}

QString CheckoutQuery::pageSql(const std::optional<CheckoutKey>& after, int limit) const {
    // The limit is a bound value (the trailing "LIMIT ?"), so it never appears in the text.
    Q_UNUSED(limit);
    QString where;
    if (after) {
        // The order is the sort column, nulls first ascending and last descending, then ID.
        const QString& c = m_sort.column;
        // After a NULL key: ascending lists NULLs first, so the rest is NULLs with a higher ID
        // plus every non-NULL row. Descending lists NULLs last, so only NULLs with a higher ID
        // remain.
        if (after->sortValue.isNull()) {
            where = m_sort.descending
                        ? QStringLiteral(" AND (%1 IS NULL AND Labels.ID > ?)").arg(c)
                        : QStringLiteral(" AND ((%1 IS NULL AND Labels.ID > ?) OR %1 IS NOT NULL)")
                              .arg(c);
        } else {
            // Example, ascending after ("Smith", 40): rows with the column above "Smith", or equal
            // to it with an ID above 40. Descending flips the comparison and also adds the NULLs,
            // which come last.
            const QChar beyond = m_sort.descending ? QLatin1Char('<') : QLatin1Char('>');
            where =
                QStringLiteral(" AND (%1 %2 ? OR (%1 = ? AND Labels.ID > ?)%3)")
                    .arg(c, beyond,
                         m_sort.descending ? QStringLiteral(" OR %1 IS NULL").arg(c) : QString());
        }
    }
    return selectAndWhere() + where + orderBy() + QStringLiteral(" LIMIT ?");
}

QVariantList CheckoutQuery::pageValues(const std::optional<CheckoutKey>& after, int limit) const {
    QVariantList values = this->values();
    if (after) {
        // Two copies of the key value fill the "%1 ? " and "%1 = ?" marks. A NULL key binds only
        // the ID, matching its shorter clause.
        if (!after->sortValue.isNull())
            values << after->sortValue << after->sortValue;
        values << after->id;
    }
    values << limit;
    return values;
}

qint64 MinuteBoundaries(const QDateTime& checkIn, const QDateTime& now) {
    // Wall-clock arithmetic, as the database's own date arithmetic does it: no daylight-saving
    // jumps between two local times.
    const auto toMinute = [](const QDateTime& t) {
        const QDateTime wall = wallClock(t);
        const QTime time = wall.time();
        return QDateTime(wall.date(), QTime(time.hour(), time.minute()), Qt::UTC);
    };
    // Both ends are cut to the whole minute, so 10:59:50 to 11:00:05 counts as 1. Labelling them
    // UTC keeps secsTo free of daylight-saving shifts, and the difference is always a multiple of
    // 60.
    return toMinute(checkIn).secsTo(toMinute(now)) / 60;
}

std::optional<qint16> ElapsedMinutes(const QDateTime& checkIn, const QDateTime& now) {
    const qint64 minutes = MinuteBoundaries(checkIn, now);
    // qint16 holds up to 32767 minutes, about 22 days 18 hours. Older visits get nullopt, and
    // ElapsedTooLongText refuses them.
    if (minutes < std::numeric_limits<qint16>::min() ||
        minutes > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(minutes);
}

QDateTime EffectiveTime(const QDateTime& checkIn, int minutes) {
    // qint64 keeps minutes * 60 from overflowing int. The check-in's seconds are carried over, so
    // 10:15:42 plus 5 gives 10:20:42.
    return wallClock(checkIn).addSecs(qint64{minutes} * 60);
}

QString CheckOutConfirmationText(const QDateTime& effective) {
    return QStringLiteral("Are you sure you want to Check Out effective ") +
           generalDate(effective) + QStringLiteral("?");
}

QString ElapsedTooLongText() {
    return QStringLiteral("This visit was checked in more than 32767 minutes (22 days 18 hours) "
                          "ago, too long for its time to be confirmed here.  It cannot be "
                          "checked out in this window.");
}

QString AlreadyCheckedOutText() {
    return QStringLiteral("This visit has already been checked out.  The list will be refreshed.");
}

QString CheckoutErrorText(const StationError& error) {
    return db::DatabaseErrorText(error);
}

QString CheckoutParameterText(const CheckoutPeriod& period, const QString& sortChoice) {
    return QStringLiteral("Dates: ") + generalDate(period.from) + QStringLiteral(" - ") +
           generalDate(period.to) + QStringLiteral("\r\nSort By: ") + sortChoice;
}

StationError CheckOutVisit(qint32 id, const QDateTime& effective, bool* alreadyClosed) {
    *alreadyClosed = false;
    return db::RunInTransaction([&]() -> StationError {
        db::RecordSet open;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral("SELECT LogOutTime FROM Labels WHERE ID = ?"), &open, {id});
            e.isError())
            return e;
        // No row, or a LogOutTime already set, counts as already closed. This returns success
        // without writing, so the caller refreshes instead of showing an error.
        if (open.isEmpty() || !open.value(0, 0).isNull()) {
            *alreadyClosed = true;
            return {};
        }
        if (StationError e = db::CloseVisit(id, effective); e.isError())
            return e;
        // The notices are queued inside the same transaction as the close, so they are written
        // together with it.
        return notify::QueueCheckOutNotices(id, effective);
    });
}

} // namespace zelkora
