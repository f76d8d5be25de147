#include "settings/gui/notificationsgroup.h"

#include "devices/clock.h"
#include "foundation/message.h"
#include "notify/notice.h"
#include "notify/outbox.h"
#include "notify/transport.h"
#include "settings/settingsstore.h"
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

namespace zelkora {

namespace {

QLineEdit* line(QWidget* parent, const char* name, const QString& accessible) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessible);
    return edit;
}

QString stored(const char* key, const char* fallback = "") {
    return GetSetting(QLatin1String(key), QLatin1String(fallback));
}

} // namespace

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
    , m_body(new QPlainTextEdit(this))
    , m_undeliveredCaption(new QLabel(this))
    , m_undelivered(new QListWidget(this))
    , m_retry(new QPushButton(QStringLiteral("Send again"), this)) {
    setObjectName(QStringLiteral("fraNotifications"));
    m_host->setPlaceholderText(QStringLiteral("none: no e-mail"));
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,5}")), m_port));
    m_password->setEchoMode(QLineEdit::Password);
    m_caFile->setPlaceholderText(QStringLiteral("none: the system's authorities"));
    m_security->setObjectName(QStringLiteral("cmbNotifySmtpSecurity"));
    m_security->setAccessibleName(QStringLiteral("Mail server security"));
    m_security->addItems(notify::MailSecurityTexts());
    m_test->setObjectName(QStringLiteral("cmdNotifyTest"));
    m_test->setAccessibleName(m_test->text());
    m_webhook->setPlaceholderText(QStringLiteral("none: no webhook"));
    m_format->setObjectName(QStringLiteral("cmbNotifyWebhookFormat"));
    m_format->setAccessibleName(QStringLiteral("Webhook format"));
    m_format->addItems(notify::WebhookFormatTexts());
    m_body->setObjectName(QStringLiteral("txtNotifyBody"));
    m_body->setAccessibleName(QStringLiteral("Notice text"));
    m_body->setTabChangesFocus(true);
    m_body->setMaximumHeight(90);
    m_undelivered->setObjectName(QStringLiteral("lstUndeliveredNotices"));
    m_undelivered->setAccessibleName(QStringLiteral("Undelivered notices"));
    m_undelivered->setMaximumHeight(56);
    m_retry->setObjectName(QStringLiteral("cmdNotifyRetry"));
    m_retry->setAccessibleName(QStringLiteral("Send again the chosen undelivered notices"));

    // Two columns, so the group fits a page of a 1024 x 768 screen: the mail server and what
    // could not be delivered; the webhook, the notice's text and who is told per label type.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mail server:"), m_host);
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
    m_undeliveredCaption->setWordWrap(true);
    form->addRow(m_undeliveredCaption);
    form->addRow(m_undelivered);
    form->addRow(m_retry);
    auto* notice = new QFormLayout;
    notice->addRow(QStringLiteral("Webhook:"), m_webhook);
    notice->addRow(QStringLiteral("Format:"), m_format);
    notice->addRow(QStringLiteral("Subject:"), m_subject);
    notice->addRow(QStringLiteral("Text:"), m_body);
    auto* placeholders = new QLabel(
        QStringLiteral("Placeholders: {VisitorName} {Company} {Host} {Desk} {Time} {LabelType}"),
        this);
    placeholders->setWordWrap(true);
    notice->addRow(placeholders);
    // A column per label type, a row each for telling the host and sending the photo.
    auto* types = new QGridLayout;
    types->addWidget(new QLabel(QStringLiteral("Label type"), this), 0, 0);
    types->addWidget(new QLabel(QStringLiteral("Tell host"), this), 1, 0);
    types->addWidget(new QLabel(QStringLiteral("Photo"), this), 2, 0);
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        types->addWidget(new QLabel(QString::number(t + 1), this), 0, t + 1, Qt::AlignCenter);
        auto* notify = new QCheckBox(this);
        notify->setObjectName(QStringLiteral("chkNotifyHost%1").arg(t + 1));
        notify->setAccessibleName(QStringLiteral("Label type %1: tell host").arg(t + 1));
        auto* photo = new QCheckBox(this);
        photo->setObjectName(QStringLiteral("chkNotifyPhoto%1").arg(t + 1));
        photo->setAccessibleName(QStringLiteral("Label type %1: include photo").arg(t + 1));
        types->addWidget(notify, 1, t + 1, Qt::AlignCenter);
        types->addWidget(photo, 2, t + 1, Qt::AlignCenter);
        m_notifyHost << notify;
        m_includePhoto << photo;
    }
    notice->addRow(types);
    auto* columns = new QHBoxLayout(this);
    columns->setSpacing(12);
    columns->addLayout(form, 1);
    columns->addLayout(notice, 1);

    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_test, &QPushButton::clicked, this, &NotificationsGroup::sendTest);
    connect(m_retry, &QPushButton::clicked, this, &NotificationsGroup::retrySelected);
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
    m_passwordEdited = false;
    m_sender->setText(s.mail.sender);
    m_caFile->setText(s.mail.caFile);
    m_webhook->setText(s.webhookUrl);
    m_format->setCurrentIndex(static_cast<int>(s.webhookFormat));
    m_subject->setText(s.subject);
    m_body->setPlainText(s.body);
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        m_notifyHost.at(t)->setChecked(s.notifyHost[static_cast<size_t>(t)]);
        m_includePhoto.at(t)->setChecked(s.includePhoto[static_cast<size_t>(t)]);
    }
    loadUndelivered();
}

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
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2 to %3 after %4 attempts: %5")
                                             .arg(n.created, n.kind, n.recipient)
                                             .arg(n.attempts)
                                             .arg(n.lastError),
                                         m_undelivered);
        item->setData(Qt::UserRole, n.id);
    }
    m_retry->setEnabled(!failed.isEmpty());
}

void NotificationsGroup::retrySelected() {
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
    };
    for (int t = 0; t < notify::kLabelTypes; ++t) {
        values.append({notify::NotifyHostKey(t), m_notifyHost.at(t)->isChecked()
                                                     ? QStringLiteral("1")
                                                     : QStringLiteral("0")});
        values.append({notify::NotifyPhotoKey(t), m_includePhoto.at(t)->isChecked()
                                                      ? QStringLiteral("1")
                                                      : QStringLiteral("0")});
    }
    if (m_passwordEdited)
        values.append({QLatin1String(notify::kSmtpPasswordKey), m_password->text()});
    return SaveSettings(values, error);
}

void NotificationsGroup::sendTest() {
    notify::MailServer server;
    server.host = m_host->text().trimmed();
    server.port = m_port->text().toInt();
    server.security = static_cast<notify::MailSecurity>(m_security->currentIndex());
    server.user = m_user->text().trimmed();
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
    if (error.isError())
        ShowMessage(error.description, MsgOk | MsgExclamation, {}, true);
    else
        ShowMessage(QStringLiteral("The test message was sent to %1.").arg(server.sender),
                    MsgOk | MsgInformation, {}, true);
}

} // namespace zelkora
