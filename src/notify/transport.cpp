/*
 * Carries notices out through libcurl. SendMail builds a MIME message with ComposeMail and uploads
 * it over SMTP or SMTPS; PostWebhook POSTs JSON over HTTP or HTTPS. Both first check their inputs
 * and return a kErrNoticeNotSent error with a readable reason instead of trying. They then share
 * curl setup through setCommonOptions, and curlFailure turns curl's codes into text. SendMail
 * keeps one open SMTP handle per thread, keyed by server and sign-in, and sends a message once
 * more on a fresh connection when a reused one gave no answer.
 */
#include "notify/transport.h"

#include "util/errorcodes.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace zelkora::notify {

namespace {

// The source named in every error this file returns.
constexpr char kSource[] = "Notifications";
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

StationError notSent(const QString& why) {
    return {kErrNoticeNotSent, why, QLatin1String(kSource)};
}

// std::call_once makes the process-wide curl init run once, even when senders on several threads
// reach it together; both transports call it before making a handle.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters for std::unique_ptr, so a handle or header list is freed on every return path.
struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// A header's text on one line: a line break in a name or subject would start a header of its own.
QString oneLine(const QString& text) {
    // Each CR or LF becomes a space, then the ends are trimmed; for example, "Ann\nLee" becomes
    // "Ann Lee".
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.trimmed();
}

// RFC 2047 for text that is not plain ASCII.
QByteArray headerText(const QString& text) {
    const QString line = oneLine(text);
    bool ascii = true;
    // Any character outside 0x20 to 0x7e makes the whole line an encoded word of base64 UTF-8;
    // otherwise the line goes as Latin-1 bytes.
    for (const QChar c : line)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii)
        return line.toLatin1();
    return QByteArrayLiteral("=?UTF-8?B?") + line.toUtf8().toBase64() + QByteArrayLiteral("?=");
}

QByteArray mailbox(const QString& name, const QString& address) {
    // Without a name, the header is the bare address.
    if (name.trimmed().isEmpty())
        return address.toLatin1();
    QString quoted = oneLine(name);
    // Backslashes are escaped before quotes, so the backslash added for a quote is not escaped
    // again. For example, Ann "A" becomes "Ann \"A\"".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QByteArray shown = headerText(quoted);
    // An encoded word goes without quotes, because RFC 2047 does not decode one inside a quoted
    // string.
    const QByteArray phrase = shown.startsWith("=?") ? shown : '"' + shown + '"';
    return phrase + " <" + address.toLatin1() + '>';
}

// An address the envelope and headers can carry as it is: ASCII, one "@", no spaces, brackets or
// line breaks.
bool plainAddress(const QString& address) {
    // For example, "a@b" passes, while "@b", "a@" and "a@@b" fail.
    if (address.count(QLatin1Char('@')) != 1 || address.startsWith(QLatin1Char('@')) ||
        address.endsWith(QLatin1Char('@')))
        return false;
    for (const QChar c : address) {
        // Space, control characters, non-ASCII, and < > , " are each refused.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

QByteArray wrapped(const QByteArray& base64) {
    QByteArray out;
    // Lines of 76 characters, each ending in CR LF, the last one too; for example, 200 characters
    // give lines of 76, 76 and 48.
    for (qsizetype at = 0; at < base64.size(); at += 76)
        out += base64.mid(at, 76) + kCrLf;
    return out;
}

QByteArray rfc2822Date(const QDateTime& date) {
    const QLocale c = QLocale::c();
    // The UTC offset in minutes; for example, 330 gives +0530 and -90 gives -0130.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps the day and month names in English, whatever the desk's language.
    return (c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

// `at` counts the bytes already handed to curl; `bytes` must outlive the transfer.
struct Reader {
    const QByteArray& bytes;
    qsizetype at = 0;
};

// Copies as much as curl's buffer holds. Once `at` reaches the end it returns 0, which ends the
// upload.
size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* reader = static_cast<Reader*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = reader->bytes.size() - reader->at;
    const qsizetype n = std::min(room, left);
    std::memcpy(buffer, reader->bytes.constData() + reader->at, static_cast<size_t>(n));
    reader->at += n;
    return static_cast<size_t>(n);
}

// Claims every byte of the response as handled, so curl does not fail on the body; the body is
// dropped.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Prefers curl's error buffer and falls back to the code's text; for example, an empty buffer with
// answer 550 gives the code's text followed by " (server answer 550)".
QString curlFailure(CURLcode code, const char* detail, long response) {
    QString why = QString::fromUtf8(detail).trimmed();
    if (why.isEmpty())
        why = QString::fromUtf8(curl_easy_strerror(code));
    if (response > 0)
        why += QStringLiteral(" (server answer %1)").arg(response);
    return why;
}

struct MailConnection {
    CurlHandle curl;
    // All six connection fields joined by newlines; a change in any one of them, the password
    // included, opens a new connection.
    QByteArray key; // the server and sign-in it is open to
};

// A webhook's address carries its secret in the path: messages name the host alone.
QString webhookHost(const QString& url) {
    return QUrl(url).host();
}

// What every transfer sets: where, which protocols only, no signals on the sender's thread, how
// long it may take, and where curl writes why it failed.
void setCommonOptions(CURL* c, const QByteArray& url, const char* protocols, long timeout,
                      char* detail) {
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
}

} // namespace

// The date and message id come in as arguments, so the same inputs give the same bytes, apart from
// the multipart boundary.
QByteArray ComposeMail(const MailServer& server, const OutgoingMail& mail, const QDateTime& date,
                       const QString& messageId) {
    QByteArray m;
    m += "Date: " + rfc2822Date(date) + kCrLf;
    // The sender goes without a display name.
    m += "From: " + mailbox({}, server.sender) + kCrLf;
    m += "To: " + mailbox(mail.toName, mail.to) + kCrLf;
    m += "Subject: " + headerText(mail.subject) + kCrLf;
    m += "Message-ID: <" + messageId.toLatin1() + '>' + kCrLf;
    m += "MIME-Version: 1.0" + kCrLf;
    QByteArray text = mail.body.toUtf8();
    // CR LF is first folded to LF and then every LF becomes CR LF; for example, "a\r\nb\nc"
    // becomes "a\r\nb\r\nc" with no doubled CR.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    const QByteArray textPart = "Content-Type: text/plain; charset=utf-8" + kCrLf +
                                "Content-Transfer-Encoding: base64" + kCrLf + kCrLf +
                                wrapped(text.toBase64());
    // Without an attachment the text part's own headers follow the top headers directly, making a
    // single-part message.
    if (mail.attachment.isEmpty())
        return m + textPart;
    // A fresh UUID each time. The underscore is not in the base64 alphabet, so no base64 line can
    // contain the boundary.
    const QByteArray boundary = "=_zelkora_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrLf + kCrLf;
    m += "--" + boundary + kCrLf + textPart;
    QString file = oneLine(mail.attachmentName);
    // Quotes are removed so the filename parameter stays one quoted string.
    file.remove(QLatin1Char('"'));
    m += "--" + boundary + kCrLf;
    // The visitor's photo is a JPEG; an invitation's code is a PNG.
    m += QByteArray(file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
                        ? "Content-Type: image/png"
                        : "Content-Type: image/jpeg") +
         kCrLf;
    m += "Content-Transfer-Encoding: base64" + kCrLf;
    m += "Content-Disposition: attachment; filename=\"" + headerText(file) + '"' + kCrLf + kCrLf;
    m += wrapped(mail.attachment.toBase64());
    // The closing delimiter, with its trailing "--", ends the multipart body.
    m += "--" + boundary + "--" + kCrLf;
    return m;
}

StationError SendMail(const MailServer& server, const OutgoingMail& mail) {
    // These checks run before curl is touched, so a bad setting never opens a connection.
    if (!server.configured())
        return notSent(QStringLiteral("No mail server or sender address is set."));
    if (!plainAddress(mail.to))
        return notSent(QStringLiteral("The address \"%1\" cannot be used.").arg(oneLine(mail.to)));
    if (!plainAddress(server.sender))
        return notSent(QStringLiteral("The sender address \"%1\" cannot be used.")
                           .arg(oneLine(server.sender)));
    initCurl();
    // The connection of the last message stays open for the next one to the same server with
    // the same sign-in, so a burst of notices does not open one connection each.
    thread_local MailConnection kept;
    const QByteArray key = QStringList{server.host,
                                       QString::number(server.port),
                                       QString::number(static_cast<int>(server.security)),
                                       server.user,
                                       server.password,
                                       server.caFile}
                               .join(QLatin1Char('\n'))
                               .toUtf8();
    // A handle is reused only when the key matches; otherwise a new one replaces it and the old
    // connection is closed.
    const bool reusing = kept.curl && kept.key == key;
    if (!reusing) {
        // curl_easy_init can return null; the loop checks for that before each try.
        kept.curl.reset(curl_easy_init());
        kept.key = key;
    }
    const QString scheme =
        server.security == MailSecurity::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    // A host name only: a text with a path or user part would reach another server.
    const QString host =
        server.host.contains(QLatin1Char(':')) && !server.host.startsWith(QLatin1Char('['))
            ? QLatin1Char('[') + server.host + QLatin1Char(']')
            : server.host;
    // libcurl takes an SMTP URL's path as the name it greets the server with.
    const QByteArray url =
        QStringLiteral("%1://%2:%3/zelkora").arg(scheme, host).arg(server.port).toUtf8();
    const QByteArray from = '<' + server.sender.toLatin1() + '>';
    const QByteArray to = '<' + mail.to.toLatin1() + '>';
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray caFile = server.caFile.toLocal8Bit();
    // Composed once, before the loop, so a second try sends the same bytes and the same
    // Message-ID. The id's domain is the part of the sender after "@".
    const QByteArray message =
        ComposeMail(server, mail, QDateTime::currentDateTime(),
                    QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@") +
                        server.sender.section(QLatin1Char('@'), 1));
    Slist recipients(curl_slist_append(nullptr, to.constData()));
    for (int attempt = 0;; ++attempt) {
        if (!kept.curl)
            return notSent(QStringLiteral("The mail library cannot start."));
        // The reader restarts at byte 0 on each try.
        Reader reader{message};
        char detail[CURL_ERROR_SIZE] = {};
        CURL* c = kept.curl.get();
        setCommonOptions(c, url, "smtp,smtps", 60L, detail);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
        curl_easy_setopt(c, CURLOPT_READDATA, &reader);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
        if (server.security == MailSecurity::StartTls)
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        if (!caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        if (!server.user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        }
        const CURLcode code = curl_easy_perform(c);
        long response = 0;
        // Read before curl_easy_reset, which clears the handle's state.
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        // Forgets this message's buffers and texts; the open connection stays.
        curl_easy_reset(c);
        if (code == CURLE_OK)
            return {};
        // A failure starts the next message afresh.
        kept.curl.reset();
        // The server may have closed a kept connection meanwhile: when it gave no answer at all,
        // nothing was sent, and the message goes once more on a new connection.
        if (attempt == 0 && reusing && response == 0) {
            kept.curl.reset(curl_easy_init());
            continue;
        }
        // The message names the host and port, never the sign-in.
        return notSent(QStringLiteral("The mail server %1:%2 did not take the message: %3")
                           .arg(server.host)
                           .arg(server.port)
                           .arg(curlFailure(code, detail, response)));
    }
}

StationError PostWebhook(const QString& url, const QByteArray& json) {
    // The scheme check is case-sensitive; curl's protocol list below also limits any redirect or
    // scheme to http and https.
    if (!url.startsWith(QLatin1String("https://")) && !url.startsWith(QLatin1String("http://")))
        return notSent(QStringLiteral("The webhook address must start with https:// or http://."));
    initCurl();
    // A fresh handle each call: webhooks keep no connection.
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return notSent(QStringLiteral("The web library cannot start."));
    const QByteArray target = url.toUtf8();
    Slist headers(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
    char detail[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    setCommonOptions(c, target, "http,https", 30L, detail);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // The size is set explicitly, so the body is sent as `json` holds it; `json` lives until
    // curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, json.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK)
        return notSent(QStringLiteral("The webhook %1 cannot be reached: %2")
                           .arg(webhookHost(url), curlFailure(code, detail, 0)));
    // Anything outside 200 to 299 fails, a 3xx redirect included.
    if (status < 200 || status >= 300)
        return notSent(
            QStringLiteral("The webhook %1 answered %2.").arg(webhookHost(url)).arg(status));
    return {};
}

} // namespace zelkora::notify
