// The fallback printer of a label type in the Default Settings model: offered from the installed
// printers with none first, shown and written per label type.
#include "settings/defaultsmodel.h"
#include "settings/settingsstore.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

class FallbackPrinterTest : public test::StationTest {};

TEST_F(FallbackPrinterTest, EachLabelTypeKeepsItsOwnFallbackOrNone) {
    writeFile(settingsFile(), "[Settings]\nLabel1Printer=TwinOld\nLabel1FallbackPrinter=Twin450\n"
                              "Label2Printer=Plain\n");
    DefaultsEnvironment env;
    env.printers = {QStringLiteral("Plain"), QStringLiteral("Twin450"), QStringLiteral("TwinOld")};
    DefaultsEditModel model(env);
    ASSERT_FALSE(model.open().isError());
    const QString combo = QStringLiteral("cmbFallbackPrinter");
    EXPECT_EQ(model.control(combo).items,
              (QStringList{DefaultsEditModel::kNoFallbackPrinter, QStringLiteral("Plain"),
                           QStringLiteral("Twin450"), QStringLiteral("TwinOld")}));
    EXPECT_EQ(model.control(combo).chosenText(), QStringLiteral("Twin450"));

    // Type 2 names none: it does not inherit type 1's.
    ASSERT_TRUE(model.switchLabelType(1));
    EXPECT_EQ(model.control(combo).index, 0);
    model.choose(combo, 1);
    ASSERT_TRUE(model.switchLabelType(0));
    model.choose(combo, 0);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(GetSetting(QStringLiteral("Label1FallbackPrinter"), QStringLiteral("<absent>")),
              QString());
    EXPECT_EQ(GetSetting(QStringLiteral("Label2FallbackPrinter"), QStringLiteral("<absent>")),
              QStringLiteral("Plain"));
}

} // namespace
} // namespace zelkora
