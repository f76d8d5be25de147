/*
 * Copies a station's SQLite file and its pictures folder into the PostgreSQL server in one
 * transaction, then reads everything back and compares it. SourceFile reads the file read-only
 * inside one read transaction, PictureFolder lists and reads regular files through a directory
 * descriptor, and matchPictures keeps the pictures whose visit is in the file. Copier needs
 * countSource before run: countSource records which tables exist, their row counts and the matched
 * pictures, and run then deletes, copies and hashes both sides with addRow, compares them, moves
 * the ID sequences and, for a move only, writes the marker row. MigrateToServer switches to the
 * server under an EngineGuard, while ReplaceServerData uses the server already in force.
 */
#include "db/migration.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/sqlitedialect.h"
#include "db/sqlitestatement.h"
#include "db/visitpictures.h"
#include "util/errorcodes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace zelkora::db {

namespace {

using Table = StationTable;

// The station's table list, in the order run copies, compares and moves sequences.
const QList<Table>& tables() {
    return StationTables();
}

// Settings description both checked by refuseWhenUsed and written by run after a move, so a second
// move of any station is refused.
const QString kMarker = QStringLiteral("MigratedFrom");
// Both the pictures table and the key under which its counts and checksum sit in m_rows and
// m_sums, next to the real table names.
const QString kPictures = QStringLiteral("VisitPictures");
// Rows between two progress reports.
constexpr qint64 kProgressRows = 200;
// The largest file taken for a picture: a photo or an ID scan is a few hundred kilobytes.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
// Pictures read back per slice: only their checksums travel.
constexpr int kPictureSlice = 1000;

// One row as text for the checksum: values joined by a unit separator, null as \N.
void addRow(QCryptographicHash* hash, const QVariantList& row) {
    // Example: the row {5, null, "Ann"} becomes "5", 0x1f, "\N", 0x1f, "Ann", 0x1f, 0x1e, so a
    // null and the text "\N" hash alike, and values holding the separators could shift the split.
    QByteArray text;
    for (const QVariant& value : row) {
        text += value.isNull() ? QByteArray("\\N") : value.toString().toUtf8();
        text += '\x1f';
    }
    text += '\x1e';
    hash->addData(text);
}

// Example: columns ID and Name with key ID give "SELECT ID, Name FROM Labels ORDER BY ID". The
// same text is run on the file and on the server, so both sides hash their rows in the same order.
QString selectAll(const Table& table) {
    return QStringLiteral("SELECT ") + table.columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + table.name + QStringLiteral(" ORDER BY ") + table.key;
}

// Every data-layer failure in this file carries kErrDataLayer; only folder problems use
// folderError's code.
StationError failure(const QString& text) {
    return LayerError(kErrDataLayer, text);
}

StationError folderError(const QString& path, const QString& why) {
    return {kErrFileAccess, QStringLiteral("Path/File access error: %1 (%2)").arg(path, why),
            QStringLiteral("PictureFolder")};
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// A station's SQLite file (its own, or a backup's checked copy), opened read-only with a
// connection of its own and read as one snapshot. Only tables are read, never views of the same
// name, and the file's schema is not trusted to run functions.
class SourceFile {
public:
    // The connection exists only after open; every other member needs a successful open first.
    SourceFile() = default;
    // Also runs after a failed open, since sqlite3_open_v2 can leave a handle even when it fails.
    // Closing the connection ends the read transaction that open began.
    ~SourceFile() {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Returns false with `error` set; no error is reported for an empty or odd file until it is
    // queried.
    bool open(const QString& path, StationError* error) {
        // Checked first, as SQLITE_OPEN_READONLY alone would not create the file but would fail
        // less plainly.
        if (!QFileInfo::exists(path)) {
            *error = failure(QStringLiteral("The database file %1 does not exist.").arg(path));
            return false;
        }
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            *error = failure(QStringLiteral("The database file %1 cannot be opened: %2")
                                 .arg(path, SqliteMessage(m_db, rc)));
            return false;
        }
        // Waits up to BusyTimeout for a writer holding the file instead of failing at once.
        sqlite3_busy_timeout(m_db, BusyTimeout());
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Defensive mode blocks SQL features that could change the file's schema or pages
        // directly.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // The transaction is never committed. Every query of this object runs inside it, so counts
        // taken by countSource and rows copied later come from one snapshot even if the station
        // writes meanwhile.
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = failure(QStringLiteral("The database file %1 cannot be read: %2")
                                 .arg(path, SqliteMessage(m_db, sqlite3_errcode(m_db))));
            return false;
        }
        return true;
    }

    // Hands each row of `sql` to `row` until it returns false.
    StationError forEach(const QString& sql, const std::function<bool(const QVariantList&)>& row) {
        // An empty StationError means success. The lambda's false return stops the loop with
        // success, and only a failed prepare, bind or step returns an error.
        StationError error;
        std::unique_ptr<SqliteStatement> statement =
            SqliteStatement::prepare(m_db, sql, false, &error);
        // The SQL carries its values inline, so nothing is bound.
        if (!statement || !statement->bind({}, &error))
            return error;
        const int columns = statement->columnCount();
        QVariantList values;
        Statement::Step step = Statement::Step::Done;
        while ((step = statement->step(&error)) == Statement::Step::Row) {
            // One list is reused for every row, and `row` sees it only for the length of the call.
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << statement->value(c);
            if (!row(values))
                return {};
        }
        if (step == Statement::Step::Failed)
            return error;
        return {};
    }

    // Gives the first column of the first row as a number, 0 when the query yields no row or
    // fails; `error` tells the two apart.
    qint64 count(const QString& sql, StationError* error) {
        qint64 rows = 0;
        *error = forEach(sql, [&rows](const QVariantList& row) {
            rows = row.value(0).toLongLong();
            // Stops after the first row: a COUNT yields only one.
            return false;
        });
        return rows;
    }

    // Whether the file has the table `name` (an old file may lack the card list).
    // The names are the station's own, never a file's text.
    bool hasTable(const QString& name, StationError* error) {
        // COLLATE NOCASE matches SQLite's own case-blind table names, so "labels" in the file
        // counts as Labels.
        return count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                    "name = '%1' COLLATE NOCASE")
                         .arg(name),
                     error) > 0;
    }

private:
    // Null until open succeeds, and also possibly set by a failed open.
    sqlite3* m_db = nullptr;
};

// Restores the engine in force when it was made, unless told the new one stays.
class EngineGuard {
public:
    // Captures the engine and server settings in force at construction, which is why it must be
    // built before UseServer.
    EngineGuard()
        : m_engine(CurrentEngine())
        , m_server(CurrentServer()) {}
    // Releases the connection before switching, so nothing stays open against the engine being
    // left.
    ~EngineGuard() {
        if (m_keep)
            return;
        ReleaseConnection();
        if (m_engine == Engine::Postgres)
            UseServer(m_server);
        else
            UseEmbedded();
    }
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;
    // Called only after a successful copy, leaving the new engine in force.
    void keep() { m_keep = true; }

private:
    Engine m_engine;
    ServerConfig m_server;
    bool m_keep = false;
};

// What a copy into the server is for: moving a station there, or restoring a backup over the
// site's data.
enum class Purpose { Move, Restore };

using PictureEntry = PictureOfVisit;

// Of `names`, those whose visit `source` holds by ID and name. The pictures sorted by visit and
// the visits read in ID order meet in one pass, whatever the number of visits.
StationError matchPictures(SourceFile& source, const QStringList& names,
                           QList<PictureEntry>* matched, int* foreign) {
    // `matched` is cleared even when an error is returned later; `foreign` may be null.
    matched->clear();
    QList<PictureEntry> candidates;
    int others = 0;
    for (const QString& name : names) {
        // Names VisitOfPicture gives no positive visit for are counted as others at once and never
        // looked up.
        if (const qint64 visit = VisitOfPicture(name); visit > 0)
            candidates.append({visit, name});
        else
            ++others;
    }
    // By visit, then by the name's bytes as listed.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const PictureEntry& a, const PictureEntry& b) { return a.visit < b.visit; });
    // Index of the first candidate not yet compared with a row; it only moves forward.
    qsizetype next = 0;
    if (!candidates.isEmpty()) {
        // Starting at the lowest candidate visit skips rows no picture can belong to.
        const StationError read = source.forEach(
            QStringLiteral("SELECT ID, Name FROM Labels WHERE ID >= %1 ORDER BY ID")
                .arg(candidates.first().visit),
            [&](const QVariantList& row) {
                const qint64 id = row.value(0).toLongLong();
                // Example: candidates for visits 3, 3 and 7 and rows with IDs 3, 5, 7. Row 3 takes
                // both pictures of visit 3 (next becomes 2), row 5 takes none, row 7 takes the
                // last. A candidate passed over by a higher ID had no row of its own and is
                // counted as other.
                for (; next < candidates.size() && candidates.at(next).visit <= id; ++next) {
                    const PictureEntry& picture = candidates.at(next);
                    // Same ID is not enough: PictureBelongsTo must also accept the visit's name,
                    // so a picture of another person's visit 3 is foreign.
                    if (picture.visit == id &&
                        PictureBelongsTo(picture.name, id, row.value(1).toString()))
                        matched->append(picture);
                    else
                        ++others;
                }
                // Ends the scan as soon as every candidate is placed, whatever rows remain.
                return next < candidates.size();
            });
        if (read.isError())
            return read;
    }
    // Candidates above the file's highest ID were never reached and are foreign as well.
    others += static_cast<int>(candidates.size() - next);
    if (foreign)
        *foreign = others;
    return {};
}

// Copies, compares and seals inside the server's transaction; sets `report` as it goes.
class Copier {
public:
    // `source`, `control` and `report` are held by reference and must outlive the Copier. Only the
    // folder is built here, opened from `photosFolder`.
    Copier(Purpose purpose, SourceFile& source, const QString& sqlitePath,
           const QString& photosFolder, const MigrationControl& control, MigrationReport& report)
        : m_purpose(purpose)
        , m_source(source)
        , m_path(sqlitePath)
        , m_folder(photosFolder)
        , m_control(control)
        , m_report(report) {}

    // Must run before run: it fills m_present, m_rows and m_sums' inputs and m_progress.total.
    // Each table's rows count twice, once copied and once read back; an absent table counts 0.
    StationError countSource() {
        for (const Table& table : tables()) {
            StationError error;
            const bool present = m_source.hasTable(table.name, &error);
            if (error.isError())
                return error;
            const qint64 rows =
                present
                    ? m_source.count(QStringLiteral("SELECT COUNT(*) FROM ") + table.name, &error)
                    : 0;
            if (error.isError())
                return error;
            if (present)
                m_present.insert(table.name);
            m_rows.insert(table.name, rows);
            m_progress.total += 2 * rows;
        }
        // A folder that is a link or no folder stops the copy, while an absent one lists no files
        // and is no error.
        if (m_folder.error().isError())
            return m_folder.error();
        int others = 0;
        const QStringList names = m_folder.files(&others);
        // Entries that are no regular UTF-8-named file are reported as links.
        m_report.skippedLinks = others;
        // By visit, then by the name's bytes, as the server orders them in the "C" collation.
        if (StationError e = matchPictures(m_source, names, &m_pictures, &m_report.skippedForeign);
            e.isError())
            return e;
        // Provisional: copyPictures later replaces it with the number actually inserted.
        m_rows.insert(kPictures, m_pictures.size());
        m_progress.total += 2 * m_pictures.size();
        return {};
    }

    // Runs inside the caller's transaction: any error returned here rolls back every delete and
    // insert it made. The sequence moves run last because they are not rolled back.
    StationError run() {
        // Only a move refuses a used server; a restore replaces its data by design.
        if (m_purpose == Purpose::Move) {
            if (StationError e = refuseWhenUsed(); e.isError())
                return e;
        }
        // Before the visits, which they would follow anyway.
        if (StationError e = RunSQL(QStringLiteral("DELETE FROM ") + kPictures); e.isError())
            return e;
        for (const Table& table : tables()) {
            if (StationError e = copy(table); e.isError())
                return e;
        }
        if (StationError e = copyPictures(); e.isError())
            return e;
        // A restore's Settings is skipped here, since the server's own rows make it differ from
        // the file by intent.
        for (const Table& table : tables()) {
            if (mergesSettings(table))
                continue;
            if (StationError e = compare(table.name, selectAll(table), 1000); e.isError())
                return e;
        }
        // md5(Picture) gives hex text, matching the hex digest copyPictures hashed for each file,
        // so whole pictures are never read back. The "C" collation orders names by bytes, as
        // files() sorted them.
        if (StationError e = compare(kPictures,
                                     QStringLiteral("SELECT VisitID, FileName, md5(Picture) FROM "
                                                    "VisitPictures ORDER BY VisitID, FileName "
                                                    "COLLATE \"C\""),
                                     kPictureSlice);
            e.isError())
            return e;
        if (m_report.skippedLinks > 0 || m_report.skippedForeign > 0)
            m_report.lines << QStringLiteral("Left out of the pictures: %1 links or other "
                                             "entries that are no file, %2 files named for no "
                                             "visit of the file")
                                  .arg(m_report.skippedLinks)
                                  .arg(m_report.skippedForeign);
        // Last, as setval outlives a rollback; it only ever moves forwards.
        for (const Table& table : tables()) {
            if (StationError e = moveSequencePast(table); e.isError())
                return e;
        }
        if (m_purpose == Purpose::Restore)
            return {};
        // The marker's value is the file path and the time, cut to 255 characters; only a move
        // writes it.
        return RunSQL(
            QStringLiteral("INSERT INTO Settings (Description, Value) VALUES (?, ?)"),
            QVariantList{kMarker, QString(m_path + QLatin1Char(' ') +
                                          QDateTime::currentDateTime().toString(Qt::ISODate))
                                      .left(255)});
    }

private:
    // The copy replaces the server's tables: refused when that would lose what another desk
    // stored there (visits, or cards registered before any visit).
    StationError refuseWhenUsed() {
        // One query returns a single row of five counts, read in the order of `reasons` below.
        RecordSet found;
        if (StationError e = RunSQLReturnRS(
                QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM Settings WHERE Description = ?), "
                    "(SELECT COUNT(*) FROM Labels), (SELECT COUNT(*) FROM "
                    "PredefinedList), (SELECT COUNT(*) FROM Hosts), (SELECT COUNT(*) FROM "
                    "ExpectedVisits)"),
                &found, {kMarker});
            e.isError())
            return e;
        const QString reasons[] = {
            QStringLiteral("This station's database was moved to the server before; nothing was "
                           "copied."),
            QStringLiteral("The server already holds visits; nothing was copied."),
            QStringLiteral("The server already holds registered cards; nothing was copied."),
            // Another desk may have filled the site's host directory already.
            QStringLiteral("The server already holds hosts; nothing was copied."),
            // Visitors another desk pre-registered: their codes are out in invitations.
            QStringLiteral("The server already holds expected visits; nothing was copied."),
        };
        // The first non-zero count wins: with no marker and no visits but 4 hosts, index 3 gives
        // the hosts message. m_report.refused is set before the error returns.
        for (int i = 0; i < static_cast<int>(std::size(reasons)); ++i) {
            if (found.value(0, i).toLongLong() > 0) {
                m_report.refused = true;
                return failure(reasons[i]);
            }
        }
        return {};
    }

    // A restore keeps the server's settings (its schema version, the site's own settings) and
    // adds only those it does not have.
    bool mergesSettings(const Table& table) const {
        // True only for the Settings table of a restore; a move replaces Settings like any other
        // table.
        return m_purpose == Purpose::Restore && table.name == QLatin1String("Settings");
    }

    // False (and the copy ends) once the caller asked to stop.
    bool carryOn() {
        // An empty `cancelled` function never stops the copy. Once it says stop,
        // m_report.cancelled stays set and copy, copyPictures and compare each turn it into
        // cancelledError.
        if (m_control.cancelled && m_control.cancelled()) {
            m_report.cancelled = true;
            return false;
        }
        return true;
    }
    StationError cancelledError() const {
        return failure(m_purpose == Purpose::Move
                           ? QStringLiteral("The move was cancelled; the server was left as it "
                                            "was.")
                           : QStringLiteral("The restore was cancelled; the server was left as "
                                            "it was."));
    }

    // Reports at the start of every table with its done count at 0, whether copying or comparing.
    void beginTable(const QString& name) {
        m_progress.table = name;
        m_progress.tableRows = m_rows.value(name);
        m_progress.tableDone = 0;
        report();
    }
    void step() {
        ++m_progress.tableDone;
        ++m_progress.done;
        // Example: a table of 450 rows reports at 200, 400 and 450, besides the report from
        // beginTable.
        if (m_progress.tableDone % kProgressRows == 0 ||
            m_progress.tableDone == m_progress.tableRows)
            report();
    }
    // A picture left out: it is not read back either.
    void skipPicture() {
        // A skipped picture was counted twice in total; this removes the read-back half, and step
        // counts the copy half as done.
        --m_progress.total;
        step();
    }
    void report() {
        // An empty progress function is simply not called.
        if (m_control.progress)
            m_control.progress(m_progress);
    }

    // Empties the server table first (except a merged Settings), then inserts the file's rows one
    // at a time with their IDs and hashes them as read. The source rows and their hash go into
    // m_sums for compare.
    StationError copy(const Table& table) {
        beginTable(table.name);
        const bool merge = mergesSettings(table);
        if (!merge) {
            // Deleting before the absent-table check means a table missing in the file is left
            // empty on the server.
            if (StationError e = RunSQL(QStringLiteral("DELETE FROM ") + table.name); e.isError())
                return e;
        }
        if (!m_present.contains(table.name)) {
            // An absent table counts 0 rows with the MD5 of no input, which is what compare finds
            // on the emptied server table.
            m_sums.insert(table.name, {0, QCryptographicHash::hash({}, QCryptographicHash::Md5)});
            return {};
        }
        // One placeholder per column, in the column order selectAll reads.
        QStringList marks(table.columns.size(), QStringLiteral("?"));
        // The merge binds the Description (column 1) twice, once as the value and once in NOT
        // EXISTS, so a description the server already has adds no row.
        const QString insert =
            merge ? QStringLiteral("INSERT INTO Settings (Description, Value) SELECT CAST(? AS "
                                   "text), CAST(? AS text) WHERE NOT EXISTS (SELECT 1 FROM "
                                   "Settings WHERE Description = ?)")
                  : QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                        table.columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 rows = 0;
        qint64 added = 0;
        StationError written;
        const StationError read = m_source.forEach(selectAll(table), [&](const QVariantList& row) {
            // Stops the read at the first row after cancellation; the rows inserted so far are
            // rolled back by the caller's transaction.
            if (!carryOn())
                return false;
            addRow(&hash, row);
            ++rows;
            ExecResult done;
            // Every row is hashed before the insert, so m_sums records the whole file even for
            // merged Settings rows that were not added.
            written = merge ? RunSQL(insert, {row.value(1), row.value(2), row.value(1)}, &done)
                            : RunSQL(insert, row, &done);
            // Counts only rows really inserted, which for a merge leaves out descriptions the
            // server had.
            added += done.rowsAffected;
            step();
            // A failed insert stops the read; `written` keeps that error for the check below.
            return !written.isError();
        });
        // Checked before the read and write errors, so a cancel is reported as such.
        if (m_report.cancelled)
            return cancelledError();
        if (read.isError())
            return read;
        if (written.isError())
            return written;
        m_sums.insert(table.name, {rows, hash.result()});
        if (merge)
            m_report.lines << QStringLiteral("Settings: the server's own rows stay; %1 of the "
                                             "file's %2 rows added")
                                  .arg(added)
                                  .arg(rows);
        return {};
    }

    // The pictures of visits that are on the server now, read from regular files only; the
    // others are counted and left out.
    StationError copyPictures() {
        // Reads each matched picture and inserts it, skipping those that turned into no regular
        // file and those whose visit is not on the server.
        beginTable(kPictures);
        // The EXISTS clause makes the insert a no-op when no such visit was copied, and
        // rowsAffected tells the two apart.
        const QString insert = QStringLiteral(
            "INSERT INTO VisitPictures (VisitID, FileName, Picture) SELECT CAST(? AS integer), "
            "CAST(? AS text), CAST(? AS bytea) WHERE EXISTS (SELECT 1 FROM Labels WHERE ID = "
            "CAST(? AS integer))");
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 rows = 0;
        // m_pictures is already in visit and byte order, the order compare reads the server's
        // rows.
        for (const PictureEntry& picture : std::as_const(m_pictures)) {
            if (!carryOn())
                return cancelledError();
            QByteArray bytes;
            bool notAFile = false;
            if (StationError e = m_folder.read(picture.name, &bytes, &notAFile); e.isError()) {
                // Only an entry that is no longer a regular file is skipped; a read failure or an
                // oversized file ends the copy.
                if (!notAFile)
                    return e;
                ++m_report.skippedLinks;
                skipPicture();
                continue;
            }
            ExecResult done;
            if (StationError e =
                    RunSQL(insert, {picture.visit, picture.name, bytes, picture.visit}, &done);
                e.isError())
                return e;
            // No visit of that ID on the server: counted foreign, not hashed, not read back.
            if (done.rowsAffected == 0) {
                ++m_report.skippedForeign;
                skipPicture();
                continue;
            }
            // The hex MD5 of the bytes stands in for the picture, matching what md5(Picture)
            // returns on the server.
            addRow(&hash, {picture.visit, picture.name,
                           QString::fromLatin1(
                               QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())});
            ++rows;
            step();
        }
        // Only inserted pictures enter the checksum, matching what compare will read.
        m_sums.insert(kPictures, {rows, hash.result()});
        // Those left out are not read back.
        m_rows.insert(kPictures, rows);
        return {};
    }

    // Hashes the server's rows from `sql` in slices of `sliceRows` and checks count and checksum
    // against m_sums for `name`. A mismatch returns an error, so the caller's transaction undoes
    // the copy.
    StationError compare(const QString& name, const QString& sql, int sliceRows) {
        // Never reset: every table reported after this one is in the read-back phase.
        m_progress.comparing = true;
        beginTable(name);
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 rows = 0;
        // A false return from the slice callback stops the read after a cancel.
        const StationError e = RunSQLForEach(sql, {}, sliceRows, [&](const RecordSet& slice) {
            for (int r = 0; r < slice.rowCount(); ++r) {
                if (!carryOn())
                    return false;
                QVariantList row;
                for (int c = 0; c < slice.fieldCount(); ++c)
                    row << slice.value(r, c);
                addRow(&hash, row);
                ++rows;
                step();
            }
            return true;
        });
        if (m_report.cancelled)
            return cancelledError();
        if (e.isError())
            return e;
        // A name copy never stored gives 0 rows and an empty checksum.
        const auto [sourceRows, sourceSum] = m_sums.value(name);
        const MigrationCheck check{name, sourceRows, sourceSum.toHex(), rows,
                                   hash.result().toHex()};
        m_report.checks << check;
        m_report.lines << QStringLiteral("%1: %2 rows, checksum %3 on the file; %4 rows, "
                                         "checksum %5 on the server%6")
                              .arg(check.table)
                              .arg(check.fileRows)
                              .arg(QString::fromLatin1(check.fileChecksum))
                              .arg(check.serverRows)
                              .arg(QString::fromLatin1(check.serverChecksum))
                              .arg(check.same() ? QString() : QStringLiteral(": DIFFERENT"));
        // The check and its line are stored before the failure, so the report shows which table
        // differed.
        if (!check.same())
            return failure(QStringLiteral("The copy of %1 differs from the file; nothing was "
                                          "copied.")
                               .arg(name));
        return {};
    }

    // The next ID of `table` comes after every ID its sequence handed out before and after every
    // ID it holds now: never backwards, so no badge number is given twice.
    static StationError moveSequencePast(const Table& table) {
        // pg_get_serial_sequence wants the unquoted names folded to lower case, as PostgreSQL
        // stores them.
        RecordSet found;
        if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                                            &found, {table.name.toLower(), table.key.toLower()});
            e.isError())
            return e;
        // A table without a sequence gives a null, read as an empty string, and needs nothing.
        const QString sequence = found.value(0, 0).toString();
        if (sequence.isEmpty())
            return {};
        // The name is the server's own, quoted by it where it needs to be.
        RecordSet state;
        // Reads the sequence state and the table's highest key in one row; an empty table counts
        // as 0.
        if (StationError e = RunSQLReturnRS(
                QStringLiteral("SELECT last_value, is_called, (SELECT COALESCE(MAX(%1), 0) FROM "
                               "%2) FROM %3")
                    .arg(table.key, table.name, sequence),
                &state);
            e.isError())
            return e;
        const qint64 last = state.value(0, 0).toLongLong();
        // With is_called set, last_value was already handed out, so the next free value is one
        // more.
        const qint64 issuedNext = state.value(0, 1).toLongLong() != 0 ? last + 1 : last;
        // Example: last_value 40 with is_called and a highest ID of 57 give max(41, 58) = 58.
        // After a restore of lower IDs, 30 say, it stays 41.
        const qint64 next = std::max(issuedNext, state.value(0, 2).toLongLong() + 1);
        // With is_called false, the next nextval returns `next` itself.
        return RunSQL(QStringLiteral("SELECT setval(CAST(? AS regclass), ?, false)"),
                      {sequence, next});
    }

    Purpose m_purpose;
    SourceFile& m_source;
    QString m_path;
    PictureFolder m_folder;
    const MigrationControl& m_control;
    MigrationReport& m_report;
    QSet<QString> m_present;
    QList<PictureEntry> m_pictures;
    QHash<QString, qint64> m_rows;
    QHash<QString, QPair<qint64, QByteArray>> m_sums;
    MigrationProgress m_progress;
};

} // namespace

// Opens the folder once; files and read both work through m_fd, so the path is not looked up
// again.
PictureFolder::PictureFolder(const QString& path)
    : m_path(path) {
    // Example: "/data/photos//" becomes "/data/photos", while "/" stays as it is.
    while (m_path.size() > 1 && m_path.endsWith(QLatin1Char('/')))
        m_path.chop(1);
    // O_NOFOLLOW refuses the folder itself being a link (ELOOP). O_DIRECTORY refuses anything but
    // a folder (ENOTDIR).
    m_fd = ::open(QFile::encodeName(m_path).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // An absent folder, including the empty path a failed canonicalFilePath gives, leaves m_fd at
    // -1 with no error.
    if (m_fd < 0 && errno != ENOENT)
        m_error = folderError(m_path, errno == ELOOP || errno == ENOTDIR
                                          ? QStringLiteral("a link or no folder")
                                          : systemError(errno));
}

PictureFolder::~PictureFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// With no open folder, the result is empty and `others` is 0.
QStringList PictureFolder::files(int* others) const {
    int left = 0;
    QList<QByteArray> names;
    // The listing has a descriptor of its own, which closedir closes.
    const int listing = m_fd >= 0 ? ::dup(m_fd) : -1;
    if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat info {};
            // The entry is checked itself, not what a link points to. A name that does not survive
            // a UTF-8 round trip is counted out, since it could not be opened again by its
            // QString.
            if (::fstatat(m_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode) || QString::fromUtf8(name).toUtf8() != name) {
                ++left;
                continue;
            }
            names << name;
        }
        ::closedir(dir);
    } else if (listing >= 0) {
        ::close(listing);
    }
    // QByteArray's comparison orders by bytes, the order the pictures' "C" collation uses on the
    // server.
    std::sort(names.begin(), names.end());
    QStringList result;
    result.reserve(names.size());
    for (const QByteArray& name : std::as_const(names))
        result << QString::fromUtf8(name);
    if (others)
        *others = left;
    return result;
}

// `bytes` is cleared first and stays empty on any error; without `notAFile`, that flag goes to a
// local.
StationError PictureFolder::read(const QString& name, QByteArray* bytes, bool* notAFile) const {
    bytes->clear();
    bool local = false;
    bool& other = notAFile ? *notAFile : local;
    other = false;
    const QString path = m_path + QLatin1Char('/') + name;
    // Only a plain name inside the folder is accepted, so openat cannot leave it.
    if (m_fd < 0 || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        other = true;
        return folderError(path, QStringLiteral("no file of the folder"));
    }
    // Never through a link, and never blocking on a pipe put there.
    const int fd = ::openat(m_fd, name.toUtf8().constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // A link or a vanished file counts as no file and is skipped; other open errors are real
        // failures.
        other = code == ELOOP || code == ENOENT;
        return folderError(path, code == ELOOP ? QStringLiteral("a link") : systemError(code));
    }
    // Closes the descriptor on every return below.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat info {};
    // fstat checks the object actually opened, so a file swapped for something else after listing
    // is caught.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        other = true;
        return folderError(path, QStringLiteral("no regular file"));
    }
    // The size is checked twice: here against the stat, and while reading, as the file may grow.
    if (info.st_size > kMaxPictureBytes)
        return folderError(path, QStringLiteral("%1 bytes, too large for a picture")
                                     .arg(static_cast<qint64>(info.st_size)));
    // Not null even when empty: a picture's bytes are never missing.
    QByteArray data(0, Qt::Uninitialized);
    data.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        // A read interrupted by a signal is retried; any other error ends with that error.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return folderError(path, systemError(errno));
        if (got == 0)
            break;
        if (data.size() + got > kMaxPictureBytes)
            return folderError(path, QStringLiteral("too large for a picture"));
        data.append(buffer, got);
    }
    *bytes = data.isNull() ? QByteArray("") : data;
    return {};
}

// Opens its own SourceFile, so it works whichever engine is in force; counts left at 0 on error
// are not meaningful.
StationError CountStationFile(const QString& sqlitePath, StationFileCounts* counts) {
    *counts = {};
    SourceFile source;
    StationError error;
    if (!source.open(sqlitePath, &error))
        return error;
    // A file without a table (an old one without the card list) counts nothing there.
    const std::tuple<qint64*, const char*, const char*> queries[] = {
        {&counts->visits, "Labels", "SELECT COUNT(*) FROM Labels"},
        {&counts->openVisits, "Labels", "SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NULL"},
        {&counts->cards, "PredefinedList", "SELECT COUNT(*) FROM PredefinedList"},
    };
    for (const auto& [count, table, sql] : queries) {
        const bool present = source.hasTable(QLatin1String(table), &error);
        // A missing table leaves its count at 0.
        if (!error.isError() && present)
            *count = source.count(QLatin1String(sql), &error);
        if (error.isError())
            return error;
    }
    return {};
}

// A separate snapshot of the file from the one any copy uses.
StationError MatchPicturesToVisits(const QString& sqlitePath, const QStringList& names,
                                   QList<PictureOfVisit>* matched, int* foreign) {
    SourceFile source;
    StationError error;
    if (!source.open(sqlitePath, &error))
        return error;
    return matchPictures(source, names, matched, foreign);
}

// The returned report carries the error; checks and lines are filled only as far as the copy got.
MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server,
                                const MigrationControl& control) {
    MigrationReport report;
    if (!server.isServer()) {
        report.error =
            failure(QStringLiteral("No server is named in the settings (DatabaseHost)."));
        return report;
    }
    // The file is opened and counted before any engine switch, so failures here leave the engine
    // untouched.
    SourceFile source;
    if (!source.open(sqlitePath, &report.error))
        return report;
    // The pictures beside the file; the station's own folder may be a link to another disk.
    const QString photos =
        QFileInfo(QFileInfo(sqlitePath).absolutePath() + QStringLiteral("/photos"))
            .canonicalFilePath();
    // An absent photos folder gives an empty canonical path, which PictureFolder treats as a
    // folder holding no files.
    Copier copier(Purpose::Move, source, sqlitePath, photos, control, report);
    if (report.error = copier.countSource(); report.error.isError())
        return report;

    // Declared first, so it ends after the engine in force before is back.
    const ExclusiveDataLayer exclusive;
    // Built before UseServer, so it remembers the engine in force before this call.
    EngineGuard engine;
    UseServer(server);
    ReleaseConnection();
    QString why;
    // Creates the schema on the server when it has none; `why` explains a failure.
    if (!CreateDeliveredDatabase(QString(), nullptr, &why)) {
        report.error = failure(why);
        return report;
    }
    // A server whose schema version does not fit is refused before anything is written.
    if (const VersionCheck check = CheckDatabaseVersion(); check.outcome != DbOutcome::Ok) {
        report.error = check.error;
        return report;
    }
    report.error = RunInTransaction([&copier] { return copier.run(); });
    // Only success keeps the server in force; on any error the guard switches back on return.
    if (!report.error.isError())
        engine.keep();
    return report;
}

MigrationReport ReplaceServerData(const QString& sqlitePath, const QString& photosFolder,
                                  const MigrationControl& control) {
    MigrationReport report;
    // No engine switch and no used-server check: the server in force is overwritten, and its
    // Settings are merged.
    if (CurrentEngine() != Engine::Postgres) {
        report.error = failure(QStringLiteral("The station works on its own file, not on a "
                                              "server; nothing was changed."));
        return report;
    }
    SourceFile source;
    if (!source.open(sqlitePath, &report.error))
        return report;
    Copier copier(Purpose::Restore, source, sqlitePath, photosFolder, control, report);
    if (report.error = copier.countSource(); report.error.isError())
        return report;
    // No marker row is written, so a later move of another station is not refused because of this
    // restore.
    report.error = RunInTransaction([&copier] { return copier.run(); });
    return report;
}

} // namespace zelkora::db
