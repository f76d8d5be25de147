#pragma once

#include "util/error.h"

#include <QString>
#include <functional>

namespace zelkora::maintenance {

// The backup of a server desk: the site's data as it stood at one instant, in the same form as a
// file desk's backup (a station database file "orvsecuritybe.mdb" with "photos" beside it), so
// that one backup restores onto a desk's file or onto a server alike.

// Writes the backup of the server in force into `folder` (which exists): a new SQLite file of
// the current schema built under a temporary name, the rows of every station table (with their
// IDs) and the pictures of the visits as files of "photos", all read (with COPY) in one read-only
// snapshot transaction that keeps no desk's check-in waiting. Threads of its own, below the
// desk's priority, write the rows while the next ones are read, then build the indexes and check
// the file: every page (the engine's quick check), the rows against the schema's constraints,
// each table's rows and the sum of their IDs against what the snapshot held, each index with an
// entry for every row, and the pictures counted. Only then, flushed to disk, is it renamed to
// "orvsecuritybe.mdb"; a failure, a difference or a cancel leaves no file of that name changed.
// A picture whose name belongs to no visit is left out and logged. `cancelled` is asked on the
// calling thread only: every few thousand rows, between pictures and while the file is written.
// `earlierBackup`, when given, is a folder backed up to before: a picture there with the same
// bytes is hard-linked instead of written again.
StationError BackupServer(const QString& folder, const std::function<bool()>& cancelled = {},
                          const QString& earlierBackup = {});

} // namespace zelkora::maintenance
