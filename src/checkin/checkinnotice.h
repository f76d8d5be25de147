#pragma once

#include "checkin/checkincommit.h"
#include "checkin/entryform.h"
#include "checkin/labeldatasettings.h"
#include "notify/notice.h"

#include <QDateTime>

namespace zelkora {

// The facts a host is told of a visit checked in with `entry`: the visitor's name, the answer to
// the question about the company (the first whose title names a company), this desk, the time,
// the label type, and the photo as a JPEG when the label type sends it.
notify::VisitFacts CheckInFacts(const LabelDataSettings& settings,
                                const notify::NoticeSettings& notices, qint32 visitId,
                                const EntryValues& entry, const EntryPictures& pictures,
                                const QDateTime& when);

// Queues the notices of visit `visitId`, just stored in the caller's transaction, to its host
// (notify::RecipientOfVisit); nothing when it has none or its label type tells nobody.
[[nodiscard]] StationError QueueCheckInNotices(const LabelDataSettings& settings, qint32 visitId,
                                               const EntryValues& entry,
                                               const EntryPictures& pictures,
                                               const QDateTime& when);

} // namespace zelkora
