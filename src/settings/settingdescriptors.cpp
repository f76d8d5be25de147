/*
 * Finds the descriptor of a store key by searching the setting tables in a fixed order, then by
 * label-type and window-position patterns; the remaining functions turn descriptor texts and
 * generated time lists into QStrings for callers.
 */
#include "settings/settingdescriptors.h"

#include <QRegularExpression>

namespace zelkora {

namespace {

// The table texts are plain ASCII literals, so reading them as Latin-1 gives the same characters.
QString text(std::string_view view) {
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

// Returns the first entry matching both scope and exact, case-sensitive key.
const SettingDescriptor* findIn(std::span<const SettingDescriptor> table, const QString& key,
                                SettingScope scope) {
    for (const SettingDescriptor& d : table) {
        if (d.scope == scope && text(d.key) == key)
            return &d;
    }
    return nullptr;
}

} // namespace

// Order matters where a key appears twice: bare "PreloadList" finds the Legacy entry of kOther,
// while "Label3PreloadList" reaches the label field below.
const SettingDescriptor* FindSetting(const QString& storeKey) {
    if (const SettingDescriptor* d = findIn(settingtable::kGlobal, storeKey, SettingScope::Global))
        return d;
    if (const SettingDescriptor* d =
            findIn(settingtable::kDatabase, storeKey, SettingScope::Direct))
        return d;
    for (SettingScope scope : {SettingScope::Direct, SettingScope::Legacy}) {
        if (const SettingDescriptor* d = findIn(settingtable::kOther, storeKey, scope))
            return d;
    }
    if (const SettingDescriptor* d =
            findIn(settingtable::kScheduledBackup, storeKey, SettingScope::Direct))
        return d;
    // Only digits 1 to 7 match, one per label-type record; "Label8Title" falls through to the
    // position search.
    static const QRegularExpression labelKey(QStringLiteral("^Label([1-7])(\\w+)$"));
    if (const QRegularExpressionMatch m = labelKey.match(storeKey); m.hasMatch()) {
        if (const SettingDescriptor* d =
                findIn(settingtable::kLabelField, m.captured(2), SettingScope::LabelType))
            return d;
    }
    for (const SettingDescriptor& d : settingtable::kOther) {
        const QString suffix = text(d.key);
        // The key must be longer than the suffix, so a bare "Left" with no window name matches
        // nothing.
        if (d.scope == SettingScope::FormPosition && storeKey.size() > suffix.size() &&
            storeKey.endsWith(suffix))
            return &d;
    }
    return nullptr;
}

QString SettingFallback(const QString& storeKey) {
    const SettingDescriptor* d = FindSetting(storeKey);
    return d ? text(d->fallback) : QString();
}

QStringList ChoiceTexts(std::span<const std::string_view> choices) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(choices.size()));
    for (std::string_view choice : choices)
        texts.append(text(choice));
    return texts;
}

QStringList AbsoluteLogoutTimes() {
    QStringList times;
    times.reserve(96);
    for (int quarter = 0; quarter < 96; ++quarter) {
        const int hour24 = quarter / 4;
        // Hours 0 and 12 show as 12; for example quarter 53 gives hour24 13, hour12 1, minutes 15,
        // "01:15 PM".
        const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
        times.append(QStringLiteral("%1:%2 %3")
                         .arg(hour12, 2, 10, QLatin1Char('0'))
                         .arg((quarter % 4) * 15, 2, 10, QLatin1Char('0'))
                         .arg(hour24 < 12 ? QStringLiteral("AM") : QStringLiteral("PM")));
    }
    return times;
}

QStringList RelativeLogoutTimes() {
    QStringList offsets{QStringLiteral("+ 0:01 min"), QStringLiteral("+ 0:30 min")};
    // Half-hours 2 to 24 add 23 entries after the two fixed ones; 3 gives "+ 1:30 hr".
    for (int halfHours = 2; halfHours <= 24; ++halfHours)
        offsets.append(QStringLiteral("+ %1:%2 hr")
                           .arg(halfHours / 2)
                           .arg(halfHours % 2 == 0 ? QStringLiteral("00") : QStringLiteral("30")));
    return offsets;
}

} // namespace zelkora
