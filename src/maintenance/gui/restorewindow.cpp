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
#include <QWidget>
#include <mutex>

namespace zelkora {

namespace {

namespace m = maintenance;

const QString kTitle = QStringLiteral("Restore Backup");
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

StationError OpenRestoreBackup(QWidget* owner) {
    Q_UNUSED(owner);
    const QString folder = BrowseForFolder(
        true, QStringLiteral("Select the backup to restore: a dated folder of the scheduled "
                             "backup, or the folder Backup Data wrote to."));
    if (folder.isEmpty())
        return {};

    m::BackupContents contents;
    StationError error = RunUnderWaitCursor([folder, &contents](JobControl& control) {
        return m::PrepareRestore(folder, &contents, [&control] { return control.cancelled(); });
    });
    if (error.isError()) {
        ShowFailure(QStringLiteral("This backup cannot be restored; nothing was changed."), error,
                    kTitle);
        return {};
    }
    if (ShowMessage(m::RestoreQuestion(contents), MsgYesNo | MsgQuestion, kTitle, true) !=
        AnswerYes) {
        m::DiscardRestore(contents);
        return {};
    }

    m::RestoreOutcome outcome;
    error = m::CommitRestore(contents, Clock::current().now(), &outcome);
    if (error.number == m::kErrLifecycleBusy) {
        m::DiscardRestore(contents);
        ShowMessage(error.description, MsgOk | MsgExclamation, kTitle, true);
        return {};
    }
    if (error.isError()) {
        m::DiscardRestore(contents);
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
    if (!outcome.keptPhotos.isEmpty())
        done +=
            QStringLiteral(" and its pictures as ") + QDir::toNativeSeparators(outcome.keptPhotos);
    done += QStringLiteral(". Remove them when they are no longer needed: they hold visitors' "
                           "data.");
    ShowMessage(done, MsgOk | MsgInformation, kTitle, true);
    return {};
}

} // namespace zelkora
