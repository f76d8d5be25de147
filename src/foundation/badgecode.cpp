#include "foundation/badgecode.h"

#include <limits>

namespace zelkora {

QString BadgeCode(qint32 badgeId) {
    if (badgeId < 1)
        return {};
    return kBadgeCodePrefix + QString::number(badgeId);
}

std::optional<qint32> BadgeIdFromCode(const QString& code) {
    if (code.size() < 2 || code.front() != kBadgeCodePrefix)
        return std::nullopt;
    const QStringView digits = QStringView(code).mid(1);
    // Exactly one spelling per ID: no sign, blank or leading zero that toInt would accept.
    if (digits.front() == QLatin1Char('0'))
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong id = digits.toLongLong(&ok);
    if (!ok || id > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(id);
}

} // namespace zelkora
