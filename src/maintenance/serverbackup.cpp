#include "maintenance/serverbackup.h"

#include "db/accessdatabase.h"
#include "db/copyread.h"
#include "db/engine.h"
#include "db/schema.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "maintenance/sqlitefiles.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "BackupData";
constexpr char kPhotos[] = "photos";
// Rows between two looks at Cancel.
constexpr qint64 kCancelRows = 2048;
// Rows handed to the file's thread at a time, and batches waiting for it at most: the reading
// runs ahead of the writing by a few MB at most.
constexpr int kBatchRows = 1024;
constexpr size_t kQueuedBatches = 8;
// Rows per insert statement: one statement's run costs about as much as a few rows.
constexpr int kRowsPerInsert = 32;
// The nice value of the file's threads.
constexpr int kFilePriority = 5;
// How often a wait for the file's thread looks at Cancel.
constexpr std::chrono::milliseconds kCancelLook(50);

StationError cancelledError() {
    return {kErrCancelled, QStringLiteral("The backup was cancelled."), QLatin1String(kSource)};
}

StationError sqliteError(sqlite3* db, const QString& what) {
    return {sqlite3_errcode(db),
            what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)),
            QLatin1String(kSource)};
}

StationError fileError(const QString& what) {
    return {kErrFileAccess,
            QStringLiteral("Path/File access error: %1 (%2)")
                .arg(what, QString::fromLocal8Bit(std::strerror(errno))),
            QLatin1String(kSource)};
}

StationError notKept(const QString& what) {
    return {kErrDamagedBackup, what + QStringLiteral("; the backup was not kept."),
            QLatin1String(kSource)};
}

// Gives the calling thread (one of the file's) a lower priority than the desk's own work: a
// check-in waits for no backup, and the backup takes whatever the desk leaves.
void yieldToTheDesk() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kFilePriority);
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* db, const QString& sql, StationError* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        *error = sqliteError(db, sql);
    return Statement(raw, sqlite3_finalize);
}

// The two whole numbers of a one-row select on the file.
bool twoNumbers(sqlite3* db, const QString& sql, qint64* first, qint64* second,
                StationError* error) {
    Statement statement = prepare(db, sql, error);
    if (!statement)
        return false;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        *error = sqliteError(db, sql);
        return false;
    }
    *first = sqlite3_column_int64(statement.get(), 0);
    *second = sqlite3_column_int64(statement.get(), 1);
    return true;
}

// What the snapshot holds of a table: its rows and the sum of their keys.
struct TableSums {
    qint64 rows = 0;
    qint64 keys = 0;
};

// Rows of one table as the server sent them, on their way to the file.
struct RowBatch {
    struct Field {
        qsizetype at = 0;
        qsizetype size = -1; // negative: null
    };
    qsizetype table = 0; // in db::StationTables()
    int columns = 0;
    QByteArray bytes; // the fields' texts, one after the other
    std::vector<Field> fields;

    int rows() const { return columns > 0 ? static_cast<int>(fields.size()) / columns : 0; }
    void add(const db::CopyRow& row) {
        for (int c = 0; c < columns; ++c) {
            if (row.isNull(c)) {
                fields.push_back({});
                continue;
            }
            const QByteArrayView text = row.field(c);
            fields.push_back({bytes.size(), text.size()});
            bytes.append(text);
        }
    }
};

// Moves `size` bytes with `step` (one read or write from an offset, returning what it moved) until
// all are moved or a step fails; how many were moved.
template <typename Step>
qsizetype moveWhole(qsizetype size, Step step) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// True when the regular file `path` holds exactly `bytes`.
bool sameBytes(const QString& path, QByteArrayView bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size();
    QByteArray found;
    if (same) {
        found.resize(bytes.size());
        const qsizetype done = moveWhole(found.size(), [&](qsizetype at) {
            return ::read(fd, found.data() + at, static_cast<size_t>(found.size() - at));
        });
        same = done == bytes.size() && QByteArrayView(found) == bytes;
    }
    ::close(fd);
    return same;
}

// Writes the pictures of the snapshot into a folder, each whole under a temporary name and
// renamed over its own (a link planted at either name is replaced, never followed), flushed
// together at the end.
class PictureWriter {
public:
    PictureWriter(QString folder, QString earlier)
        : m_folder(std::move(folder))
        , m_earlier(std::move(earlier))
        , m_temporary(QFile::encodeName(
              m_folder +
              QStringLiteral(".picture-%1.partial").arg(QCoreApplication::applicationPid()))) {}
    ~PictureWriter() { ::unlink(m_temporary.constData()); }
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    StationError write(const QString& name, QByteArrayView bytes) {
        const QByteArray target = QFile::encodeName(m_folder + name);
        ::unlink(m_temporary.constData());
        if (!m_earlier.isEmpty() && sameBytes(m_earlier + name, bytes) &&
            ::link(QFile::encodeName(m_earlier + name).constData(), m_temporary.constData()) == 0 &&
            ::rename(m_temporary.constData(), target.constData()) == 0) {
            ++m_linked;
            return {};
        }
        ::unlink(m_temporary.constData());
        const int fd = ::open(m_temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return fileError(m_folder + name);
        const bool written =
            moveWhole(bytes.size(), [&](qsizetype at) {
                return ::write(fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
            }) == bytes.size();
        if (::close(fd) != 0 || !written ||
            ::rename(m_temporary.constData(), target.constData()) != 0)
            return fileError(m_folder + name);
        return {};
    }

    // Flushes the pictures written to disk.
    bool sync() {
        const int fd =
            ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::syncfs(fd) == 0;
        ::close(fd);
        return synced;
    }

    int linked() const { return m_linked; }

private:
    QString m_folder;
    QString m_earlier;
    QByteArray m_temporary;
    int m_linked = 0;
};

// An index of the file, built after its rows.
struct FileIndex {
    QByteArray name;
    QString table;
    QByteArray create;
};

// The new file's side of the copy, on a thread of its own so that the server's rows are read
// while the previous ones are written: the rows of every table as they come, the issued IDs,
// the indexes (each in one sorted pass), then the checks of what the file holds against the
// snapshot. `m_file` is this thread's alone from start() to finish().
class FileWriter {
public:
    FileWriter(sqlite3* file, QString path, QList<FileIndex> indexes)
        : m_file(file)
        , m_path(std::move(path))
        , m_indexes(std::move(indexes)) {
        sqlite3_progress_handler(m_file, 1000, &FileWriter::interrupted, &m_stopped);
    }
    ~FileWriter() {
        stop();
        if (m_thread.joinable())
            m_thread.join();
        sqlite3_progress_handler(m_file, 0, nullptr, nullptr);
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void start() {
        m_thread = std::thread([this] {
            yieldToTheDesk();
            run();
        });
    }

    // Hands rows over; false once the writer has stopped (see failure()).
    bool push(RowBatch&& batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock,
                       [this] { return m_queue.size() < kQueuedBatches || m_phase == Ended; });
        if (m_phase == Ended)
            return false;
        m_queue.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // Every row has been handed over; `lastIssued` holds the last ID the server ever issued
    // for each table.
    void endRows(std::vector<qint64> lastIssued) {
        std::lock_guard lock(m_mutex);
        m_lastIssued = std::move(lastIssued);
        m_rowsEnded = true;
        m_changed.notify_all();
    }
    // What the file is checked against, one per table.
    void expect(std::vector<TableSums> expected) {
        std::lock_guard lock(m_mutex);
        m_expected = std::move(expected);
        m_changed.notify_all();
    }
    enum Phase {
        Filling,
        RowsWritten, // the tables' pages are in the file: the indexes' are on their way
        Written,     // the file's content is complete: it is being checked
        Ended,
    };
    // Waits until the writer has reached `phase` (or ended), asking `cancelled` meanwhile;
    // false when it was cancelled.
    bool waitFor(Phase phase, const std::function<bool()>& cancelled) {
        std::unique_lock lock(m_mutex);
        while (!m_changed.wait_for(lock, kCancelLook, [&] { return m_phase >= phase; })) {
            if (cancelled && cancelled())
                return false;
        }
        return true;
    }
    // Makes the writer give up as soon as it can.
    void stop() {
        m_stopped = true;
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    // Waits for the writer to end; its failure, if any.
    StationError finish() {
        if (m_thread.joinable())
            m_thread.join();
        return failure();
    }
    StationError failure() {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    static int interrupted(void* stopped) {
        return static_cast<std::atomic<bool>*>(stopped)->load() ? 1 : 0;
    }

    void reach(Phase phase) {
        std::lock_guard lock(m_mutex);
        m_phase = phase;
        m_changed.notify_all();
    }

    void run() {
        StationError e = fill();
        reach(RowsWritten);
        // The rows are checked against the schema's constraints, which the load left to this
        // check (the server's rows met the same constraints there), on a connection of their
        // own while the indexes are built: in the write-ahead log mode the one reads beside the
        // other's writing.
        if (!e.isError() && setJournal("wal", &e) &&
            execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"), &e))
            e = alongside([this] { return checkPages(true); }, [this] { return buildIndexes(); });
        // A single self-contained file, as a file desk's backup is: the log goes into the file.
        // Nothing is written from here on.
        if (!e.isError())
            setJournal("delete", &e);
        reach(Written);
        // Every page of the complete file, beside the comparison of what it holds with the
        // snapshot. The comparison of the indexes' keys with the rows, which the full integrity
        // check adds, is left out: the indexes were built from the rows moments before.
        if (!e.isError())
            e = alongside([this] { return checkPages(false); }, [this] { return compare(); });
        {
            std::lock_guard lock(m_mutex);
            m_failure = e;
        }
        reach(Ended);
    }

    // The next batch; false once the rows have ended or the writer is stopped.
    bool next(RowBatch* batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_rowsEnded || m_stopped; });
        if (m_stopped || m_queue.empty())
            return false;
        *batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        return true;
    }

    bool execute(const QString& sql, StationError* error) {
        if (sqlite3_exec(m_file, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        *error = sqliteError(m_file, sql);
        return false;
    }

    // The error of work given up on stop(): a cancel, or a failure elsewhere that is told
    // instead.
    static StationError stoppedError() { return cancelledError(); }

    StationError fill() {
        StationError error;
        if (!execute(QStringLiteral("BEGIN"), &error))
            return error;
        // The file's own rows (the default label types, its version) give way to the server's.
        for (const db::StationTable& table : db::StationTables()) {
            if (!execute(QStringLiteral("DELETE FROM ") + table.name, &error))
                return error;
        }
        std::vector<Inserts> inserts(static_cast<size_t>(db::StationTables().size()));
        RowBatch batch;
        while (next(&batch)) {
            Inserts& insert = inserts[static_cast<size_t>(batch.table)];
            if (!insert.one &&
                !prepareInserts(db::StationTables().at(batch.table), &insert, &error))
                return error;
            if (!insertRows(batch, insert, &error))
                return error;
        }
        if (m_stopped)
            return stoppedError();
        if (StationError e = carryIssuedIds(); e.isError())
            return e;
        if (!execute(QStringLiteral("COMMIT"), &error))
            return error;
        return {};
    }

    struct Inserts {
        Statement one{nullptr, sqlite3_finalize};
        Statement many{nullptr, sqlite3_finalize};
    };

    bool prepareInserts(const db::StationTable& table, Inserts* insert, StationError* error) {
        const QString row =
            QLatin1Char('(') +
            QStringList(table.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
            QLatin1Char(')');
        const QString into = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                 .arg(table.name, table.columns.join(QStringLiteral(", ")));
        insert->one = prepare(m_file, into + row, error);
        insert->many =
            prepare(m_file, into + QStringList(kRowsPerInsert, row).join(QLatin1Char(',')), error);
        return insert->one && insert->many;
    }

    // The rows of `batch`, several to a statement. The statements read the texts where the
    // batch holds them: it outlives their runs, and every value is bound again for the next.
    bool insertRows(const RowBatch& batch, const Inserts& insert, StationError* error) {
        const int rows = batch.rows();
        for (int first = 0; first < rows;) {
            sqlite3_stmt* statement =
                rows - first >= kRowsPerInsert ? insert.many.get() : insert.one.get();
            const int count = statement == insert.many.get() ? kRowsPerInsert : 1;
            const size_t from = static_cast<size_t>(first) * static_cast<size_t>(batch.columns);
            const int values = count * batch.columns;
            for (int v = 0; v < values; ++v) {
                const RowBatch::Field& field = batch.fields[from + static_cast<size_t>(v)];
                if (field.size < 0)
                    sqlite3_bind_null(statement, v + 1);
                else
                    sqlite3_bind_text(statement, v + 1, batch.bytes.constData() + field.at,
                                      static_cast<int>(field.size), SQLITE_STATIC);
            }
            const int rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            if (rc != SQLITE_DONE) {
                *error = m_stopped
                             ? stoppedError()
                             : sqliteError(m_file, QStringLiteral("A row of ") +
                                                       db::StationTables().at(batch.table).name);
                return false;
            }
            first += count;
        }
        return true;
    }

    // The file numbers new rows past every ID the server ever issued, not only past those still
    // there: a restored backup never hands a deleted visit's number to a new one.
    StationError carryIssuedIds() {
        StationError error;
        Statement raise = prepare(m_file,
                                  QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) "
                                                 "WHERE name = ?"),
                                  &error);
        Statement add =
            prepare(m_file,
                    QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? "
                                   "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence "
                                   "WHERE name = ?)"),
                    &error);
        if (!raise || !add)
            return error;
        const QList<db::StationTable>& tables = db::StationTables();
        for (qsizetype t = 0; t < tables.size(); ++t) {
            const qint64 last = m_lastIssued.at(static_cast<size_t>(t));
            const QByteArray name = tables.at(t).name.toUtf8();
            sqlite3_bind_int64(raise.get(), 1, last);
            sqlite3_bind_text(raise.get(), 2, name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(add.get(), 1, name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(add.get(), 2, last);
            sqlite3_bind_text(add.get(), 3, name.constData(), -1, SQLITE_STATIC);
            const bool done =
                sqlite3_step(raise.get()) == SQLITE_DONE && sqlite3_step(add.get()) == SQLITE_DONE;
            sqlite3_reset(raise.get());
            sqlite3_reset(add.get());
            if (!done)
                return sqliteError(m_file, QStringLiteral("The last ID of ") + tables.at(t).name);
        }
        return {};
    }

    StationError buildIndexes() {
        StationError error;
        for (const FileIndex& index : std::as_const(m_indexes)) {
            if (m_stopped)
                return stoppedError();
            if (!execute(QString::fromUtf8(index.create), &error))
                return m_stopped ? stoppedError() : error;
        }
        return {};
    }

    // Puts the file in the journal `mode`; false with `error` when it stays in another.
    bool setJournal(const char* mode, StationError* error) {
        const QString sql = QStringLiteral("PRAGMA journal_mode=") + QLatin1String(mode);
        Statement set = prepare(m_file, sql, error);
        if (!set)
            return false;
        if (sqlite3_step(set.get()) == SQLITE_ROW &&
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(set.get(), 0)), mode) == 0)
            return true;
        *error = sqliteError(m_file, sql);
        return false;
    }

    // Runs `other` on a thread of its own while `work` runs on this one; the failure of
    // either, which stops the other.
    StationError alongside(const std::function<StationError()>& other,
                           const std::function<StationError()>& work) {
        StationError otherResult;
        std::atomic<bool> otherFailed = false;
        std::thread thread([&] {
            yieldToTheDesk();
            otherResult = other();
            if (otherResult.isError()) {
                otherFailed = true;
                stop();
            }
        });
        const StationError result = work();
        if (result.isError())
            stop();
        thread.join();
        return otherFailed ? otherResult : result;
    }

    // Every page of the file, on a connection of its own; with `constraints`, the rows against
    // the schema's constraints too.
    StationError checkPages(bool constraints) {
        StationError error;
        SqliteFile file = OpenSqliteFile(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                         &error, QLatin1String(kSource));
        if (!file)
            return error;
        sqlite3_progress_handler(file.get(), 1000, &FileWriter::interrupted, &m_stopped);
        if ((!constraints && !ExecSqlite(file.get(), "PRAGMA ignore_check_constraints=ON", &error,
                                         m_path, QLatin1String(kSource))) ||
            !IntegrityOk(file.get(), &error, QLatin1String(kSource), true))
            return m_stopped ? stoppedError() : error;
        return {};
    }

    // What the file holds, against the snapshot: each table's rows and the sum of their keys,
    // and each index built after the rows with one entry for every row.
    StationError compare() {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_expected.empty() || m_stopped; });
        }
        if (m_stopped)
            return stoppedError();
        StationError error;
        const QList<db::StationTable>& tables = db::StationTables();
        for (qsizetype t = 0; t < tables.size(); ++t) {
            const db::StationTable& table = tables.at(t);
            const TableSums& expected = m_expected.at(static_cast<size_t>(t));
            qint64 rows = 0;
            qint64 keys = 0;
            if (!twoNumbers(m_file,
                            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(%1), 0) FROM %2")
                                .arg(table.key, table.name),
                            &rows, &keys, &error))
                return error;
            if (rows != expected.rows)
                return notKept(QStringLiteral("The backup's %1 holds %2 rows where the server "
                                              "held %3")
                                   .arg(table.name)
                                   .arg(rows)
                                   .arg(expected.rows));
            if (keys != expected.keys)
                return notKept(QStringLiteral("The backup's %1 holds other rows than the server "
                                              "held (their IDs add up to %2, not %3)")
                                   .arg(table.name)
                                   .arg(keys)
                                   .arg(expected.keys));
            for (const FileIndex& index : std::as_const(m_indexes)) {
                if (index.table != table.name)
                    continue;
                qint64 entries = 0;
                qint64 rowIds = 0;
                if (!twoNumbers(m_file,
                                QStringLiteral("SELECT COUNT(*), COALESCE(SUM(rowid), 0) FROM %1 "
                                               "INDEXED BY \"%2\"")
                                    .arg(table.name, QString::fromUtf8(index.name)),
                                &entries, &rowIds, &error))
                    return error;
                if (entries != rows || rowIds != keys)
                    return notKept(QStringLiteral("The backup's index %1 does not hold the rows "
                                                  "of %2")
                                       .arg(QString::fromUtf8(index.name), table.name));
            }
        }
        return {};
    }

    sqlite3* m_file;
    QString m_path;
    QList<FileIndex> m_indexes;
    std::thread m_thread;
    std::atomic<bool> m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RowBatch> m_queue;
    std::vector<qint64> m_lastIssued;
    std::vector<TableSums> m_expected;
    bool m_rowsEnded = false;
    Phase m_phase = Filling;
    StationError m_failure;
};

// The snapshot's side of the copy, on the calling thread inside the snapshot transaction: what
// the snapshot holds, its rows handed to the file's thread, then its pictures.
class SnapshotReader {
public:
    SnapshotReader(FileWriter& file, QString photos, QString earlierPhotos,
                   const std::function<bool()>& cancelled)
        : m_file(file)
        , m_pictures(std::move(photos), std::move(earlierPhotos))
        , m_cancelled(cancelled) {}

    StationError run() {
        std::vector<qint64> lastIssued;
        if (StationError e = readIssuedIds(&lastIssued); e.isError())
            return e;
        const QList<db::StationTable>& tables = db::StationTables();
        for (qsizetype t = 0; t < tables.size(); ++t) {
            if (StationError e = copyTable(t); e.isError())
                return e;
        }
        m_file.endRows(std::move(lastIssued));
        if (StationError e = copyPictures(); e.isError())
            return e;
        // Counted while the file's indexes are built.
        if (StationError e = sumTables(); e.isError())
            return e;
        m_file.expect(m_expected);
        return {};
    }

    // Flushes the pictures to disk.
    bool syncPictures() { return m_pictures.sync(); }

    QString summary() const {
        const auto rows = [this](const QString& name) {
            const QList<db::StationTable>& tables = db::StationTables();
            for (qsizetype t = 0; t < tables.size(); ++t) {
                if (tables.at(t).name == name)
                    return m_expected.at(static_cast<size_t>(t)).rows;
            }
            return qint64(0);
        };
        return QStringLiteral("%1 visits, %2 cards, %3 pictures (%4 unchanged and linked)")
            .arg(rows(QStringLiteral("Labels")))
            .arg(rows(QStringLiteral("PredefinedList")))
            .arg(m_written)
            .arg(m_pictures.linked());
    }

private:
    bool cancelled() {
        if (!m_stopped && m_cancelled && m_cancelled())
            m_stopped = true;
        return m_stopped;
    }

    // The last ID the server ever issued for each table, and the pictures, as the snapshot
    // holds them: its first read, which fixes the snapshot.
    StationError readIssuedIds(std::vector<qint64>* lastIssued) {
        QStringList columns;
        for (const db::StationTable& table : db::StationTables())
            columns << QStringLiteral(
                           "COALESCE(pg_sequence_last_value(pg_get_serial_sequence('%1', "
                           "'%2')), 0)")
                           .arg(table.name.toLower(), table.key.toLower());
        columns << QStringLiteral("(SELECT COUNT(*) FROM VisitPictures)");
        db::RecordSet found;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), &found);
            e.isError())
            return e;
        int column = 0;
        for (qsizetype t = 0; t < db::StationTables().size(); ++t)
            lastIssued->push_back(found.value(0, column++).toLongLong());
        m_expectedPictures = found.value(0, column).toLongLong();
        return {};
    }

    // Each table's rows and the sum of their keys as the snapshot holds them.
    StationError sumTables() {
        QStringList tables;
        for (const db::StationTable& table : db::StationTables())
            tables << QStringLiteral("(SELECT COUNT(*), COALESCE(SUM(%1), 0) FROM %2) AS %2")
                          .arg(table.key, table.name);
        db::RecordSet found;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral("SELECT * FROM ") + tables.join(QStringLiteral(", ")), &found);
            e.isError())
            return e;
        int column = 0;
        for (qsizetype t = 0; t < db::StationTables().size(); ++t) {
            TableSums sums;
            sums.rows = found.value(0, column++).toLongLong();
            sums.keys = found.value(0, column++).toLongLong();
            m_expected.push_back(sums);
        }
        return {};
    }

    StationError copyTable(qsizetype index) {
        if (cancelled())
            return cancelledError();
        const db::StationTable& table = db::StationTables().at(index);
        const int columns = static_cast<int>(table.columns.size());
        const auto newBatch = [&] {
            RowBatch batch;
            batch.table = index;
            batch.columns = columns;
            batch.fields.reserve(static_cast<size_t>(kBatchRows * columns));
            return batch;
        };
        RowBatch batch = newBatch();
        qint64 rows = 0;
        StationError failed;
        const StationError read = db::CopyRows(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(table.columns.join(QStringLiteral(", ")), table.name, table.key),
            [&](const db::CopyRow& row) {
                if (++rows % kCancelRows == 0 && cancelled())
                    return false;
                if (row.size() != columns) {
                    failed = notKept(QStringLiteral("The server sent a row of %1 with %2 fields")
                                         .arg(table.name)
                                         .arg(row.size()));
                    return false;
                }
                batch.add(row);
                if (batch.rows() < kBatchRows)
                    return true;
                if (!m_file.push(std::move(batch))) {
                    failed = m_file.failure();
                    return false;
                }
                batch = newBatch();
                return true;
            });
        if (m_stopped)
            return cancelledError();
        if (failed.isError())
            return failed;
        if (read.isError())
            return read;
        if (batch.rows() > 0 && !m_file.push(std::move(batch)))
            return m_file.failure();
        return {};
    }

    StationError copyPictures() {
        StationError failed;
        const StationError read = db::CopyRows(
            QStringLiteral("SELECT CAST(VisitPictures.VisitID AS bigint), FileName, Picture, "
                           "CAST(Labels.Name AS text) FROM VisitPictures JOIN Labels ON Labels.ID "
                           "= VisitPictures.VisitID ORDER BY VisitPictures.VisitID, FileName"),
            [&](const db::CopyRow& row) {
                if (cancelled())
                    return false;
                if (row.size() != 4 || row.field(0).size() != sizeof(qint64)) {
                    failed = notKept(QStringLiteral("The server sent a picture's row with %1 "
                                                    "fields")
                                         .arg(row.size()));
                    return false;
                }
                const qint64 visit = qFromBigEndian<qint64>(row.field(0).data());
                const QString name = QString::fromUtf8(row.field(1));
                // Only a plain name that belongs to its visit, by its ID and name, becomes a file
                // of the backup.
                if (!db::PictureBelongsTo(name, visit, QString::fromUtf8(row.field(3))) ||
                    name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
                    ++m_refused;
                    return true;
                }
                failed = m_pictures.write(name, row.field(2));
                if (failed.isError())
                    return false;
                ++m_written;
                return true;
            },
            db::CopyFormat::Binary);
        if (m_refused > 0)
            WriteLog(QStringLiteral("%1 pictures on the server have names of no visit; they were "
                                    "left out of the backup.")
                         .arg(m_refused));
        if (m_stopped)
            return cancelledError();
        if (failed.isError())
            return failed;
        if (read.isError())
            return read;
        if (m_written + m_refused != m_expectedPictures)
            return notKept(QStringLiteral("The backup's VisitPictures holds %1 rows where the "
                                          "server held %2")
                               .arg(m_written + m_refused)
                               .arg(m_expectedPictures));
        return {};
    }

    FileWriter& m_file;
    PictureWriter m_pictures;
    const std::function<bool()>& m_cancelled;
    std::vector<TableSums> m_expected;
    qint64 m_expectedPictures = 0;
    qint64 m_written = 0;
    qint64 m_refused = 0;
    bool m_stopped = false;
};

// The file's indexes of every row, dropped while the rows go in: the schema's own statements,
// kept aside. An index of some rows only (the open visits) stays: it takes few of them, and
// building it afterwards would read every row again.
bool setIndexesAside(sqlite3* file, QList<FileIndex>* indexes, StationError* error) {
    QList<FileIndex> found;
    {
        Statement listed =
            prepare(file,
                    QStringLiteral("SELECT m.name, m.tbl_name, m.sql FROM sqlite_master AS m JOIN "
                                   "pragma_index_list(m.tbl_name) AS l ON l.name = m.name WHERE "
                                   "m.type = 'index' AND m.sql IS NOT NULL AND NOT l.partial"),
                    error);
        if (!listed)
            return false;
        while (sqlite3_step(listed.get()) == SQLITE_ROW) {
            const auto text = [&listed](int column) {
                return QByteArray(
                    reinterpret_cast<const char*>(sqlite3_column_text(listed.get(), column)));
            };
            found.append({text(0), QString::fromUtf8(text(1)), text(2)});
        }
    }
    for (const FileIndex& index : std::as_const(found)) {
        if (sqlite3_exec(file, QByteArray("DROP INDEX \"" + index.name + '"').constData(), nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            *error = sqliteError(file, QString::fromUtf8(index.name));
            return false;
        }
    }
    *indexes = found;
    return true;
}

// Builds, fills and checks the file at `partial`; on success it is a complete, self-contained
// backup flushed to disk.
StationError writeBackupFile(const QString& partial, const QString& photos,
                             const QString& earlierPhotos, const std::function<bool()>& cancelled,
                             QString* summary) {
    if (StationError e = db::BuildSqliteStationFile(partial); e.isError())
        return e;
    StationError error;
    // The file is used by one thread at a time: the engine need not lock it for each call.
    SqliteFile file = OpenSqliteFile(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &error,
                                     QLatin1String(kSource));
    if (!file)
        return error;
    // A file being built needs no journal nor waits for the disk: a failure removes it whole. It
    // is flushed once, complete. Its rows are checked against the schema's constraints once
    // they are all in.
    for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                               "PRAGMA cache_size=-65536", "PRAGMA ignore_check_constraints=ON"}) {
        if (!ExecSqlite(file.get(), pragma, &error, partial, QLatin1String(kSource)))
            return error;
    }
    QList<FileIndex> indexes;
    if (!setIndexesAside(file.get(), &indexes, &error))
        return error;

    FileWriter writer(file.get(), partial, std::move(indexes));
    SnapshotReader reader(writer, photos, earlierPhotos, cancelled);
    writer.start();
    if (StationError e = db::RunInSnapshot([&reader] { return reader.run(); }); e.isError())
        return e;
    // The pictures and the file's pages go to disk while the indexes are built and the file is
    // checked: the pictures with the tables' pages, then the indexes'.
    if (!writer.waitFor(FileWriter::RowsWritten, cancelled))
        return cancelledError();
    if (!reader.syncPictures())
        return fileError(QStringLiteral("the pictures cannot be written to disk"));
    if (!writer.waitFor(FileWriter::Written, cancelled))
        return cancelledError();
    if (!SyncToDisk(partial))
        return fileError(partial);
    if (StationError e = writer.finish(); e.isError())
        return e;
    file.reset();
    if (!SyncToDisk(partial))
        return fileError(partial);
    *summary = reader.summary();
    return {};
}

} // namespace

StationError BackupServer(const QString& folder, const std::function<bool()>& cancelled,
                          const QString& earlierBackup) {
    const QString target = folder + QLatin1Char('/') + QLatin1String(db::kDatabaseFileName);
    const QString partial = target + QStringLiteral(".partial");
    const QString photos = folder + QLatin1Char('/') + QLatin1String(kPhotos) + QLatin1Char('/');
    if (QString why; !MakePrivateFolders(photos, &why))
        return {kErrPathNotFound, QStringLiteral("Path not found: %1 cannot be created").arg(why),
                QLatin1String(kSource)};
    const QString earlierPhotos =
        earlierBackup.isEmpty()
            ? QString()
            : earlierBackup + QLatin1Char('/') + QLatin1String(kPhotos) + QLatin1Char('/');

    RemoveWithCompanions(partial);
    QString summary;
    if (StationError e = writeBackupFile(partial, photos, earlierPhotos, cancelled, &summary);
        e.isError()) {
        RemoveWithCompanions(partial);
        return e;
    }
    if (StationError e = PublishDatabaseFile(partial, target, QLatin1String(kSource)); e.isError())
        return e;
    WriteLog(QStringLiteral("Backup of %1 made in %2: %3")
                 .arg(db::CurrentEngine() == db::Engine::Postgres ? db::CurrentServer().describe()
                                                                  : db::GetDatabasePath(),
                      folder, summary));
    return {};
}

} // namespace zelkora::maintenance
