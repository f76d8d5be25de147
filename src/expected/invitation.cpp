/*
 * Turns an expected visit into an e-mail invitation. BuildInvitation fills an Invitation value
 * with the recipient, the subject, plain text, HTML and the code's QR PNG. InvitationMessage wraps
 * that value as a complete MIME message, while QueueInvitation hands its plain text and QR image
 * to the notice outbox. The HTML's "cid:" image source and the message's Content-ID header both
 * use kInvitationImageName, so the two must stay in step.
 */
#include "expected/invitation.h"

#include "expected/visitcodes.h"
#include "notify/outbox.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QLocale>
#include <QStringList>

namespace zelkora::expected {

namespace {

// The day in the current locale's long format, then the window. Both ends give something like ",
// 9:00 to 11:00" (the time format follows the locale), a start alone gives ", from 9:00", and an
// end without a start adds nothing.
QString windowText(const db::ExpectedVisit& visit) {
    const QLocale locale;
    QString text = locale.toString(visit.day, QLocale::LongFormat);
    if (visit.from.isValid() && visit.to.isValid())
        text += QStringLiteral(", %1 to %2")
                    .arg(locale.toString(visit.from, QLocale::ShortFormat),
                         locale.toString(visit.to, QLocale::ShortFormat));
    else if (visit.from.isValid())
        text += QStringLiteral(", from %1").arg(locale.toString(visit.from, QLocale::ShortFormat));
    return text;
}

// A header value in RFC 2047 words when it is not plain ASCII.
QByteArray headerText(const QString& text) {
    // Any character outside printable ASCII 0x20 to 0x7E, control characters included, turns the
    // whole value into one base64 encoded word; printable ASCII values go out unchanged.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Base64 in lines of 76 characters, as MIME wants.
QByteArray base64Lines(const QByteArray& data) {
    // The last line may be shorter but still ends CR LF, so the boundary that follows always
    // starts on a fresh line.
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

// Every line ends CR LF; header lines never carry a line break of the text.
QByteArray oneLine(const QString& text) {
    // Blanking CR and LF first keeps a typed name or subject from ending its header line and
    // starting another.
    return headerText(QString(text)
                          .replace(QLatin1Char('\r'), QLatin1Char(' '))
                          .replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

} // namespace

StationError BuildInvitation(const db::ExpectedVisit& visit, const QString& addressText,
                             Invitation* invitation) {
    *invitation = {};
    // Thanks to the reset above, an error returns an empty value rather than fields left from an
    // earlier invitation.
    if (visit.email.isEmpty())
        return {kErrInvalidCall, QStringLiteral("The visit has no e-mail address to invite."),
                QStringLiteral("BuildInvitation")};
    // The QR image is made before any text, so a code that cannot be encoded fails the whole
    // invitation.
    if (StationError e = VisitCodeQrPng(visit.code, &invitation->qrPng); e.isError())
        return e;
    const QString when = windowText(visit);
    invitation->to = visit.email;
    invitation->subject = QStringLiteral("Your visit on %1").arg(when);
    const QString greeting = QStringLiteral("Dear %1,").arg(visit.fullName());
    const QString host = visit.hostName.isEmpty()
                             ? QString()
                             : QStringLiteral("%1 expects you.").arg(visit.hostName);
    const QString show = QStringLiteral("Please show this code at the reception desk when you "
                                        "arrive; it is yours alone and checks in once:");

    // The plain text runs: greeting, a blank line, the day sentence, the host line if any, then
    // the trimmed address text, the request and the code indented four spaces, with blank lines
    // between them.
    QStringList text{greeting, QString(),
                     QStringLiteral("We look forward to your visit on %1.").arg(when)};
    if (!host.isEmpty())
        text << host;
    if (!addressText.trimmed().isEmpty())
        text << QString() << addressText.trimmed();
    text << QString() << show << QString() << QStringLiteral("    ") + visit.code;
    invitation->text = text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

    auto html = [](const QString& plain) { return plain.toHtmlEscaped(); };
    QString body = QStringLiteral("<p>%1</p><p>We look forward to your visit on %2.")
                       .arg(html(greeting), html(when));
    if (!host.isEmpty())
        body += QStringLiteral(" %1").arg(html(host));
    body += QStringLiteral("</p>");
    // Escaping runs before the newline replacement, so the inserted <br> tags stay markup.
    if (!addressText.trimmed().isEmpty())
        body +=
            QStringLiteral("<p>%1</p>")
                .arg(html(addressText.trimmed()).replace(QLatin1Char('\n'), QLatin1String("<br>")));
    // The code also appears as alt text and again in large monospace, so it can be read when the
    // image is not shown.
    body += QStringLiteral("<p>%1</p><p><img src=\"cid:%2\" alt=\"%3\" width=\"240\" "
                           "height=\"240\"></p><p style=\"font-family:monospace;font-size:18px\">"
                           "%3</p>")
                .arg(html(show), QLatin1String(kInvitationImageName), html(visit.code));
    invitation->html =
        QStringLiteral("<!DOCTYPE html><html><body>") + body + QStringLiteral("</body></html>");
    return {};
}

QByteArray InvitationMessage(const Invitation& invitation, const QString& sender) {
    // Fixed boundaries cannot clash with the content, because every part body is base64 and the
    // base64 alphabet has no hyphen.
    const QByteArray mixed = "zelkora-mixed-boundary";
    const QByteArray related = "zelkora-related-boundary";
    const QByteArray alternative = "zelkora-alternative-boundary";
    QByteArray m;
    if (!sender.isEmpty())
        m += "From: " + oneLine(sender) + "\r\n";
    m += "To: " + oneLine(invitation.to) + "\r\n";
    m += "Subject: " + oneLine(invitation.subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // Nesting: mixed holds related and then the attached PNG; related holds alternative and the
    // inline PNG; alternative puts plain text before HTML, because MIME readers favour the last
    // alternative they can show.
    m += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    m += "--" + mixed + "\r\nContent-Type: multipart/related; boundary=\"" + related + "\"\r\n\r\n";
    m += "--" + related + "\r\nContent-Type: multipart/alternative; boundary=\"" + alternative +
         "\"\r\n\r\n";
    m +=
        "--" + alternative +
        "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        base64Lines(invitation.text.toUtf8());
    m += "--" + alternative +
         "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         base64Lines(invitation.html.toUtf8());
    m += "--" + alternative + "--\r\n";
    // This Content-ID answers the HTML's "cid:" source, so the QR shows inside the body; the same
    // bytes follow again as a separate attachment.
    m += "--" + related + "\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n" +
         "Content-ID: <" + QByteArray(kInvitationImageName) +
         ">\r\nContent-Disposition: inline; "
         "filename=\"" +
         QByteArray(kInvitationImageName) + "\"\r\n\r\n" + base64Lines(invitation.qrPng);
    m += "--" + related + "--\r\n";
    m += "--" + mixed + "\r\nContent-Type: image/png; name=\"" + QByteArray(kInvitationImageName) +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
         QByteArray(kInvitationImageName) + "\"\r\n\r\n" + base64Lines(invitation.qrPng);
    m += "--" + mixed + "--\r\n";
    return m;
}

StationError QueueInvitation(const db::ExpectedVisit& visit, const QDateTime& now, bool* queued) {
    *queued = false;
    // Because queued was cleared first, every early return reports nothing queued. A blank or
    // whitespace-only address is not an error.
    if (visit.email.trimmed().isEmpty())
        return {};
    Invitation invitation;
    if (StationError e = BuildInvitation(
            visit, GetSetting(QLatin1String(kInvitationAddressSetting)), &invitation);
        e.isError())
        return e;
    notify::NewNotice notice;
    notice.kind = QLatin1String(notify::kKindEmail);
    notice.recipient = invitation.to;
    notice.recipientName = visit.fullName();
    notice.subject = invitation.subject;
    // The notice carries only the plain text and the QR attachment; the HTML body is not passed
    // on.
    notice.body = invitation.text;
    notice.attachment = invitation.qrPng;
    notice.attachmentName = QLatin1String(kInvitationImageName);
    if (StationError e = notify::AddNotice(notice, now); e.isError())
        return e;
    *queued = true;
    return {};
}

} // namespace zelkora::expected
