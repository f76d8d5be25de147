#include "maintenance/serverbackup.h"

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/schema.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "maintenance/sqlitefiles.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkora::maintenance {

namespace {

constexpr char kSource[] = "BackupData";
constexpr char kPhotos[] = "photos";
// Rows the server hands over per fetch, and pictures (up to a few hundred KB each) per fetch.
constexpr int kReadRows = 5000;
constexpr int kPictureRows = 16;
// Rows between two looks at Cancel.
constexpr qint64 kCancelRows = 2048;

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

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* db, const QString& sql, StationError* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        *error = sqliteError(db, sql);
    return Statement(raw, sqlite3_finalize);
}

// One value of the server's row bound to the file's insert. Texts (the server's whole numbers
// among them, which the file's integer columns take as numbers) are bound without a copy: the
// row stays valid until the insert has run, and every column is bound again for the next row.
void bindField(sqlite3_stmt* insert, int index, const db::RowView& row, int column) {
    const db::FieldText field = row.text(column);
    switch (field.kind) {
    case db::FieldText::Null:
        sqlite3_bind_null(insert, index);
        return;
    case db::FieldText::Text:
        sqlite3_bind_text(insert, index, field.bytes.data(), static_cast<int>(field.bytes.size()),
                          SQLITE_STATIC);
        return;
    case db::FieldText::Integer:
        sqlite3_bind_int64(insert, index, field.integer);
        return;
    case db::FieldText::Other:
        break;
    }
    const QVariant value = row.value(column);
    switch (value.typeId()) {
    case QMetaType::Double:
        sqlite3_bind_double(insert, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(insert, index, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::LongLong:
        sqlite3_bind_int64(insert, index, value.toLongLong());
        break;
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    }
}

// True when the regular file `path` holds exactly `bytes`.
bool sameBytes(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size();
    QByteArray found;
    if (same) {
        found.resize(bytes.size());
        qsizetype done = 0;
        while (done < found.size()) {
            const ssize_t n =
                ::read(fd, found.data() + done, static_cast<size_t>(found.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        same = done == bytes.size() && found == bytes;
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

    StationError write(const QString& name, const QByteArray& bytes) {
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
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        const bool written = done == bytes.size();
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

// The copy of the snapshot into the new file at `path`.
class SnapshotCopy {
public:
    SnapshotCopy(sqlite3* file, QString photos, QString earlierPhotos,
                 const std::function<bool()>& cancelled)
        : m_file(file)
        , m_pictures(std::move(photos), std::move(earlierPhotos))
        , m_cancelled(cancelled) {}

    // Inside the snapshot: what it holds, then its rows and pictures.
    StationError run() {
        if (StationError e = countSnapshot(); e.isError())
            return e;
        if (!execute("BEGIN"))
            return m_error;
        // The file's own rows (the default label types, its version) give way to the server's.
        for (const db::StationTable& table : db::StationTables()) {
            if (!execute(QStringLiteral("DELETE FROM ") + table.name))
                return m_error;
        }
        for (const db::StationTable& table : db::StationTables()) {
            if (StationError e = copyTable(table); e.isError())
                return e;
        }
        if (StationError e = carryIssuedIds(); e.isError())
            return e;
        if (!execute("COMMIT"))
            return m_error;
        if (db::PicturesInDatabase())
            return copyPictures();
        return {};
    }

    // The file's rows and the pictures counted against the snapshot's.
    StationError verify() {
        for (const db::StationTable& table : db::StationTables()) {
            StationError error;
            Statement count =
                prepare(m_file, QStringLiteral("SELECT COUNT(*) FROM ") + table.name, &error);
            if (!count)
                return error;
            if (sqlite3_step(count.get()) != SQLITE_ROW)
                return sqliteError(m_file, table.name);
            const qint64 rows = sqlite3_column_int64(count.get(), 0);
            if (rows != m_expected.value(table.name))
                return mismatch(table.name, rows, m_expected.value(table.name));
        }
        const qint64 pictures = m_written + m_refused;
        if (pictures != m_expectedPictures)
            return mismatch(QStringLiteral("VisitPictures"), pictures, m_expectedPictures);
        if (!m_pictures.sync())
            return fileError(QStringLiteral("the pictures cannot be written to disk"));
        return {};
    }

    QString summary() const {
        return QStringLiteral("%1 visits, %2 cards, %3 pictures (%4 unchanged and linked)")
            .arg(m_expected.value(QStringLiteral("Labels")))
            .arg(m_expected.value(QStringLiteral("PredefinedList")))
            .arg(m_written)
            .arg(m_pictures.linked());
    }

private:
    bool execute(const QString& sql) {
        if (sqlite3_exec(m_file, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        m_error = sqliteError(m_file, sql);
        return false;
    }
    bool execute(const char* sql) { return execute(QLatin1String(sql)); }

    bool carryOn(qint64 rows) {
        if (rows % kCancelRows == 0 && m_cancelled && m_cancelled())
            m_stopped = true;
        return !m_stopped;
    }

    static StationError mismatch(const QString& table, qint64 found, qint64 expected) {
        return {kErrDamagedBackup,
                QStringLiteral("The backup's %1 holds %2 rows where the server held %3; the "
                               "backup was not kept.")
                    .arg(table)
                    .arg(found)
                    .arg(expected),
                QLatin1String(kSource)};
    }

    // The rows of every table and the pictures as the snapshot holds them; its first read, which
    // fixes the snapshot.
    StationError countSnapshot() {
        QStringList counts;
        for (const db::StationTable& table : db::StationTables())
            counts << QStringLiteral("(SELECT COUNT(*) FROM %1)").arg(table.name);
        if (db::PicturesInDatabase())
            counts << QStringLiteral("(SELECT COUNT(*) FROM VisitPictures)");
        db::RecordSet found;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")), &found);
            e.isError())
            return e;
        int column = 0;
        for (const db::StationTable& table : db::StationTables())
            m_expected.insert(table.name, found.value(0, column++).toLongLong());
        m_expectedPictures = db::PicturesInDatabase() ? found.value(0, column).toLongLong() : 0;
        return {};
    }

    // The file numbers new rows past every ID the server ever issued, not only past those still
    // there: a restored backup never hands a deleted visit's number to a new one.
    StationError carryIssuedIds() {
        if (db::CurrentEngine() != db::Engine::Postgres)
            return {};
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
        for (const db::StationTable& table : db::StationTables()) {
            db::RecordSet issued;
            if (StationError e = db::RunSQLReturnRS(
                    QStringLiteral("SELECT COALESCE(pg_sequence_last_value(pg_get_serial_sequence("
                                   "'%1', '%2')), 0)")
                        .arg(table.name.toLower(), table.key.toLower()),
                    &issued);
                e.isError())
                return e;
            const qint64 last = issued.value(0, 0).toLongLong();
            const QByteArray name = table.name.toUtf8();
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
                return sqliteError(m_file, QStringLiteral("The last ID of ") + table.name);
        }
        return {};
    }

    StationError copyTable(const db::StationTable& table) {
        if (m_cancelled && m_cancelled()) {
            m_stopped = true;
            return cancelledError();
        }
        QStringList marks(table.columns.size(), QStringLiteral("?"));
        StationError error;
        Statement insert = prepare(m_file,
                                   QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table.name, table.columns.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", "))),
                                   &error);
        if (!insert)
            return error;
        const int columns = static_cast<int>(table.columns.size());
        qint64 rows = 0;
        StationError written;
        const StationError read = db::RunSQLForEachRow(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(table.columns.join(QStringLiteral(", ")), table.name, table.key),
            {}, kReadRows, [&](const db::RowView& row) {
                if (!carryOn(++rows))
                    return false;
                for (int c = 0; c < columns; ++c)
                    bindField(insert.get(), c + 1, row, c);
                const int rc = sqlite3_step(insert.get());
                sqlite3_reset(insert.get());
                if (rc != SQLITE_DONE) {
                    written = sqliteError(m_file, QStringLiteral("A row of ") + table.name);
                    return false;
                }
                return true;
            });
        if (m_stopped)
            return cancelledError();
        if (read.isError())
            return read;
        return written;
    }

    StationError copyPictures() {
        qint64 rows = 0;
        StationError written;
        const StationError read = db::RunSQLForEachRow(
            QStringLiteral("SELECT VisitPictures.VisitID, FileName, Picture, Labels.Name FROM "
                           "VisitPictures JOIN Labels ON Labels.ID = VisitPictures.VisitID ORDER "
                           "BY VisitPictures.VisitID, FileName"),
            {}, kPictureRows, [&](const db::RowView& row) {
                if (m_cancelled && m_cancelled()) {
                    m_stopped = true;
                    return false;
                }
                ++rows;
                const qint64 visit = row.value(0).toLongLong();
                const QString name = row.value(1).toString();
                // Only a plain name that belongs to its visit, by its ID and name, becomes a
                // file of the backup.
                if (!db::PictureBelongsTo(name, visit, row.value(3).toString()) ||
                    name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
                    ++m_refused;
                    return true;
                }
                written = m_pictures.write(name, row.value(2).toByteArray());
                if (written.isError())
                    return false;
                ++m_written;
                return true;
            });
        if (m_refused > 0)
            WriteLog(QStringLiteral("%1 pictures on the server have names of no visit; they were "
                                    "left out of the backup.")
                         .arg(m_refused));
        if (m_stopped)
            return cancelledError();
        if (read.isError())
            return read;
        return written;
    }

    sqlite3* m_file;
    PictureWriter m_pictures;
    const std::function<bool()>& m_cancelled;
    QHash<QString, qint64> m_expected;
    qint64 m_expectedPictures = 0;
    qint64 m_written = 0;
    qint64 m_refused = 0;
    bool m_stopped = false;
    StationError m_error;
};

// Builds, fills and checks the file at `partial`; on success it is a complete, self-contained
// backup flushed to disk.
StationError writeBackupFile(const QString& partial, const QString& photos,
                             const QString& earlierPhotos, const std::function<bool()>& cancelled,
                             QString* summary) {
    if (StationError e = db::BuildSqliteStationFile(partial); e.isError())
        return e;
    StationError error;
    SqliteFile file =
        OpenSqliteFile(partial, SQLITE_OPEN_READWRITE, &error, QLatin1String(kSource));
    if (!file)
        return error;
    // A file being built needs no journal nor waits for the disk: a failure removes it whole. It
    // is flushed once, complete.
    for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                               "PRAGMA cache_size=-65536", "PRAGMA ignore_check_constraints=ON"}) {
        if (!ExecSqlite(file.get(), pragma, &error, partial, QLatin1String(kSource)))
            return error;
    }
    // The indexes are built after the rows, each in one sorted pass rather than a row at a
    // time: the schema's own statements, kept aside while the rows go in.
    QList<QByteArray> indexes;
    {
        Statement found = prepare(file.get(),
                                  QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = "
                                                 "'index' AND sql IS NOT NULL"),
                                  &error);
        if (!found)
            return error;
        QList<QByteArray> names;
        while (sqlite3_step(found.get()) == SQLITE_ROW) {
            names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(found.get(), 0)));
            indexes << QByteArray(
                reinterpret_cast<const char*>(sqlite3_column_text(found.get(), 1)));
        }
        for (const QByteArray& name : std::as_const(names)) {
            if (!ExecSqlite(file.get(), QByteArray("DROP INDEX \"" + name + '"').constData(),
                            &error, partial, QLatin1String(kSource)))
                return error;
        }
    }
    SnapshotCopy copy(file.get(), photos, earlierPhotos, cancelled);
    if (StationError e = db::RunInSnapshot([&copy] { return copy.run(); }); e.isError())
        return e;
    for (const QByteArray& index : std::as_const(indexes)) {
        if (cancelled && cancelled())
            return cancelledError();
        if (!ExecSqlite(file.get(), index.constData(), &error, partial, QLatin1String(kSource)))
            return error;
    }
    if (StationError e = copy.verify(); e.isError())
        return e;
    // A single self-contained file, as a file desk's backup is.
    // The integrity check verifies the rows against the schema's CHECK constraints, which the
    // load left to it: the server's rows met the same constraints there.
    if (!ExecSqlite(file.get(), "PRAGMA ignore_check_constraints=OFF", &error, partial,
                    QLatin1String(kSource)) ||
        !ExecSqlite(file.get(), "PRAGMA journal_mode=DELETE", &error, partial,
                    QLatin1String(kSource)) ||
        !IntegrityOk(file.get(), &error, QLatin1String(kSource)))
        return error;
    file.reset();
    if (!SyncToDisk(partial))
        return fileError(partial);
    *summary = copy.summary();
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
    // An older copy's journals must not be taken for the new file's.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        RemoveWithCompanions(partial);
        return {kErrFileAccess,
                QStringLiteral("Path/File access error: %1 cannot be replaced").arg(target),
                QLatin1String(kSource)};
    }
    SyncToDisk(folder);
    WriteLog(QStringLiteral("Backup of %1 made in %2: %3")
                 .arg(db::CurrentEngine() == db::Engine::Postgres ? db::CurrentServer().describe()
                                                                  : db::GetDatabasePath(),
                      folder, summary));
    return {};
}

} // namespace zelkora::maintenance
