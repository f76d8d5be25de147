#pragma once

#include "db/expectedvisits.h"
#include "util/error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::maintenance {

// One person's data, for a request to see it or to erase it: the visits under their name or
// card number, their registered cards, and the pictures of those visits. A search finds more
// than the person (a part of a name, earlier holders of a reused card); each row says why it was
// found and whether it is the person's by default, and the administrator picks what is theirs.

// Why a row was found, in the order the rows are listed.
enum class PersonMatch {
    Exact,         // the whole name is the one searched for (letter case ignored)
    Card,          // the card number, on the card itself or on a visit of its holder
    EarlierHolder, // a visit with the card number under another name than its holder's
    Partial,       // the name only contains what was searched for
};

// "Same name", "Card number", "Earlier holder of the card", "Name contains".
QString MatchCaption(PersonMatch match);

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
    QString host;         // the directory host the visit was for: "name <e-mail>"; empty for none
    PersonMatch match = PersonMatch::Exact;
    bool ticked = false; // picked for export and erasure
};

struct PersonCard {
    qint64 id = 0;
    QString firstName;
    QString lastName;
    int labelTypeId = 0;
    QString card;
    PersonMatch match = PersonMatch::Exact;
    bool ticked = false;
};

// A visit planned for the person (db/expectedvisits.h): by name as the visits are, or by the
// e-mail address when the search is one.
struct PersonExpected {
    db::ExpectedVisit visit;
    PersonMatch match = PersonMatch::Exact;
    bool ticked = false;
};

// How many visits, cards and pictures; for an erasure also the kept copies it removed.
struct EraseCounts {
    int visits = 0;
    int cards = 0;
    int pictures = 0;
    int keptCopies = 0; // files and folders a restore kept of the data it replaced
    int expected = 0;   // expected visits
};

// "3 visits, 1 card and 4 pictures"; "3 visits, 1 card, 2 expected visits and 4 pictures" when
// there are expected visits.
QString CountsText(const EraseCounts& counts);

struct PersonRecords {
    QString name; // what was searched for
    QString card;
    QList<PersonVisit> visits;      // exact matches first, each kind in check-in order
    QList<PersonCard> cards;        // the same order
    QList<PersonExpected> expected; // exact matches first, each kind by ID
    bool truncated = false;         // more than kPersonVisitLimit visits matched; refine the search
    bool isEmpty() const { return visits.isEmpty() && cards.isEmpty() && expected.isEmpty(); }
    int pictureCount() const;
    EraseCounts counts() const;
    // The ticked rows alone: what the administrator picked.
    PersonRecords picked() const;
};

// The most visits one search returns.
inline constexpr int kPersonVisitLimit = 5000;

// The visits whose name contains `name` (letter case ignored as the database compares), or whose
// card number is `card`, and the registered cards whose first and last name contain `name` or
// whose number is `card`. An empty `name` or `card` is not searched for; both empty find nothing.
// Ticked are the rows whose whole name is `name` and those of the card `card`: the card itself and
// the visits of its holder. The holder is the name the card is registered to; a card no longer
// registered is taken as `name`'s when a name is searched for too, else as the holder's of its
// latest visit. Visits with the card under another name are earlier holders' (a card handed on),
// listed but not ticked; so are rows whose name only contains `name`. The expected visits are
// found by their full name (first name, a blank, last name) as the visits are; a `name` that is
// an e-mail address (it holds an "@") also finds those planned with that address, ticked.
StationError FindPerson(const QString& name, const QString& card, PersonRecords* found);

// The copies of replaced data a restore keeps in the station folder
// ("orvsecuritybe-replaced-*.mdb" with its side files, "photos-replaced-*" folders), by path.
// They may hold any person's data as it was before the restore; an erasure removes them.
QStringList KeptRestoreCopies();

// Writes the records given (a search's picked() rows: others found may be other people's) into
// a new folder "zelkora-personal-data-YYYY-MM-DD-HHMMSS" in `folder` (owner-only): "visits.txt" and
// "cards.txt", "expected.txt" (tab-separated, a header line, UTF-8, CR LF) and the visits' pictures
// in "pictures". The folder appears only when complete; its path in `exportedTo`.
StationError ExportPerson(const PersonRecords& records, const QString& folder, const QDateTime& now,
                          QString* exportedTo = nullptr);

// Erases exactly the records given (a search's picked() rows), whatever their ticks, each only
// while it is still what was found: a visit by its ID and name, a card by its ID and number, an
// expected visit by its ID and names. On the station's file: their visits, cards and expected
// visits in one transaction with the engine's secure delete (deleted content overwritten), their
// pictures, then a vacuum that rewrites the database file
// with only what is left and a checkpoint that empties the write-ahead log, so that no byte of
// the erased rows stays in either file; other connections must not hold a read open meanwhile. On a
// server: the visits, their pictures, the cards and the expected visits in one transaction for
// every desk, then a VACUUM of the tables they were in, which takes the dead rows out of the tables
// and their indexes without stopping the other desks (what the server may still hold of them is in
// docs/postgresql.md). Runs on the calling thread's connection (a worker's: it waits for
// DataLifecycleMutex()). Then, on either engine, it removes every KeptRestoreCopies(): they cannot
// be searched, and may hold the person's rows and pictures beyond those found; a copy that cannot
// be removed fails the erasure after the rest is done. The log gets counts alone, never a name.
StationError ErasePerson(const PersonRecords& records, EraseCounts* counts = nullptr);

} // namespace zelkora::maintenance
