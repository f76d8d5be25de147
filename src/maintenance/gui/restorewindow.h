#pragma once

#include "util/error.h"

class QWidget;

namespace zelkora {

// Utilities > Restore Backup, behind the administrator password: the administrator chooses a
// backup folder; the station copies and checks it on a worker (a damaged or foreign backup is
// refused with its reason and nothing changes), asks with what the backup holds, and on "Yes"
// puts it in place and goes on with the restored data at once. At a server desk the question
// names the server and every desk of the site, and the restore runs on a worker with a progress
// dialog whose Cancel leaves the server as it was. Every outcome is told here; nothing is
// returned but a failure to open.
StationError OpenRestoreBackup(QWidget* owner);

} // namespace zelkora
