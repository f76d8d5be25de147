#include "maintenance/scheduledbackup.h"

#include "db/accessdatabase.h"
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
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "ScheduledBackup";
constexpr char kStampFormat[] = "yyyy-MM-dd HH:mm:ss";
const QString kPartial = QStringLiteral(".partial");

// The site's value on a server for the schedule's own keys, so one schedule holds for every desk.
QString setting(const char* key) {
    return DeskSetting(QLatin1String(key));
}

QString withoutSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

const QRegularExpression& datedName() {
    static const QRegularExpression name(QLatin1String(kDatedBackupPrefix) +
                                         QStringLiteral("\\d{4}-\\d{2}-\\d{2}-\\d{4}(-\\d+)?$"));
    return name;
}

// Sorts "…-1400" before "…-1400-2" before "…-1400-10": by the stamp, then by the number.
bool olderFirst(const QString& a, const QString& b) {
    const qsizetype stamp = qsizetype(qstrlen(kDatedBackupPrefix)) + 15;
    const int byStamp = QStringView(a).left(stamp).compare(QStringView(b).left(stamp));
    if (byStamp != 0)
        return byStamp < 0;
    return QStringView(a).mid(stamp + 1).toInt() < QStringView(b).mid(stamp + 1).toInt();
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
    schedule.time = QTime::fromString(time, QStringLiteral("hh:mm AP"));
    if (!schedule.time.isValid())
        schedule.time = QTime::fromString(time, QStringLiteral("H:mm")); // written by hand
    const std::optional<qint16> keep = settingcodec::parseNumber(setting("BackupKeep"));
    schedule.keep = keep ? std::max<int>(1, *keep) : 7;
    return schedule;
}

QDateTime LastScheduledBackup() {
    const QDateTime when =
        QDateTime::fromString(setting("BackupLastDone"), QLatin1String(kStampFormat));
    return when.isValid() ? QDateTime(when.date(), when.time(), Qt::UTC) : QDateTime();
}

QDateTime LastDueTime(const BackupSchedule& schedule, const QDateTime& now) {
    const QDateTime wall = wallClock(now);
    QDateTime due(wall.date(), schedule.time, Qt::UTC);
    if (due > wall)
        due = due.addDays(-1);
    return due;
}

bool BackupDue(const BackupSchedule& schedule, const QDateTime& lastDone,
               const QDateTime& lastAttempt, const QDateTime& now) {
    if (!schedule.enabled())
        return false;
    const QDateTime due = LastDueTime(schedule, now);
    if (lastDone.isValid() && wallClock(lastDone) >= due)
        return false;
    return !(lastAttempt.isValid() && wallClock(lastAttempt) >= due);
}

QString DatedBackupName(const QDateTime& when) {
    return QLatin1String(kDatedBackupPrefix) +
           QLocale::c().toString(wallClock(when), QStringLiteral("yyyy-MM-dd-HHmm"));
}

QStringList ListDatedBackups(const QString& folder) {
    QStringList backups;
    const QStringList names =
        QDir(folder).entryList({QLatin1String(kDatedBackupPrefix) + QLatin1Char('*')},
                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (datedName().match(name).hasMatch() &&
            QFileInfo(folder + QLatin1Char('/') + name + QLatin1Char('/') +
                      QLatin1String(db::kDatabaseFileName))
                .isFile())
            backups.append(name);
    }
    std::sort(backups.begin(), backups.end(), olderFirst);
    return backups;
}

StationError MakeDatedBackup(const QString& chosen, const QDateTime& when, int keep,
                             DatedBackup* made, const std::function<bool()>& cancelled) {
    DatedBackup local;
    DatedBackup& result = made ? *made : local;
    result = {};
    const QString folder = withoutSlash(chosen);
    if (QString why; !MakePrivateFolders(folder, &why))
        return folderError(why);

    // What an interrupted run left behind is never a backup.
    for (const QString& name :
         QDir(folder).entryList({QLatin1String(kDatedBackupPrefix) + QStringLiteral("*.partial")},
                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(folder + QLatin1Char('/') + name).removeRecursively();

    const QString stem = folder + QLatin1Char('/') + DatedBackupName(when);
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + kPartial); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    const QString partial = target + kPartial;
    if (QString why; !MakePrivateFolders(partial, &why))
        return folderError(why);
    // The newest backup lends its unchanged pictures.
    const QStringList before = ListDatedBackups(folder);
    const QString earlier =
        before.isEmpty() ? QString() : folder + QLatin1Char('/') + before.last();
    if (StationError error = BackupData(partial, cancelled, earlier); error.isError()) {
        QDir(partial).removeRecursively();
        return error;
    }
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QDir(partial).removeRecursively();
        return folderError(
            QStringLiteral("%1 cannot be renamed to %2 (%3)").arg(partial, target, why));
    }
    result.path = target;

    const QStringList backups = ListDatedBackups(folder);
    for (qsizetype i = 0; i + std::max(1, keep) < backups.size(); ++i) {
        const QString old = folder + QLatin1Char('/') + backups.at(i);
        if (QDir(old).removeRecursively())
            result.removed.append(old);
        else
            WriteLog(QStringLiteral("The old backup %1 could not be removed.").arg(old));
    }
    return {};
}

void RecordScheduledBackup(const QDateTime& when, const StationError& error,
                           const DatedBackup& made) {
    const QString stamp = wallClock(when).toString(QLatin1String(kStampFormat));
    if (error.isError()) {
        const QString failure = QStringLiteral("%1: error %2, %3")
                                    .arg(generalDate(when))
                                    .arg(error.number)
                                    .arg(error.description);
        WriteLog(QStringLiteral("Scheduled backup failed at ") + failure);
        SaveSetting(QStringLiteral("BackupLastFailure"),
                    QString(failure).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return;
    }
    WriteLog(QStringLiteral("Scheduled backup made in %1; %2 older backups removed.")
                 .arg(made.path)
                 .arg(made.removed.size()));
    SaveSettings({{QStringLiteral("BackupLastDone"), stamp},
                  {QStringLiteral("BackupLastFailure"), QString()}});
}

QString ScheduledBackupFailure() {
    return setting("BackupLastFailure");
}

QString ScheduledBackupStatus() {
    const QDateTime last = LastScheduledBackup();
    QString status = last.isValid()
                         ? QStringLiteral("Last scheduled backup: %1.").arg(generalDate(last))
                         : QStringLiteral("No scheduled backup has been made yet.");
    if (const QString failure = ScheduledBackupFailure(); !failure.isEmpty())
        status += QStringLiteral("\nLast attempt failed: ") + failure;
    return status;
}

} // namespace zelkora::maintenance
