// The three control libraries linked into one program, as a host that uses them all is: each
// control keeps its own accessible interface, Designer plugin and event types.
#include "controls/fitfield/autosizetextbox.h"
#include "controls/tristel/hoverbutton.h"
#include "controls/vitrel/vitrel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDialog>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTimer>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

namespace zelkora::controls {
namespace {

// Handlers written against either name take the same argument type, so code for the older name
// still compiles against the text box's events.
static_assert(std::is_same_v<MouseArgs, fitfield::MouseArgs>,
              "the text box's event arguments keep their old names");

class ControlsTogether : public ::testing::Test {
protected:
    // Each control is a child of host and is deleted with it. No layout is set, so the controls
    // are never shown and only their accessible interfaces are used.
    void SetUp() override {
        box = new AutoSizeTextbox(&host);
        picture = new Vitrel(&host);
        // The two captions, joined by one space, become the picture's accessible name, as the next
        // test expects.
        picture->setLine1Caption(QStringLiteral("Visitor"));
        picture->setLine2Caption(QStringLiteral("Check in"));
        button = new HoverButton(&host);
        button->setToolTip(QStringLiteral("Next page"));
    }

    static QAccessibleInterface* accessible(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }

    QWidget host;
    AutoSizeTextbox* box = nullptr;
    Vitrel* picture = nullptr;
    HoverButton* button = nullptr;
};

TEST_F(ControlsTogether, EachControlTellsAssistiveTechnologyWhatItIs) {
    EXPECT_EQ(accessible(box)->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible(picture)->role(), QAccessible::Button);
    EXPECT_EQ(accessible(picture)->text(QAccessible::Name), QStringLiteral("Visitor Check in"));
    EXPECT_EQ(accessible(button)->role(), QAccessible::Button);
    EXPECT_EQ(accessible(button)->text(QAccessible::Name), QStringLiteral("Next page"));
    // host is a plain QWidget. Its role comes from Qt's own interface, which shows that the
    // controls' accessibility factories touch only their own classes.
    EXPECT_EQ(accessible(&host)->role(), QAccessible::Client) << "other widgets are Qt's";
}

TEST_F(ControlsTogether, ButtonsPressOnlyWhileEnabled) {
    struct Case {
        const char* name;
        QWidget* control;
        QStringList keys;
    };
    const std::vector<Case> cases = {
        {"Vitrel", picture, {QStringLiteral("Return")}},
        {"HoverButton", button, {QStringLiteral("Space"), QStringLiteral("Return")}},
    };
    const QString press = QAccessibleActionInterface::pressAction();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* iface = accessible(c.control);
        ASSERT_NE(iface->actionInterface(), nullptr);
        // The picture and captions are drawn by the control itself, so assistive technology sees
        // one leaf button and not separate parts.
        EXPECT_EQ(iface->childCount(), 0) << "pictures and captions are part of the button";
        QSignalSpy clicks(c.control, SIGNAL(Click()));
        EXPECT_EQ(iface->actionInterface()->actionNames().value(0), press);
        EXPECT_EQ(iface->actionInterface()->keyBindingsForAction(press), c.keys);
        // doAction only posts the click. The spy stays at zero until processEvents delivers it.
        iface->actionInterface()->doAction(press);
        EXPECT_EQ(clicks.count(), 0) << "the click is queued";
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks.count(), 1);

        // When disabled, the press action leaves the action list, and a direct doAction is ignored
        // even after the event queue is drained. The control is enabled again so the fixture's
        // state does not depend on how the loop ended.
        c.control->setEnabled(false);
        EXPECT_FALSE(iface->actionInterface()->actionNames().contains(press));
        iface->actionInterface()->doAction(press);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks.count(), 1);
        c.control->setEnabled(true);
    }
}

// An assistive technology client that presses a button which opens a modal window gets its
// answer at once, not when the window closes.
TEST_F(ControlsTogether, PressReturnsBeforeTheModalWindowItOpensCloses) {
    // Set only after exec returns, so it shows whether the modal loop finished before or after
    // doAction came back.
    bool closed = false;
    auto openModal = [&] {
        QDialog dialog(&host);
        // Accepts the dialog as soon as its own event loop runs, so exec ends without user input.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        dialog.exec();
        closed = true;
    };
    QObject::connect(picture, &Vitrel::Click, &host, openModal);
    QObject::connect(button, &HoverButton::Click, &host, openModal);
    // The pointer is cast so both controls fit in one initializer list of QWidget pointers.
    for (QWidget* control : {static_cast<QWidget*>(picture), static_cast<QWidget*>(button)}) {
        SCOPED_TRACE(control->metaObject()->className());
        closed = false;
        accessible(control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_FALSE(closed) << "the press waited for the modal window";
        // This delivers the queued Click: the slot opens the dialog, the single-shot timer accepts
        // it, and closed becomes true.
        QCoreApplication::processEvents();
        EXPECT_TRUE(closed);
    }
}

TEST(ControlsInDesigner, EachLibraryOffersItsControlInDesignMode) {
    struct Case {
        const char* file;
        const char* className;
        const char* includeFile;
        // Each control class has its own designMode, so each case casts to its own type before
        // asking.
        std::function<bool(QWidget*)> inDesignMode;
    };
    const std::vector<Case> cases = {
        {FITFIELD_PLUGIN_FILE, "zelkora::controls::AutoSizeTextbox",
         "controls/fitfield/autosizetextbox.h",
         [](QWidget* w) { return qobject_cast<AutoSizeTextbox*>(w)->designMode(); }},
        {VITREL_PLUGIN_FILE, "zelkora::controls::Vitrel", "controls/vitrel/vitrel.h",
         [](QWidget* w) { return qobject_cast<Vitrel*>(w)->designMode(); }},
        {TRISTEL_PLUGIN_FILE, "zelkora::controls::HoverButton", "controls/tristel/hoverbutton.h",
         [](QWidget* w) { return qobject_cast<HoverButton*>(w)->designMode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Each plugin is loaded from the file its case names, the way Designer would load it, and
        // not through the libraries linked into this test.
        QPluginLoader loader(QString::fromLatin1(c.file));
        auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
        ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
        EXPECT_EQ(plugin->name(), QLatin1String(c.className));
        EXPECT_EQ(plugin->group(), QStringLiteral("Zelkora"));
        EXPECT_EQ(plugin->includeFile(), QLatin1String(c.includeFile));
        EXPECT_FALSE(plugin->isContainer());
        // The default XML has to name the same class as name(), or Designer would build a
        // different widget when the form is loaded.
        EXPECT_TRUE(plugin->domXml().contains(
            QStringLiteral("<widget class=\"%1\"").arg(QLatin1String(c.className))));
        // A second initialize call has to be harmless. Designer may initialize a plugin more than
        // once.
        plugin->initialize(nullptr);
        plugin->initialize(nullptr);
        EXPECT_TRUE(plugin->isInitialized());

        QWidget form;
        // The widget is created under a form parent. It must keep that parent and report design
        // mode, which sets it apart from a control built at run time.
        QWidget* control = plugin->createWidget(&form);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), &form);
        EXPECT_TRUE(c.inDesignMode(control));
    }
}

} // namespace
} // namespace zelkora::controls
