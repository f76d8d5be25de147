#pragma once

#include "util/error.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>

namespace zelkora::db {

class SqlDialect;

// The visits the desk expects: pre-registered by a receptionist or imported, each with its own
// code the visitor shows at arrival. A row is the site's data: every desk of a site reads it.

// The stored status; a visit still expected after its window counts as a no-show without being
// rewritten, so the rule can change without touching the rows.
enum class ExpectedStatus { Expected, Arrived, NoShow, Cancelled };

QString StatusText(ExpectedStatus status);
std::optional<ExpectedStatus> StatusFromText(const QString& text);

// The longest texts the table holds.
inline constexpr int kExpectedNameSize = 50;
inline constexpr int kExpectedNotesSize = 255;
inline constexpr int kExpectedCodeSize = 32;

struct ExpectedVisit {
    qint32 id = 0;
    QDate day;
    QTime from; // the window of arrival; null times mean the whole day
    QTime to;
    QString lastName;
    QString firstName;
    QString company;
    QString email;
    qint32 labelIndex = 0; // the label type, 0 to 6
    QVariant hostId;       // the host directory's row, when the host was picked from it
    QString hostName;
    QString hostEMail;
    QString answer1;
    QString answer2;
    QString notes;
    ExpectedStatus status = ExpectedStatus::Expected;
    QString code;       // the visitor's code (see expected/visitcode.h)
    qint32 visitId = 0; // the check-in it became; 0 before arrival
    QDateTime created;
    QDateTime arrived;

    // First name, a blank, last name: the name the entry form and the badge show.
    QString fullName() const;
};

// The table's CREATE statement in `dialect`'s words, for both engines' added tables.
QString CreateExpectedVisitsTable(const SqlDialect& dialect);

// Adds `visit` (status Expected, its code set by the caller) and hands back its ID in visit->id.
StationError AddExpectedVisit(ExpectedVisit* visit);

// Rewrites what a receptionist may change of a visit that is still expected: day, window,
// names, company, e-mail, label type, host, answers and notes. kErrExpectedTaken when it has
// arrived or was cancelled meanwhile.
StationError UpdateExpectedVisit(const ExpectedVisit& visit);

// Cancels an expected visit; kErrExpectedTaken when it is no longer expected.
StationError CancelExpectedVisit(qint32 id);

// The visits of the days `from` to `to`, by day, window and name.
StationError ReadExpectedVisits(const QDate& from, const QDate& to, QList<ExpectedVisit>* visits);

// The visit `code` names (letter case ignored); nothing when no visit has it.
StationError FindExpectedByCode(const QString& code, std::optional<ExpectedVisit>* visit);

// Marks expected visit `id` arrived as check-in `visitId` at `when`, inside the check-in's own
// transaction. Only a visit still expected changes: anything else fails with kErrExpectedTaken,
// so a code that two desks take at once checks in once.
StationError MarkExpectedArrived(qint32 id, qint32 visitId, const QDateTime& when);

// The full names of the visits of label type `labelIndex` still expected on `day`, by window
// and name.
StationError ExpectedNamesForDay(qint32 labelIndex, const QDate& day, QStringList* names);

// The one visit of label type `labelIndex` still expected on `day` whose full name is `name`
// (blanks and letter case aside); nothing when none or several are: a name shared by two
// expected visitors tells neither.
StationError AwaitedExpectedByName(qint32 labelIndex, const QDate& day, const QString& name,
                                   std::optional<ExpectedVisit>* visit);

// The visits of one person for a request to see or erase their data: those whose full name
// contains `name` (letter case ignored) or whose e-mail address is `email` (letter case
// ignored); an empty `name` or `email` is not searched for. At most `limit` visits, by ID.
StationError ExpectedVisitsOfPerson(const QString& name, const QString& email, int limit,
                                    QList<ExpectedVisit>* visits);

// Deletes expected visit `id` while it is still the one found: its names unchanged. Whether it
// went in `removed`.
StationError DeleteExpectedVisit(const ExpectedVisit& visit, bool* removed);

// Deletes the visits of label type `labelIndex` planned for a day before `before`, whatever
// their status: the retention purge keeps no plan longer than the visits it became. Their
// number in `removed`.
StationError PurgeExpectedVisits(qint32 labelIndex, const QDate& before, int* removed);

} // namespace zelkora::db
