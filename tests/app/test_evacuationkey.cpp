/*
 * Tests the F12 evacuation key. A fixture builds a MainWindow with injected dependencies and
 * replaces list-taking with a callback that records the owner widget and optionally runs
 * duringList. Each test then counts and compares the recorded owners: F12 on the window or a
 * focused child, F12 inside a modal entry dialog, the File menu action, repeated or modified keys,
 * a press during a list, and a press while the card reader's filter holds digits.
 */
#include "app/gui/evacuationkey.h"
#include "app/gui/mainwindow.h"
#include "app/home/homelayout.h"
#include "cards/gui/cardswipefilter.h"
#include "controls/vitrel/vitrel.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace zelkora {
namespace {

constexpr home::ScreenMetrics kDesignScreen{12195 - 150, 8945 - 150, 15, 15};

// The home screen with the evacuation list replaced by a record of who asked for it.
class EvacuationKeyTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        MainWindow::Dependencies deps;
        // The window takes its screen metrics from this callback.
        deps.screen = [] { return kDesignScreen; };
        deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
        deps.mayClose = [] { return true; };
        // Records the owner instead of taking a list, then runs duringList if a test set one.
        deps.takeEvacuationList = [this](QWidget* owner) {
            owners.append(owner);
            if (duringList)
                duringList();
        };
        window = std::make_unique<MainWindow>(deps);
        window->show();
        // The window is made active so key events reach it as they would the foreground window.
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        // The window is destroyed before the base fixture tears down the station.
        window.reset();
        StationTest::TearDown();
    }

    std::unique_ptr<MainWindow> window;
    // QPointer reads as null if an owner is destroyed, rather than dangling.
    QList<QPointer<QWidget>> owners;
    std::function<void()> duringList;
};

TEST_F(EvacuationKeyTest, F12OnTheHomeScreenTakesTheListOverIt) {
    // The window itself and a control of it with the focus.
    controls::Vitrel* button = window->pictureButton(0);
    button->setFocus();
    for (QWidget* target : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(button)}) {
        owners.clear();
        QTest::keyClick(target, Qt::Key_F12);
        ASSERT_EQ(owners.size(), 1) << target->objectName().toStdString();
        // The owner is the window even when the key was sent to its focused button.
        EXPECT_EQ(owners.at(0), window.get());
    }
}

TEST_F(EvacuationKeyTest, F12WhileAnEntryWindowIsOpenTakesTheListOverThatWindow) {
    QDialog entry(window.get());
    entry.setObjectName(QStringLiteral("frmLabelData"));
    auto* name = new QLineEdit(&entry);
    name->setObjectName(QStringLiteral("txtName"));
    auto* layout = new QVBoxLayout(&entry);
    layout->addWidget(name);
    // exec() blocks in the dialog's modal loop, so typing is queued with a zero timer to run
    // inside that loop. accept() then ends the loop.
    QTimer::singleShot(0, &entry, [&] {
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Ann"));
        QTest::keyClick(name, Qt::Key_F12);
        entry.accept();
    });
    entry.exec();

    ASSERT_EQ(owners.size(), 1);
    // The open entry dialog becomes the owner, not the home window.
    EXPECT_EQ(owners.at(0), &entry);
    // The key typed nothing into the entry; the typing before it stays.
    EXPECT_EQ(name->text(), QStringLiteral("Ann"));
}

TEST_F(EvacuationKeyTest, TheFileMenuEntryTakesTheListWithoutAPassword) {
    QAction* entry = window->findChild<QAction*>(QStringLiteral("mnuFileEvacuation"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text().startsWith(QStringLiteral("Evacuation List")));
    // The menu text shows the shortcut after a tab.
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral("\tF12")));
    entry->trigger();
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.at(0), window.get());
}

TEST_F(EvacuationKeyTest, OnePressIsOneListAndOtherKeysPass) {
    // A press while the list is shown (its preview is modal) does not stack a second list.
    duringList = [this] { QTest::keyClick(window.get(), Qt::Key_F12); };
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(owners.size(), 1);
    duringList = nullptr;

    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int lists;
    };
    // Auto-repeat, Shift and another function key take no list. Only a plain F12 takes one.
    for (const Case& c : {Case{"held down", Qt::Key_F12, Qt::NoModifier, true, 0},
                          Case{"with Shift", Qt::Key_F12, Qt::ShiftModifier, false, 0},
                          Case{"F11", Qt::Key_F11, Qt::NoModifier, false, 0},
                          Case{"F12", Qt::Key_F12, Qt::NoModifier, false, 1}}) {
        owners.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
        QApplication::sendEvent(window.get(), &press);
        EXPECT_EQ(owners.size(), c.lists) << c.what;
    }
}

TEST_F(EvacuationKeyTest, TheKeyLeavesACardBeingTypedAlone) {
    // As start-up arranges it: the card reader's filter installed after the home screen's.
    CardSwipeFilter* swipe = CardSwipeFilter::install(window.get(), [](int) { return QString(); });
    QTest::keyClicks(window.get(), QStringLiteral("0012"));
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(owners.size(), 1);
    // The digits typed before F12 remain in the card buffer, so the key neither cleared nor added
    // to them.
    EXPECT_EQ(swipe->cardSwipe().buffer(), QStringLiteral("0012"));
}

} // namespace
} // namespace zelkora
