/*
 * Checks two behaviours of the defaults window: a combo box or number box ignores the wheel until
 * it has the focus, and Cancel closes the window without saving. The fixture puts WheelGuard on
 * the application, then loads and shows a DefaultsWindow and waits until it is active, since the
 * focus checks need an active window. The prompter member records any message box the window would
 * show.
 */
#include "db/dbtestsupport.h"
#include "settings/gui/defaultswindow.h"
#include "settings/settingsstore.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"
#include "windowkit/wheelguard.h"
#include "windowkit/windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

using test::child;

class WheelAndCancelTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Installed before the window exists, so that every control is created with the guard
        // already on the application.
        WheelGuard::install(QCoreApplication::instance());
        window = std::make_unique<DefaultsWindow>();
        const StationError error = window->load();
        ASSERT_FALSE(error.isError()) << error;
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        window.reset();
        DatabaseTest::TearDown();
    }
    // One notch of the wheel towards the person, over `control`.
    static void wheelDown(QWidget* control) {
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        // An angle of -120 is one standard notch towards the person; the empty pixel delta leaves
        // only the angle, and sendEvent delivers it before returning.
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &wheel);
    }
    // A combo box gives its current index; any other control is read as a spin box.
    static int valueOf(QWidget* control) {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            return combo->currentIndex();
        return qobject_cast<QSpinBox*>(control)->value();
    }

    test::ScriptedPrompter prompter;
    std::unique_ptr<DefaultsWindow> window;
};

// A combo box or number box under the pointer while the settings scroll keeps its value; once a
// person has put the focus on it, the wheel changes it as before.
TEST_F(WheelAndCancelTest, TheWheelChangesOnlyTheFocusedControl) {
    QWidget* company = child<QLineEdit>(*window, "txtSchoolName");
    for (const char* name : {"cmbPaperSize", "cboAutoLogoutType", "txtKeepVisitsDays"}) {
        SCOPED_TRACE(name);
        auto* control = child<QWidget>(*window, name);
        ASSERT_NE(control, nullptr);
        // With wheel focus, the wheel would give the control the focus itself and the first check
        // could not hold.
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
        // Each start leaves one step of room: index 0 can move down the list, and minimum + 1 can
        // move down to the minimum.
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(0); // the wheel towards the person goes down the list
        else if (auto* number = qobject_cast<QSpinBox*>(control))
            number->setValue(number->minimum() + 1); // and a number down by one
        // Moving the focus to the text field makes sure the control starts without it.
        company->setFocus();
        const int before = valueOf(control);
        wheelDown(control);
        EXPECT_EQ(valueOf(control), before);

        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        wheelDown(control);
        EXPECT_NE(valueOf(control), before);
    }
}

TEST_F(WheelAndCancelTest, CancelDiscardsEveryEditAndIsAsLargeAsOk) {
    const QHash<QString, QString> before =
        SettingsStore(QStringLiteral("Zelkora")).readSection(QStringLiteral("Settings"));
    auto* cancel = child<QPushButton>(*window, "cmdCancel");
    auto* ok = child<QPushButton>(*window, "cmdOK");
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_GE(cancel->height(), kTouchHeight);
    EXPECT_GE(ok->height(), kTouchHeight);

    child<QLineEdit>(*window, "txtSchoolName")->setText(QStringLiteral("Acme"));
    child<QComboBox>(*window, "cmbPaperSize")->setCurrentIndex(1);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    QHash<QString, QString> after =
        SettingsStore(QStringLiteral("Zelkora")).readSection(QStringLiteral("Settings"));
    // Closing the window may store its position and size, so those four keys are dropped before
    // the comparison.
    for (const char* suffix : {"Left", "Top", "Width", "Height"})
        after.remove(QStringLiteral("frmDefaults") + QLatin1String(suffix));
    EXPECT_EQ(after, before);
    // An empty list means the window asked nothing, such as whether to keep the edits.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
} // namespace zelkora
