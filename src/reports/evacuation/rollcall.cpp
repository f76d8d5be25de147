/*
 * Keeps roll calls in the database: a head row in RollCalls with a random token and a Version
 * counter, plus a snapshot of the people copied from Labels into RollCallPeople. Starting either
 * joins the running roll call or ends a stale one and inserts a new head with its snapshot, all in
 * one transaction. Marks, drill changes and ending each raise Version, so a poller can compare it
 * cheaply through RollCallVersion before reloading. Running is 1 while live and NULL once ended,
 * and every mark and change requires it. RollCallAsList turns a snapshot back into an
 * EvacuationList for printing.
 */
#include "reports/evacuation/rollcall.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "devices/clock.h"
#include "foundation/log.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace zelkora {

namespace {

// A roll call still running after this long was left behind by a desk that went down.
constexpr qint64 kStaleRollCallSeconds = 12 * 3600;

// The order here must match the column indexes loadPeople reads; kRollCallColumns likewise matches
// readRollCall.
const QString kPeopleColumns = QStringLiteral(
    "VisitID, Section, TypeID, Name, CheckIn, CheckOut, Info1, Info2, Card, MarkedBy, MarkedAt");
const QString kRollCallColumns =
    QStringLiteral("ID, Token, StartedAt, EndedAt, Drill, StartedBy, EndedBy, Version");

// Fills the head fields from row `r`; a NULL EndedAt or EndedBy comes back as whatever
// db::DateFromStored and toString make of NULL.
void readRollCall(const db::RecordSet& rows, int r, RollCall* rollCall) {
    rollCall->id = rows.value(r, 0).toLongLong();
    rollCall->token = rows.value(r, 1).toString();
    rollCall->startedAt = db::DateFromStored(rows.value(r, 2));
    rollCall->endedAt = db::DateFromStored(rows.value(r, 3));
    rollCall->drill = rows.value(r, 4).toInt() != 0;
    rollCall->startedBy = rows.value(r, 5).toString();
    rollCall->endedBy = rows.value(r, 6).toString();
    rollCall->version = rows.value(r, 7).toLongLong();
}

// Clears the list first, so a failed query leaves the roll call with no people rather than stale
// ones. The ordering keeps each section together and each TypeID together within it, which
// RollCallAsList needs to build one group per run of equal TypeID.
StationError loadPeople(RollCall* rollCall) {
    rollCall->people.clear();
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ") + kPeopleColumns +
                QStringLiteral(" FROM RollCallPeople WHERE RollCallID = ? ORDER BY Section, "
                               "TypeID, CheckIn, VisitID"),
            &rows, {rollCall->id});
        e.isError())
        return e;
    rollCall->people.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        RollCallPerson person;
        person.visitId = rows.value(r, 0).toLongLong();
        person.section =
            rows.value(r, 1).toInt() == 1 ? RollCallSection::AutoClosed : RollCallSection::OnSite;
        // A NULL TypeID becomes -1, so it groups and titles as its own label type.
        person.typeId = rows.value(r, 2).isNull() ? -1 : rows.value(r, 2).toInt();
        person.name = rows.value(r, 3).toString();
        person.checkIn = db::DateFromStored(rows.value(r, 4));
        person.checkOut = db::DateFromStored(rows.value(r, 5));
        person.info1 = rows.value(r, 6).toString();
        person.info2 = rows.value(r, 7).toString();
        // Card holds Field4 as copied; any non-empty text there counts as a card holder.
        person.cardHolder = !rows.value(r, 8).toString().isEmpty();
        person.markedBy = rows.value(r, 9).toString();
        person.markedAt = db::DateFromStored(rows.value(r, 10));
        rollCall->people.append(person);
    }
    return {};
}

// The roll call of a select of kRollCallColumns, without its people; `found` false when none.
StationError loadHead(const QString& where, const QVariantList& values, RollCall* rollCall,
                      bool* found) {
    *found = false;
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(QStringLiteral("SELECT ") + kRollCallColumns +
                                                QStringLiteral(" FROM RollCalls WHERE ") + where,
                                            &rows, values);
        e.isError())
        return e;
    // Only the first row is read, so `where` should select at most one roll call.
    if (rows.isEmpty())
        return {};
    readRollCall(rows, 0, rollCall);
    *found = true;
    return {};
}

// The snapshot's copy of visits from Labels: the open ones, or the closed ones of a list of IDs.
StationError copyPeople(qint64 rollCallId, RollCallSection section, const QList<qint64>& ids) {
    // The statement is finished by the caller's WHERE clause; its first two parameters are the
    // roll call's ID and the section number.
    QString sql = QStringLiteral("INSERT INTO RollCallPeople (RollCallID, VisitID, Section, "
                                 "TypeID, Name, CheckIn, CheckOut, Info1, Info2, Card) SELECT ?, "
                                 "ID, ?, TypeID, Name, LogInTime, LogOutTime, Field9, Field10, "
                                 "Field4 FROM Labels WHERE ");
    // Every statement, including each slice below, starts with these two parameters.
    QVariantList values{rollCallId, static_cast<int>(section)};
    if (section == RollCallSection::OnSite)
        return db::RunSQL(sql + QStringLiteral("LogOutTime IS NULL"), values);
    // A visit closed by the automatic logout that is open again, or listed twice, is copied once.
    QList<qint64> unique = ids;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    // In slices, so no statement carries more parameters than an engine takes.
    constexpr qsizetype kSlice = 500;
    // For example, 1200 IDs go in three statements of 500, 500 and 200 IDs, each with two more
    // parameters in front.
    for (qsizetype from = 0; from < unique.size(); from += kSlice) {
        const qsizetype count = std::min(kSlice, unique.size() - from);
        QVariantList slice = values;
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i) {
            marks << QStringLiteral("?");
            slice << unique.at(from + i);
        }
        // LogOutTime IS NOT NULL skips an ID whose visit is open again, since the OnSite copy has
        // already taken it.
        if (StationError e = db::RunSQL(sql + QStringLiteral("LogOutTime IS NOT NULL AND ID IN (") +
                                            marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                        slice);
            e.isError())
            return e;
    }
    return {};
}

} // namespace

// Counts the people whose accounted() holds.
qint64 RollCall::accountedCount() const {
    return std::count_if(people.cbegin(), people.cend(),
                         [](const RollCallPerson& p) { return p.accounted(); });
}

// Sixteen bytes from the system generator, in URL-safe Base64 without padding, give a 22-character
// token usable in a link.
QString NewRollCallToken() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    const QByteArray raw(reinterpret_cast<const char*>(bits.data()),
                         static_cast<qsizetype>(sizeof(bits)));
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

StationError StartOrJoinRollCall(const QString& desk, bool drill,
                                 const QList<qint64>& autoClosedIds, RollCallStart* start) {
    *start = {};
    // Under the write lock of every desk: of two desks pressing the key at once, one starts it
    // and the other finds it running (the unique Running column would refuse a second anyway).
    StationError error = db::RunInTransaction([&]() -> StationError {
        bool found = false;
        if (StationError e = loadHead(QStringLiteral("Running = 1"), {}, &start->rollCall, &found);
            e.isError())
            return e;
        const QDateTime now = Clock::current().now();
        // With the 12-hour limit, a roll call started 11 hours ago is joined, while one started 13
        // hours ago is ended below and a new one started.
        if (found && start->rollCall.startedAt.secsTo(now) <= kStaleRollCallSeconds) {
            start->joined = true;
            return {};
        }
        // A roll call nobody ended (its desk went down) is no muster of today: joining it
        // would show an old snapshot in a new emergency.
        if (found) {
            // Clearing Running frees the column for the new roll call, and raising Version tells
            // pollers of the old token that it changed.
            if (StationError e = db::RunSQL(
                    QStringLiteral("UPDATE RollCalls SET Running = NULL, EndedAt = ?, EndedBy = "
                                   "?, Version = Version + 1 WHERE ID = ?"),
                    {db::DateText(now), QStringLiteral("(left running)"), start->rollCall.id});
                e.isError())
                return e;
            WriteLog(QStringLiteral("Roll call of %1 ended: left running")
                         .arg(db::DateText(start->rollCall.startedAt)));
            // Reset so nothing of the old head leaks into the new one if a later step fails.
            start->rollCall = {};
        }
        const QString token = NewRollCallToken();
        if (StationError e = db::RunSQL(
                QStringLiteral("INSERT INTO RollCalls (Token, Running, StartedAt, Drill, "
                               "StartedBy, Version) VALUES (?, 1, ?, ?, ?, 0)"),
                {token, db::DateText(now), drill ? 1 : 0, desk});
            e.isError())
            return e;
        // Read back by the token to learn the ID the database assigned, which copyPeople needs.
        if (StationError e =
                loadHead(QStringLiteral("Token = ?"), {token}, &start->rollCall, &found);
            e.isError())
            return e;
        // Both copies run inside the same transaction as the insert, so the head and its snapshot
        // are written together.
        if (StationError e = copyPeople(start->rollCall.id, RollCallSection::OnSite, {});
            e.isError())
            return e;
        return copyPeople(start->rollCall.id, RollCallSection::AutoClosed, autoClosedIds);
    });
    if (error.isError())
        return error;
    // Loaded after the transaction for both a joined and a new roll call, so the caller always
    // gets the full snapshot.
    if (StationError e = loadPeople(&start->rollCall); e.isError())
        return e;
    // Only a new start is logged; joining writes nothing.
    if (!start->joined)
        WriteLog(QStringLiteral("Roll call started by %1%2: %3 people")
                     .arg(desk, drill ? QStringLiteral(" (drill)") : QString())
                     .arg(start->rollCall.people.size()));
    return {};
}

// `found` false returns no error and leaves the people untouched.
StationError FindRunningRollCall(RollCall* rollCall, bool* found) {
    if (StationError e = loadHead(QStringLiteral("Running = 1"), {}, rollCall, found);
        e.isError() || !*found)
        return e;
    return loadPeople(rollCall);
}

StationError LoadRollCallByToken(const QString& token, RollCall* rollCall, bool* found) {
    *found = false;
    // An empty token finds nothing without asking the database.
    if (token.isEmpty())
        return {};
    if (StationError e = loadHead(QStringLiteral("Token = ?"), {token}, rollCall, found);
        e.isError() || !*found)
        return e;
    return loadPeople(rollCall);
}

// Unlike the lookups above, a missing ID is an error.
StationError LoadRollCall(qint64 id, RollCall* rollCall) {
    bool found = false;
    if (StationError e = loadHead(QStringLiteral("ID = ?"), {id}, rollCall, &found); e.isError())
        return e;
    if (!found)
        return {db::kErrDataLayer,
                QStringLiteral("The roll call %1 is not in the database.").arg(id),
                QStringLiteral("Roll call")};
    return loadPeople(rollCall);
}

// Reports Version and whether the roll call still runs without loading its people, so a client can
// poll often.
StationError RollCallVersion(const QString& token, qint64* version, bool* running, bool* found) {
    *found = false;
    if (token.isEmpty())
        return {};
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT Version, Running FROM RollCalls WHERE Token = ?"), &rows,
            {token});
        e.isError())
        return e;
    if (rows.isEmpty())
        return {};
    *found = true;
    *version = rows.value(0, 0).toLongLong();
    *running = !rows.value(0, 1).isNull();
    return {};
}

// `outcome` stays Ended when no running roll call has this token, including one ended since the
// page was loaded.
StationError MarkAccounted(const QString& token, qint64 visitId, const QString& by,
                           const QDateTime& at, MarkOutcome* outcome) {
    *outcome = MarkOutcome::Ended;
    return db::RunInTransaction([&]() -> StationError {
        RollCall head;
        bool found = false;
        if (StationError e =
                loadHead(QStringLiteral("Token = ? AND Running = 1"), {token}, &head, &found);
            e.isError() || !found)
            return e;
        const QDateTime now = Clock::current().now();
        // A time from the marker's device is clamped into the roll call's span: a mark dated
        // before startedAt is stored at startedAt, and one in the future is stored at now.
        const QDateTime when = at.isValid() ? std::clamp(at, head.startedAt, now) : now;
        db::ExecResult done;
        // MarkedAt IS NULL keeps the first mark, so a second marker cannot overwrite it; the
        // marker's name is cut to 60 characters.
        if (StationError e = db::RunSQL(
                QStringLiteral("UPDATE RollCallPeople SET MarkedBy = ?, MarkedAt = ? WHERE "
                               "RollCallID = ? AND VisitID = ? AND MarkedAt IS NULL"),
                {by.left(60), db::DateText(when), head.id, visitId}, &done);
            e.isError())
            return e;
        // No row changed means either the visit is not in this snapshot or it was already marked;
        // the follow-up select tells which.
        if (done.rowsAffected == 0) {
            db::RecordSet rows;
            if (StationError e = db::RunSQLReturnRS(
                    QStringLiteral(
                        "SELECT VisitID FROM RollCallPeople WHERE RollCallID = ? AND VisitID = ?"),
                    &rows, {head.id, visitId});
                e.isError())
                return e;
            *outcome = rows.isEmpty() ? MarkOutcome::NoSuchPerson : MarkOutcome::AlreadyMarked;
            return {};
        }
        *outcome = MarkOutcome::Marked;
        // Version rises only for a new mark, so repeated or refused marks do not make pollers
        // reload.
        return db::RunSQL(QStringLiteral("UPDATE RollCalls SET Version = Version + 1 WHERE ID = ?"),
                          {head.id});
    });
}

// `ended` is false when the roll call had already been ended, for example by another desk, and
// then nothing is logged.
StationError EndRollCall(qint64 id, const QString& desk, bool* ended) {
    *ended = false;
    db::ExecResult done;
    // The token ends with it: a poll or a mark with it finds no running roll call.
    if (StationError e = db::RunInTransaction([&] {
            return db::RunSQL(QStringLiteral("UPDATE RollCalls SET Running = NULL, EndedAt = ?, "
                                             "EndedBy = ?, Version = Version + 1 WHERE ID = ? AND "
                                             "Running = 1"),
                              {db::DateText(Clock::current().now()), desk, id}, &done);
        });
        e.isError())
        return e;
    *ended = done.rowsAffected > 0;
    if (*ended)
        WriteLog(QStringLiteral("Roll call ended by ") + desk);
    return {};
}

// Does nothing to a roll call that has ended, so its drill flag is fixed from then on.
StationError SetRollCallDrill(qint64 id, bool drill) {
    return db::RunInTransaction([&] {
        return db::RunSQL(QStringLiteral("UPDATE RollCalls SET Drill = ?, Version = Version + 1 "
                                         "WHERE ID = ? AND Running = 1"),
                          {drill ? 1 : 0, id});
    });
}

// The subquery limits the delete to ended roll calls: the people of a running one are never
// removed.
StationError ForgetRollCallPeople(qint64 id) {
    return db::RunInTransaction([&] {
        return db::RunSQL(QStringLiteral("DELETE FROM RollCallPeople WHERE RollCallID = ? AND "
                                         "RollCallID IN (SELECT ID FROM RollCalls WHERE Running "
                                         "IS NULL)"),
                          {id});
    });
}

// takenAt is the roll call's start, not the time of the call. A new group starts whenever the
// TypeID changes, which gives one group per label type only because loadPeople sorts by Section
// and TypeID.
EvacuationList RollCallAsList(const RollCall& rollCall, const QString& stationName,
                              const QStringList& titles) {
    EvacuationList list;
    list.stationName = stationName;
    list.takenAt = rollCall.startedAt;
    for (const RollCallPerson& person : rollCall.people) {
        QList<EvacuationGroup>& groups =
            person.section == RollCallSection::OnSite ? list.groups : list.autoClosed;
        if (groups.isEmpty() || groups.last().typeId != person.typeId)
            groups.append({person.typeId, EvacuationTypeTitle(titles, person.typeId), {}});
        EvacuationVisit visit;
        visit.id = person.visitId;
        visit.name = person.name;
        visit.checkIn = person.checkIn;
        visit.checkOut = person.checkOut;
        visit.info1 = person.info1;
        visit.info2 = person.info2;
        visit.cardHolder = person.cardHolder;
        groups.last().visits.append(visit);
    }
    return list;
}

} // namespace zelkora
