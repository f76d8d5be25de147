#pragma once

#include "reports/evacuation/evacuationlist.h"
#include "util/error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelkora {

// The sections of a roll call: the people on site, and the visits the automatic logout closed
// today, whose people may still be on site.
enum class RollCallSection { OnSite = 0, AutoClosed = 1 };

// One person of a roll call, as the snapshot took them, and their mark.
struct RollCallPerson {
    qint64 visitId = 0;
    RollCallSection section = RollCallSection::OnSite;
    int typeId = -1;
    QString name;
    QDateTime checkIn;
    QDateTime checkOut; // the automatic logout's time, for the closed visits
    QString info1;
    QString info2;
    bool cardHolder = false;
    QString markedBy; // empty while missing
    QDateTime markedAt;

    bool accounted() const { return markedAt.isValid(); }
};

// A roll call with everyone in it, in the list's order: on site by label type and check-in,
// then the automatically closed visits the same way.
struct RollCall {
    qint64 id = 0;
    QString token;
    QDateTime startedAt;
    QDateTime endedAt; // invalid while it runs
    bool drill = false;
    QString startedBy;
    QString endedBy;
    // Goes up with every mark: a reader that saw this version has seen every mark.
    qint64 version = 0;
    QList<RollCallPerson> people;

    bool running() const { return !endedAt.isValid(); }
    qint64 accountedCount() const;
};

// A fresh unguessable token: 128 random bits of the system's generator, URL-safe base64.
QString NewRollCallToken();

// What starting a roll call found.
struct RollCallStart {
    RollCall rollCall;
    bool joined = false; // another desk's roll call was already running
};

// Starts the site's roll call, or joins the one running: one at a time for every desk on the
// database. A new one takes the snapshot in the same transaction: every open visit, and the
// visits of `autoClosedIds` (what the automatic logout closed today, see FindAutoClosedToday)
// that are closed. `desk` names the desk that starts it; `drill` marks a practice run. A roll
// call left running for over 12 hours is ended ("(left running)") and a new one started.
StationError StartOrJoinRollCall(const QString& desk, bool drill,
                                 const QList<qint64>& autoClosedIds, RollCallStart* start);

// The roll call running now; `found` is false when none runs.
StationError FindRunningRollCall(RollCall* rollCall, bool* found);

// The roll call whose token is `token`, with its people; `found` is false for an unknown token
// (and for an empty one).
StationError LoadRollCallByToken(const QString& token, RollCall* rollCall, bool* found);
StationError LoadRollCall(qint64 id, RollCall* rollCall);
// The version of a roll call (its token) and whether it still runs: the cheap read of a poll.
StationError RollCallVersion(const QString& token, qint64* version, bool* running, bool* found);

// What a mark did.
enum class MarkOutcome {
    Marked,        // the person is accounted for now
    AlreadyMarked, // an earlier mark stands (the same mark sent twice is this too)
    NoSuchPerson,  // not in this roll call
    Ended,         // the roll call is over, or the token is unknown
};

// Marks one person of the running roll call of `token` accounted for by `by` at `at` (moved into
// the span from the start to now when the phone's clock says otherwise). Idempotent: the first
// mark stands, a repeat changes nothing.
StationError MarkAccounted(const QString& token, qint64 visitId, const QString& by,
                           const QDateTime& at, MarkOutcome* outcome);

// Ends the roll call `id` at now, by `desk`; `ended` is false when it had ended already (another
// desk ended it first).
StationError EndRollCall(qint64 id, const QString& desk, bool* ended);

// Marks the roll call `id` as a drill (a practice run) or not; set from the desk while it runs,
// so starting one never waits on a question.
StationError SetRollCallDrill(qint64 id, bool drill);

// Drops the people of an ended roll call once its report is saved: the names stay in the report
// only.
StationError ForgetRollCallPeople(qint64 id);

// The roll call as an evacuation list: the groups of the people on site by label type titled
// from `titles`, and the automatically closed visits in their own groups.
EvacuationList RollCallAsList(const RollCall& rollCall, const QString& stationName,
                              const QStringList& titles);

} // namespace zelkora
