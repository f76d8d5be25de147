/*
 * Stores and reads the planned visits of table ExpectedVisits, turning each row into an
 * ExpectedVisit and back. The insert and the update both bind editableValues, so they share
 * fourteen columns in one order, with empty texts and invalid times stored as NULL. Every read
 * goes through readVisits, which selects kColumns under the caller's WHERE clause and hands each
 * row to readRow by position. Update, cancel and arrival put Status='expected' in their WHERE
 * clause, so a visit that has left that state is not rewritten and the caller gets
 * kErrExpectedTaken.
 */
#include "db/expectedvisits.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "db/sqldialect.h"
#include "util/errorcodes.h"

namespace zelkora::db {

namespace {

// Zero-padded and fixed-width, so stored days compared as text (Day>=?, Day<?) order as dates:
// month 09 sorts before 10 because '0' precedes '1'.
constexpr char kDayFormat[] = "yyyy-MM-dd";
// A start of 9:05 is stored as 09:05, so text order is time order in the ORDER BY clauses.
constexpr char kTimeFormat[] = "HH:mm";
constexpr char kStampFormat[] = "yyyy-MM-dd HH:mm:ss";

// Every column a read returns, in the order readRow takes them.
constexpr char kColumns[] =
    "ID,Day,TimeFrom,TimeTo,LastName,FirstName,Company,EMail,LabelType,HostID,HostName,"
    "HostEMail,Answer1,Answer2,Notes,Status,Code,VisitID,Created,Arrived";

// Empty text is bound as NULL; on reading, toString turns NULL back into empty text, so an empty
// field stays empty.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// An invalid QTime means no window bound and goes in as NULL; readRow's fromString of empty text
// gives an invalid QTime again.
QVariant timeOrNull(const QTime& time) {
    return time.isValid() ? QVariant(time.toString(QLatin1String(kTimeFormat))) : QVariant();
}

QVariant stampOrNull(const QDateTime& when) {
    return when.isValid() ? QVariant(when.toString(QLatin1String(kStampFormat))) : QVariant();
}

// Reads columns by position, so the indexes must follow kColumns: 0 is ID, 19 is Arrived. A NULL
// HostID stays a null QVariant, so a host picked from the directory can be told from none.
ExpectedVisit readRow(const RecordSet& rows, int row) {
    auto text = [&](int field) { return rows.value(row, field).toString(); };
    ExpectedVisit visit;
    visit.id = rows.value(row, 0).toInt();
    visit.day = QDate::fromString(text(1), QLatin1String(kDayFormat));
    visit.from = QTime::fromString(text(2), QLatin1String(kTimeFormat));
    visit.to = QTime::fromString(text(3), QLatin1String(kTimeFormat));
    visit.lastName = text(4);
    visit.firstName = text(5);
    visit.company = text(6);
    visit.email = text(7);
    visit.labelIndex = rows.value(row, 8).toInt();
    const QVariant host = rows.value(row, 9);
    visit.hostId = host.isNull() ? QVariant() : QVariant(host.toInt());
    visit.hostName = text(10);
    visit.hostEMail = text(11);
    visit.answer1 = text(12);
    visit.answer2 = text(13);
    visit.notes = text(14);
    // An unknown Status text does not fail the read: 'No-Show' gives NoShow because case is
    // ignored, while any unmatched text gives nullopt and so Expected.
    visit.status = StatusFromText(text(15)).value_or(ExpectedStatus::Expected);
    visit.code = text(16);
    visit.visitId = rows.value(row, 17).toInt();
    visit.created = QDateTime::fromString(text(18), QLatin1String(kStampFormat));
    visit.created.setTimeSpec(Qt::UTC);
    visit.arrived = QDateTime::fromString(text(19), QLatin1String(kStampFormat));
    // An empty Arrived parses to an invalid QDateTime and is left so, which lets arrived.isValid()
    // tell whether the visit arrived.
    if (visit.arrived.isValid())
        visit.arrived.setTimeSpec(Qt::UTC);
    return visit;
}

// `where` follows WHERE and may end in an ORDER BY; `values` fill its placeholders in order. The
// list is cleared first, so after a failed query it is empty.
StationError readVisits(const QString& where, const QVariantList& values,
                        QList<ExpectedVisit>* visits) {
    visits->clear();
    RecordSet rows;
    if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT ") + QLatin1String(kColumns) +
                                            QStringLiteral(" FROM ExpectedVisits WHERE ") + where,
                                        &rows, values);
        e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row)
        visits->append(readRow(rows, row));
    return {};
}

// The result of a guarded write that changed no row: the visit is no longer expected, or no row
// has that ID at all.
StationError taken(qint32 id, const char* source) {
    return {kErrExpectedTaken,
            QStringLiteral("Expected visit %1 is no longer expected: it has arrived or was "
                           "cancelled.")
                .arg(id),
            QLatin1String(source)};
}

// The editable columns, in the order of both the insert and the update.
QVariantList editableValues(const ExpectedVisit& visit) {
    // Day, LastName and LabelType are bound directly, matching their NOT NULL columns; the
    // optional texts and times go through the OrNull helpers.
    return {visit.day.toString(QLatin1String(kDayFormat)),
            timeOrNull(visit.from),
            timeOrNull(visit.to),
            visit.lastName,
            textOrNull(visit.firstName),
            textOrNull(visit.company),
            textOrNull(visit.email),
            visit.labelIndex,
            visit.hostId.isNull() ? QVariant() : QVariant(visit.hostId.toInt()),
            textOrNull(visit.hostName),
            textOrNull(visit.hostEMail),
            textOrNull(visit.answer1),
            textOrNull(visit.answer2),
            textOrNull(visit.notes)};
}

} // namespace

QString StatusText(ExpectedStatus status) {
    switch (status) {
    case ExpectedStatus::Expected:
        return QStringLiteral("expected");
    case ExpectedStatus::Arrived:
        return QStringLiteral("arrived");
    case ExpectedStatus::NoShow:
        return QStringLiteral("no-show");
    case ExpectedStatus::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// Checks each of the four statuses against StatusText, ignoring case: 'ARRIVED' gives Arrived;
// empty or unknown text gives nullopt.
std::optional<ExpectedStatus> StatusFromText(const QString& text) {
    for (ExpectedStatus status : {ExpectedStatus::Expected, ExpectedStatus::Arrived,
                                  ExpectedStatus::NoShow, ExpectedStatus::Cancelled}) {
        if (text.compare(StatusText(status), Qt::CaseInsensitive) == 0)
            return status;
    }
    return std::nullopt;
}

// 'Eva' and 'Lind' give 'Eva Lind'; an empty first name gives 'Lind' with no leading blank.
QString ExpectedVisit::fullName() const {
    return firstName.isEmpty() ? lastName : firstName + QLatin1Char(' ') + lastName;
}

// The dialect's textColumn, counterColumn and dateColumn give each engine its own types. UNIQUE
// (Code) makes a repeated code fail the insert and lets AddExpectedVisit find its new row by code.
QString CreateExpectedVisitsTable(const SqlDialect& d) {
    auto text = [&d](const char* name, int length, bool notNull = false) {
        return d.textColumn(QLatin1String(name), length, notNull);
    };
    const QStringList columns{
        QStringLiteral("ID") + d.counterColumn(),
        text("Day", 10, true),
        text("TimeFrom", 5),
        text("TimeTo", 5),
        text("LastName", kExpectedNameSize, true),
        text("FirstName", kExpectedNameSize),
        text("Company", kExpectedNameSize),
        text("EMail", 254),
        QStringLiteral("LabelType integer NOT NULL"),
        // No reference yet: the host directory may be filled after the visits were planned.
        QStringLiteral("HostID integer"),
        text("HostName", 100),
        text("HostEMail", 254),
        text("Answer1", kExpectedNameSize),
        text("Answer2", kExpectedNameSize),
        text("Notes", kExpectedNotesSize),
        text("Status", 10, true),
        text("Code", kExpectedCodeSize, true),
        QStringLiteral("VisitID integer"),
        d.dateColumn(QStringLiteral("Created")),
        d.dateColumn(QStringLiteral("Arrived")),
        QStringLiteral("UNIQUE (Code)"),
    };
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ExpectedVisits (") +
           columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The status is forced to Expected whatever the caller set. Fourteen editable values plus Status,
// Code and Created fill the 17 placeholders; an invalid created goes in as NULL.
StationError AddExpectedVisit(ExpectedVisit* visit) {
    visit->status = ExpectedStatus::Expected;
    QVariantList values = editableValues(*visit);
    values << StatusText(visit->status) << visit->code << stampOrNull(visit->created);
    if (StationError e = RunSQL(
            QStringLiteral("INSERT INTO ExpectedVisits (Day,TimeFrom,TimeTo,LastName,FirstName,"
                           "Company,EMail,LabelType,HostID,HostName,HostEMail,Answer1,Answer2,"
                           "Notes,Status,Code,Created) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            values);
        e.isError())
        return e;
    // The code is unique, so it finds the new row whatever other desks added meanwhile.
    RecordSet row;
    if (StationError e = RunSQLReturnRS(
            QStringLiteral("SELECT ID FROM ExpectedVisits WHERE Code=?"), &row, {visit->code});
        e.isError())
        return e;
    // Should the select find no row, id stays 0 and no error is returned.
    visit->id = row.isEmpty() ? 0 : row.value(0, 0).toInt();
    return {};
}

StationError UpdateExpectedVisit(const ExpectedVisit& visit) {
    QVariantList values = editableValues(visit);
    values << visit.id << StatusText(ExpectedStatus::Expected);
    ExecResult outcome;
    if (StationError e = RunSQL(
            QStringLiteral("UPDATE ExpectedVisits SET Day=?,TimeFrom=?,TimeTo=?,LastName=?,"
                           "FirstName=?,Company=?,EMail=?,LabelType=?,HostID=?,HostName=?,"
                           "HostEMail=?,Answer1=?,Answer2=?,Notes=? WHERE ID=? AND Status=?"),
            values, &outcome);
        e.isError())
        return e;
    // With ID as the key, one changed row means the visit was still expected; zero covers arrived,
    // cancelled or missing alike.
    return outcome.rowsAffected == 1 ? StationError{} : taken(visit.id, "UpdateExpectedVisit");
}

StationError CancelExpectedVisit(qint32 id) {
    ExecResult outcome;
    if (StationError e = RunSQL(
            QStringLiteral("UPDATE ExpectedVisits SET Status=? WHERE ID=? AND Status=?"),
            {StatusText(ExpectedStatus::Cancelled), id, StatusText(ExpectedStatus::Expected)},
            &outcome);
        e.isError())
        return e;
    return outcome.rowsAffected == 1 ? StationError{} : taken(id, "CancelExpectedVisit");
}

// Both bounds are inclusive. A visit with no start time sorts first in its day, because COALESCE
// makes it '', which precedes any HH:mm text; ID breaks ties between equal names.
StationError ReadExpectedVisits(const QDate& from, const QDate& to, QList<ExpectedVisit>* visits) {
    return readVisits(
        QStringLiteral("Day>=? AND Day<=? ORDER BY Day, COALESCE(TimeFrom,''), LastName, ID"),
        {from.toString(QLatin1String(kDayFormat)), to.toString(QLatin1String(kDayFormat))}, visits);
}

// Takes the first row; UNIQUE (Code) leaves at most one. The optional is reset first, so it is
// empty on error too.
StationError FindExpectedByCode(const QString& code, std::optional<ExpectedVisit>* visit) {
    visit->reset();
    QList<ExpectedVisit> found;
    if (StationError e = readVisits(QStringLiteral("Code=?"), {code}, &found); e.isError())
        return e;
    if (!found.isEmpty())
        *visit = found.first();
    return {};
}

// Check and write are one UPDATE statement, so only the first of two desks finds the row in
// 'expected'. An invalid `when` leaves Arrived NULL.
StationError MarkExpectedArrived(qint32 id, qint32 visitId, const QDateTime& when) {
    ExecResult outcome;
    if (StationError e = RunSQL(
            QStringLiteral("UPDATE ExpectedVisits SET Status=?,VisitID=?,Arrived=? WHERE ID=? AND "
                           "Status=?"),
            {StatusText(ExpectedStatus::Arrived), visitId, stampOrNull(when), id,
             StatusText(ExpectedStatus::Expected)},
            &outcome);
        e.isError())
        return e;
    return outcome.rowsAffected == 1 ? StationError{} : taken(id, "MarkExpectedArrived");
}

namespace {

// The visits of label type `labelIndex` still expected on `day`, by window and name.
StationError awaitedOn(qint32 labelIndex, const QDate& day, QList<ExpectedVisit>* visits) {
    // No time filter applies, so a visit still stored as expected after its window is listed too.
    return readVisits(
        QStringLiteral(
            "Day=? AND LabelType=? AND Status=? ORDER BY COALESCE(TimeFrom,''), LastName, ID"),
        {day.toString(QLatin1String(kDayFormat)), labelIndex, StatusText(ExpectedStatus::Expected)},
        visits);
}

} // namespace

StationError ExpectedNamesForDay(qint32 labelIndex, const QDate& day, QStringList* names) {
    names->clear();
    QList<ExpectedVisit> visits;
    if (StationError e = awaitedOn(labelIndex, day, &visits); e.isError())
        return e;
    for (const ExpectedVisit& visit : visits)
        names->append(visit.fullName());
    return {};
}

// Both sides are simplified: ' Eva  LIND ' becomes 'Eva LIND' and matches 'Eva Lind' once case is
// ignored. An empty or all-blank name returns nothing without querying.
StationError AwaitedExpectedByName(qint32 labelIndex, const QDate& day, const QString& name,
                                   std::optional<ExpectedVisit>* visit) {
    visit->reset();
    const QString wanted = name.simplified();
    if (wanted.isEmpty())
        return {};
    QList<ExpectedVisit> visits;
    if (StationError e = awaitedOn(labelIndex, day, &visits); e.isError())
        return e;
    int matches = 0;
    for (const ExpectedVisit& candidate : std::as_const(visits)) {
        if (candidate.fullName().simplified().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // A second match empties the result at once: two expected 'Eva Lind' on that day give
        // nothing rather than the first.
        if (++matches > 1) {
            visit->reset();
            return {};
        }
        *visit = candidate;
    }
    return {};
}

// Builds an OR from the non-empty arguments only; with both empty nothing is queried and the list
// stays empty. `limit` is written into the SQL text, not bound.
StationError ExpectedVisitsOfPerson(const QString& name, const QString& email, int limit,
                                    QList<ExpectedVisit>* visits) {
    visits->clear();
    QStringList conditions;
    QVariantList values;
    if (!name.isEmpty()) {
        // The full name as fullName() builds it; lower-cased on both sides, as a server's LIKE
        // heeds letter case.
        conditions << QStringLiteral("lower(CASE WHEN COALESCE(FirstName, '') = '' THEN "
                                     "LastName ELSE FirstName || ' ' || LastName END) LIKE "
                                     "lower(?)") +
                          Dialect().likeEscape();
        values << LikePattern(name);
    }
    if (!email.isEmpty()) {
        conditions << QStringLiteral("lower(EMail) = lower(?)");
        values << email;
    }
    if (conditions.isEmpty())
        return {};
    return readVisits(QStringLiteral("(%1) ORDER BY ID LIMIT %2")
                          .arg(conditions.join(QStringLiteral(" OR ")))
                          .arg(limit),
                      values, visits);
}

// Deletes only while LastName and FirstName still equal those given, so a row edited since it was
// read stays. A stored NULL first name compares as '' through COALESCE, and a null QString is
// bound as '', so an empty first name matches.
StationError DeleteExpectedVisit(const ExpectedVisit& visit, bool* removed) {
    *removed = false;
    ExecResult outcome;
    if (StationError e = RunSQL(
            QStringLiteral("DELETE FROM ExpectedVisits WHERE ID=? AND "
                           "LastName=? AND COALESCE(FirstName,'')=?"),
            {visit.id, visit.lastName,
             visit.firstName.isNull() ? QVariant(QStringLiteral("")) : QVariant(visit.firstName)},
            &outcome);
        e.isError())
        return e;
    *removed = outcome.rowsAffected > 0;
    return {};
}

// Day<? keeps the `before` day itself; status is not checked.
StationError PurgeExpectedVisits(qint32 labelIndex, const QDate& before, int* removed) {
    *removed = 0;
    ExecResult outcome;
    if (StationError e =
            RunSQL(QStringLiteral("DELETE FROM ExpectedVisits WHERE LabelType=? AND Day<?"),
                   {labelIndex, before.toString(QLatin1String(kDayFormat))}, &outcome);
        e.isError())
        return e;
    *removed = outcome.rowsAffected;
    return {};
}

} // namespace zelkora::db
