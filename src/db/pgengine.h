#pragma once

#include "db/engine.h"
#include "db/sqldialect.h"

struct pg_conn;
struct pg_result;

namespace zelkora::db {

// PostgreSQL through libpq: one connection per thread, statements prepared on the server once
// per connection, values sent and read as text. Tables and columns are stored under their
// unquoted (lower-case) names; result fields come back under the schema's own spelling. Text
// columns are citext, so comparisons ignore letter case as they do on SQLite; dates are
// timestamp(0) and read back as "YYYY-MM-DD HH:MM:SS". Write transactions take one advisory
// lock first, so they run one after the other across stations as SQLite's BEGIN IMMEDIATE does
// on one file: a look-up and the change that depends on it are never interleaved with another
// station's.
// The advisory lock every write transaction takes first (an arbitrary constant, "Zelk"):
// exclusively for one that may touch anything, shared for one that keeps to a card's visits or
// to rows of its own. A card's transactions also take the lock (kCardLockSpace, key of the card)
// exclusively, so two of one card run one after the other and those of other cards beside them.
constexpr qint64 kWriteLockKey = 1516596331;
constexpr qint32 kCardLockSpace = 1516596332;
// Site-wide work of one desk at a time (SiteWorkLock, sitelock.h): session locks, key of the work.
constexpr qint32 kSiteWorkLockSpace = 1516596333;
// The key of a card number in kCardLockSpace: the same for numbers the database holds equal.
qint32 CardLockKey(const QString& card);

class PgDialect final : public SqlDialect {
public:
    QString driverName() const override;
    QString engineName() const override;
    bool openExisting(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                      StationError* error) const override;
    bool createNew(QSqlDatabase& db, const QString& path, int busyTimeoutMs,
                   StationError* error) const override;
    void setBusyTimeout(QSqlDatabase& db, int busyTimeoutMs) const override;
    StationError translate(const QSqlDatabase& db, const QSqlError& error) const override;
    QStringList upgradeIndexes() const override;
    QStringList replaceView(const QString& name, const QString& select) const override;
    QString viewExistsQuery() const override;
    QList<AddedIndex> addedIndexes() const override;
    QList<AddedIndex> addedTables() const override;
    QString tableExistsQuery() const override;
    QString indexExistsQuery() const override;
    QString minutesBetween(const QString& from, const QString& to) const override;
    QString addMinutes(const QString& date, const QString& minutes) const override;
    QString dayAtTime(const QString& date, const QString& clockTime) const override;
    QString likeEscape() const override;
    QString nullSafeEquals(const QString& a, const QString& b) const override;
    QString beginWrite() const override;
    QString beginWriteWithin(const WriteScope& scope) const override;
    QString beginSnapshot() const override;
    QString placeholders(const QString& sql) const override;
    QString identifier(const QString& name) const override;
    QString nullsOrder(bool descending) const override;

protected:
    QString textColumn(const QString& name, int length, bool notNull) const override;
    QString dateColumn(const QString& name) const override;
    QString counterColumn() const override;
    QStringList schemaPrerequisites() const override;
};

const PgDialect& PgSql();

// Opens a connection to the server; nullptr with a clear `error` (kErrServerDown when the server
// cannot be reached) otherwise.
std::unique_ptr<EngineSession> OpenPgSession(const ServerConfig& config, int busyTimeoutMs,
                                             StationError* error);

// The error of a lost or unreachable server.
StationError ServerLostError(const ServerConfig& config, const QString& reason = {});
// The error of a connection that failed or ended, by its cause (libpq's message `reason`, the
// SQLSTATE when there is one): a refused sign-in (kErrServerRefused), a failed TLS handshake
// (kErrServerTls), a server shutting down or starting up, or else an unreachable server
// (kErrServerDown). Each says what the desk should do.
StationError ServerConnectError(const ServerConfig& config, const QString& reason,
                                const QString& sqlState = {});
// The error of a COMMIT whose answer was lost with the connection: the change may or may not be
// stored (kErrInDoubt).
StationError ServerInDoubtError(const ServerConfig& config, const QString& reason = {});

// Runs `sql` (statements without rows, separated by ";") on a new connection to `config` with
// its database replaced by `database`; for creating and dropping databases, and the "Test
// connection" button. The server's version goes to `serverVersion` when given.
bool PgAdminExecute(const ServerConfig& config, const QString& database, const QString& sql,
                    StationError* error, QString* serverVersion = nullptr);

// The libpq connection of a server session, for reads the statements do not cover (CopyRows in
// copyread.h); nullptr for a session of another engine.
pg_conn* PgConnection(EngineSession& session);
// The station's error for the failed `result` of `sql` (or libpq's last message when it is null)
// on a server session.
StationError PgSessionError(EngineSession& session, const pg_result* result, const QString& sql);

} // namespace zelkora::db
