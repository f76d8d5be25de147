#include "windowkit/focusreturn.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

// Waits until `window` is the active window, or gives up after a second of events.
bool becomesActive(QWidget* window) {
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
    }
    return QApplication::activeWindow() == window;
}

class FocusReturnTest : public ::testing::Test {
protected:
    void SetUp() override { FocusReturn::install(qApp); }
};

TEST_F(FocusReturnTest, InstallingTwiceKeepsOneFilter) {
    EXPECT_EQ(FocusReturn::install(qApp), FocusReturn::install(qApp));
    EXPECT_EQ(qApp->findChildren<FocusReturn*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Without a window manager the keyboard goes wherever the pointer is once a dialog closes; here
// another window takes it while the nested dialogs are open. Closing each dialog gives the
// keyboard back to the one that opened it.
TEST_F(FocusReturnTest, ClosingANestedDialogActivatesItsOpener) {
    QWidget home;
    home.setObjectName(QStringLiteral("home"));
    home.resize(400, 300);
    home.show();
    home.activateWindow();
    ASSERT_TRUE(becomesActive(&home));

    QWidget elsewhere;
    elsewhere.setObjectName(QStringLiteral("elsewhere"));
    elsewhere.resize(100, 100);
    elsewhere.show();

    QDialog outer(&home);
    outer.setObjectName(QStringLiteral("outer"));
    auto* outerField = new QLineEdit(&outer);
    new QVBoxLayout(&outer);
    outer.layout()->addWidget(outerField);
    QDialog inner(&outer);
    inner.setObjectName(QStringLiteral("inner"));

    QWidget* activeAfterInner = nullptr;
    QTimer::singleShot(0, &outer, [&] {
        // The inner dialog opens over the outer one, the pointer's window takes the keyboard,
        // then the inner dialog closes.
        QTimer::singleShot(0, &inner, [&] {
            elsewhere.activateWindow();
            becomesActive(&elsewhere);
            inner.accept();
        });
        inner.exec();
        becomesActive(&outer);
        activeAfterInner = QApplication::activeWindow();
        elsewhere.activateWindow();
        becomesActive(&elsewhere);
        outer.accept();
    });
    outer.exec();

    EXPECT_EQ(activeAfterInner, &outer);
    EXPECT_TRUE(becomesActive(&home));
    EXPECT_EQ(QApplication::activeWindow(), &home);
}

// A list's pop-up closing is no dialog: the list's window keeps the keyboard, nothing else is
// activated.
TEST_F(FocusReturnTest, APopUpClosingActivatesNothingElse) {
    QWidget home;
    home.resize(300, 200);
    home.show();
    QDialog dialog(&home);
    auto* list = new QComboBox(&dialog);
    list->addItems({QStringLiteral("one"), QStringLiteral("two")});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(becomesActive(&dialog));
    list->showPopup();
    QApplication::processEvents();
    list->hidePopup();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
}

} // namespace
} // namespace zelkora
