#pragma once

#include "util/error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::maintenance {

// One person's data, for a request to see it or to erase it: the visits under their name or
// card number, their registered cards, and the pictures of those visits.

struct PersonVisit {
    qint64 id = 0;
    int typeId = 0;
    QString badgeName;
    QString name;
    QString logIn;  // stored date text
    QString logOut; // empty while the visit is open
    QString info1;
    QString info2;
    QString card;
    QStringList pictures; // picture names (db/visitpictures.h)
};

struct PersonCard {
    qint64 id = 0;
    QString firstName;
    QString lastName;
    int labelTypeId = 0;
    QString card;
};

struct PersonRecords {
    QString name; // what was searched for
    QString card;
    QList<PersonVisit> visits; // in check-in order
    QList<PersonCard> cards;
    bool truncated = false; // more than kPersonVisitLimit visits matched; refine the search
    bool isEmpty() const { return visits.isEmpty() && cards.isEmpty(); }
    int pictureCount() const;
};

// The most visits one search returns.
inline constexpr int kPersonVisitLimit = 5000;

// The visits whose name contains `name` (letter case ignored), or whose card number is `card`,
// and the registered cards whose first and last name contain `name` or whose number is `card`.
// An empty `name` or `card` is not searched for; both empty find nothing.
StationError FindPerson(const QString& name, const QString& card, PersonRecords* found);

// Writes the records into a new folder "zelkora-personal-data-YYYY-MM-DD-HHMMSS" in `folder`
// (owner-only): "visits.txt" and "cards.txt" (tab-separated, a header line, UTF-8, CR LF) and the
// visits' pictures in "pictures". The folder appears only when complete; its path in `exportedTo`.
StationError ExportPerson(const PersonRecords& records, const QString& folder, const QDateTime& now,
                          QString* exportedTo = nullptr);

// What an erasure removed.
struct EraseCounts {
    int visits = 0;
    int cards = 0;
    int pictures = 0;
};

// Erases the records. On the station's file: their visits and cards in one transaction with the
// engine's secure delete (deleted content overwritten), their pictures, then a vacuum that
// rewrites the database file with only what is left and a checkpoint that empties the write-ahead
// log, so that no byte of the erased rows stays in either file; other connections must not hold a
// read open meanwhile. On a server: the visits, their pictures and the cards in one transaction
// for every desk, then a VACUUM of Labels, VisitPictures and PredefinedList, which takes the dead
// rows out of the tables and their indexes without stopping the other desks (what the server may
// still hold of them is in docs/postgresql.md). Runs on the calling thread's connection (a
// worker's: it waits for DataLifecycleMutex()).
StationError ErasePerson(const PersonRecords& records, EraseCounts* counts = nullptr);

} // namespace zelkora::maintenance
