#pragma once

#include "util/error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace zelkora::maintenance {

// The scheduled backup: once a day at a set time, a dated folder in the backup folder made by
// the same routine as Backup Data (BackupData), the oldest dated folders beyond the number kept
// removed. Its settings (settingtable::kScheduledBackup) are edited in the Default Settings
// dialog; the station's scheduler (lifecyclescheduler.h) makes the backups.

// Dated backup folders are named "zelkora-backup-<site tag>-YYYY-MM-DD-HHMM" (a "-2", "-3" ...
// follows when two fall in one minute); a backup being made has ".partial" after its name. The
// tag names whose data it holds, so that several sites and desks can share one backup folder:
// each lists, rotates and cleans up only the folders of its own tag. Folders of older versions
// without a tag ("zelkora-backup-YYYY-MM-DD-HHMM") belong to no one now and are left alone.
inline constexpr char kDatedBackupPrefix[] = "zelkora-backup-";

// The tag of this desk's dated backups: on a server the site's "host-port-database", on the
// station's own file the machine's host name; letters, digits, ".", "_" and "-" only.
QString BackupSiteTag();

struct BackupSchedule {
    QString folder; // where the dated folders go; empty: no scheduled backups
    QTime time;     // time of day
    int keep = 7;   // dated folders kept, at least 1
    bool enabled() const { return !folder.isEmpty() && time.isValid(); }
};

// The schedule from the settings store.
BackupSchedule LoadBackupSchedule();

// The time of the last scheduled backup made ("BackupLastDone"); invalid when none was. On a
// server it is the site's (db::ReadSiteSetting), whichever desk made it.
QDateTime LastScheduledBackup();

// The latest time at or before `now` the schedule asked for a backup (today's time, or
// yesterday's when today's has not come yet).
QDateTime LastDueTime(const BackupSchedule& schedule, const QDateTime& now);

// Whether a backup is due at `now`: the schedule is on and no backup was made (`lastDone`) nor
// tried in this run (`lastAttempt`) since its last due time. A station that was off at that time
// makes the backup when it starts; a failed try waits for the next start or the next day's time.
bool BackupDue(const BackupSchedule& schedule, const QDateTime& lastDone,
               const QDateTime& lastAttempt, const QDateTime& now);

// The name of the dated folder of a backup made at `when`, with this desk's tag.
QString DatedBackupName(const QDateTime& when);

// The complete dated backups of this desk's tag in `folder` (each holds the database), oldest
// first; names only.
QStringList ListDatedBackups(const QString& folder);

// What one scheduled backup did.
struct DatedBackup {
    QString path;          // the dated folder made
    QStringList removed;   // older dated folders removed by the rotation
    bool skipped = false;  // another desk of the site made it, or is making it
    bool recorded = false; // its outcome is already recorded (RecordScheduledBackup)
};

// Makes the dated backup of `when` in `folder` (created owner-only when missing): BackupData into
// "<name>.partial", renamed to its name when complete; then removes the oldest dated folders
// beyond `keep`. A failure leaves no partial folder and removes nothing. `cancelled` is asked
// while the database is copied. Pictures unchanged since the newest dated backup are linked to
// its files rather than copied again.
StationError MakeDatedBackup(const QString& folder, const QDateTime& when, int keep,
                             DatedBackup* made = nullptr,
                             const std::function<bool()>& cancelled = {});

// The scheduled backup due at `when` by `schedule`, made at one desk of a site at a time: under
// the site's lock (db::SiteWorkLock), and only while it is still due by the last backup recorded
// (another desk may have made it meanwhile). A desk that does not get the lock, or finds the
// backup made, makes none: `made->skipped`, no error. Otherwise MakeDatedBackup; on a server the
// outcome is recorded for the site before the lock is released (`made->recorded`), so that the
// next desk to take it sees it.
StationError MakeScheduledBackup(const BackupSchedule& schedule, const QDateTime& when,
                                 DatedBackup* made = nullptr,
                                 const std::function<bool()>& cancelled = {});

// Records the outcome of the scheduled backup tried at `when` in the settings store (on a server,
// the site's settings) and the log: success sets "BackupLastDone" and clears
// "BackupLastFailure"; a failure sets "BackupLastFailure" to its time and description, which the
// Default Settings dialog then tells. A backup skipped or already recorded records nothing.
void RecordScheduledBackup(const QDateTime& when, const StationError& error,
                           const DatedBackup& made = {});

// The failure the last scheduled backup left, or empty.
QString ScheduledBackupFailure();
// One line for the Default Settings dialog: when the last scheduled backup was made, or that none
// was.
QString ScheduledBackupStatus();

} // namespace zelkora::maintenance
