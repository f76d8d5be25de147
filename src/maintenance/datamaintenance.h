#pragma once

#include "util/error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zelkora::maintenance {

// The data-maintenance actions of the Default Settings dialog, without their prompts: the
// dialog asks and tells, these do the work and return what happened.

// Texts the dialog shows.
inline constexpr char kBackupPrompt[] = "Select a folder to backup to.";
inline constexpr char kNoBackupFolder[] = "No folder specified to backup to.";
inline constexpr char kBackupComplete[] = "Data backup complete.";
inline constexpr char kBackupCompleteTitle[] = "File Backup Complete.";
inline constexpr char kBackupIncompleteTitle[] = "Backup Incomplete.";
inline constexpr char kClearQuestion[] = "Are you sure you want to clear out your database?";
inline constexpr char kClearConfirmation[] =
    "Please type in the word \"erase\" in the box below to confirm that you want to remove all "
    "your data.";
inline constexpr char kConfirmationRequired[] = "Confirmation Required";
inline constexpr char kClearDone[] = "Your data has been erased.";
inline constexpr char kClearDoneTitle[] = "Confirmation";
inline constexpr char kImportTitle[] = "Confirmation Needed";
inline constexpr char kImportProposedName[] = "VRAX Names.txt";

// The chosen backup folder with one trailing "/" removed.
QString BackupFolder(const QString& chosen);

// Refuses, with kErrBackupInStation and a message saying why, a backup folder that is the station
// folder, lies inside it or holds it (links followed, also for a folder not made yet): a backup
// there would replace or remove the station's own files.
StationError CheckBackupFolder(const QString& chosen);

// Copies the station's database and its "photos" files into `chosen` (one trailing "/"
// removed; created owner-only with its parents when missing). The database is copied with the
// engine's online backup while the station may be writing to it, checked for integrity, and only
// then put in place as "orvsecuritybe.mdb" (replacing an older copy); a failed copy leaves no file
// of that name changed. The "photos" folder is created there (with any missing parents) and every
// file of the station's "photos" copied into it; a station without photos still succeeds, and a
// single picture that cannot be copied is skipped. The first failure of either step is returned.
// `cancelled`, when given, is asked while the database is copied; a cancelled backup changes no
// file of that name. `earlierBackup`, when given, is a folder this routine backed up to before:
// a picture unchanged since is hard-linked from there instead of copied (pictures are never
// changed in place, and a backup taken every day would otherwise copy them all every day).
// On a server desk the server is backed up instead, into the same form (BackupServer,
// serverbackup.h): the site's rows and pictures at one instant, checked before they are kept.
// A folder refused by CheckBackupFolder is refused before anything is written. The caller holds
// DataLifecycleMutex() (the scheduled backup does; Backup Data calls BackupDataNow).
StationError BackupData(const QString& chosen, const std::function<bool()>& cancelled = {},
                        const QString& earlierBackup = {});

// Backup Data of the Default Settings dialog: BackupData under DataLifecycleMutex(), refused at
// once with kErrLifecycleBusy, nothing written, while other data-lifecycle work holds it. Runs on
// a worker.
StationError BackupDataNow(const QString& chosen, const std::function<bool()>& cancelled = {});

// The "Backup Incomplete." message for `error`: its lines, with its number and description.
QString BackupFailureText(const StationError& error);

// True only for the typed confirmation "erase", letter case and blanks counting.
bool IsEraseConfirmation(const std::optional<QString>& answer);

// What Clear All Data would remove on a server, for its question.
struct ClearScope {
    QString server;    // host:port/database; empty on the station's own file
    qint64 visits = 0; // every desk's
    QStringList desks; // the desks connected to it now, by host name (this one among them)
};
// On a server, what it holds and who is connected; on the station's own file an empty scope and
// no database work.
StationError ClearAllDataScope(ClearScope* scope);
// The question Clear All Data asks first: kClearQuestion on the station's own file; on a server,
// one naming the server, the visits of every desk and the desks connected now.
QString ClearQuestion(const ClearScope& scope);

// What Clear All Data removed.
struct ClearCounts {
    int visits = 0;
    int pictures = 0;
};

// Deletes every visit in one transaction with, on a server, their pictures (which go with their
// visit: every desk's); on the station's own file every file of its "photos" folder is removed
// once the transaction committed. People, cards, label types and settings stay. A failed delete is
// returned and no picture is touched. On a server this desk's copies of the pictures
// (db::PictureCacheFolder()) go too. Refused at once with kErrLifecycleBusy, nothing deleted,
// while other data-lifecycle work holds DataLifecycleMutex(); otherwise holds it itself.
StationError ClearAllData(ClearCounts* counts = nullptr);

// The import question for the file `path`.
QString ImportQuestion(const QString& path);

// The preload list with the text of the file `path` appended after a CR LF (also when the list
// is empty), its line ends (LF, CR or CR LF) made CR LF. The file is UTF-8, or Latin-1 when it is
// not valid UTF-8. A file that cannot be read gives no list and the reason in `error`.
std::optional<QString> ImportNames(const QString& list, const QString& path,
                                   StationError* error = nullptr);

// Which word the preload list is sorted by.
enum class SortBy { FirstName = 0, LastName = 1 };

// The preload list (lines separated by CR LF) sorted without regard to letter case: by the
// whole line, or by its second word, then the rest of the line. Empty lines are dropped.
QString SortNames(const QString& list, SortBy by);

} // namespace zelkora::maintenance
