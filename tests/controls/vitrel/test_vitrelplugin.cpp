/*
 * Loads the built Designer plugin from the path in VITREL_PLUGIN_FILE and checks the class name,
 * DOM XML and include file it offers Designer. It then checks that a widget the plugin creates is
 * a Vitrel in design mode that accepts a design-time image index.
 */
#include "controls/vitrel/vitrel.h"

#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>

namespace zelkora::controls::test {
namespace {

TEST(VitrelDesignerPlugin, OffersTheControlInDesignMode) {
    QPluginLoader loader(QStringLiteral(VITREL_PLUGIN_FILE));
    QObject* instance = loader.instance();
    // Shows the loader's reason when the plugin fails to load.
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), QStringLiteral("zelkora::controls::Vitrel"));
    EXPECT_TRUE(plugin->domXml().contains(QStringLiteral("class=\"zelkora::controls::Vitrel\"")));
    EXPECT_EQ(plugin->includeFile(), QStringLiteral("controls/vitrel/vitrel.h"));

    QWidget form;
    auto* control = qobject_cast<Vitrel*>(plugin->createWidget(&form));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->designMode());
    EXPECT_TRUE(control->setImageIndex(4)) << "Designer may set design-time properties";
}

} // namespace
} // namespace zelkora::controls::test
