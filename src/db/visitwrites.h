#pragma once

#include "util/error.h"

#include <QDateTime>
#include <QString>

namespace zelkora::db {

// The visit writes of the station, by column name: a new visit through the stored query
// qAddLabel, its end through qLogOut. The stored queries bind by position; these routines are
// the one place that knows the order, so a caller cannot put a value into the wrong column.

// The size of the text columns of Labels, in characters as the database counts them.
inline constexpr int kVisitTextSize = 50;

// A new Labels row: one member per column qAddLabel fills. Empty texts and a negative label type
// are stored as null. A text longer than its column fails the insert with an error naming its
// parameter, unless cutLongNames lets badgeName and name be cut to fit.
struct NewVisit {
    qint32 typeId = 0;   // TypeID: the label type index, 0 to 6
    QString badgeName;   // BadgeName: the title printed on the badge
    QString name;        // Name: the visitor's name
    QDateTime logInTime; // LogInTime: stored as wall-clock time
    QString info1;       // Field1: the answer to the first extra question
    QString info2;       // Field2: the answer to the second extra question
    QString field3;      // Fiedl3 (so spelled in the table): free
    QString cardNumber;  // Field4: the card of a visit opened by a card swipe
    QString field5;      // Field5 to Field8: free
    QString field6;
    QString field7;
    QString field8;
    QString info1AtCheckout; // Field9: info1 again when the check-out list shows it
    QString info2AtCheckout; // Field10: info2 again when the check-out list shows it
    // A card holder's first and last names together may be longer than a column: cut badgeName
    // and name to their first kVisitTextSize characters instead of failing the check-in.
    bool cutLongNames = false;
};

// What AddVisit did: the ID the insert handed back (0 when none came back), or the error.
struct AddedVisit {
    StationError error;
    qint32 id = 0;
    // On a server, the desk's key stored with the visit (WriteKey): FindAddedVisit finds by it
    // whether a visit whose COMMIT went unanswered was stored. Empty on the station's file.
    QString writeKey;
};

// Inserts `visit` into Labels (LogOutTime null) and hands back the new row's ID from the same
// statement, not the highest ID: another station may add a row at the same moment.
[[nodiscard]] AddedVisit AddVisit(const NewVisit& visit);

// Sets LogOutTime of visit `id` (wall-clock time) when it is open; nothing else changes. A visit
// already closed (by another desk, or the automatic logout) keeps its time, and the call fails
// with kErrVisitClosed, as it does for an ID no visit has.
StationError CloseVisit(qint32 id, const QDateTime& logOutTime);

// Where a write stands whose transaction ended with kErrInDoubt (the COMMIT's answer was lost).
enum class WriteOutcome {
    Stored,    // it is in the database
    NotStored, // it is not: trying again stores it once
    Unknown,   // the server cannot be asked yet
};
// Asks, on a new connection, whether the visit AddVisit stored with `writeKey` is there; its ID in
// `id` when it is. Unknown (with the reason in `error`) while the server does not answer.
WriteOutcome FindAddedVisit(const QString& writeKey, qint32* id, StationError* error);
// Asks whether visit `id` is closed at `logOutTime`, as a CloseVisit whose COMMIT went unanswered
// would have left it. NotStored when it is open, or closed at another time (by another desk).
WriteOutcome FindClosedVisit(qint32 id, const QDateTime& logOutTime, StationError* error);

// The error of a write the desk now knows was not stored, after `inDoubt` said it might be.
StationError NotStoredAfterAll(const StationError& inDoubt);

} // namespace zelkora::db
