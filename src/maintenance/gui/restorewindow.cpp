/*
 * Runs the Restore Backup flow on the user-interface thread. OpenRestoreBackup asks for a folder
 * and runs PrepareRestore under a wait cursor. It then asks the question RestoreQuestion builds
 * and commits the backup, either here or, when the prepared contents name a server, through
 * restoreOnServer on a worker with a progress dialog. Whenever the prepared contents are declined
 * or fail to commit, DiscardRestore drops them; the server path drops them after every run. Each
 * outcome is shown in a message box, and an empty error is returned.
 */
#include "maintenance/gui/restorewindow.h"

#include "commondialog/commondialog.h"
#include "devices/clock.h"
#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "maintenance/lifecyclelock.h"
#include "maintenance/restore.h"
#include "maintenance/scheduledbackup.h"
#include "settings/settingsstore.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"

#include <QDir>
#include <QLocale>
#include <QWidget>
#include <mutex>

namespace zelkora {

namespace {

namespace m = maintenance;

const QString kTitle = QStringLiteral("Restore Backup");
const QString kCrLf = QStringLiteral("\r\n");

// The phrase depends on p.comparing. For table "Labels" at 200 of 1000 rows while restoring, the
// text is "Restoring Labels on the server: 200 of 1000".
QString progressText(const db::MigrationProgress& p) {
    return (p.comparing ? QStringLiteral("Comparing %1 on the server with the backup: %2 of %3")
                        : QStringLiteral("Restoring %1 on the server: %2 of %3"))
        .arg(p.table)
        .arg(p.tableDone)
        .arg(p.tableRows);
}

// The backup replaces the site's data on the server, on a worker, with a progress dialog whose
// Cancel leaves the server as it was.
StationError restoreOnServer(QWidget* owner, const m::BackupContents& contents) {
    // CommitRestore fills this on the worker; it is read only after RunWithProgress has returned.
    m::RestoreOutcome outcome;
    auto run = RunWithProgress(
        {.owner = owner,
         .threshold = -1,
         .label = [](qint64) { return QStringLiteral("Restoring the backup on the server..."); }},
        [&contents, &outcome](JobControl& control) {
            db::MigrationControl restore;
            // The dialog's bar follows the overall done and total counts, while its text names the
            // current table's count.
            restore.progress = [&control](const db::MigrationProgress& p) {
                control.progress(p.done, p.total, progressText(p));
            };
            // This is how the dialog's Cancel reaches the migration.
            restore.cancelled = [&control] { return control.cancelled(); };
            return m::CommitRestore(contents, Clock::current().now(), &outcome, restore);
        });
    const StationError error = OutcomeOf(run);
    // The prepared copy is dropped whatever the run ended with.
    m::DiscardRestore(contents);
    // This is checked before the error, so a cancelled run is told as a cancellation whatever
    // error it returned.
    if (outcome.server.cancelled) {
        ShowMessage(QStringLiteral("The restore was cancelled. The server was left as it was."),
                    MsgOk | MsgInformation, kTitle, true);
        return {};
    }
    // A refusal because other lifecycle work holds the mutex shows that refusal's own text, which
    // says nothing was changed.
    if (error.number == m::kErrLifecycleBusy) {
        ShowMessage(error.description, MsgOk | MsgExclamation, kTitle, true);
        return {};
    }
    if (error.isError()) {
        ShowFailure(QStringLiteral("The backup could not be restored. The server was left as it "
                                   "was."),
                    error, kTitle);
        return {};
    }
    // The default locale groups digits, so 12345 reads "12,345" under an English locale.
    const QLocale locale;
    const db::MigrationReport& report = outcome.server;
    // The counts come from the report's per-table checks; a table with no check counts as 0.
    const auto rowsOf = [&report](const char* table) {
        for (const db::MigrationCheck& check : report.checks) {
            if (check.table == QLatin1String(table))
                return check.serverRows;
        }
        return qint64(0);
    };
    QString done =
        QStringLiteral("The backup is restored on the server %1; every desk works with "
                       "it now.")
            .arg(contents.server) +
        kCrLf + kCrLf +
        QStringLiteral("%1 visits, %2 registered cards and %3 pictures were restored "
                       "and compared with the backup.")
            .arg(locale.toString(rowsOf("Labels")), locale.toString(rowsOf("PredefinedList")),
                 locale.toString(rowsOf("VisitPictures")));
    // Links and foreign entries are summed, so 2 and 1 give "3 entries". The sentence is added
    // only when the sum is positive.
    if (const int left = report.skippedLinks + report.skippedForeign; left > 0)
        done += QStringLiteral(" %1 entries of the backup's pictures folder were left out (links, "
                               "other files, pictures of no visit of the backup).")
                    .arg(locale.toString(left));
    ShowMessage(done, MsgOk | MsgInformation, kTitle, true);
    return {};
}

} // namespace

StationError OpenRestoreBackup(QWidget* owner) {
    const QString folder = BrowseForFolder(
        true, QStringLiteral("Select the backup to restore: a dated folder of the scheduled "
                             "backup, or the folder Backup Data wrote to."));
    // An empty result means the folder choice was cancelled; nothing has been prepared yet.
    if (folder.isEmpty())
        return {};

    m::BackupContents contents;
    StationError error = RunUnderWaitCursor([folder, &contents](JobControl& control) {
        return m::PrepareRestore(folder, &contents, [&control] { return control.cancelled(); });
    });
    // A refused backup is told with its reason.
    if (error.isError()) {
        ShowFailure(QStringLiteral("This backup cannot be restored; nothing was changed."), error,
                    kTitle);
        return {};
    }
    // Any answer but Yes drops the prepared copy.
    if (ShowMessage(m::RestoreQuestion(contents), kDestructiveQuestion, kTitle, true) !=
        AnswerYes) {
        m::DiscardRestore(contents);
        return {};
    }

    // The server path discards the prepared contents and reports every outcome itself.
    if (!contents.server.isEmpty())
        return restoreOnServer(owner, contents);
    m::RestoreOutcome outcome;
    // The local commit runs on this thread, with no progress dialog.
    error = m::CommitRestore(contents, Clock::current().now(), &outcome);
    if (error.number == m::kErrLifecycleBusy) {
        m::DiscardRestore(contents);
        ShowMessage(error.description, MsgOk | MsgExclamation, kTitle, true);
        return {};
    }
    if (error.isError()) {
        m::DiscardRestore(contents);
        // A non-empty keptDatabase means the database was already replaced, so the message tells
        // where the old one is kept.
        ShowFailure(outcome.keptDatabase.isEmpty()
                        ? QStringLiteral("The backup could not be restored.")
                        : QStringLiteral("The backup's database was restored, but not all went "
                                         "well. The replaced database is kept as ") +
                              QDir::toNativeSeparators(outcome.keptDatabase) + QLatin1Char('.'),
                    error, kTitle);
        return {};
    }
    QString done = QStringLiteral("The backup is restored; the station works with it now.") +
                   kCrLf + kCrLf + QStringLiteral("The replaced database is kept as ") +
                   QDir::toNativeSeparators(outcome.keptDatabase);
    // The pictures' kept copy is named only when one was made.
    if (!outcome.keptPhotos.isEmpty())
        done +=
            QStringLiteral(" and its pictures as ") + QDir::toNativeSeparators(outcome.keptPhotos);
    done += QStringLiteral(". Remove them when they are no longer needed: they hold visitors' "
                           "data.");
    ShowMessage(done, MsgOk | MsgInformation, kTitle, true);
    return {};
}

} // namespace zelkora
