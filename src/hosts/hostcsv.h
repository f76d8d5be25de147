#pragma once

#include "db/hosts.h"
#include "util/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace zelkora::hosts {

// A file row the import left out, and why.
struct SkippedRow {
    int line = 0; // the row's first line in the file, 1 for the header
    QString reason;
};

// The hosts a host file holds, before anything is stored.
struct CsvHosts {
    QString encoding; // "UTF-8" or "Latin-1", as detected
    QList<db::Host> hosts;
    QList<int> lines; // the file line of each host
    QList<SkippedRow> skipped;
};

// Why `host` cannot be stored as it is (no last name, a text longer than its column); empty
// when it can.
QString HostTextProblem(const db::Host& host);

// Reads a host file: comma- or semicolon-separated values (the header's separator), fields
// quoted with double quotes where they hold one, UTF-8 (a byte order mark allowed) or Latin-1
// when the bytes are not valid UTF-8. The header row names the columns in any order, letter case,
// blanks and hyphens ignored: LastName (or Surname), FirstName, EMail (or Mail), Phone (or
// Telephone), Department. LastName is required; other columns are optional and unknown ones are
// ignored. A row is skipped, with its reason, when it has no last name, more fields than the
// header, a text longer than its column, an e-mail address that is not one, or the e-mail address
// of an earlier row. A file without a usable header fails as a whole.
StationError ReadHostsCsv(const QByteArray& bytes, CsvHosts* result);

// Reports how far work is; returns false to stop it.
using HostProgress = std::function<bool(qint64 done, qint64 total)>;

// What an import did.
struct CsvImportReport {
    QString encoding;
    int added = 0;
    int updated = 0;
    QList<SkippedRow> skipped;
};

// Imports the host file at `path` (a regular file, never through a link, at most 16 MiB) in one
// transaction: a row whose e-mail address a stored host has updates that host (and makes it
// active again), any other row adds a host. A host the directory sync keeps is not changed by the
// file: its row is skipped. Stopped by `progress` or failing, it stores nothing.
StationError ImportHostsCsv(const QString& path, CsvImportReport* report,
                            const HostProgress& progress = {});

} // namespace zelkora::hosts
