/*
 * Backs up, clears and edits the station's data. BackupData checks that the chosen folder lies
 * outside the station folder. It then either backs up the server, or copies the SQLite database
 * online and the pictures beside it. BackupDataNow and ClearAllData first try the data lifecycle
 * mutex without waiting and give up when another holder has it. ClearAllDataScope gathers what
 * ClearQuestion tells before an erase on the server. ImportNames and SortNames work on name lists
 * whose lines end in CR LF.
 */
#include "maintenance/datamaintenance.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "maintenance/lifecyclelock.h"
#include "maintenance/serverbackup.h"
#include "maintenance/sqlitefiles.h"
#include "util/copyfile.h"
#include "util/errorcodes.h"
#include "util/safefile.h"
#include "util/stringsort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <mutex>

namespace zelkora::maintenance {

namespace {

// The line end of every text here, name lists included.
const QString kCrLf = QStringLiteral("\r\n");
constexpr char kPhotos[] = "photos";
constexpr char kSource[] = "BackupData";

// The online backup of the station's database into `target`: a consistent snapshot even while
// another connection writes, built under a temporary name, checked, then renamed into place.
StationError copyDatabase(const QString& source, const QString& target,
                          const std::function<bool()>& cancelled) {
    // The copy is built as "<target>.partial", so the target name only ever holds a finished copy.
    const QString partial = target + QStringLiteral(".partial");
    if (StationError error = OnlineCopy(source, partial, QLatin1String(kSource), {}, cancelled);
        error.isError())
        return error;
    return PublishDatabaseFile(partial, target, QLatin1String(kSource));
}

StationError copyPhotos(const QString& folder, const QString& earlierBackup) {
    // Pictures go into a "photos" folder inside the backup folder.
    QString target = folder + QLatin1Char('/') + QLatin1String(kPhotos);
    if (QString why; !MakePrivateFolders(target, &why))
        return {kErrPathNotFound,
                QStringLiteral("Path not found: %1 cannot be created").arg(target),
                QLatin1String(kSource)};
    QString source = GetAppPath() + QLatin1String(kPhotos);
    CopyFilesReport report;
    // With an earlier backup named, its photos folder goes to CopyFiles, and the log reports how
    // many pictures were linked to it rather than copied.
    const QString earlier = earlierBackup.isEmpty() ? QString()
                                                    : BackupFolder(earlierBackup) +
                                                          QLatin1Char('/') + QLatin1String(kPhotos);
    CopyFiles(source, target, QStringLiteral("*.*"), &report, earlier);
    if (report.linked > 0)
        WriteLog(QStringLiteral("%1 of %2 pictures were unchanged since the backup %3 and linked "
                                "to it")
                     .arg(report.linked)
                     .arg(report.copied)
                     .arg(earlierBackup));
    // Only a missing target folder fails the picture copy; the report's counts do not.
    if (!report.targetExists)
        return {kErrPathNotFound, QStringLiteral("Path not found: %1").arg(target),
                QLatin1String(kSource)};
    return {};
}

// `path` absolute with its links resolved, also where its last parts do not exist yet.
QString resolvedPath(const QString& path) {
    // Walks up to the nearest part that exists, keeping the missing tail. For "/mnt/bk/new/day"
    // where only "/mnt/bk" exists, as a link to "/data/bk", the tail is "/new/day" and the result
    // is "/data/bk/new/day".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Stops at the root, so a path none of whose parts exist still ends.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest = QLatin1Char('/') + QFileInfo(existing).fileName() + rest;
        existing = QFileInfo(existing).path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // An ancestor that cannot be made canonical is used as it stands.
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

} // namespace

QString BackupFolder(const QString& chosen) {
    // Drops one trailing slash, so "/srv/backup/" and "/srv/backup" name the same folder.
    return chosen.endsWith(QLatin1Char('/')) ? chosen.chopped(1) : chosen;
}

StationError CheckBackupFolder(const QString& chosen) {
    // Both sides are resolved, so neither a link nor a folder not made yet can hide that the
    // backup lands in the station folder.
    const QString folder = resolvedPath(BackupFolder(chosen));
    const QString station = resolvedPath(GetAppPath());
    QString why;
    // A slash is appended before the prefix tests. With the station at "/srv/st", "/srv/st2" is
    // not inside it but "/srv/st/bk" is. The reverse test catches a folder above the station, and
    // "/" holds every folder.
    if (folder == station)
        why = QStringLiteral("is the station folder");
    else if (folder.startsWith(station + QLatin1Char('/')))
        why = QStringLiteral("is inside the station folder %1")
                  .arg(QDir::toNativeSeparators(station));
    else if (station.startsWith(folder + QLatin1Char('/')) || folder == QLatin1String("/"))
        why = QStringLiteral("holds the station folder %1").arg(QDir::toNativeSeparators(station));
    if (why.isEmpty())
        return {};
    return {kErrBackupInStation,
            QStringLiteral("The backup folder %1 %2; a backup there would mix with the station's "
                           "own database and pictures. Choose a folder outside the station "
                           "folder; nothing was written.")
                .arg(QDir::toNativeSeparators(BackupFolder(chosen)), why),
            QLatin1String(kSource)};
}

StationError BackupData(const QString& chosen, const std::function<bool()>& cancelled,
                        const QString& earlierBackup) {
    const QString folder = BackupFolder(chosen);
    WriteLog(QStringLiteral("About to back up the data to ") + folder);
    // Checked before any folder is made, so a refused folder leaves nothing written.
    if (StationError error = CheckBackupFolder(folder); error.isError())
        return error;
    // A folder made here holds visitors' data: the owner's alone.
    if (QString why; !MakePrivateFolders(folder, &why))
        return {kErrPathNotFound, QStringLiteral("Path not found: %1").arg(why),
                QLatin1String(kSource)};
    // A server desk's file is no longer the site's data: the server is backed up, in the same
    // form.
    if (db::CurrentEngine() == db::Engine::Postgres)
        return BackupServer(folder, cancelled,
                            earlierBackup.isEmpty() ? QString() : BackupFolder(earlierBackup));
    // Otherwise the local database file is copied under its own file name, then the pictures.
    const QString target = folder + QLatin1Char('/') + QLatin1String(db::kDatabaseFileName);
    if (StationError error = copyDatabase(db::GetDatabasePath(), target, cancelled);
        error.isError())
        return error;
    return copyPhotos(folder, earlierBackup);
}

StationError BackupDataNow(const QString& chosen, const std::function<bool()>& cancelled) {
    // try_to_lock refuses a backup at once while a purge or clear holds the mutex; BackupData
    // itself takes no lock.
    const std::unique_lock lock(DataLifecycleMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return LifecycleBusy(QStringLiteral("BackupData"));
    return BackupData(chosen, cancelled);
}

// Fixed text on CR LF lines, then the error's number and description.
QString BackupFailureText(const StationError& error) {
    return QStringLiteral("An error occured while backing up your data.  Please make sure") +
           kCrLf +
           QStringLiteral("that there is enough disk space available on your destination drive.") +
           kCrLf + kCrLf + QStringLiteral("Error: ") + QString::number(error.number) + kCrLf +
           QStringLiteral("Description: ") + error.description;
}

bool IsEraseConfirmation(const std::optional<QString>& answer) {
    // An empty optional is never a confirmation; otherwise only the exact, case-sensitive word
    // "erase" is.
    return answer && *answer == QLatin1String("erase");
}

StationError ClearAllDataScope(ClearScope* scope) {
    *scope = {};
    // Outside the server engine the scope stays empty, and ClearQuestion then asks its fixed
    // question.
    if (db::CurrentEngine() != db::Engine::Postgres)
        return {};
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows);
        e.isError())
        return e;
    scope->visits = rows.value(0, 0).toLongLong();
    // Every desk names its connections "zelkora <host name>" (db/pgengine.cpp).
    db::RecordSet desks;
    // "zelkora " is eight characters, so the one-based substr from 9 leaves the host name.
    // DISTINCT lists each desk once, however many connections it holds.
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT DISTINCT substr(application_name, 9) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND application_name LIKE "
                           "'zelkora %' ORDER BY 1"),
            &desks);
        e.isError())
        return e;
    for (int row = 0; row < desks.rowCount(); ++row)
        scope->desks << desks.value(row, 0).toString();
    scope->server = db::CurrentServer().describe();
    return {};
}

QString ClearQuestion(const ClearScope& scope) {
    if (scope.server.isEmpty())
        return QLatin1String(kClearQuestion);
    // The visit count is formatted for the locale.
    QString question =
        QStringLiteral("Are you sure you want to clear out the database on the server %1?")
            .arg(scope.server) +
        kCrLf + kCrLf +
        QStringLiteral("Every desk of the site works on it: the %1 visits of all desks are "
                       "deleted, with their pictures.")
            .arg(QLocale().toString(scope.visits));
    if (!scope.desks.isEmpty())
        question +=
            kCrLf + kCrLf +
            QStringLiteral("Desks connected now: %1.").arg(scope.desks.join(QStringLiteral(", ")));
    return question;
}

StationError ClearAllData(ClearCounts* counts) {
    ClearCounts local;
    // `counts` may be null; the counts then go to a local copy and only to the log.
    ClearCounts& done = counts ? *counts : local;
    done = {};
    // Never waits: a backup or a purge running now would see half its data gone.
    const std::unique_lock lock(DataLifecycleMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return LifecycleBusy(QStringLiteral("ClearAllData"));
    // When pictures live in the database they go with their visits; otherwise the picture files
    // are removed after the transaction.
    const bool onServer = db::PicturesInDatabase();
    const StationError error = db::RunInTransaction([&]() -> StationError {
        if (onServer) {
            // Counted in the delete's transaction: the key takes them with their visits.
            db::RecordSet rows;
            if (StationError e =
                    db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM VisitPictures"), &rows);
                e.isError())
                return e;
            done.pictures = rows.value(0, 0).toInt();
        }
        db::ExecResult deleted;
        if (StationError e = db::RunSQL(QStringLiteral("DELETE FROM Labels"), {}, &deleted);
            e.isError())
            return e;
        // Only the Labels rows are deleted; rowsAffected is the visit count.
        done.visits = deleted.rowsAffected;
        return {};
    });
    // A failed transaction reports no counts.
    if (error.isError()) {
        done = {};
        return error;
    }
    // The visits are already deleted here, so a picture removal error is returned after they are
    // gone, and both counts are still logged.
    StationError pictures;
    if (onServer) {
        // The pictures went with their visits; a picture stored since belongs to a new visit.
        // This desk's copies of the deleted ones go now.
        QDir(db::PictureCacheFolder()).removeRecursively();
    } else {
        int removed = 0;
        pictures = db::RemoveAllPictures(&removed);
        done.pictures = removed;
    }
    WriteLog(QStringLiteral("All data cleared: %1 visits and %2 pictures deleted.")
                 .arg(done.visits)
                 .arg(done.pictures));
    return pictures;
}

QString ImportQuestion(const QString& path) {
    return QStringLiteral("Are you sure you want to append the contents of ") + path +
           QStringLiteral(" to this list?");
}

std::optional<QString> ImportNames(const QString& list, const QString& path, StationError* error) {
    // A failed read returns no list.
    std::optional<QString> text = ReadTextFile(path, error);
    if (!text)
        return std::nullopt;
    // A file written on this system ends its lines in LF alone; the list and its sorting count
    // lines by CR LF, so every line end becomes one.
    text->replace(kCrLf, QStringLiteral("\n"));
    text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text->replace(QLatin1Char('\n'), kCrLf);
    // The file's text is appended after the list on a new line.
    return list + kCrLf + *text;
}

QString SortNames(const QString& list, SortBy by) {
    // Separates the sort key from the original line, so the key can be cut off after sorting.
    static const QString kMark = QStringLiteral("###");
    QStringList lines = list.split(kCrLf);
    // Only sorting by last name builds keys; otherwise whole lines are compared.
    const bool byWord = by == SortBy::LastName;
    // `by` as a number picks the word that leads the key.
    const int w = static_cast<int>(by);
    if (byWord) {
        for (QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            QString key;
            // A line of fewer than two words is its own key.
            if (words.size() < 2) {
                key = line;
            } else {
                // The chosen word comes first, then the other words in their order. For "Anna
                // Berg" with w picking "Berg", the line becomes "Berg Anna###Anna Berg".
                key = words.at(w) + QLatin1Char(' ');
                for (qsizetype i = 0; i < words.size(); ++i) {
                    if (i == w)
                        continue;
                    key += words.at(i);
                    if (i != words.size() - 1)
                        key += QLatin1Char(' ');
                }
            }
            line = key + kMark + line;
        }
    }
    // Sorts every line with case ignored, by its key where keys were built.
    SortStrings(lines, 0, lines.size() - 1, SortAscending, CompareIgnoreCase);
    QStringList kept;
    for (QString line : std::as_const(lines)) {
        if (byWord)
            line = line.mid(line.indexOf(kMark) + kMark.size());
        // Empty lines, such as one left by a trailing CR LF, are dropped.
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(kCrLf);
}

} // namespace zelkora::maintenance
