#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace zelkora {

// What a badge's barcode carries: the prefix "*" and the badge ID in decimal, e.g. "*1042". A
// card reader types digits (or hexadecimal letters) only and the card window refuses a card
// number that begins with "*", so the card swipe tells a scanned badge from a card by the prefix.
inline constexpr QChar kBadgeCodePrefix = QLatin1Char('*');

// The code of badge `badgeId`; empty for an ID below 1 (a nameless label has no visit to name).
QString BadgeCode(qint32 badgeId);

// The badge ID a typed code names: the prefix followed by the decimal ID without leading zeros,
// nothing else. Anything else is no badge code.
std::optional<qint32> BadgeIdFromCode(const QString& code);

} // namespace zelkora
