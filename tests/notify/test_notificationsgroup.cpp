// The Notifications group of Default Settings: what it writes, what it keeps back, and the
// undelivered notices it shows and queues again.
#include "db/dbtestsupport.h"
#include "notify/notice.h"
#include "notify/outbox.h"
#include "settings/gui/notificationsgroup.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace zelkora {
namespace {

template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Each test gets a fresh test::DatabaseTest fixture, so settings that save() writes can be read
// back in the same test with ReadNoticeSettings or GetSetting.
class NotificationsGroupTest : public test::DatabaseTest {};

TEST_F(NotificationsGroupTest, SavedSettingsReadBackAsTheSenderUsesThem) {
    NotificationsGroup group;
    // The host is entered with spaces around it, but the read-back expects "mail.example.test", so
    // the spaces are trimmed between the box and the sender.
    child<QLineEdit>(group, "txtNotifySmtpHost")->setText(QStringLiteral(" mail.example.test "));
    child<QLineEdit>(group, "txtNotifySmtpPort")->setText(QStringLiteral("465"));
    // The combo's text "TLS" is expected to come back as MailSecurity::Tls.
    child<QComboBox>(group, "cmbNotifySmtpSecurity")->setCurrentText(QStringLiteral("TLS"));
    child<QLineEdit>(group, "txtNotifySender")->setText(QStringLiteral("desk@example.test"));
    // The password is typed with key clicks rather than setText, because only a password typed
    // into the box replaces a stored one (see the next test).
    QTest::keyClicks(child<QLineEdit>(group, "txtNotifySmtpPassword"), QStringLiteral("pw"));
    child<QLineEdit>(group, "txtNotifyWebhookUrl")->setText(QStringLiteral("https://hooks.test/x"));
    child<QComboBox>(group, "cmbNotifyWebhookFormat")->setCurrentText(QStringLiteral("Slack"));
    // The body holds a real line break followed by a literal backslash and n. Both must come back
    // unchanged, so storage must not confuse the two.
    child<QPlainTextEdit>(group, "txtNotifyBody")
        ->setPlainText(QStringLiteral("Hi {Host},\nC:\\n"));
    // The checkboxes are numbered by label type from 1. Host boxes 3 and 5 land at indexes 2 and 4
    // of the seven-entry array read back, and photo box 3 lands at index 2.
    child<QCheckBox>(group, "chkNotifyHost3")->setChecked(true);
    child<QCheckBox>(group, "chkNotifyPhoto3")->setChecked(true);
    child<QCheckBox>(group, "chkNotifyHost5")->setChecked(true);
    QString why;
    ASSERT_TRUE(group.save(&why)) << why.toStdString();

    const notify::NoticeSettings s = notify::ReadNoticeSettings();
    EXPECT_EQ(s.mail.host, QStringLiteral("mail.example.test"));
    EXPECT_EQ(s.mail.port, 465);
    EXPECT_EQ(s.mail.security, notify::MailSecurity::Tls);
    EXPECT_EQ(s.mail.password, QStringLiteral("pw"));
    EXPECT_EQ(s.webhookFormat, notify::WebhookFormat::Slack);
    EXPECT_EQ(s.body, QStringLiteral("Hi {Host},\nC:\\n"));
    // There are seven label types, each at index type number minus one. Types 3 and 5 tell their
    // host, and only type 3 attaches a photo.
    const std::array<bool, 7> host{false, false, true, false, true, false, false};
    const std::array<bool, 7> photo{false, false, true, false, false, false, false};
    EXPECT_EQ(s.notifyHost, host);
    EXPECT_EQ(s.includePhoto, photo);
}

TEST_F(NotificationsGroupTest, AStoredPasswordIsKeptUnlessRetyped) {
    // A password is stored before the group is built, so the group opens over an existing one.
    ASSERT_TRUE(SaveSetting(QStringLiteral("NotifySmtpPassword"), QStringLiteral("kept")));
    {
        NotificationsGroup group;
        child<QLineEdit>(group, "txtNotifySmtpHost")->setText(QStringLiteral("mail.test"));
        // Changed without a keystroke in the box: not the administrator's word.
        child<QLineEdit>(group, "txtNotifySmtpPassword")->setText(QStringLiteral("other"));
        QString why;
        // save() is expected to succeed while leaving the stored password as it was, since no key
        // was pressed in the box.
        ASSERT_TRUE(group.save(&why));
    }
    EXPECT_EQ(GetSetting(QStringLiteral("NotifySmtpPassword")), QStringLiteral("kept"));
    // A separate group is built here only to check that the password box masks its text.
    EXPECT_EQ(child<QLineEdit>(*std::make_unique<NotificationsGroup>(), "txtNotifySmtpPassword")
                  ->echoMode(),
              QLineEdit::Password);
}

TEST_F(NotificationsGroupTest, UndeliveredNoticesAreListedAndSentAgain) {
    // One time is used for adding, claiming and failing, so the notice is due at once and its
    // failure is recorded at that same time.
    const QDateTime now(QDate(2026, 5, 6), QTime(9, 0));
    ASSERT_FALSE(notify::AddNotice({std::nullopt,
                                    QLatin1String(notify::kKindEmail),
                                    QStringLiteral("hal@example.test"),
                                    {},
                                    QStringLiteral("S"),
                                    QStringLiteral("B"),
                                    {},
                                    {}},
                                   now)
                     .isError());
    QList<notify::ClaimedNotice> claimed;
    // Claims at most 5 due notices and holds them for 60 seconds. Only the notice just added can
    // be due.
    ASSERT_FALSE(notify::ClaimDueNotices(now, 5, std::chrono::seconds(60), &claimed).isError());
    ASSERT_EQ(claimed.size(), 1);
    // Records the claimed notice's attempt as failed with the server's reply. The group is then
    // expected to list it as undelivered with that reply.
    ASSERT_FALSE(notify::MarkNoticeAttemptFailed(claimed.first().id, 1, 1,
                                                 QStringLiteral("550 no such user"), now)
                     .isError());

    NotificationsGroup group;
    // Shown as Default Settings shows it: the undelivered notices' page comes first.
    group.show();
    // Lets pending events run after show(), so the list's visibility is settled before isVisible
    // is checked.
    QApplication::processEvents();
    auto* list = child<QListWidget>(group, "lstUndeliveredNotices");
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    // A row's text must carry both the recipient and the last error.
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("hal@example.test")));
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("550 no such user")));
    // The retry button acts on the selected rows, so the row is selected before the click.
    list->item(0)->setSelected(true);
    QTest::mouseClick(child<QPushButton>(group, "cmdNotifyRetry"), Qt::LeftButton);
    // After the retry the row leaves the list at once, and the outbox's only row reads queued
    // again.
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Status FROM NoticeOutbox")).value(0).toString(),
              QLatin1String(notify::kStatusQueued));
}

} // namespace
} // namespace zelkora
