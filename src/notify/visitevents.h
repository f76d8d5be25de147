#pragma once

#include "notify/notice.h"
#include "util/error.h"

#include <QDateTime>
#include <QString>
#include <array>

namespace zelkora::notify {

// The notices of a visit after its check-in: its host told when the visitor checks out, and the
// host and reception told once when a visit outlasts its label type's expected length.

inline constexpr char kNotifyOnCheckOutKey[] = "NotifyOnCheckOut";
inline constexpr char kCheckOutSubjectKey[] = "NotifyCheckOutSubject";
inline constexpr char kCheckOutBodyKey[] = "NotifyCheckOutBody";
inline constexpr char kOverstaySubjectKey[] = "NotifyOverstaySubject";
inline constexpr char kOverstayBodyKey[] = "NotifyOverstayBody";
inline constexpr char kReceptionKey[] = "NotifyReception";
// "Label<N>ExpectedMinutes" with N from 1 to 7; 0 or nothing: no overstay notice.
QString ExpectedMinutesKey(int labelType);

inline constexpr char kDefaultCheckOutSubject[] = "{VisitorName} has left";
inline constexpr char kDefaultCheckOutBody[] =
    "Hello {Host},\n\n{VisitorName} of {Company} checked out at {Desk} at {Time} ({LabelType}).\n";
inline constexpr char kDefaultOverstaySubject[] = "{VisitorName} is still in the building";
inline constexpr char kDefaultOverstayBody[] =
    "Hello {Host},\n\n{VisitorName} of {Company} ({LabelType}) checked in at {Time} and has not "
    "checked out yet.\n";

// The name reception's notices are addressed to.
inline constexpr char kReceptionName[] = "Reception";

struct VisitEventSettings {
    bool notifyOnCheckOut = false;
    QString checkOutSubject;
    QString checkOutBody;
    QString overstaySubject;
    QString overstayBody;
    QString reception; // reception's address; empty: reception is not told of overstays
    std::array<int, kLabelTypes> expectedMinutes{}; // 0: no overstay notice
};

VisitEventSettings ReadVisitEventSettings();

// What a notice may say of stored visit `visitId` (no photo): its visitor, the answer to the
// question about the company, the label type's title, this desk, and its check-in time.
// `found` is false when no visit has that ID.
[[nodiscard]] StationError StoredVisitFacts(qint32 visitId, VisitFacts* facts, bool* found);

// Queues the check-out notices of visit `visitId`, closed at `when` in the caller's
// transaction: to its host, when the desk tells hosts of check-outs and the label type tells its
// host at all. Nothing when the visit has no host.
[[nodiscard]] StationError QueueCheckOutNotices(qint32 visitId, const QDateTime& when,
                                                int* queued = nullptr);

// Queues the overstay notices of every open visit whose label type's expected length ended within
// the day before `now`, once per visit: an e-mail (and the webhook) to its host and an e-mail to
// reception. Each visit's notices are stored with its mark in one transaction, so two desks looking
// at once, or a desk restarted, never tell of a visit twice. `visits` counts the visits told of.
[[nodiscard]] StationError QueueOverstayNotices(const QDateTime& now, int* visits = nullptr);

} // namespace zelkora::notify
