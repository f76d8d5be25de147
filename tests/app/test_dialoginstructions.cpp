/*
 * Builds each of five dialogs through a factory, shows it, and checks its instruction or heading
 * label. The label must be visible, contain the expected phrase and sit above every visible
 * control that can take focus. The factory lets the first-day window be loaded before it is shown.
 */
#include "app/gui/passwordwindow.h"
#include "maintenance/gui/personaldatawindow.h"
#include "settings/gui/firstdaywindow.h"
#include "support/testenv.h"
#include "viewers/documentviewer.h"
#include "viewers/pictureviewer.h"

#include <QLabel>
#include <functional>
#include <memory>

namespace zelkora {
namespace {

class DialogInstructionsTest : public test::StationTest {};

// A kiosk without a window manager shows no titles: what a dialog asks for, or what it shows,
// stands inside it, above its controls.
TEST_F(DialogInstructionsTest, EachDialogSaysInsideWhatItIsFor) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* label;
        const char* says;
    } cases[] = {
        {"personal data", [] { return std::make_unique<PersonalDataWindow>(); }, "lblInstruction",
         "find one person's visits"},
        {"new password", [] { return std::make_unique<NewPasswordWindow>(); },
         "lblNewPasswordIntro", "new administrator password twice"},
        {"first day",
         [] {
             // Its services return an empty environment, meaning no printers, and load must
             // succeed before the dialog is returned.
             auto window = std::make_unique<FirstDayWindow>(
                 DefaultsWindowServices{[] { return DefaultsEnvironment{}; }});
             EXPECT_FALSE(window->load().isError());
             return window;
         },
         "lblInstruction", "company's name"},
        {"help document",
         [] { return std::make_unique<viewers::DocumentViewer>(QStringLiteral("Help General")); },
         "lblHeading", "Help General"},
        {"photos",
         [] { return std::make_unique<viewers::PictureViewer>(QStringLiteral("Photos")); },
         "lblHeading", "Photos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        // The dialog is shown so that visibility and mapped positions come from its laid-out
        // state.
        dialog->show();
        const auto* label = dialog->findChild<QLabel*>(QLatin1String(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(label->text().contains(QLatin1String(c.says))) << label->text().toStdString();
        // Above every other control of the dialog.
        const int top = label->mapTo(dialog.get(), QPoint(0, 0)).y();
        for (const QWidget* control : dialog->findChildren<QWidget*>()) {
            // Hidden controls and controls that cannot take focus are skipped, including labels
            // such as this one.
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus)
                continue;
            // Strictly lower, so a control level with the label fails.
            EXPECT_LT(top, control->mapTo(dialog.get(), QPoint(0, 0)).y())
                << control->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace zelkora
