/*
 * Stores and closes visits through the stored queries qAddLabel (or qAddLabelKeyed on Postgres)
 * and qLogOut, handing them named parameters in the order those queries take. On Postgres,
 * AddVisit tags the row with a fresh UUID write key. When a COMMIT's answer is lost,
 * FindAddedVisit and FindClosedVisit check through findOne, inside a new transaction, whether the
 * write landed. NotStoredAfterAll then turns the in-doubt error into a plain server error.
 */
#include "db/visitwrites.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "util/errorcodes.h"

#include <QList>
#include <QUuid>

namespace zelkora::db {

namespace {

// The first `count` characters as the database counts them (code points), so that a name of two
// 30-character halves still fits a 50-character column.
QString leftCharacters(const QString& text, int count) {
    // With a 52-code-point name and count 50, the last two code points are dropped. A character
    // outside the BMP counts as one code point, not two UTF-16 units.
    if (CharacterCount(text) <= count)
        return text;
    QList<uint> codePoints = text.toUcs4();
    codePoints.resize(count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), count);
}

// Every text goes as VarChar with the column's size, kVisitTextSize.
Parameter textParameter(const char* name, const QString& value) {
    return {QLatin1String(name), ParamVarChar, kVisitTextSize, value};
}

} // namespace

AddedVisit AddVisit(const NewVisit& visit) {
    const QString badgeName =
        visit.cutLongNames ? leftCharacters(visit.badgeName, kVisitTextSize) : visit.badgeName;
    const QString name =
        visit.cutLongNames ? leftCharacters(visit.name, kVisitTextSize) : visit.name;
    // In the order of qAddLabel's parameters.
    const Parameters parameters{
        {QStringLiteral("@TypeID"), ParamInteger, 4, visit.typeId},
        textParameter("@BadgeName", badgeName),
        textParameter("@Name", name),
        {QStringLiteral("@LogInTime"), ParamTimeStamp, 8, visit.logInTime},
        textParameter("@Field1", visit.info1),
        textParameter("@Field2", visit.info2),
        textParameter("@Field3", visit.field3),
        textParameter("@Field4", visit.cardNumber),
        textParameter("@Field5", visit.field5),
        textParameter("@Field6", visit.field6),
        textParameter("@Field7", visit.field7),
        textParameter("@Field8", visit.field8),
        textParameter("@Field9", visit.info1AtCheckout),
        textParameter("@Field10", visit.info2AtCheckout),
    };
    AddedVisit added;
    ExecResult outcome;
    if (CurrentEngine() == Engine::Postgres) {
        // A UUID without braces is 36 characters, which matches the size given to @WriteKey.
        added.writeKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Parameters keyed = parameters;
        keyed.append({QStringLiteral("@WriteKey"), ParamVarChar, 36, added.writeKey});
        // The key is appended after the shared parameters, so it is the last parameter of
        // qAddLabelKeyed.
        added.error = RunSP(QStringLiteral("qAddLabelKeyed"), keyed, &outcome);
    } else {
        added.error = RunSP(QStringLiteral("qAddLabel"), parameters, &outcome);
    }
    // The ID is set only on success with a non-null returned ID; otherwise it stays 0.
    if (!added.error.isError() && !outcome.returnedId.isNull())
        added.id = outcome.returnedId.toInt();
    return added;
}

StationError CloseVisit(qint32 id, const QDateTime& logOutTime) {
    ExecResult outcome;
    if (StationError e = RunSP(QStringLiteral("qLogOut"),
                               {{QStringLiteral("@LogOutTime"), ParamTime, 8, logOutTime},
                                {QStringLiteral("@ID"), ParamInteger, 4, id}},
                               &outcome);
        e.isError())
        return e;
    // No changed row means the visit was already closed or the ID does not exist; both give
    // kErrVisitClosed.
    if (outcome.rowsAffected == 0)
        return {kErrVisitClosed,
                QStringLiteral("Visit %1 is no longer open: it was checked out elsewhere (another "
                               "desk or the automatic logout) first, and keeps that time.")
                    .arg(id),
                QStringLiteral("CloseVisit")};
    return {};
}

namespace {

WriteOutcome findOne(const QString& sql, const QVariantList& values, QVariant* found,
                     StationError* error) {
    // The lost connection is closed by now; the look-up opens a new one. The server may still be
    // finishing the unanswered transaction (it got the COMMIT, the answer was lost): every write
    // holds the write lock until it ends, so the look-up takes it too and waits for the outcome.
    RecordSet rows;
    if (StationError e = RunInTransaction([&] { return RunSQLReturnRS(sql, &rows, values); });
        e.isError()) {
        *error = e;
        return WriteOutcome::Unknown;
    }
    // An empty result means the write is not stored; otherwise the first column of the first row
    // is handed back.
    if (rows.isEmpty())
        return WriteOutcome::NotStored;
    *found = rows.value(0, 0);
    return WriteOutcome::Stored;
}

} // namespace

WriteOutcome FindAddedVisit(const QString& writeKey, qint32* id, StationError* error) {
    // On the station's file no key was made, so the answer is Unknown and `error` is left
    // untouched.
    if (writeKey.isEmpty())
        return WriteOutcome::Unknown;
    QVariant found;
    const WriteOutcome outcome =
        findOne(QStringLiteral("SELECT ID FROM Labels WHERE WriteKey = CAST(? AS uuid)"),
                {writeKey}, &found, error);
    if (outcome == WriteOutcome::Stored)
        *id = found.toInt();
    return outcome;
}

WriteOutcome FindClosedVisit(qint32 id, const QDateTime& logOutTime, StationError* error) {
    QVariant found;
    // The logout time is matched through DateText, so a visit closed at another time gives no row
    // and NotStored.
    return findOne(QStringLiteral("SELECT ID FROM Labels WHERE ID = ? AND LogOutTime = ?"),
                   {id, DateText(logOutTime)}, &found, error);
}

StationError NotStoredAfterAll(const StationError& inDoubt) {
    // Keeps the in-doubt error's source, so the message is reported against the same operation.
    return {kErrServerDown,
            QStringLiteral("The connection to the database server %1 was lost while the change "
                           "was being stored, and the server now says it was not stored. Nothing "
                           "was stored; try again.")
                .arg(CurrentServer().describe()),
            inDoubt.source};
}

} // namespace zelkora::db
