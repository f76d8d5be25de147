#include "maintenance/personaldata.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/parameter.h"
#include "db/sqldialect.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "maintenance/lifecyclelock.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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

// Deletes the records' visits and cards, counting what went, inside the caller's transaction.
StationError deleteRecords(const PersonRecords& records, EraseCounts* done) {
    for (const PersonVisit& v : records.visits) {
        db::ExecResult result;
        if (StationError e =
                db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ?"), {v.id}, &result);
            e.isError())
            return e;
        done->visits += result.rowsAffected;
    }
    for (const PersonCard& c : records.cards) {
        db::ExecResult result;
        if (StationError e = db::RunSQL(
                QStringLiteral("DELETE FROM PredefinedList WHERE PredListID = ?"), {c.id}, &result);
            e.isError())
            return e;
        done->cards += result.rowsAffected;
    }
    return {};
}

void logErased(const EraseCounts& done) {
    WriteLog(QStringLiteral("Personal data erased: %1 visits, %2 cards, %3 pictures.")
                 .arg(done.visits)
                 .arg(done.cards)
                 .arg(done.pictures));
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
        // Counted before the delete takes them, in its transaction; pictures saved since the
        // search are among them.
        if (StationError e = db::PicturesOfVisits(ids, &pictures); e.isError())
            return e;
        for (const QStringList& names : std::as_const(pictures))
            done->pictures += static_cast<int>(names.size());
        return deleteRecords(records, done);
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
    logErased(*done);
    // Outside any transaction (VACUUM refuses to run in one): each statement commits on its own.
    for (const char* table : {"Labels", "VisitPictures", "PredefinedList"}) {
        if (StationError e = db::RunSQL(QStringLiteral("VACUUM ") + QLatin1String(table));
            e.isError())
            return e;
    }
    return {};
}

} // namespace

int PersonRecords::pictureCount() const {
    int count = 0;
    for (const PersonVisit& visit : visits)
        count += static_cast<int>(visit.pictures.size());
    return count;
}

StationError FindPerson(const QString& name, const QString& card, PersonRecords* found) {
    *found = {};
    found->name = name.simplified();
    found->card = card.trimmed();
    if (found->name.isEmpty() && found->card.isEmpty())
        return {};
    const QString escape = db::Dialect().likeEscape();
    const QString pattern = db::LikePattern(found->name);

    QStringList conditions;
    QVariantList values;
    if (!found->name.isEmpty()) {
        conditions << QStringLiteral("Name LIKE ?") + escape;
        values << pattern;
    }
    if (!found->card.isEmpty()) {
        conditions << QStringLiteral("Field4 = ?");
        values << found->card;
    }
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID, TypeID, BadgeName, Name, LogInTime, LogOutTime, Field1, "
                           "Field2, Field4 FROM Labels WHERE %1 ORDER BY ID LIMIT %2")
                .arg(conditions.join(QStringLiteral(" OR ")))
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
        visit.pictures = pictures.value(visit.id);
        found->visits.append(visit);
    }
    found->truncated = rows.rowCount() > kPersonVisitLimit;

    QStringList cardConditions;
    QVariantList cardValues;
    if (!found->name.isEmpty()) {
        cardConditions << QStringLiteral("(FirstName || ' ' || LastName) LIKE ?") + escape;
        cardValues << pattern;
    }
    if (!found->card.isEmpty()) {
        cardConditions << QStringLiteral("RFCardID = ?");
        cardValues << found->card;
    }
    db::RecordSet cards;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT PredListID, FirstName, LastName, LabelTypeID, RFCardID FROM "
                           "PredefinedList WHERE %1 ORDER BY PredListID")
                .arg(cardConditions.join(QStringLiteral(" OR "))),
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
        found->cards.append(c);
    }
    return {};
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

    QList<QStringList> visitRows{{QStringLiteral("ID"), QStringLiteral("Label type"),
                                  QStringLiteral("Badge title"), QStringLiteral("Name"),
                                  QStringLiteral("Checked in"), QStringLiteral("Checked out"),
                                  QStringLiteral("Info 1"), QStringLiteral("Info 2"),
                                  QStringLiteral("Card"), QStringLiteral("Pictures")}};
    for (const PersonVisit& v : records.visits)
        visitRows.append({QString::number(v.id), QString::number(v.typeId + 1), v.badgeName, v.name,
                          v.logIn, v.logOut, v.info1, v.info2, v.card,
                          v.pictures.join(QStringLiteral(", "))});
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

    for (const PersonVisit& v : records.visits) {
        QStringList current;
        if (StationError e = db::PicturesOfVisit(v.id, &current); e.isError())
            return fail(e.description);
        for (const QString& picture : v.pictures) {
            if (!current.contains(picture))
                continue; // removed since the search
            if (StationError e =
                    db::WritePictureFile(picture, partial + QStringLiteral("/pictures/") + picture);
                e.isError())
                return fail(e.description);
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
    StationError error = db::RunInTransaction([&] { return deleteRecords(records, &done); });
    if (error.isError()) {
        done = {};
        return error;
    }
    // The pictures now: the visits are gone for good. A fresh look finds any saved since.
    for (const PersonVisit& v : records.visits) {
        QStringList names;
        int removed = 0;
        if (!db::PicturesOfVisit(v.id, &names).isError() &&
            !db::RemovePictures(names, &removed).isError())
            done.pictures += removed;
    }
    logErased(done);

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
    return {};
}

} // namespace zelkora::maintenance
