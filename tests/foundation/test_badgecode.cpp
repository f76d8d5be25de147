#include "foundation/badgecode.h"

#include <gtest/gtest.h>
#include <limits>

namespace zelkora {
namespace {

TEST(BadgeCode, EveryBadgeIdComesBackFromItsCode) {
    for (const qint32 id : {1, 7, 1042, std::numeric_limits<qint32>::max()}) {
        const QString code = BadgeCode(id);
        EXPECT_EQ(code, QStringLiteral("*") + QString::number(id));
        EXPECT_EQ(BadgeIdFromCode(code), id) << code.toStdString();
    }
    // A nameless label (ID 0) has no visit behind it to scan.
    EXPECT_TRUE(BadgeCode(0).isEmpty());
    EXPECT_TRUE(BadgeCode(-5).isEmpty());
}

TEST(BadgeCode, TextsThatAreNoBadgeCode) {
    const char* const texts[] = {
        "",       "*",         "1042",        "0000001042", // card numbers and the bare ID
        "*0",     "*01042",    "*+1042",      "* 1042",     // other spellings of an ID
        "*-1",    "*10 42",    "*1042 ",      "**1042",     //
        "*1042a", "*１０４２", "*2147483648", "*99999999999999999999", // beyond qint32
    };
    for (const char* text : texts)
        EXPECT_EQ(BadgeIdFromCode(QString::fromUtf8(text)), std::nullopt) << text;
}

} // namespace
} // namespace zelkora
