#pragma once

#include "db/expectedvisits.h"
#include "util/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zelkora::expected {

// The settings store keys of the invitation: the address and directions text, and the sender.
inline constexpr char kInvitationAddressSetting[] = "ExpectedInvitationAddress";
inline constexpr char kInvitationSenderSetting[] = "ExpectedInvitationSender";

// An invitation as a value: whoever sends mail takes it as it is.
struct Invitation {
    QString to;
    QString subject;
    QString text; // plain text, the code spelled out
    QString html; // the same with the QR image as "cid:visit-code.png"
    QByteArray qrPng;
};

// The name the HTML part gives the QR image.
inline constexpr char kInvitationImageName[] = "visit-code.png";

// The invitation of `visit` (which has an e-mail address and a code): its day and window, the
// host, `addressText` and the code as text and QR image. An error when the QR cannot be made or
// the visit has no address.
StationError BuildInvitation(const db::ExpectedVisit& visit, const QString& addressText,
                             Invitation* invitation);

// The invitation as an e-mail message file (.eml, MIME): text and HTML alternatives with the QR
// image inline and attached, from `sender`.
QByteArray InvitationMessage(const Invitation& invitation, const QString& sender);

// Queues the invitation of `visit` in the outbox of notices (the background sender mails it, the
// QR image attached), with this desk's address text. Nothing when the visit has no e-mail
// address (`queued` false).
StationError QueueInvitation(const db::ExpectedVisit& visit, const QDateTime& now, bool* queued);

} // namespace zelkora::expected
