#include "checkout/autologout.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "db/sqldialect.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace zelkora {

namespace {

// The leading number of a text, as the settings dialog's values are read: blanks skipped, the
// digits up to the first other character, 0 when there are none.
double leadingNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    bool point = false;
    if (end < trimmed.size() && (trimmed.at(end) == u'-' || trimmed.at(end) == u'+'))
        ++end;
    while (end < trimmed.size() &&
           (trimmed.at(end).isDigit() || (trimmed.at(end) == u'.' && !point))) {
        point = point || trimmed.at(end) == u'.';
        ++end;
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

// Whole numbers round halves to even; nullopt for a value no int holds (an absurd setting such
// as "1e300"), whose conversion would otherwise be undefined.
std::optional<int> nearestWhole(double value) {
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min() ||
        rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// The rule type of a stored type text; 0 (no rule) for anything that is no such whole number.
int ruleType(const QString& type) {
    return nearestWhole(leadingNumber(type)).value_or(0);
}

std::optional<QTime> clockTimeOf(const QString& text) {
    const QLocale c = QLocale::c();
    for (const char* format : {"h:mm AP", "h:mm:ss AP", "H:mm", "H:mm:ss"}) {
        const QTime time = c.toTime(text.trimmed(), QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// "+ H:MM min" or "+ H:MM hr": the five characters after "+ ", hours before the ":", up to two
// digits of minutes after it. Only a positive number of minutes is a rule: a zero or negative
// one ("+ -999:00") would close visits at or before the moment they began.
std::optional<int> relativeMinutes(const QString& time) {
    const QString part = time.mid(2, 5);
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    // Five characters hold at most four digits on either side, so the sum cannot overflow.
    const std::optional<int> hours = nearestWhole(leadingNumber(part.left(colon)));
    const std::optional<int> minutes = nearestWhole(leadingNumber(part.mid(colon + 1, 2)));
    if (!hours || !minutes)
        return std::nullopt;
    const int total = *hours * 60 + *minutes;
    if (total <= 0)
        return std::nullopt;
    return total;
}

QString labelKey(int labelNumber, const char* field) {
    return QStringLiteral("Label") + QString::number(labelNumber) + QLatin1String(field);
}

} // namespace

namespace {

// The moment a rule closes a visit, as an expression over LogInTime, with its bound values.
AutoLogoutStatement closeAtOf(const AutoLogoutRule& rule) {
    const db::SqlDialect& sql = db::Dialect();
    if (rule.kind == AutoLogoutRule::Kind::Relative)
        return {sql.addMinutes(QStringLiteral("LogInTime"), QStringLiteral("?")), {rule.minutes}};
    const QString sameDay = sql.dayAtTime(QStringLiteral("LogInTime"), QStringLiteral("?"));
    const QString clock = rule.clockTime.toString(QStringLiteral("HH:mm:ss"));
    return {QStringLiteral("CASE WHEN LogInTime < ") + sameDay + QStringLiteral(" THEN ") +
                sameDay + QStringLiteral(" ELSE ") +
                sql.addMinutes(sameDay, QStringLiteral("1440")) + QStringLiteral(" END"),
            {clock, clock, clock}};
}

} // namespace

AutoLogoutStatement BuildAutoLogoutStatement(const AutoLogoutRule& rule, const QString& now) {
    const AutoLogoutStatement closeAt = closeAtOf(rule);
    return {QStringLiteral("UPDATE Labels SET LogOutTime = ") + closeAt.sql +
                QStringLiteral(" WHERE LogOutTime IS NULL AND TypeID = ? AND ") + closeAt.sql +
                QStringLiteral(" < ?"),
            closeAt.values + QVariantList{rule.typeId} + closeAt.values + QVariantList{now}};
}

AutoLogoutStatement BuildAutoClosedStatement(const AutoLogoutRule& rule, const QString& from,
                                             const QString& now) {
    const AutoLogoutStatement closeAt = closeAtOf(rule);
    return {QStringLiteral("SELECT ID FROM Labels WHERE TypeID = ? AND LogOutTime >= ? AND "
                           "LogOutTime <= ? AND LogOutTime = ") +
                closeAt.sql,
            QVariantList{rule.typeId, from, now} + closeAt.values};
}

std::optional<AutoLogoutRule> ParseAutoLogoutRule(int labelNumber, const QString& type,
                                                  const QString& time) {
    AutoLogoutRule rule;
    rule.typeId = labelNumber - 1;
    switch (ruleType(type)) {
    case 1:
        if (const auto clock = clockTimeOf(time)) {
            rule.kind = AutoLogoutRule::Kind::Absolute;
            rule.clockTime = *clock;
            return rule;
        }
        return std::nullopt;
    case 2:
        if (const auto minutes = relativeMinutes(time)) {
            rule.kind = AutoLogoutRule::Kind::Relative;
            rule.minutes = *minutes;
            return rule;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

StationError RunAutoLogout() {
    // One read of the store for all fourteen keys.
    const QHash<QString, QString> settings =
        SettingsStore(QString::fromLatin1(kProgramTitle))
            .readSection(QString::fromLatin1(kSettingsSection));
    if (settings.value(labelKey(1, "AutoLogoutType")).isEmpty())
        return {};
    const QString now = db::DateText(Clock::current().now());
    // Every rule in one transaction, under the write lock every other change of visits takes: a
    // swipe or a check-out at another desk never closes a visit in between (each closes only what
    // is still open), and a failure leaves nothing half done, so "nothing was stored" is true.
    return db::RunInTransaction([&]() -> StationError {
        for (int label = 1; label <= 7; ++label) {
            const QString type = settings.value(labelKey(label, "AutoLogoutType"));
            const QString time = settings.value(labelKey(label, "AutoLogoutTime"));
            const std::optional<AutoLogoutRule> rule = ParseAutoLogoutRule(label, type, time);
            if (!rule) {
                const int kind = ruleType(type);
                if (kind == 1 || kind == 2)
                    WriteLog(QStringLiteral("RunAutoLogout: unreadable time \"") + time +
                             QStringLiteral("\" for label type ") + QString::number(label));
                continue;
            }
            const AutoLogoutStatement update = BuildAutoLogoutStatement(*rule, now);
            if (StationError error = db::RunSQL(update.sql, update.values); error.isError())
                return error;
        }
        return {};
    });
}

StationError FindAutoClosedToday(QList<qint64>* ids) {
    ids->clear();
    const QHash<QString, QString> settings =
        SettingsStore(QString::fromLatin1(kProgramTitle))
            .readSection(QString::fromLatin1(kSettingsSection));
    if (settings.value(labelKey(1, "AutoLogoutType")).isEmpty())
        return {};
    const QDateTime now = Clock::current().now();
    const QString from = db::DateText(QDateTime(now.date(), QTime(0, 0)));
    const QString until = db::DateText(now);
    for (int label = 1; label <= 7; ++label) {
        const std::optional<AutoLogoutRule> rule =
            ParseAutoLogoutRule(label, settings.value(labelKey(label, "AutoLogoutType")),
                                settings.value(labelKey(label, "AutoLogoutTime")));
        if (!rule)
            continue;
        const AutoLogoutStatement select = BuildAutoClosedStatement(*rule, from, until);
        db::RecordSet found;
        if (StationError error = db::RunSQLReturnRS(select.sql, &found, select.values);
            error.isError())
            return error;
        for (int r = 0; r < found.rowCount(); ++r)
            ids->append(found.value(r, 0).toLongLong());
    }
    return {};
}

} // namespace zelkora
