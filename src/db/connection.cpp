/*
 * Keeps one database connection per thread and checks it before each use. acquire() reopens it
 * when the engine serial changes. On Postgres the session is kept only while it answers or a
 * transaction is open. On SQLite it checks the file's device and inode, but skips that stat for up
 * to a second while an inotify watch on the folder stays silent. Prepared statements are cached by
 * their SQL text and lent out as Leases. Transactions nest by a depth counter: depth 0 runs the
 * dialect's begin statement and deeper levels use savepoints named zelkora_<depth>.
 */
#include "db/connection.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/pgengine.h"
#include "db/sqldialect.h"
#include "db/sqlitedialect.h"
#include "db/sqlitestatement.h"

#include <QAtomicInt>
#include <QFile>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace zelkora::db {

namespace {

// Process-wide, so a timeout set on one thread reaches connections that other threads open later.
QAtomicInt g_busyTimeout = 5000;
// Gives each thread's connection its own name: "zelkora-db-0", "zelkora-db-1", and so on.
QAtomicInt g_connectionSerial = 0;
// Statements kept per connection; report queries vary, so the cache is bounded.
constexpr int kMaxCachedStatements = 128;

// Created on first acquire() and dropped by releaseCurrent() only when no transaction is open.
thread_local std::unique_ptr<ThreadConnection> t_connection;

// Device and inode identify the file itself, not its name, so a file renamed over the same path
// compares unequal. When stat fails the outputs are left untouched and false is returned.
bool fileIdentity(const QByteArray& localPath, quint64* device, quint64* inode) {
    struct stat info {};
    if (::stat(localPath.constData(), &info) != 0)
        return false;
    *device = static_cast<quint64>(info.st_dev);
    *inode = static_cast<quint64>(info.st_ino);
    return true;
}

// The longest time quiet() lets acquire() skip the stat.
constexpr qint64 kFullCheckMs = 1000;

// A monotonic clock keeps wall-clock changes from stretching or shrinking the window; 3 s and
// 250,000,000 ns give 3250.
qint64 monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

FolderWatch::~FolderWatch() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// One watch per thread, as there is one connection per thread.
FolderWatch& FolderWatch::current() {
    thread_local FolderWatch watch;
    return watch;
}

// "/data/x.mdb" gives "/data", "/x.mdb" gives "/" (the cut is at least 1), and "x.mdb" gives ".".
// The watch is added again only when the folder changes or the last add failed. m_checkedAt is
// reset, so quiet() stays false until checked() runs.
void FolderWatch::watch(const QByteArray& localPath) {
    const qsizetype slash = localPath.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : localPath.left(qMax<qsizetype>(slash, 1));
    if (m_fd < 0)
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && (folder != m_folder || m_watch < 0)) {
        if (m_watch >= 0)
            ::inotify_rm_watch(m_fd, m_watch);
        constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        m_watch = ::inotify_add_watch(m_fd, folder.constData(), kChanges);
        m_folder = folder;
    }
    drain();
    m_checkedAt = 0;
}

// The descriptor is non-blocking, so the loop ends once the queue is empty instead of waiting. It
// returns true when any event was pending.
bool FolderWatch::drain() {
    bool reported = false;
    alignas(inotify_event) char events[4096];
    while (m_fd >= 0 && ::read(m_fd, events, sizeof events) > 0)
        reported = true; // what happened matters not: the full check tells
    return reported;
}

// Without a working watch this always answers false, so acquire() falls back to a stat on every
// call. Checked at 10,000 ms with no events: at 10,600 it is quiet, at 11,000 it is not.
bool FolderWatch::quiet() {
    if (m_fd < 0 || m_watch < 0)
        return false;
    const bool reported = drain();
    return !reported && monotonicMs() - m_checkedAt < kFullCheckMs;
}

void FolderWatch::checked() {
    m_checkedAt = monotonicMs();
}

ThreadConnection::ThreadConnection()
    : m_name(QStringLiteral("zelkora-db-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))) {}

ThreadConnection::~ThreadConnection() {
    close();
}

// Returns null with `error` set, or the thread's connection ready for a statement.
ThreadConnection* ThreadConnection::acquire(StationError* error) {
    if (DataLayerHeldElsewhere()) {
        *error = LayerError(kErrDataMoving,
                            QStringLiteral("The station's data is being moved to the server. Try "
                                           "again when the move has finished."));
        return nullptr;
    }
    const QString path = GetDatabasePath();
    if (!t_connection)
        t_connection = std::make_unique<ThreadConnection>();
    ThreadConnection* connection = t_connection.get();
    const int serial = EngineSerial();
    // A changed serial means the engine or server was switched. Postgres sessions are re-examined
    // on every call because the server can drop them.
    if (connection->m_engineSerial != serial || connection->m_engine == Engine::Postgres) {
        if (connection->m_session && connection->m_engineSerial == serial &&
            connection->m_session->usable() &&
            (connection->m_depth > 0 || connection->m_session->answers()))
            return connection;
        if (connection->m_depth > 0) {
            // The connection went away in the middle of a transaction: the server rolled it back.
            *error = connection->m_session && !connection->m_session->usable()
                         ? ServerLostError(CurrentServer())
                         : StationError{kErrCannotOpen,
                                        QStringLiteral("The database changed while in use."),
                                        Dialect().engineName()};
            return nullptr;
        }
        // After close() the session is null, so on SQLite samePath below is false and the file is
        // opened afresh.
        connection->close();
        if (CurrentEngine() == Engine::Postgres) {
            if (!connection->openServer(error))
                return nullptr;
            return connection;
        }
    }
    // A database restored or replaced under the station must be noticed before the next
    // statement; the folder watch spares the full check (a stat costs as much as a small
    // look-up) while nothing happened in the folder.
    const bool samePath = connection->m_session && path == connection->m_path;
    if (samePath && FolderWatch::current().quiet())
        return connection;
    quint64 device = 0;
    quint64 inode = 0;
    // A matching identity restarts the one-second window in which quiet() may answer alone.
    if (samePath && fileIdentity(connection->m_localPath, &device, &inode) &&
        device == connection->m_device && inode == connection->m_inode) {
        FolderWatch::current().checked();
        return connection;
    }
    if (connection->m_depth > 0) {
        // The file went away in the middle of a transaction: never switch files under it.
        *error = StationError{kErrCannotOpen,
                              QStringLiteral("The database file %1 was replaced while in use.")
                                  .arg(connection->m_path),
                              Dialect().engineName()};
        return nullptr;
    }
    connection->close();
    if (!connection->open(path, error))
        return nullptr;
    return connection;
}

bool InTransaction() {
    return t_connection && t_connection->inTransaction();
}

void ThreadConnection::releaseCurrent() {
    if (t_connection && t_connection->m_depth == 0)
        t_connection.reset();
}

// On failure the connection is left fully closed, with the error that OpenSqliteSession set.
bool ThreadConnection::open(const QString& path, StationError* error) {
    m_session = OpenSqliteSession(m_name, path, g_busyTimeout.loadRelaxed(), error);
    if (!m_session) {
        close();
        return false;
    }
    m_engine = Engine::Sqlite;
    m_engineSerial = EngineSerial();
    m_path = path;
    m_localPath = QFile::encodeName(path);
    // The watch first, then the identity, so that no change falls between the two.
    FolderWatch& watch = FolderWatch::current();
    watch.watch(m_localPath);
    // If this stat fails, device and inode stay 0 from close(), so the next full check reopens the
    // file.
    fileIdentity(m_localPath, &m_device, &m_inode);
    watch.checked();
    return true;
}

bool ThreadConnection::openServer(StationError* error) {
    const int serial = EngineSerial();
    m_session = OpenPgSession(CurrentServer(), g_busyTimeout.loadRelaxed(), error);
    if (!m_session) {
        close();
        return false;
    }
    m_engine = Engine::Postgres;
    m_engineSerial = serial;
    return true;
}

// m_depth goes to 0 here, so a transaction counted before the close is no longer tracked.
void ThreadConnection::close() {
    if (m_session)
        m_session->beginClose();
    m_cache.clear(); // statements first: the engine closes no connection that still has any
    m_session.reset();
    m_engineSerial = -1;
    m_path.clear();
    m_localPath.clear();
    m_device = m_inode = 0;
    m_depth = 0;
}

// The moved-from lease keeps no statement or cache entry, so its destructor does nothing.
ThreadConnection::Lease::Lease(Lease&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_cached(std::move(other.m_cached))
    , m_own(std::move(other.m_own))
    , m_owner(std::exchange(other.m_owner, nullptr))
    , m_key(std::move(other.m_key))
    , m_discard(other.m_discard) {}

// A discarded entry leaves the cache, and the next prepare of that SQL builds a new statement.
// This lease's shared pointer keeps the entry alive until the lease ends.
ThreadConnection::Lease::~Lease() {
    if (m_statement)
        m_statement->reset(); // ends the statement's read, so checkpoints and writers go on
    if (m_cached) {
        m_cached->inUse = false;
        if (m_discard && m_owner)
            m_owner->m_cache.remove(m_key);
    }
}

// There are three cases. A cached, idle statement is lent out. A cached statement already lent to
// an outer call gets an uncached private copy that the lease owns. New SQL is prepared and cached.
ThreadConnection::Lease ThreadConnection::prepare(const QString& sql, StationError* error) {
    Lease lease;
    auto found = m_cache.constFind(sql);
    if (found != m_cache.constEnd() && !found.value()->inUse) {
        lease.m_owner = this;
        lease.m_key = sql;
        lease.m_cached = found.value();
        lease.m_cached->inUse = true;
        lease.m_statement = lease.m_cached->statement.get();
        return lease;
    }
    const bool busy = found != m_cache.constEnd(); // held by an outer call
    std::unique_ptr<Statement> statement = m_session->prepare(sql, !busy, error);
    if (!statement)
        return lease;
    if (busy) {
        lease.m_own = std::move(statement);
        lease.m_statement = lease.m_own.get();
        return lease;
    }
    // Eviction drops every idle entry at once and keeps leased ones. With 128 entries, 2 of them
    // leased, the cache holds 3 after the insert, and it can exceed 128 while many are leased.
    if (m_cache.size() >= kMaxCachedStatements) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (it.value()->inUse)
                ++it;
            else
                it = m_cache.erase(it);
        }
    }
    auto cached = std::make_shared<Cached>();
    cached->statement = std::move(statement);
    cached->inUse = true;
    m_cache.insert(sql, cached);
    lease.m_owner = this;
    lease.m_key = sql;
    lease.m_cached = std::move(cached);
    lease.m_statement = lease.m_cached->statement.get();
    return lease;
}

// Other engines run the text through the session, bypassing the statement cache.
bool ThreadConnection::execute(const QString& sql, StationError* error) {
    if (m_engine != Engine::Sqlite)
        return m_session->execute(sql, error);
    Lease lease = prepare(sql, error);
    if (!lease)
        return false;
    Statement& statement = lease.statement();
    if (!statement.bind({}, error) || statement.step(error) == Statement::Step::Failed) {
        // A failed statement is removed from the cache rather than lent out again.
        lease.discard();
        return false;
    }
    return true;
}

// Depth 1 gives "SAVEPOINT zelkora_1", which a commit at depth 2 releases by that same name.
bool ThreadConnection::begin(StationError* error, const WriteScope& scope) {
    // An inner transaction keeps to the outer one's scope: it takes no locks of its own.
    const QString sql = m_depth == 0 ? Dialect().beginWriteWithin(scope)
                                     : QStringLiteral("SAVEPOINT zelkora_%1").arg(m_depth);
    if (!execute(sql, error)) {
        // On a server the transaction may have begun before its lock timed out: left open, it
        // would fail every later statement of this connection.
        if (m_depth == 0) {
            StationError ignored;
            execute(QStringLiteral("ROLLBACK"), &ignored);
        }
        return false;
    }
    ++m_depth;
    return true;
}

// Depth is raised like a transaction's, so commit() and rollback() end the snapshot too.
bool ThreadConnection::beginSnapshot(StationError* error) {
    if (m_depth > 0) {
        *error = LayerError(kErrDataLayer,
                            QStringLiteral("A snapshot cannot begin inside another transaction."));
        return false;
    }
    if (!execute(Dialect().beginSnapshot(), error))
        return false;
    ++m_depth;
    return true;
}

// At depth 0 there is nothing to end, so it succeeds. A failure rolls back this level and lowers
// the depth once.
bool ThreadConnection::commit(StationError* error) {
    if (m_depth == 0)
        return true;
    const QString sql = m_depth == 1 ? QStringLiteral("COMMIT")
                                     : QStringLiteral("RELEASE zelkora_%1").arg(m_depth - 1);
    if (!execute(sql, error)) {
        // A COMMIT whose answer was lost with the connection may have been carried out: the
        // server may have stored it before the line broke. Telling "nothing was stored" would
        // invite a second, doubled try.
        if (m_depth == 1 && m_engine == Engine::Postgres && error->number == kErrServerDown)
            *error = ServerInDoubtError(CurrentServer());
        rollback();
        return false;
    }
    --m_depth;
    return true;
}

// Errors are ignored and the depth is lowered anyway, so the counter keeps pace with the caller's
// nesting. ROLLBACK TO undoes the savepoint's work but leaves it open, and RELEASE then removes
// it.
void ThreadConnection::rollback() {
    if (m_depth == 0)
        return;
    StationError ignored;
    if (m_depth == 1) {
        execute(QStringLiteral("ROLLBACK"), &ignored);
    } else {
        const QString name = QStringLiteral("zelkora_%1").arg(m_depth - 1);
        execute(QStringLiteral("ROLLBACK TO ") + name, &ignored);
        execute(QStringLiteral("RELEASE ") + name, &ignored);
    }
    --m_depth;
}

void ThreadConnection::setBusyTimeout(int milliseconds) {
    if (m_session)
        m_session->setBusyTimeout(milliseconds);
}

// Updates both the value future connections open with and the calling thread's open session.
void SetBusyTimeout(int milliseconds) {
    g_busyTimeout.storeRelaxed(milliseconds);
    if (t_connection)
        t_connection->setBusyTimeout(milliseconds);
}

int BusyTimeout() {
    return g_busyTimeout.loadRelaxed();
}

} // namespace zelkora::db
