/*
 * Checks that the resource string table returns the exact captions the windows look up, that every
 * id from 1000 to 1055 gives a value, and that the neighbouring ids 999 and 1056 give none.
 */
#include "foundation/resources.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

TEST(ResourcesTest, StringTableHoldsTheCaptionsTheWindowsUse) {
    const std::pair<int, const char*> used[] = {
        {1000, "&File"},
        {1001, "E&xit"},
        {1002, "&Utilities"},
        {1003, "&Default Settings"},
        {1004, "&Help"},
        {1005, "&About "},
        {1050, "Zelkora"},
        {1051, "&Reports"},
        {1052, "FA&Q"},
        {1053, "&General"},
        {1054, "RFID &Card Management"},
        {1047, "Search"},
    };
    for (const auto& [id, text] : used)
        EXPECT_EQ(LoadResString(id), QString::fromLatin1(text)) << id;
    for (int id = 1000; id <= 1055; ++id)
        EXPECT_TRUE(LoadResString(id)) << id;
    EXPECT_FALSE(LoadResString(999));
    EXPECT_FALSE(LoadResString(1056));
}

} // namespace
} // namespace zelkora
