#pragma once

#include "util/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace zelkora::notify {

// Who is told of a visit: the host the visitor came to see.
struct NoticeRecipient {
    QString name;
    QString email;
};

// What a notice may say about a visit. The photo is given only when the label type allows it.
struct VisitFacts {
    qint32 visitId = 0;
    QString visitorName;
    QString company;
    QString desk;
    QDateTime time;
    int labelType = 0; // 0 to 6
    QString labelTypeName;
    QByteArray photoJpeg;                      // empty: no photo
    QString event = QStringLiteral("checkin"); // the JSON webhook's "event"
};

// Which of a label type's question titles asks for the company (the first naming one), or -1.
qsizetype CompanyQuestion(const QStringList& titles);

enum class MailSecurity { None, StartTls, Tls };
enum class WebhookFormat { Json, Teams, Slack };

struct MailServer {
    QString host; // empty: no e-mail is sent
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user; // empty: no sign-in
    QString password;
    QString sender;
    QString caFile; // empty: the system's certificate authorities
    bool configured() const { return !host.isEmpty() && !sender.isEmpty(); }
};

inline constexpr int kLabelTypes = 7;

// The notification settings of this desk (the settings store, keys "Notify...").
struct NoticeSettings {
    MailServer mail;
    QString webhookUrl; // empty: no webhook
    WebhookFormat webhookFormat = WebhookFormat::Json;
    QString subject;
    QString body;
    std::array<bool, kLabelTypes> notifyHost{};
    std::array<bool, kLabelTypes> includePhoto{};
    int maxAttempts = 8;
};

// The settings store keys, and the texts a new desk starts with.
inline constexpr char kSmtpHostKey[] = "NotifySmtpHost";
inline constexpr char kSmtpPortKey[] = "NotifySmtpPort";
inline constexpr char kSmtpSecurityKey[] = "NotifySmtpSecurity";
inline constexpr char kSmtpUserKey[] = "NotifySmtpUser";
inline constexpr char kSmtpPasswordKey[] = "NotifySmtpPassword";
inline constexpr char kSmtpCaFileKey[] = "NotifySmtpCAFile";
inline constexpr char kSenderKey[] = "NotifySender";
inline constexpr char kWebhookUrlKey[] = "NotifyWebhookUrl";
inline constexpr char kWebhookFormatKey[] = "NotifyWebhookFormat";
inline constexpr char kSubjectKey[] = "NotifySubject";
inline constexpr char kBodyKey[] = "NotifyBody";
inline constexpr char kMaxAttemptsKey[] = "NotifyMaxAttempts";
// "Label<N>NotifyHost", "Label<N>NotifyPhoto" with N from 1 to 7.
QString NotifyHostKey(int labelType);
QString NotifyPhotoKey(int labelType);

inline constexpr char kDefaultSubject[] = "{VisitorName} has arrived to see you";
inline constexpr char kDefaultBody[] =
    "Hello {Host},\n\n{VisitorName} of {Company} checked in at {Desk} at {Time} ({LabelType}).\n";

// The choice texts of the security and webhook format settings, in enum order.
QStringList MailSecurityTexts();
QStringList WebhookFormatTexts();

NoticeSettings ReadNoticeSettings();
// The settings store holds one line per value: a template's line breaks are kept as "\n".
QString EncodeTemplate(const QString& text);
QString DecodeTemplate(const QString& stored);

// `text` with {VisitorName}, {Company}, {Host}, {Desk}, {Time} and {LabelType} filled in; an
// unknown placeholder stays as it is.
QString FillTemplate(const QString& text, const VisitFacts& facts,
                     const NoticeRecipient& recipient);

// The webhook payload of a notice in `format`: {"text":...} for Slack, a MessageCard for Teams,
// and for plain JSON the visit's fields by name.
QByteArray WebhookPayload(WebhookFormat format, const QString& subject, const QString& body,
                          const VisitFacts& facts, const NoticeRecipient& recipient);

// The host of a visit: by default the host directory's host linked to the visit, when it has an
// e-mail address. Replaceable for tests (an empty function restores the directory).
using RecipientLookup = std::function<std::optional<NoticeRecipient>(qint32 visitId)>;
void SetRecipientLookup(RecipientLookup lookup);
std::optional<NoticeRecipient> RecipientOfVisit(qint32 visitId);

// Queues the check-in notices of a visit (an e-mail when the desk has a mail server and the host
// an address, a webhook when one is set) in the caller's transaction, so the visit and its
// notices are stored together or not at all. Nothing when the label type does not notify its
// host. The photo goes only into e-mails, and only when the label type allows it. `queued` counts
// the rows written.
[[nodiscard]] StationError QueueVisitNotices(const NoticeSettings& settings,
                                             const VisitFacts& facts,
                                             const NoticeRecipient& recipient, const QDateTime& now,
                                             int* queued = nullptr);

// The same for a visit stored another way (a card swipe, an expected visitor) in the caller's
// transaction: its host asked of RecipientOfVisit(facts.visitId), this desk's settings read;
// nothing when the visit has no host.
[[nodiscard]] StationError QueueNoticesOfVisit(const VisitFacts& facts, const QDateTime& now,
                                               int* queued = nullptr);

} // namespace zelkora::notify
