/*
 * Builds the "Notifications" group as three tabs and keeps its widgets in step with the
 * notification settings and the outbox. The constructor creates and lays out every widget, then
 * calls load, which fills the fields from notify::ReadNoticeSettings and ReadVisitEventSettings
 * and ends with loadUndelivered. save turns every field into key/value pairs for one SaveSettings
 * call. The password is written only when m_passwordEdited is set; typing in the password field
 * sets that flag and load clears it. sendTest uses the fields as they stand, even unsaved, and
 * retrySelected retries the chosen outbox entries and then reloads the undelivered list.
 */
#include "settings/gui/notificationsgroup.h"

#include "devices/clock.h"
#include "foundation/message.h"
#include "notify/notice.h"
#include "notify/outbox.h"
#include "notify/transport.h"
#include "notify/visitevents.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/gui/jobprogress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// The edit is a child of `parent`, so it is deleted with the group; it gets its object name and
// accessible name before any layout places it.
QLineEdit* line(QWidget* parent, const char* name, const QString& accessible) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    return edit;
}

// Tab moves focus instead of inserting a tab character, and the height is capped at 70 pixels so
// each page can hold up to two of these boxes beside the other rows.
QPlainTextEdit* textBox(QWidget* parent, const char* name, const QString& accessible) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    edit->setTabChangesFocus(true);
    edit->setMaximumHeight(70);
    return edit;
}

// Reads one stored setting by its key, with `fallback` passed as the default; sendTest uses it to
// get the stored password when the field was not typed in.
QString stored(const char* key, const char* fallback = "") {
    return GetSetting(QLatin1String(key), QLatin1String(fallback));
}

// A label type as the desk's buttons show it; one without a title by its number.
QString typeTitle(int labelType) {
    // Setting keys number label types from 1, so t = 0 reads label 1's title; a title that is
    // blank or only spaces becomes "Label type 1".
    const QString title =
        GetSetting(cVRAXSettings::LabelKey(labelType + 1, cVRAXSettings::LabelField::Title))
            .trimmed();
    return title.isEmpty() ? QStringLiteral("Label type %1").arg(labelType + 1) : title;
}

} // namespace

// Members are initialised in their declaration order, and m_pages is declared before
// m_undeliveredPage, so m_pages already exists when the undelivered page is created with it as
// parent.
NotificationsGroup::NotificationsGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Notifications"), parent)
    , m_host(line(this, "txtNotifySmtpHost", QStringLiteral("Mail server")))
    , m_port(line(this, "txtNotifySmtpPort", QStringLiteral("Mail server port")))
    , m_security(new QComboBox(this))
    , m_user(line(this, "txtNotifySmtpUser", QStringLiteral("Mail server user")))
    , m_password(line(this, "txtNotifySmtpPassword", QStringLiteral("Mail server password")))
    , m_sender(line(this, "txtNotifySender", QStringLiteral("Sender address")))
    , m_caFile(line(this, "txtNotifySmtpCAFile", QStringLiteral("Mail server CA file")))
    , m_test(new QPushButton(QStringLiteral("Send test message"), this))
    , m_webhook(line(this, "txtNotifyWebhookUrl", QStringLiteral("Webhook address")))
    , m_format(new QComboBox(this))
    , m_subject(line(this, "txtNotifySubject", QStringLiteral("Notice subject")))
    , m_body(textBox(this, "txtNotifyBody", QStringLiteral("Notice text")))
    , m_notifyOnCheckOut(new QCheckBox(QStringLiteral("Tell the host at check-out too"), this))
    , m_checkOutSubject(
          line(this, "txtNotifyCheckOutSubject", QStringLiteral("Check-out notice subject")))
    , m_checkOutBody(
          textBox(this, "txtNotifyCheckOutBody", QStringLiteral("Check-out notice text")))
    , m_reception(line(this, "txtNotifyReception", QStringLiteral("Reception address")))
    , m_overstaySubject(
          line(this, "txtNotifyOverstaySubject", QStringLiteral("Overstay notice subject")))
    , m_overstayBody(textBox(this, "txtNotifyOverstayBody", QStringLiteral("Overstay notice text")))
    , m_undeliveredCaption(new QLabel(this))
    , m_undelivered(new QListWidget(this))
    , m_retry(new QPushButton(QStringLiteral("Send again"), this))
    , m_pages(new QTabWidget(this))
    , m_undeliveredPage(new QWidget(m_pages)) {
    setObjectName(QStringLiteral("fraNotifications"));
    m_host->setPlaceholderText(QStringLiteral("none: no e-mail"));
    // Accepts one to five digits and nothing else, so the typed value can be anything from 0 to
    // 99999; both save and sendTest read this same text.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,5}")), m_port));
    m_password->setEchoMode(QLineEdit::Password);
    m_caFile->setPlaceholderText(QStringLiteral("none: the system's authorities"));
    m_security->setObjectName(QStringLiteral("cmbNotifySmtpSecurity"));
    m_security->setAccessibleName(QStringLiteral("Mail server security"));
    // load sets the index by casting s.mail.security, and sendTest casts the index back to
    // MailSecurity, so this list must keep the enum's order; save, however, stores the item's
    // text.
    m_security->addItems(notify::MailSecurityTexts());
    m_test->setObjectName(QStringLiteral("cmdNotifyTest"));
    m_test->setAccessibleName(m_test->text());
    m_webhook->setPlaceholderText(QStringLiteral("none: no webhook"));
    m_format->setObjectName(QStringLiteral("cmbNotifyWebhookFormat"));
    m_format->setAccessibleName(QStringLiteral("Webhook format"));
    // load sets the index from s.webhookFormat, so this list must keep that enum's order; save
    // stores the visible text.
    m_format->addItems(notify::WebhookFormatTexts());
    m_notifyOnCheckOut->setObjectName(QStringLiteral("chkNotifyOnCheckOut"));
    m_notifyOnCheckOut->setAccessibleName(m_notifyOnCheckOut->text());
    m_reception->setPlaceholderText(QStringLiteral("none: reception is not told of overstays"));
    m_undelivered->setObjectName(QStringLiteral("lstUndeliveredNotices"));
    m_undelivered->setAccessibleName(QStringLiteral("Undelivered notices"));
    m_retry->setObjectName(QStringLiteral("cmdNotifyRetry"));
    m_retry->setAccessibleName(QStringLiteral("Send again the chosen undelivered notices"));

    // Pages, so the group fits a page of a 1024 x 768 screen. Sending: the mail server; the
    // webhook and the check-in notice's text. Who is told: per label type, and the check-out and
    // overstay notices. Undelivered: what could not be sent.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mail server:"), m_host);
    // The port and the security choice share one form row, with the port taking one part of the
    // width and the security combo two.
    auto* portAndSecurity = new QHBoxLayout;
    portAndSecurity->addWidget(m_port, 1);
    auto* securityCaption = new QLabel(QStringLiteral("Security:"), this);
    securityCaption->setBuddy(m_security);
    portAndSecurity->addWidget(securityCaption);
    portAndSecurity->addWidget(m_security, 2);
    form->addRow(QStringLiteral("Port:"), portAndSecurity);
    form->addRow(QStringLiteral("User:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Sender:"), m_sender);
    form->addRow(QStringLiteral("CA file:"), m_caFile);
    form->addRow(m_test);
    auto* notice = new QFormLayout;
    notice->addRow(QStringLiteral("Webhook:"), m_webhook);
    notice->addRow(QStringLiteral("Format:"), m_format);
    notice->addRow(QStringLiteral("Subject:"), m_subject);
    notice->addRow(QStringLiteral("Text:"), m_body);
    // These placeholders are only shown to the user; save stores the subject and text fields
    // through notify::EncodeTemplate.
    auto* placeholders = new QLabel(
        QStringLiteral("Placeholders: {VisitorName} {Company} {Host} {Desk} {Time} {LabelType}"),
        this);
    placeholders->setWordWrap(true);
    notice->addRow(placeholders);
    auto* overstay = new QFormLayout;
    overstay->addRow(m_notifyOnCheckOut);
    overstay->addRow(QStringLiteral("Check-out subject:"), m_checkOutSubject);
    overstay->addRow(QStringLiteral("Check-out text:"), m_checkOutBody);
    overstay->addRow(QStringLiteral("Reception:"), m_reception);
    overstay->addRow(QStringLiteral("Overstay subject:"), m_overstaySubject);
    overstay->addRow(QStringLiteral("Overstay text:"), m_overstayBody);
    // A row per label type, by its title: telling the host, sending the photo, its length.
    auto* types = new QGridLayout;
    types->addWidget(new QLabel(QStringLiteral("Label type"), this), 0, 0);
    types->addWidget(new QLabel(QStringLiteral("Tell host"), this), 0, 1);
    types->addWidget(new QLabel(QStringLiteral("Photo"), this), 0, 2);
    types->addWidget(new QLabel(QStringLiteral("Expected length"), this), 0, 3);
    // Row 0 holds the headings, so label type t sits in grid row t + 1. The title, minutes, host
    // and photo widgets are appended to their lists in index order, so load and save can reach
    // type t's widgets with at(t).
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("lblNotifyType%1").arg(t + 1));
        types->addWidget(title, t + 1, 0);
        m_typeTitles << title;
        auto* minutes = new QSpinBox(this);
        minutes->setObjectName(QStringLiteral("spnExpectedMinutes%1").arg(t + 1));
        minutes->setAccessibleName(
            QStringLiteral("Label type %1: expected length in minutes").arg(t + 1));
        // A week at most; 0 tells of no overstay.
        minutes->setRange(0, 7 * 24 * 60);
        minutes->setSuffix(QStringLiteral(" min"));
        minutes->setSpecialValueText(QStringLiteral("none"));
        types->addWidget(minutes, t + 1, 3);
        m_expectedMinutes << minutes;
        auto* notify = new QCheckBox(this);
        notify->setObjectName(QStringLiteral("chkNotifyHost%1").arg(t + 1));
        notify->setAccessibleName(QStringLiteral("Label type %1: tell host").arg(t + 1));
        auto* photo = new QCheckBox(this);
        photo->setObjectName(QStringLiteral("chkNotifyPhoto%1").arg(t + 1));
        photo->setAccessibleName(QStringLiteral("Label type %1: include photo").arg(t + 1));
        types->addWidget(notify, t + 1, 1, Qt::AlignCenter);
        types->addWidget(photo, t + 1, 2, Qt::AlignCenter);
        m_notifyHost << notify;
        m_includePhoto << photo;
    }
    m_pages->setObjectName(QStringLiteral("tabNotifications"));
    // Each tab gets a new widget with two columns of equal stretch, and the left and right layouts
    // are moved into that widget.
    const auto page = [this](const QString& caption, QLayout* left, QLayout* right) {
        auto* widget = new QWidget(m_pages);
        auto* columns = new QHBoxLayout(widget);
        columns->setSpacing(12);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        m_pages->addTab(widget, caption);
    };
    page(QStringLiteral("Sending"), form, notice);
    page(QStringLiteral("Who Is Told"), types, overstay);
    // The undelivered page is built apart from the others and kept in a member, so loadUndelivered
    // can bring it to the front.
    m_undeliveredPage->setObjectName(QStringLiteral("pagUndelivered"));
    auto* undelivered = new QVBoxLayout(m_undeliveredPage);
    m_undeliveredCaption->setWordWrap(true);
    undelivered->addWidget(m_undeliveredCaption);
    undelivered->addWidget(m_undelivered, 1);
    undelivered->addWidget(m_retry, 0, Qt::AlignLeft);
    m_pages->addTab(m_undeliveredPage, QStringLiteral("Undelivered"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);

    // Only typing emits textEdited; the setText call in load does not, so the stored password is
    // overwritten only after the user has typed in this field.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_test, &QPushButton::clicked, this, &NotificationsGroup::sendTest);
    connect(m_retry, &QPushButton::clicked, this, &NotificationsGroup::retrySelected);
    // Called last, once every widget and list entry exists, because load indexes all four per-type
    // lists.
    load();
}

void NotificationsGroup::load() {
    const notify::NoticeSettings s = notify::ReadNoticeSettings();
    m_host->setText(s.mail.host);
    m_port->setText(QString::number(s.mail.port));
    m_security->setCurrentIndex(static_cast<int>(s.mail.security));
    m_user->setText(s.mail.user);
    // Shown only as dots, and only when one is stored.
    m_password->setText(s.mail.password);
    // Cleared after every load, so a reload throws away an earlier edit's claim on the stored
    // password.
    m_passwordEdited = false;
    m_sender->setText(s.mail.sender);
    m_caFile->setText(s.mail.caFile);
    m_webhook->setText(s.webhookUrl);
    m_format->setCurrentIndex(static_cast<int>(s.webhookFormat));
    m_subject->setText(s.subject);
    m_body->setPlainText(s.body);
    const notify::VisitEventSettings events = notify::ReadVisitEventSettings();
    m_notifyOnCheckOut->setChecked(events.notifyOnCheckOut);
    m_checkOutSubject->setText(events.checkOutSubject);
    m_checkOutBody->setPlainText(events.checkOutBody);
    m_reception->setText(events.reception);
    m_overstaySubject->setText(events.overstaySubject);
    m_overstayBody->setPlainText(events.overstayBody);
    // Titles are read again on each load, so renamed label types show their new names.
    // QSpinBox::setValue clamps a stored minutes value into the range 0 to 10080.
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        m_typeTitles.at(t)->setText(typeTitle(t));
        m_expectedMinutes.at(t)->setValue(events.expectedMinutes[static_cast<size_t>(t)]);
        m_notifyHost.at(t)->setChecked(s.notifyHost[static_cast<size_t>(t)]);
        m_includePhoto.at(t)->setChecked(s.includePhoto[static_cast<size_t>(t)]);
    }
    // Comes last because it may switch the visible tab to the undelivered page.
    loadUndelivered();
}

// Clears and rebuilds the list on every call. If the outbox cannot be read, the caption shows the
// reason, the list stays empty and the retry button is disabled.
void NotificationsGroup::loadUndelivered() {
    m_undelivered->clear();
    QList<notify::NoticeEntry> failed;
    if (StationError e = notify::UndeliveredNotices(&failed); e.isError()) {
        m_undeliveredCaption->setText(QStringLiteral("Undelivered notices cannot be read: ") +
                                      e.description);
        m_retry->setEnabled(false);
        return;
    }
    m_undeliveredCaption->setText(
        failed.isEmpty()
            ? QStringLiteral("Every notice was delivered.")
            : QStringLiteral("Notices that could not be delivered: %1").arg(failed.size()));
    for (const notify::NoticeEntry& n : std::as_const(failed)) {
        // The three-argument arg fills %1, %2 and %3, the next arg fills %4 (the lowest
        // placeholder left) and the last fills %5, giving "<created>  <kind> to <recipient> after
        // 3 attempts: <lastError>".
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2 to %3 after %4 attempts: %5")
                                             .arg(n.created, n.kind, n.recipient)
                                             .arg(n.attempts)
                                             .arg(n.lastError),
                                         m_undelivered);
        // The notice's id is stored on the item, and retrySelected reads it back with toLongLong.
        item->setData(Qt::UserRole, n.id);
    }
    m_retry->setEnabled(!failed.isEmpty());
    // What could not be delivered is what the administrator must see first.
    if (!failed.isEmpty())
        m_pages->setCurrentWidget(m_undeliveredPage);
}

void NotificationsGroup::retrySelected() {
    // Works through the selection in list order. The first RetryNotice error is shown and stops
    // the rest, and the list is reloaded whether or not every retry succeeded.
    const QList<QListWidgetItem*> picked = m_undelivered->selectedItems();
    for (const QListWidgetItem* item : picked) {
        if (StationError e =
                notify::RetryNotice(item->data(Qt::UserRole).toLongLong(), Clock::current().now());
            e.isError()) {
            ShowMessage(e.description, MsgOk | MsgExclamation, {}, true);
            break;
        }
    }
    loadUndelivered();
}

// Collects every field into one list and hands it to SaveSettings in a single call. Plain text
// fields are trimmed. The template fields are not trimmed but pass through EncodeTemplate. Both
// combos are stored as their visible text, and check boxes as "1" or "0".
bool NotificationsGroup::save(QString* error) {
    QList<std::pair<QString, QString>> values{
        {QLatin1String(notify::kSmtpHostKey), m_host->text().trimmed()},
        {QLatin1String(notify::kSmtpPortKey), m_port->text().trimmed()},
        {QLatin1String(notify::kSmtpSecurityKey), m_security->currentText()},
        {QLatin1String(notify::kSmtpUserKey), m_user->text().trimmed()},
        {QLatin1String(notify::kSenderKey), m_sender->text().trimmed()},
        {QLatin1String(notify::kSmtpCaFileKey), m_caFile->text().trimmed()},
        {QLatin1String(notify::kWebhookUrlKey), m_webhook->text().trimmed()},
        {QLatin1String(notify::kWebhookFormatKey), m_format->currentText()},
        {QLatin1String(notify::kSubjectKey), notify::EncodeTemplate(m_subject->text())},
        {QLatin1String(notify::kBodyKey), notify::EncodeTemplate(m_body->toPlainText())},
        {QLatin1String(notify::kNotifyOnCheckOutKey),
         m_notifyOnCheckOut->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
        {QLatin1String(notify::kCheckOutSubjectKey),
         notify::EncodeTemplate(m_checkOutSubject->text())},
        {QLatin1String(notify::kCheckOutBodyKey),
         notify::EncodeTemplate(m_checkOutBody->toPlainText())},
        {QLatin1String(notify::kReceptionKey), m_reception->text().trimmed()},
        {QLatin1String(notify::kOverstaySubjectKey),
         notify::EncodeTemplate(m_overstaySubject->text())},
        {QLatin1String(notify::kOverstayBodyKey),
         notify::EncodeTemplate(m_overstayBody->toPlainText())},
    };
    // Three keys per label type, from key functions that take the 0-based index t.
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        values.append(
            {notify::ExpectedMinutesKey(t), QString::number(m_expectedMinutes.at(t)->value())});
        values.append({notify::NotifyHostKey(t), m_notifyHost.at(t)->isChecked()
                                                     ? QStringLiteral("1")
                                                     : QStringLiteral("0")});
        values.append({notify::NotifyPhotoKey(t), m_includePhoto.at(t)->isChecked()
                                                      ? QStringLiteral("1")
                                                      : QStringLiteral("0")});
    }
    // Left out unless typed in, so the stored password stays as it was. When it is written, it is
    // written untrimmed.
    if (m_passwordEdited)
        values.append({QLatin1String(notify::kSmtpPasswordKey), m_password->text()});
    return SaveSettings(values, error);
}

// Builds the server from the fields as they stand now, saved or not. An empty or non-numeric port
// reads as 0 through toInt, and the security value is the combo's index cast to MailSecurity.
void NotificationsGroup::sendTest() {
    notify::MailServer server;
    server.host = m_host->text().trimmed();
    server.port = m_port->text().toInt();
    server.security = static_cast<notify::MailSecurity>(m_security->currentIndex());
    server.user = m_user->text().trimmed();
    // A password typed since the last load wins; otherwise the stored one is read, because the
    // field's own text was set by load and not typed.
    server.password = m_passwordEdited ? m_password->text() : stored(notify::kSmtpPasswordKey);
    server.sender = m_sender->text().trimmed();
    server.caFile = m_caFile->text().trimmed();
    const notify::OutgoingMail mail{server.sender,
                                    {},
                                    QStringLiteral("Test message"),
                                    QStringLiteral("The reception desk can send notices."),
                                    {},
                                    {}};
    // On a worker: a server that does not answer holds the connection up to its timeout.
    const StationError error =
        RunUnderWaitCursor([server, mail](JobControl&) { return notify::SendMail(server, mail); });
    // The outcome is reported in a message box either way; on success the message names the sender
    // address.
    if (error.isError())
        ShowMessage(error.description, MsgOk | MsgExclamation, {}, true);
    else
        ShowMessage(QStringLiteral("The test message was sent to %1.").arg(server.sender),
                    MsgOk | MsgInformation, {}, true);
}

} // namespace zelkora
