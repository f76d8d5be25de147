#pragma once

#include "notify/notice.h"
#include "util/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zelkora::notify {

// One e-mail as it goes out.
struct OutgoingMail {
    QString to;
    QString toName;
    QString subject;
    QString body; // plain text
    QByteArray attachment;
    QString attachmentName; // a JPEG picture when set
};

// The message as the mail server receives it (RFC 5322, MIME): headers with their non-ASCII text
// encoded, a UTF-8 text part and the picture, base64 encoded, CR LF line ends.
QByteArray ComposeMail(const MailServer& server, const OutgoingMail& mail, const QDateTime& date,
                       const QString& messageId);

// Hands `mail` to the mail server with the chosen security (STARTTLS demanded, not just
// offered, when chosen) and sign-in; the server's answer when it does not take the message.
// Blocks for up to a minute: call it on a worker thread.
[[nodiscard]] StationError SendMail(const MailServer& server, const OutgoingMail& mail);

// POSTs `json` to `url`; any answer but 2xx is an error naming the status. Blocks: worker only.
[[nodiscard]] StationError PostWebhook(const QString& url, const QByteArray& json);

} // namespace zelkora::notify
