/*
 * Makes dated backup folders on a schedule and tracks the schedule's status, either as this desk's
 * settings or, when site settings live in the database, as site rows shared by every desk.
 * LoadBackupSchedule and LastScheduledBackup feed BackupDue. MakeScheduledBackup takes the site
 * lock, checks BackupDue again, and calls MakeDatedBackup. MakeDatedBackup builds each backup in a
 * ".partial" folder, renames it into place, and then prunes the oldest backups of the same site
 * tag. RecordScheduledBackup writes the outcome, which later drives BackupDue and
 * ScheduledBackupStatus.
 */
#include "maintenance/scheduledbackup.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/sitelock.h"
#include "foundation/log.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/sitesettings.h"
#include "settings/settingdescriptors.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "ScheduledBackup";
// Format of the stored BackupLastDone stamp; LastScheduledBackup parses it back with the same
// format.
constexpr char kStampFormat[] = "yyyy-MM-dd HH:mm:ss";
// Suffix of a backup that is still being built. ownStamp rejects such a name, so ListDatedBackups
// never counts an unfinished backup or prunes it.
const QString kPartial = QStringLiteral(".partial");

// The site's value on a server for the schedule's own keys, so one schedule holds for every desk.
QString setting(const char* key) {
    return DeskSetting(QLatin1String(key));
}

// A status key of the scheduled backup: the site's on a server, the desk's otherwise.
QString status(const char* key) {
    // On the file, status goes through setting(). On a server, a read failure is logged and gives
    // an empty value, so LastScheduledBackup is invalid and BackupDue treats the backup as never
    // made.
    if (!db::SiteSettingsInDatabase())
        return setting(key);
    QString value;
    if (StationError e = db::ReadSiteSetting(QLatin1String(key), QString(), &value); e.isError()) {
        WriteLog(QStringLiteral("The scheduled backup's status cannot be read: ") + e.description);
        return {};
    }
    return value;
}

void saveStatus(const QList<std::pair<QString, QString>>& values) {
    if (!db::SiteSettingsInDatabase()) {
        SaveSettings(values);
        return;
    }
    // All keys are written in one transaction, so BackupLastDone and the cleared BackupLastFailure
    // change together. A failure is only logged, and the caller sees no error.
    const StationError error = db::RunInTransaction([&values]() -> StationError {
        for (const auto& [key, value] : values) {
            // The server's column holds 255 characters.
            if (StationError e = db::WriteSiteSetting(key, value.left(255)); e.isError())
                return e;
        }
        return {};
    });
    if (error.isError())
        WriteLog(QStringLiteral("The scheduled backup's status cannot be written: ") +
                 error.description);
}

QString withoutSlash(QString folder) {
    // Keeps a lone "/". For example, "/mnt/b//" becomes "/mnt/b", while "/" stays as it is.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The tag's part of a name: characters a folder name and another machine take as they are.
QString sanitized(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // Only ASCII letters, digits, '.', '_' and '-' stay. For example, "db host:5432" becomes
        // "db_host_5432", and any non-ASCII letter also becomes '_'.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        out += plain ? c : QLatin1Char('_');
    }
    return out;
}

// "YYYY-MM-DD-HHMM" with its "-n" of a second backup in that minute.
const QRegularExpression& stampPattern() {
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{4}(-\\d+)?$"));
    return stamp;
}

// The stamp of a dated backup of this desk's tag named `name`, or empty.
QString ownStamp(const QString& name, const QString& tag) {
    const QString prefix = QLatin1String(kDatedBackupPrefix) + tag + QLatin1Char('-');
    // Because the prefix ends in '-', a tag that merely starts with this tag leaves extra text
    // before the stamp, and the stamp pattern then rejects the name.
    if (!name.startsWith(prefix))
        return {};
    const QString stamp = name.mid(prefix.size());
    return stampPattern().match(stamp).hasMatch() ? stamp : QString();
}

// Sorts "…-1400" before "…-1400-2" before "…-1400-10": by the stamp, then by the number.
bool olderFirst(const QString& a, const QString& b) {
    // The stamp "YYYY-MM-DD-HHMM" is 15 characters long. The "-n" suffix, when present, starts
    // after position 16.
    constexpr qsizetype kStamp = 15;
    const int byStamp = QStringView(a).left(kStamp).compare(QStringView(b).left(kStamp));
    if (byStamp != 0)
        return byStamp < 0;
    // Without a suffix the number is 0. Comparing numbers rather than text puts "-2" before "-10".
    return QStringView(a).mid(kStamp + 1).toInt() < QStringView(b).mid(kStamp + 1).toInt();
}

StationError folderError(const QString& what) {
    return {kErrFileAccess, QStringLiteral("Path/File access error: ") + what,
            QLatin1String(kSource)};
}

} // namespace

BackupSchedule LoadBackupSchedule() {
    BackupSchedule schedule;
    schedule.folder = withoutSlash(setting("BackupFolder").trimmed());
    const QString time = setting("BackupTime").trimmed();
    // The stored form is tried first. The 24-hour form is the fallback, and an unparsable time
    // leaves the QTime invalid.
    schedule.time = QTime::fromString(time, QStringLiteral("hh:mm AP"));
    if (!schedule.time.isValid())
        schedule.time = QTime::fromString(time, QStringLiteral("H:mm")); // written by hand
    const std::optional<qint16> keep = settingcodec::parseNumber(setting("BackupKeep"));
    // A missing or unparsable count gives 7, and any value below 1 becomes 1.
    schedule.keep = keep ? std::max<int>(1, *keep) : 7;
    return schedule;
}

QString BackupSiteTag() {
    // On a server the tag is host-port-database, for example "db1-5432-site". Every desk of the
    // site then shares the tag and prunes the same set of backups.
    if (db::CurrentEngine() == db::Engine::Postgres) {
        const db::ServerConfig server = db::CurrentServer();
        return sanitized(server.host) + QLatin1Char('-') + QString::number(server.port) +
               QLatin1Char('-') + sanitized(server.database);
    }
    const QString host = sanitized(QSysInfo::machineHostName());
    return host.isEmpty() ? QStringLiteral("station") : host;
}

QDateTime LastScheduledBackup() {
    const QDateTime when =
        QDateTime::fromString(status("BackupLastDone"), QLatin1String(kStampFormat));
    // The stamp is rebuilt with the UTC spec, the same as LastDueTime builds its due time, so
    // BackupDue compares like with like.
    return when.isValid() ? QDateTime(when.date(), when.time(), Qt::UTC) : QDateTime();
}

QDateTime LastDueTime(const BackupSchedule& schedule, const QDateTime& now) {
    const QDateTime wall = wallClock(now);
    QDateTime due(wall.date(), schedule.time, Qt::UTC);
    // With a time of 02:00, a now of 01:30 gives yesterday at 02:00, and a now of 03:00 gives
    // today at 02:00.
    if (due > wall)
        due = due.addDays(-1);
    return due;
}

bool BackupDue(const BackupSchedule& schedule, const QDateTime& lastDone,
               const QDateTime& lastAttempt, const QDateTime& now) {
    if (!schedule.enabled())
        return false;
    const QDateTime due = LastDueTime(schedule, now);
    // With a due time of 02:00, a backup done at 02:05 makes it not due until the next 02:00.
    if (lastDone.isValid() && wallClock(lastDone) >= due)
        return false;
    // An attempt at or after the due time, even one that failed, also stops a retry until the next
    // due time.
    return !(lastAttempt.isValid() && wallClock(lastAttempt) >= due);
}

QString DatedBackupName(const QDateTime& when) {
    // The C locale keeps the digits ASCII, so stampPattern matches the name later.
    return QLatin1String(kDatedBackupPrefix) + BackupSiteTag() + QLatin1Char('-') +
           QLocale::c().toString(wallClock(when), QStringLiteral("yyyy-MM-dd-HHmm"));
}

QStringList ListDatedBackups(const QString& folder) {
    const QString tag = BackupSiteTag();
    const QString prefix = QLatin1String(kDatedBackupPrefix) + tag + QLatin1Char('-');
    QList<std::pair<QString, QString>> stamped; // stamp, name
    const QStringList names = QDir(folder).entryList(
        {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString stamp = ownStamp(name, tag);
        if (!stamp.isEmpty() && QFileInfo(folder + QLatin1Char('/') + name + QLatin1Char('/') +
                                          QLatin1String(db::kDatabaseFileName))
                                    .isFile())
            stamped.append({stamp, name});
    }
    std::sort(stamped.begin(), stamped.end(),
              [](const auto& a, const auto& b) { return olderFirst(a.first, b.first); });
    QStringList backups;
    for (const auto& entry : std::as_const(stamped))
        backups.append(entry.second);
    return backups;
}

StationError MakeDatedBackup(const QString& chosen, const QDateTime& when, int keep,
                             DatedBackup* made, const std::function<bool()>& cancelled) {
    DatedBackup local;
    DatedBackup& result = made ? *made : local;
    result = {};
    const QString folder = withoutSlash(chosen);
    // The parent folder is created before anything else, and a failure to create it is returned as
    // a file access error.
    if (QString why; !MakePrivateFolders(folder, &why))
        return folderError(why);

    // What an interrupted run of this desk's tag left behind is never a backup; another tag's
    // may be a backup being made right now.
    const QString tag = BackupSiteTag();
    for (const QString& name :
         QDir(folder).entryList({QLatin1String(kDatedBackupPrefix) + QStringLiteral("*.partial")},
                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // name.chopped drops ".partial", so only leftovers carrying this desk's tag and a valid
        // stamp are deleted.
        if (!ownStamp(name.chopped(kPartial.size()), tag).isEmpty())
            QDir(folder + QLatin1Char('/') + name).removeRecursively();
    }

    const QString stem = folder + QLatin1Char('/') + DatedBackupName(when);
    QString target = stem;
    // A second backup in the same minute becomes "...-2", then "...-3". A name that already has a
    // finished or partial backup is skipped.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + kPartial); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    const QString partial = target + kPartial;
    if (QString why; !MakePrivateFolders(partial, &why))
        return folderError(why);
    // The newest backup lends its unchanged pictures.
    const QStringList before = ListDatedBackups(folder);
    const QString earlier =
        before.isEmpty() ? QString() : folder + QLatin1Char('/') + before.last();
    // On failure or cancel the partial folder is removed, and no backup or pruning takes place.
    if (StationError error = BackupData(partial, cancelled, earlier); error.isError()) {
        QDir(partial).removeRecursively();
        return error;
    }
    // The finished backup appears under its final name in one step, and errno gives the reason
    // when the rename fails.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QDir(partial).removeRecursively();
        return folderError(
            QStringLiteral("%1 cannot be renamed to %2 (%3)").arg(partial, target, why));
    }
    result.path = target;

    const QStringList backups = ListDatedBackups(folder);
    // This list includes the new backup. With keep 3 and five backups, entries 0 and 1 are
    // removed. A folder that cannot be removed is logged and is not an error.
    for (qsizetype i = 0; i + std::max(1, keep) < backups.size(); ++i) {
        const QString old = folder + QLatin1Char('/') + backups.at(i);
        if (QDir(old).removeRecursively())
            result.removed.append(old);
        else
            WriteLog(QStringLiteral("The old backup %1 could not be removed.").arg(old));
    }
    return {};
}

StationError MakeScheduledBackup(const BackupSchedule& schedule, const QDateTime& when,
                                 DatedBackup* made, const std::function<bool()>& cancelled) {
    DatedBackup local;
    DatedBackup& result = made ? *made : local;
    result = {};
    // The lock is held until this function returns, which includes the recording below.
    const db::SiteWorkLock lock(db::SiteWork::ScheduledBackup);
    if (!lock.held()) {
        if (lock.error().isError())
            return lock.error();
        // A lock not held without an error means another desk holds it, so this one returns with
        // no error and skipped set.
        result.skipped = true;
        WriteLog(
            QStringLiteral("Scheduled backup skipped: another desk of the site is making it."));
        return {};
    }
    // Another desk may have made it between this desk's look at the status and the lock.
    if (!BackupDue(schedule, LastScheduledBackup(), {}, when)) {
        result.skipped = true;
        WriteLog(QStringLiteral("Scheduled backup skipped: another desk of the site made it."));
        return {};
    }
    const StationError error =
        MakeDatedBackup(schedule.folder, when, schedule.keep, &result, cancelled);
    // On a server the status is written while the lock is still held, so the next desk's recheck
    // sees it. On the file, nothing is recorded here, and RecordScheduledBackup with this result
    // writes the status.
    if (db::SiteSettingsInDatabase()) {
        RecordScheduledBackup(when, error, result);
        result.recorded = true;
    }
    return error;
}

void RecordScheduledBackup(const QDateTime& when, const StationError& error,
                           const DatedBackup& made) {
    // This prevents a second write after MakeScheduledBackup has recorded or skipped the run.
    if (made.skipped || made.recorded)
        return;
    const QString stamp = wallClock(when).toString(QLatin1String(kStampFormat));
    if (error.isError()) {
        const QString failure = QStringLiteral("%1: error %2, %3")
                                    .arg(generalDate(when))
                                    .arg(error.number)
                                    .arg(error.description);
        WriteLog(QStringLiteral("Scheduled backup failed at ") + failure);
        // BackupLastDone is left unchanged, so the last success still shows. Newlines are
        // flattened because the value is stored as a single setting.
        saveStatus({{QStringLiteral("BackupLastFailure"),
                     QString(failure).replace(QLatin1Char('\n'), QLatin1Char(' '))}});
        return;
    }
    WriteLog(QStringLiteral("Scheduled backup made in %1; %2 older backups removed.")
                 .arg(made.path)
                 .arg(made.removed.size()));
    // The failure text is cleared on success, so ScheduledBackupStatus reports no failed attempt.
    saveStatus({{QStringLiteral("BackupLastDone"), stamp},
                {QStringLiteral("BackupLastFailure"), QString()}});
}

QString ScheduledBackupFailure() {
    return status("BackupLastFailure");
}

QString ScheduledBackupStatus() {
    const QDateTime last = LastScheduledBackup();
    // The message has up to two lines: the last success, or that none was made, then the last
    // failure when there is one.
    QString status = last.isValid()
                         ? QStringLiteral("Last scheduled backup: %1.").arg(generalDate(last))
                         : QStringLiteral("No scheduled backup has been made yet.");
    if (const QString failure = ScheduledBackupFailure(); !failure.isEmpty())
        status += QStringLiteral("\nLast attempt failed: ") + failure;
    return status;
}

} // namespace zelkora::maintenance
