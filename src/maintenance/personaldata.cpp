#include "maintenance/personaldata.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/hosts.h"
#include "db/parameter.h"
#include "db/sqldialect.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "maintenance/lifecyclelock.h"
#include "notify/outbox.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "PersonalData";
const QString kCrLf = QStringLiteral("\r\n");

StationError fileError(const QString& what) {
    return {kErrFileAccess, QStringLiteral("Path/File access error: ") + what,
            QLatin1String(kSource)};
}

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

QString dateText(const QVariant& stored) {
    const QDateTime when = db::DateFromStored(stored);
    return when.isValid() ? db::DateText(when) : text(stored);
}

// One field of a tab-separated line: tabs and line breaks would split it.
QString field(QString value) {
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        value.replace(c, QLatin1Char(' '));
    return value;
}

QByteArray lines(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& value : row)
            fields << field(value);
        out += fields.join(QLatin1Char('\t')) + kCrLf;
    }
    return out.toUtf8();
}

bool writePrivate(const QString& path, const QByteArray& bytes, QString* why) {
    ReplacingFile file(path);
    if (file.open() && file.device().write(bytes) == bytes.size() && file.commit())
        return true;
    *why = QStringLiteral("%1 cannot be written (%2)").arg(path, file.errorString());
    return false;
}

// A text bound for a comparison with a column read through COALESCE(column, ''): never null.
QVariant compared(const QString& value) {
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// Deletes the records' visits and cards, counting what went, inside the caller's transaction;
// the IDs of the visits deleted in `deleted`. A row goes only while it still is what was found
// (a visit's ID with its name, a card's ID with its number): never another person's row that
// took an ID since the search.
StationError deleteRecords(const PersonRecords& records, EraseCounts* done,
                           QList<qint64>* deleted) {
    for (const PersonVisit& v : records.visits) {
        db::ExecResult result;
        if (StationError e = db::RunSQL(
                QStringLiteral("DELETE FROM Labels WHERE ID = ? AND COALESCE(Name, '') = ?"),
                {v.id, compared(v.name)}, &result);
            e.isError())
            return e;
        done->visits += result.rowsAffected;
        if (result.rowsAffected > 0)
            deleted->append(v.id);
    }
    for (const PersonCard& c : records.cards) {
        db::ExecResult result;
        if (StationError e = db::RunSQL(QStringLiteral("DELETE FROM PredefinedList WHERE "
                                                       "PredListID = ? AND COALESCE(RFCardID, '') "
                                                       "= ?"),
                                        {c.id, compared(c.card)}, &result);
            e.isError())
            return e;
        done->cards += result.rowsAffected;
    }
    for (const PersonExpected& planned : records.expected) {
        bool removed = false;
        if (StationError e = db::DeleteExpectedVisit(planned.visit, &removed); e.isError())
            return e;
        done->expected += removed ? 1 : 0;
    }
    return {};
}

bool isKeptCopy(const QString& name) {
    if (name.startsWith(QLatin1String("photos-replaced-")))
        return true;
    if (!name.startsWith(QLatin1String("orvsecuritybe-replaced-")))
        return false;
    for (const char* end : {".mdb", ".mdb-wal", ".mdb-shm", ".mdb-journal"}) {
        if (name.endsWith(QLatin1String(end)))
            return true;
    }
    return false;
}

// Removes the kept copies of replaced data, counting them; a link among them goes as a link.
StationError removeKeptCopies(EraseCounts* done) {
    QStringList left;
    for (const QString& path : KeptRestoreCopies()) {
        const QFileInfo info(path);
        const bool gone =
            info.isDir() && !info.isSymLink()
                ? QDir(path).removeRecursively()
                : ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
        if (gone)
            ++done->keptCopies;
        else
            left << QDir::toNativeSeparators(path);
    }
    if (left.isEmpty())
        return {};
    return fileError(QStringLiteral("the picked rows are erased, but copies a restore kept of "
                                    "replaced data cannot be removed: %1")
                         .arg(left.join(QStringLiteral(", "))));
}

// After the rows went: the kept copies, then the log line (counts, never a name); the error of
// the copies, if any.
StationError finishErasure(EraseCounts* done) {
    const StationError kept = removeKeptCopies(done);
    WriteLog(QStringLiteral("Personal data erased: %1 visits, %2 cards, %3 pictures.")
                 .arg(done->visits)
                 .arg(done->cards)
                 .arg(done->pictures));
    if (done->expected > 0)
        WriteLog(QStringLiteral("Expected visits erased: %1.").arg(done->expected));
    if (done->keptCopies > 0 || kept.isError())
        WriteLog(QStringLiteral("Copies a restore kept of replaced data removed: %1%2.")
                     .arg(done->keptCopies)
                     .arg(kept.isError() ? QStringLiteral("; some could not be") : QString()));
    return kept;
}

// On a server: the visits, their pictures (rows that go with their visit) and the cards in one
// transaction; then a VACUUM of the tables they were in, which removes the dead rows from the
// tables and their indexes so that no reader and no later backup of the server sees them. (What
// the server keeps besides, in its write-ahead log, standbys and earlier backups, is in
// docs/postgresql.md.)
StationError eraseOnServer(const PersonRecords& records, EraseCounts* done) {
    QList<qint64> ids;
    for (const PersonVisit& v : records.visits)
        ids.append(v.id);
    QHash<qint64, QStringList> pictures;
    const StationError error = db::RunInTransaction([&]() -> StationError {
        // Listed before the delete takes them, in its transaction; pictures saved since the
        // search are among them. Counted for the visits that went.
        if (StationError e = db::PicturesOfVisits(ids, &pictures); e.isError())
            return e;
        QList<qint64> deleted;
        if (StationError e = deleteRecords(records, done, &deleted); e.isError())
            return e;
        const QSet<qint64> gone(deleted.cbegin(), deleted.cend());
        pictures.removeIf([&gone](const auto& visit) { return !gone.contains(visit.key()); });
        for (const QStringList& names : std::as_const(pictures))
            done->pictures += static_cast<int>(names.size());
        return StationError{};
    });
    if (error.isError()) {
        *done = {};
        return error;
    }
    // This desk's copies of them, written for the windows that show files.
    for (const QStringList& names : std::as_const(pictures)) {
        for (const QString& name : names) {
            if (!name.contains(QLatin1Char('/')))
                QFile::remove(db::PictureCacheFolder() + name);
        }
    }
    const StationError kept = finishErasure(done);
    // Outside any transaction (VACUUM refuses to run in one): each statement commits on its own.
    for (const char* table :
         {"Labels", "VisitPictures", "VisitHosts", "PredefinedList", "ExpectedVisits"}) {
        if (StationError e = db::RunSQL(QStringLiteral("VACUUM ") + QLatin1String(table));
            e.isError())
            return e;
    }
    return kept;
}

} // namespace

int PersonRecords::pictureCount() const {
    int count = 0;
    for (const PersonVisit& visit : visits)
        count += static_cast<int>(visit.pictures.size());
    return count;
}

namespace {

// A registered card's whole name, as the search compares it.
const QString kCardName =
    QStringLiteral("TRIM(COALESCE(FirstName, '') || ' ' || COALESCE(LastName, ''))");

QString kind(PersonMatch match) {
    return QString::number(static_cast<int>(match));
}

PersonMatch matchOf(const QVariant& stored) {
    const int value = stored.toInt();
    return value >= static_cast<int>(PersonMatch::Exact) &&
                   value <= static_cast<int>(PersonMatch::Partial)
               ? static_cast<PersonMatch>(value)
               : PersonMatch::Partial;
}

bool tickedByDefault(PersonMatch match) {
    return match == PersonMatch::Exact || match == PersonMatch::Card;
}

// The names the card `card` is held under: those it is registered to; a card no longer
// registered, `name` when one is searched for, else its latest visit's.
StationError holdersOf(const QString& card, const QString& name, QStringList* holders) {
    holders->clear();
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(QStringLiteral("SELECT DISTINCT %1 FROM PredefinedList "
                                                           "WHERE RFCardID = ?")
                                                .arg(kCardName),
                                            &rows, {card});
        e.isError())
        return e;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (const QString holder = text(rows.value(row, 0)); !holder.isEmpty())
            holders->append(holder);
    }
    if (!holders->isEmpty())
        return {};
    if (!name.isEmpty()) {
        holders->append(name);
        return {};
    }
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT Name FROM Labels WHERE Field4 = ? ORDER BY ID DESC LIMIT 1"),
            &rows, {card});
        e.isError())
        return e;
    if (!rows.isEmpty())
        holders->append(text(rows.value(0, 0)));
    return {};
}

} // namespace

QString MatchCaption(PersonMatch match) {
    switch (match) {
    case PersonMatch::Exact:
        return QStringLiteral("Same name");
    case PersonMatch::Card:
        return QStringLiteral("Card number");
    case PersonMatch::EarlierHolder:
        return QStringLiteral("Earlier holder of the card");
    case PersonMatch::Partial:
        break;
    }
    return QStringLiteral("Name contains");
}

QString CountsText(const EraseCounts& counts) {
    const auto count = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    if (counts.expected > 0)
        return QStringLiteral("%1, %2, %3 and %4")
            .arg(count(counts.visits, "visit", "visits"), count(counts.cards, "card", "cards"),
                 count(counts.expected, "expected visit", "expected visits"),
                 count(counts.pictures, "picture", "pictures"));
    return QStringLiteral("%1, %2 and %3")
        .arg(count(counts.visits, "visit", "visits"), count(counts.cards, "card", "cards"),
             count(counts.pictures, "picture", "pictures"));
}

EraseCounts PersonRecords::counts() const {
    return {static_cast<int>(visits.size()), static_cast<int>(cards.size()), pictureCount(), 0,
            static_cast<int>(expected.size())};
}

PersonRecords PersonRecords::picked() const {
    PersonRecords out;
    out.name = name;
    out.card = card;
    for (const PersonVisit& v : visits) {
        if (v.ticked)
            out.visits.append(v);
    }
    for (const PersonCard& c : cards) {
        if (c.ticked)
            out.cards.append(c);
    }
    for (const PersonExpected& e : expected) {
        if (e.ticked)
            out.expected.append(e);
    }
    return out;
}

namespace {

// The expected visits of the person `found` names: by name, and by address when the name is one.
StationError findExpected(PersonRecords* found) {
    if (found->name.isEmpty())
        return {};
    const QString email = found->name.contains(QLatin1Char('@')) ? found->name : QString();
    QList<db::ExpectedVisit> visits;
    if (StationError e = db::ExpectedVisitsOfPerson(found->name, email, kPersonVisitLimit, &visits);
        e.isError())
        return e;
    for (const db::ExpectedVisit& visit : std::as_const(visits)) {
        PersonExpected planned;
        planned.visit = visit;
        const bool same =
            visit.fullName().compare(found->name, Qt::CaseInsensitive) == 0 ||
            (!email.isEmpty() && visit.email.compare(email, Qt::CaseInsensitive) == 0);
        planned.match = same ? PersonMatch::Exact : PersonMatch::Partial;
        planned.ticked = tickedByDefault(planned.match);
        found->expected.append(planned);
    }
    std::stable_sort(found->expected.begin(), found->expected.end(),
                     [](const PersonExpected& a, const PersonExpected& b) {
                         return static_cast<int>(a.match) < static_cast<int>(b.match);
                     });
    return {};
}

} // namespace

StationError FindPerson(const QString& name, const QString& card, PersonRecords* found) {
    *found = {};
    found->name = name.simplified();
    found->card = card.trimmed();
    if (found->name.isEmpty() && found->card.isEmpty())
        return {};
    const QString escape = db::Dialect().likeEscape();
    const QString pattern = db::LikePattern(found->name);
    const bool byName = !found->name.isEmpty();
    const bool byCard = !found->card.isEmpty();

    QStringList holders;
    if (byCard) {
        if (StationError e = holdersOf(found->card, found->name, &holders); e.isError())
            return e;
    }

    // Why each row was found, worked out by the database so that its letter case rules hold; the
    // rows come in that order, so that a search cut at the limit keeps the exact matches.
    QString visitKind = QStringLiteral("CASE");
    QVariantList values;
    if (byName) {
        visitKind +=
            QStringLiteral(" WHEN lower(Name) = lower(?) THEN ") + kind(PersonMatch::Exact);
        values << found->name;
    }
    if (byCard && !holders.isEmpty()) {
        QStringList same;
        values << found->card;
        for (const QString& holder : std::as_const(holders)) {
            same << QStringLiteral("lower(Name) = lower(?)");
            values << holder;
        }
        visitKind += QStringLiteral(" WHEN Field4 = ? AND (%1) THEN ")
                         .arg(same.join(QStringLiteral(" OR "))) +
                     kind(PersonMatch::Card);
    }
    if (byCard) {
        visitKind += QStringLiteral(" WHEN Field4 = ? THEN ") + kind(PersonMatch::EarlierHolder);
        values << found->card;
    }
    visitKind += QStringLiteral(" ELSE ") + kind(PersonMatch::Partial) + QStringLiteral(" END");

    QStringList conditions;
    if (byName) {
        conditions << QStringLiteral("Name LIKE ?") + escape;
        values << pattern;
    }
    if (byCard) {
        conditions << QStringLiteral("Field4 = ?");
        values << found->card;
    }
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID, TypeID, BadgeName, Name, LogInTime, LogOutTime, Field1, "
                           "Field2, Field4, %1 AS Found, (SELECT HostID FROM VisitHosts WHERE "
                           "VisitHosts.VisitID = Labels.ID) AS HostID FROM Labels WHERE %2 ORDER "
                           "BY Found, ID LIMIT %3")
                .arg(visitKind, conditions.join(QStringLiteral(" OR ")))
                .arg(kPersonVisitLimit + 1),
            &rows, values);
        e.isError())
        return e;
    QList<qint64> ids;
    for (int row = 0; row < rows.rowCount() && row < kPersonVisitLimit; ++row)
        ids.append(rows.value(row, 0).toLongLong());
    QHash<qint64, QStringList> pictures;
    if (StationError e = db::PicturesOfVisits(ids, &pictures); e.isError())
        return e;
    // The visits' hosts, each read once.
    QHash<qint32, QString> hosts;
    for (int row = 0; row < rows.rowCount() && row < kPersonVisitLimit; ++row) {
        const qint32 hostId = rows.value(row, 10).toInt();
        if (hostId == 0 || hosts.contains(hostId))
            continue;
        std::optional<db::Host> host;
        if (StationError e = db::FindHost(hostId, &host); e.isError())
            return e;
        QString named;
        if (host) {
            named = host->displayName();
            if (!host->eMail.isEmpty())
                named += QStringLiteral(" <") + host->eMail + QLatin1Char('>');
        }
        hosts.insert(hostId, named);
    }
    for (int row = 0; row < rows.rowCount() && row < kPersonVisitLimit; ++row) {
        PersonVisit visit;
        visit.id = rows.value(row, 0).toLongLong();
        visit.typeId = rows.value(row, 1).toInt();
        visit.badgeName = text(rows.value(row, 2));
        visit.name = text(rows.value(row, 3));
        visit.logIn = dateText(rows.value(row, 4));
        visit.logOut = dateText(rows.value(row, 5));
        visit.info1 = text(rows.value(row, 6));
        visit.info2 = text(rows.value(row, 7));
        visit.card = text(rows.value(row, 8));
        visit.match = matchOf(rows.value(row, 9));
        visit.host = hosts.value(rows.value(row, 10).toInt());
        visit.ticked = tickedByDefault(visit.match);
        // A file of another person under this ID (from before a restore, say) is never theirs.
        visit.pictures = db::PicturesBelongingTo(pictures.value(visit.id), visit.id, visit.name);
        found->visits.append(visit);
    }
    found->truncated = rows.rowCount() > kPersonVisitLimit;

    QString cardKind = QStringLiteral("CASE");
    QVariantList cardValues;
    if (byName) {
        cardKind += QStringLiteral(" WHEN lower(%1) = lower(?) THEN ").arg(kCardName) +
                    kind(PersonMatch::Exact);
        cardValues << found->name;
    }
    if (byCard) {
        cardKind += QStringLiteral(" WHEN RFCardID = ? THEN ") + kind(PersonMatch::Card);
        cardValues << found->card;
    }
    cardKind += QStringLiteral(" ELSE ") + kind(PersonMatch::Partial) + QStringLiteral(" END");
    QStringList cardConditions;
    if (byName) {
        // Lower-cased on both sides: the joined name is plain text, whose LIKE heeds letter case
        // on a server.
        cardConditions << QStringLiteral("lower(%1) LIKE lower(?)").arg(kCardName) + escape;
        cardValues << pattern;
    }
    if (byCard) {
        cardConditions << QStringLiteral("RFCardID = ?");
        cardValues << found->card;
    }
    db::RecordSet cards;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT PredListID, FirstName, LastName, LabelTypeID, RFCardID, %1 AS "
                           "Found FROM PredefinedList WHERE %2 ORDER BY Found, PredListID")
                .arg(cardKind, cardConditions.join(QStringLiteral(" OR "))),
            &cards, cardValues);
        e.isError())
        return e;
    for (int row = 0; row < cards.rowCount(); ++row) {
        PersonCard c;
        c.id = cards.value(row, 0).toLongLong();
        c.firstName = text(cards.value(row, 1));
        c.lastName = text(cards.value(row, 2));
        c.labelTypeId = cards.value(row, 3).toInt();
        c.card = text(cards.value(row, 4));
        c.match = matchOf(cards.value(row, 5));
        c.ticked = tickedByDefault(c.match);
        found->cards.append(c);
    }
    return findExpected(found);
}

QStringList KeptRestoreCopies() {
    const QString station = GetAppPath();
    QStringList paths;
    for (const QString& name : QDir(station).entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isKeptCopy(name))
            paths << station + name;
    }
    return paths;
}

StationError ExportPerson(const PersonRecords& records, const QString& chosen, const QDateTime& now,
                          QString* exportedTo) {
    QString folder = chosen;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString stem = folder + QStringLiteral("/zelkora-personal-data-") +
                         QLocale::c().toString(wallClock(now), QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target = stem;
    for (int n = 2;
         QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral(".partial")); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    const QString partial = target + QStringLiteral(".partial");
    QString why;
    const auto fail = [&](const QString& what) {
        QDir(partial).removeRecursively();
        return fileError(what);
    };
    if (!MakePrivateFolders(partial + QStringLiteral("/pictures"), &why))
        return fail(why);

    QList<QStringList> visitRows{
        {QStringLiteral("ID"), QStringLiteral("Label type"), QStringLiteral("Badge title"),
         QStringLiteral("Name"), QStringLiteral("Checked in"), QStringLiteral("Checked out"),
         QStringLiteral("Info 1"), QStringLiteral("Info 2"), QStringLiteral("Card"),
         QStringLiteral("Pictures"), QStringLiteral("Host")}};
    for (const PersonVisit& v : records.visits)
        visitRows.append({QString::number(v.id), QString::number(v.typeId + 1), v.badgeName, v.name,
                          v.logIn, v.logOut, v.info1, v.info2, v.card,
                          v.pictures.join(QStringLiteral(", ")), v.host});
    if (!writePrivate(partial + QStringLiteral("/visits.txt"), lines(visitRows), &why))
        return fail(why);

    QList<QStringList> cardRows{{QStringLiteral("Card ID"), QStringLiteral("First name"),
                                 QStringLiteral("Last name"), QStringLiteral("Label type"),
                                 QStringLiteral("Card number")}};
    for (const PersonCard& c : records.cards)
        cardRows.append({QString::number(c.id), c.firstName, c.lastName,
                         QString::number(c.labelTypeId + 1), c.card});
    if (!writePrivate(partial + QStringLiteral("/cards.txt"), lines(cardRows), &why))
        return fail(why);

    // The visits planned for the person; their codes are keys to the desk, not data about them.
    QList<QStringList> expectedRows{
        {QStringLiteral("Expected visit ID"), QStringLiteral("Day"), QStringLiteral("From"),
         QStringLiteral("To"), QStringLiteral("Last name"), QStringLiteral("First name"),
         QStringLiteral("Company"), QStringLiteral("E-mail"), QStringLiteral("Label type"),
         QStringLiteral("Host"), QStringLiteral("Host e-mail"), QStringLiteral("Answer 1"),
         QStringLiteral("Answer 2"), QStringLiteral("Notes"), QStringLiteral("Status"),
         QStringLiteral("Visit ID"), QStringLiteral("Created"), QStringLiteral("Arrived")}};
    const auto time = [](const QTime& t) {
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
    };
    const auto stamp = [](const QDateTime& when) {
        return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    };
    for (const PersonExpected& planned : records.expected) {
        const db::ExpectedVisit& e = planned.visit;
        expectedRows.append({QString::number(e.id), e.day.toString(Qt::ISODate), time(e.from),
                             time(e.to), e.lastName, e.firstName, e.company, e.email,
                             QString::number(e.labelIndex + 1), e.hostName, e.hostEMail, e.answer1,
                             e.answer2, e.notes, db::StatusText(e.status),
                             e.visitId > 0 ? QString::number(e.visitId) : QString(),
                             stamp(e.created), stamp(e.arrived)});
    }
    if (!writePrivate(partial + QStringLiteral("/expected.txt"), lines(expectedRows), &why))
        return fail(why);

    // What hosts were told of the visits; a sent notice keeps only its status and times.
    QList<qint64> visitIds;
    for (const PersonVisit& v : records.visits)
        visitIds.append(v.id);
    QList<notify::NoticeEntry> notices;
    if (StationError e = notify::NoticesOfVisits(visitIds, &notices); e.isError())
        return fail(e.description);
    QList<QStringList> noticeRows{{QStringLiteral("Notice ID"), QStringLiteral("Visit ID"),
                                   QStringLiteral("Kind"), QStringLiteral("Recipient"),
                                   QStringLiteral("Subject"), QStringLiteral("Status"),
                                   QStringLiteral("Attempts"), QStringLiteral("Created"),
                                   QStringLiteral("Sent"), QStringLiteral("Last error")}};
    for (const notify::NoticeEntry& n : std::as_const(notices))
        noticeRows.append({QString::number(n.id), QString::number(n.visitId), n.kind, n.recipient,
                           n.subject, n.status, QString::number(n.attempts), n.created, n.sent,
                           n.lastError});
    if (!writePrivate(partial + QStringLiteral("/notifications.txt"), lines(noticeRows), &why))
        return fail(why);

    for (const PersonVisit& v : records.visits) {
        QStringList current;
        if (StationError e = db::PicturesOfVisit(v.id, &current); e.isError())
            return fail(e.description);
        for (const QString& picture : v.pictures) {
            if (!current.contains(picture))
                continue; // removed since the search
            // The picture's name holds the person's: the error names the visit alone.
            if (StationError e =
                    db::WritePictureFile(picture, partial + QStringLiteral("/pictures/") + picture);
                e.isError())
                return fail(QStringLiteral("a picture of visit %1 cannot be exported (error %2)")
                                .arg(v.id)
                                .arg(e.number));
        }
    }
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("%1 cannot be renamed to %2 (%3)")
                        .arg(partial, target, QString::fromLocal8Bit(std::strerror(errno))));
    if (exportedTo)
        *exportedTo = target;
    WriteLog(QStringLiteral("Personal data exported: %1 visits, %2 cards, %3 pictures.")
                 .arg(records.visits.size())
                 .arg(records.cards.size())
                 .arg(records.pictureCount()));
    return {};
}

StationError ErasePerson(const PersonRecords& records, EraseCounts* counts) {
    EraseCounts local;
    EraseCounts& done = counts ? *counts : local;
    done = {};
    if (records.isEmpty())
        return {};
    const std::lock_guard lock(DataLifecycleMutex());
    if (db::CurrentEngine() == db::Engine::Postgres)
        return eraseOnServer(records, &done);
    // Deleted rows are overwritten with zeros in their pages, on this connection from now on.
    if (StationError e = db::RunSQL(QStringLiteral("PRAGMA secure_delete=ON")); e.isError())
        return e;
    QList<qint64> deleted;
    StationError error =
        db::RunInTransaction([&] { return deleteRecords(records, &done, &deleted); });
    if (error.isError()) {
        done = {};
        return error;
    }
    // The pictures now: the visits are gone for good. A fresh look finds any saved since; only
    // those named for the erased visit's person go.
    QHash<qint64, QString> names;
    for (const PersonVisit& v : records.visits)
        names.insert(v.id, v.name);
    for (const qint64 id : std::as_const(deleted)) {
        QStringList pictures;
        int removed = 0;
        if (!db::PicturesOfVisit(id, &pictures).isError() &&
            !db::RemovePictures(db::PicturesBelongingTo(pictures, id, names.value(id)), &removed)
                 .isError())
            done.pictures += removed;
    }
    const StationError kept = finishErasure(&done);

    // Copies of the rows from before (a check-out rewrote each visit's row, leaving the old one
    // in the page's free space) are left only by a rewrite of the whole file.
    if (StationError e = db::RunSQL(QStringLiteral("VACUUM")); e.isError())
        return e;
    // The write-ahead log holds the pages as they were until a checkpoint empties it; a reader
    // of another connection may hold it for a moment.
    for (int attempt = 0;; ++attempt) {
        db::RecordSet result;
        if (StationError e =
                db::RunSQLReturnRS(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), &result);
            e.isError())
            return e;
        if (result.value(0, 0).toInt() == 0)
            break;
        if (attempt == 50)
            return {kErrDatabaseBusy,
                    QStringLiteral("The erased rows are gone from the database, but its "
                                   "write-ahead log could not be emptied: another program is "
                                   "reading it. Try again once it has closed."),
                    QLatin1String(kSource)};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return kept;
}

} // namespace zelkora::maintenance
