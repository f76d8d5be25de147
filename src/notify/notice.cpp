/*
 * Builds and queues the notices of a visit. It reads the notification settings from the settings
 * store, fills the subject and body templates with a visit's facts and its host, and stores an
 * e-mail row, a webhook row or both through AddNotice. QueueNoticesOfVisit first finds the
 * recipient (through a lookup set with SetRecipientLookup, else the host directory), then reads
 * the settings and hands over to QueueVisitNotices. Templates are stored escaped on one line, so
 * EncodeTemplate and DecodeTemplate must stay inverse to each other. The recipient lookup is
 * process-wide state guarded by a mutex.
 */
#include "notify/notice.h"

#include "db/hosts.h"
#include "notify/outbox.h"
#include "settings/settingsstore.h"
#include "util/product.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace zelkora::notify {

namespace {

// The settings section, read once for a whole set of values.
class Section {
public:
    // The whole section is read once here; each text() call is then a lookup in memory, with the
    // fallback used only for a key that is absent.
    Section()
        : m_values(SettingsStore(QString::fromLatin1(kProgramTitle))
                       .readSection(QString::fromLatin1(kSettingsSection))) {}
    QString text(const QString& key, const QString& fallback = {}) const {
        return m_values.value(key, fallback);
    }
    QString text(const char* key, const char* fallback = "") const {
        return text(QLatin1String(key), QLatin1String(fallback));
    }
    // Only the exact text "1" counts as set; "true", "yes" or an absent key all read as false.
    bool flag(const QString& key) const { return text(key) == QLatin1String("1"); }

private:
    QHash<QString, QString> m_values;
};

// Maps a stored text to its position in `texts`. "TLS" in MailSecurityTexts() gives 2, while "tls"
// or an empty text gives `fallback`, because indexOf compares with case.
int choice(const QString& stored, const QStringList& texts, int fallback) {
    const qsizetype at = texts.indexOf(stored);
    return at < 0 ? fallback : static_cast<int>(at);
}

// Guards g_lookup, which is empty by default: RecipientOfVisit then asks the host directory.
QMutex g_lookupMutex;
RecipientLookup g_lookup;

QString timeText(const QDateTime& when) {
    // A fixed English locale keeps the AM/PM marker and the format the same whatever the system
    // locale is.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(when, QStringLiteral("yyyy-MM-dd h:mm AP"));
}

} // namespace

QString NotifyHostKey(int labelType) {
    // Label types count from 0 in code but from 1 in the keys: type 0 gives "Label1NotifyHost".
    return QStringLiteral("Label%1NotifyHost").arg(labelType + 1);
}

QString NotifyPhotoKey(int labelType) {
    return QStringLiteral("Label%1NotifyPhoto").arg(labelType + 1);
}

qsizetype CompanyQuestion(const QStringList& titles) {
    for (qsizetype q = 0; q < titles.size(); ++q) {
        // Case-insensitive substring match: {"Name", "Your Company"} gives 1.
        if (titles.at(q).contains(QLatin1String("company"), Qt::CaseInsensitive))
            return q;
    }
    return -1;
}

QStringList MailSecurityTexts() {
    return {QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")};
}

QStringList WebhookFormatTexts() {
    return {QStringLiteral("JSON"), QStringLiteral("Teams"), QStringLiteral("Slack")};
}

// A backslash becomes two backslashes, a line break becomes backslash and "n", and carriage
// returns are dropped. A CR LF pair therefore ends up as a single escaped break.
QString EncodeTemplate(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

QString DecodeTemplate(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        // Pairs are consumed from left to right, so an escaped backslash followed by "n" decodes
        // to a backslash and the letter n, not to a line break. A lone backslash at the very end
        // is kept as typed.
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            const QChar next = stored.at(++i);
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += c;
        }
    }
    return out;
}

NoticeSettings ReadNoticeSettings() {
    const Section section;
    const auto setting = [&section](const char* key, const char* fallback = "") {
        return section.text(key, fallback);
    };
    NoticeSettings s;
    s.mail.host = setting(kSmtpHostKey).trimmed();
    bool portOk = false;
    const int port = setting(kSmtpPortKey, "587").toInt(&portOk);
    // A port that is not a number or lies outside 1 to 65535 falls back to 587. An unknown
    // security text falls back to index 1 (STARTTLS), and an unknown webhook format to index 0
    // (JSON).
    s.mail.port = portOk && port > 0 && port < 65536 ? port : 587;
    s.mail.security = static_cast<MailSecurity>(
        choice(setting(kSmtpSecurityKey, "STARTTLS"), MailSecurityTexts(), 1));
    s.mail.user = setting(kSmtpUserKey);
    s.mail.password = setting(kSmtpPasswordKey);
    s.mail.sender = setting(kSenderKey).trimmed();
    s.mail.caFile = setting(kSmtpCaFileKey).trimmed();
    s.webhookUrl = setting(kWebhookUrlKey).trimmed();
    s.webhookFormat =
        static_cast<WebhookFormat>(choice(setting(kWebhookFormatKey), WebhookFormatTexts(), 0));
    s.subject = DecodeTemplate(setting(kSubjectKey, kDefaultSubject));
    // The default body is encoded before use as the fallback, so that decoding gives back its line
    // breaks exactly. The default subject holds no backslash or line break and can be decoded as
    // it is.
    s.body = DecodeTemplate(
        section.text(QLatin1String(kBodyKey), EncodeTemplate(QLatin1String(kDefaultBody))));
    for (int t = 0; t < kLabelTypes; ++t) {
        s.notifyHost[static_cast<size_t>(t)] = section.flag(NotifyHostKey(t));
        s.includePhoto[static_cast<size_t>(t)] = section.flag(NotifyPhotoKey(t));
    }
    bool attemptsOk = false;
    const int attempts = setting(kMaxAttemptsKey, "8").toInt(&attemptsOk);
    // Zero, a negative count or a text that is not a number falls back to 8 attempts.
    s.maxAttempts = attemptsOk && attempts > 0 ? attempts : 8;
    return s;
}

QString FillTemplate(const QString& text, const VisitFacts& facts,
                     const NoticeRecipient& recipient) {
    // Placeholders are tried in this order at each "{". Their values are computed once per call,
    // the time through timeText.
    const std::pair<const char*, QString> fields[] = {
        {"{VisitorName}", facts.visitorName}, {"{Company}", facts.company},
        {"{Host}", recipient.name},           {"{Desk}", facts.desk},
        {"{Time}", timeText(facts.time)},     {"{LabelType}", facts.labelTypeName},
    };
    // One pass from left to right: a value that looks like a placeholder stays as typed.
    QString out;
    qsizetype i = 0;
    // At a "{" the text at that point is compared with each placeholder; a match appends its value
    // and skips the whole key. Anything else copies one character. For "{Host}{Desk" the first
    // part becomes the recipient's name, and "{Desk" stays as typed because it lacks its "}".
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('{')) {
            for (const auto& [name, value] : fields) {
                const QLatin1String key(name);
                if (QStringView(text).mid(i).startsWith(key)) {
                    out += value;
                    i += key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

QByteArray WebhookPayload(WebhookFormat format, const QString& subject, const QString& body,
                          const VisitFacts& facts, const NoticeRecipient& recipient) {
    QJsonObject payload;
    switch (format) {
    case WebhookFormat::Slack:
        // Slack shows text between asterisks in bold, so the subject heads the message above the
        // body.
        payload[QStringLiteral("text")] = QStringLiteral("*%1*\n%2").arg(subject, body);
        break;
    case WebhookFormat::Teams:
        payload[QStringLiteral("@type")] = QStringLiteral("MessageCard");
        payload[QStringLiteral("@context")] = QStringLiteral("https://schema.org/extensions");
        payload[QStringLiteral("summary")] = subject;
        payload[QStringLiteral("title")] = subject;
        payload[QStringLiteral("text")] = body;
        break;
    case WebhookFormat::Json:
        payload[QStringLiteral("event")] = facts.event;
        payload[QStringLiteral("subject")] = subject;
        payload[QStringLiteral("text")] = body;
        payload[QStringLiteral("visitor")] = facts.visitorName;
        payload[QStringLiteral("company")] = facts.company;
        payload[QStringLiteral("host")] = recipient.name;
        payload[QStringLiteral("hostEmail")] = recipient.email;
        payload[QStringLiteral("desk")] = facts.desk;
        // The JSON format carries the ISO time for machines; the templates use the readable form
        // from timeText.
        payload[QStringLiteral("time")] = facts.time.toString(Qt::ISODate);
        payload[QStringLiteral("labelType")] = facts.labelTypeName;
        break;
    }
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

void SetRecipientLookup(RecipientLookup lookup) {
    const QMutexLocker lock(&g_lookupMutex);
    g_lookup = std::move(lookup);
}

std::optional<NoticeRecipient> RecipientOfVisit(qint32 visitId) {
    RecipientLookup lookup;
    {
        const QMutexLocker lock(&g_lookupMutex);
        // The function is copied under the lock and called after the lock is released, so the
        // mutex is never held while a lookup runs.
        lookup = g_lookup;
    }
    if (lookup)
        return lookup(visitId);
    // The host directory: the host the visit was linked to at check-in (one without an address
    // is still announced by the webhook).
    std::optional<db::VisitHost> host;
    // A directory error is treated like a visit with no host: nothing is queued. A host without an
    // address still gets a webhook notice.
    if (db::FindVisitHost(visitId, &host).isError() || !host)
        return std::nullopt;
    return NoticeRecipient{host->name, host->eMail.trimmed()};
}

StationError QueueVisitNotices(const NoticeSettings& settings, const VisitFacts& facts,
                               const NoticeRecipient& recipient, const QDateTime& now,
                               int* queued) {
    // Cleared first so every early return reports 0.
    if (queued)
        *queued = 0;
    // A label type outside 0 to 6, or one not set to notify its host, queues nothing and is no
    // error.
    if (facts.labelType < 0 || facts.labelType >= kLabelTypes ||
        !settings.notifyHost[static_cast<size_t>(facts.labelType)])
        return {};
    const QString subject = FillTemplate(settings.subject, facts, recipient);
    const QString body = FillTemplate(settings.body, facts, recipient);
    // An e-mail needs a mail host and a sender (configured()) as well as a recipient address that
    // is not blank.
    if (settings.mail.configured() && !recipient.email.trimmed().isEmpty()) {
        NewNotice mail;
        mail.visitId = facts.visitId;
        mail.kind = QLatin1String(kKindEmail);
        mail.recipient = recipient.email.trimmed();
        mail.recipientName = recipient.name;
        mail.subject = subject;
        mail.body = body;
        if (settings.includePhoto[static_cast<size_t>(facts.labelType)] &&
            !facts.photoJpeg.isEmpty()) {
            mail.attachment = facts.photoJpeg;
            mail.attachmentName = QStringLiteral("visitor.jpg");
        }
        // The first failing AddNotice returns at once, so after a failed e-mail row no webhook row
        // is tried.
        if (StationError e = AddNotice(mail, now); e.isError())
            return e;
        if (queued)
            ++*queued;
    }
    if (!settings.webhookUrl.isEmpty()) {
        NewNotice hook;
        hook.visitId = facts.visitId;
        hook.kind = QLatin1String(kKindWebhook);
        hook.recipient = settings.webhookUrl;
        hook.recipientName = recipient.name;
        hook.subject = subject;
        // The row's body holds the complete payload, which the sender posts as UTF-8 without
        // building it again.
        hook.body = QString::fromUtf8(
            WebhookPayload(settings.webhookFormat, subject, body, facts, recipient));
        if (StationError e = AddNotice(hook, now); e.isError())
            return e;
        if (queued)
            ++*queued;
    }
    return {};
}

StationError QueueNoticesOfVisit(const VisitFacts& facts, const QDateTime& now, int* queued) {
    if (queued)
        *queued = 0;
    const std::optional<NoticeRecipient> host = RecipientOfVisit(facts.visitId);
    if (!host)
        return {};
    // The settings are read only once a host has been found, so a visit without a host costs no
    // settings read.
    return QueueVisitNotices(ReadNoticeSettings(), facts, *host, now, queued);
}

} // namespace zelkora::notify
