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

// Dated backup folders are named "zelkora-backup-YYYY-MM-DD-HHMM" (a "-2", "-3" ... follows when
// two fall in one minute); a backup being made has ".partial" after its name.
inline constexpr char kDatedBackupPrefix[] = "zelkora-backup-";

struct BackupSchedule {
    QString folder; // where the dated folders go; empty: no scheduled backups
    QTime time;     // time of day
    int keep = 7;   // dated folders kept, at least 1
    bool enabled() const { return !folder.isEmpty() && time.isValid(); }
};

// The schedule from the settings store.
BackupSchedule LoadBackupSchedule();

// The time of the last scheduled backup made ("BackupLastDone"); invalid when none was.
QDateTime LastScheduledBackup();

// The latest time at or before `now` the schedule asked for a backup (today's time, or
// yesterday's when today's has not come yet).
QDateTime LastDueTime(const BackupSchedule& schedule, const QDateTime& now);

// Whether a backup is due at `now`: the schedule is on and no backup was made (`lastDone`) nor
// tried in this run (`lastAttempt`) since its last due time. A station that was off at that time
// makes the backup when it starts; a failed try waits for the next start or the next day's time.
bool BackupDue(const BackupSchedule& schedule, const QDateTime& lastDone,
               const QDateTime& lastAttempt, const QDateTime& now);

// The name of the dated folder of a backup made at `when`.
QString DatedBackupName(const QDateTime& when);

// The complete dated backups in `folder` (each holds the database), oldest first; names only.
QStringList ListDatedBackups(const QString& folder);

// What one scheduled backup did.
struct DatedBackup {
    QString path;        // the dated folder made
    QStringList removed; // older dated folders removed by the rotation
};

// Makes the dated backup of `when` in `folder` (created owner-only when missing): BackupData into
// "<name>.partial", renamed to its name when complete; then removes the oldest dated folders
// beyond `keep`. A failure leaves no partial folder and removes nothing. `cancelled` is asked
// while the database is copied. Pictures unchanged since the newest dated backup are linked to
// its files rather than copied again.
StationError MakeDatedBackup(const QString& folder, const QDateTime& when, int keep,
                             DatedBackup* made = nullptr,
                             const std::function<bool()>& cancelled = {});

// Records the outcome of the scheduled backup tried at `when` in the settings store and the log:
// success sets "BackupLastDone" and clears "BackupLastFailure"; a failure sets
// "BackupLastFailure" to its time and description, which the Default Settings dialog then tells.
void RecordScheduledBackup(const QDateTime& when, const StationError& error,
                           const DatedBackup& made = {});

// The failure the last scheduled backup left, or empty.
QString ScheduledBackupFailure();
// One line for the Default Settings dialog: when the last scheduled backup was made, or that none
// was.
QString ScheduledBackupStatus();

} // namespace zelkora::maintenance
