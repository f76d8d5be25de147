// The Notifications group's label-type rows and the settings of check-out and overstay notices.
#include "db/dbtestsupport.h"
#include "notify/visitevents.h"
#include "settings/gui/notificationsgroup.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace zelkora {
namespace {

// Finds a descendant widget by object name. This version takes a QString, so names can be built at
// run time. A missing widget is reported as a non-fatal failure naming it, and nullptr is
// returned.
template <typename T>
T* child(QWidget& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

class NotifyEventsGroupTest : public test::DatabaseTest {};

TEST_F(NotifyEventsGroupTest, LabelTypeRowsShowTheTypesTitles) {
    using Field = cVRAXSettings::LabelField;
    // Type 1 gets a title, and type 3 gets only spaces, which the group treats as having no title.
    ASSERT_TRUE(SaveSettings({{cVRAXSettings::LabelKey(1, Field::Title), QStringLiteral("Visitor")},
                              {cVRAXSettings::LabelKey(3, Field::Title), QStringLiteral("  ")}}));
    NotificationsGroup group;
    EXPECT_EQ(child<QLabel>(group, QStringLiteral("lblNotifyType1"))->text(),
              QStringLiteral("Visitor"));
    // A type without a title is named by its number.
    EXPECT_EQ(child<QLabel>(group, QStringLiteral("lblNotifyType3"))->text(),
              QStringLiteral("Label type 3"));
}

TEST_F(NotifyEventsGroupTest, CheckOutAndOverstaySettingsReadBackAsTheNoticesUseThem) {
    {
        NotificationsGroup group;
        // A new desk shows the texts it starts with, and tells no overstay.
        EXPECT_EQ(child<QLineEdit>(group, QStringLiteral("txtNotifyCheckOutSubject"))->text(),
                  QLatin1String(notify::kDefaultCheckOutSubject));
        // Zero minutes for type 2 means no overstay notice. A new desk starts at zero.
        EXPECT_EQ(child<QSpinBox>(group, QStringLiteral("spnExpectedMinutes2"))->value(), 0);
        child<QCheckBox>(group, QStringLiteral("chkNotifyOnCheckOut"))->setChecked(true);
        // The spaces around the reception address are expected to be gone when the setting is read
        // back.
        child<QLineEdit>(group, QStringLiteral("txtNotifyReception"))
            ->setText(QStringLiteral(" front@example.test "));
        // The overstay body has a real line break and a backslash, and both must survive storage
        // as typed.
        child<QPlainTextEdit>(group, QStringLiteral("txtNotifyOverstayBody"))
            ->setPlainText(QStringLiteral("Still here:\n{VisitorName} \\ {Host}"));
        // The spin box for type 2 fills index 1 of expectedMinutes, as the array checked below
        // shows.
        child<QSpinBox>(group, QStringLiteral("spnExpectedMinutes2"))->setValue(90);
        QString why;
        // The group is destroyed at the closing brace, so what follows reads only what save()
        // stored.
        ASSERT_TRUE(group.save(&why)) << why.toStdString();
    }
    const notify::VisitEventSettings s = notify::ReadVisitEventSettings();
    EXPECT_TRUE(s.notifyOnCheckOut);
    EXPECT_EQ(s.reception, QStringLiteral("front@example.test"));
    // The check-out body was never edited, so it reads back as the default text.
    EXPECT_EQ(s.checkOutBody, QLatin1String(notify::kDefaultCheckOutBody));
    EXPECT_EQ(s.overstayBody, QStringLiteral("Still here:\n{VisitorName} \\ {Host}"));
    const std::array<int, 7> minutes{0, 90, 0, 0, 0, 0, 0};
    EXPECT_EQ(s.expectedMinutes, minutes);
    // A second group built from storage must show the saved check-box and minutes.
    NotificationsGroup reopened;
    EXPECT_TRUE(child<QCheckBox>(reopened, QStringLiteral("chkNotifyOnCheckOut"))->isChecked());
    EXPECT_EQ(child<QSpinBox>(reopened, QStringLiteral("spnExpectedMinutes2"))->value(), 90);
}

TEST_F(NotifyEventsGroupTest, AnExpectedLengthThatIsNoPositiveNumberTellsOfNoOverstay) {
    // Each case pairs the stored text with the minutes it should read as. Spaces around a number
    // are ignored. Zero, a negative number, a word and empty text all read as 0, which means no
    // overstay notice.
    const std::pair<const char*, int> cases[] = {{"45", 45}, {" 45 ", 45}, {"0", 0},
                                                 {"-5", 0},  {"ten", 0},   {"", 0}};
    for (const auto& [stored, minutes] : cases) {
        SCOPED_TRACE(stored);
        // Every case overwrites the same key, so each read sees only the current case's text.
        ASSERT_TRUE(SaveSetting(notify::ExpectedMinutesKey(4), QLatin1String(stored)));
        EXPECT_EQ(notify::ReadVisitEventSettings().expectedMinutes[4], minutes);
    }
}

} // namespace
} // namespace zelkora
