#pragma once

#include "db/statement.h"
#include "util/error.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zelkora::db {

// The database engines the data layer runs on.
enum class Engine {
    Sqlite,   // the embedded default: the file "orvsecuritybe.mdb" in the station folder
    Postgres, // a PostgreSQL server shared by several stations
};

// What a write transaction reads and changes, so that on a server transactions that cannot meet
// run side by side. On the SQLite file every write transaction has the file to itself anyway.
struct WriteScope {
    enum class Kind {
        Everything, // may read and change any row: waits for every other write transaction
        Card,       // reads and changes only the visits of one card number
        NewRows,    // only adds rows, and changes nothing but them
    };
    Kind kind = Kind::Everything;
    QString card; // Kind::Card: the card number, letter case ignored as the database does

    static WriteScope everything() { return {}; }
    static WriteScope ofCard(const QString& number) { return {Kind::Card, number}; }
    static WriteScope newRows() { return {Kind::NewRows, {}}; }
};

// Where a station's PostgreSQL server is. An empty host means the embedded SQLite file.
struct ServerConfig {
    // Name, address, or a folder holding the server's socket. A site with a primary and its
    // standbys lists them all, separated by commas: the desk connects to whichever of them takes
    // writes, so after a standby is promoted every desk finds it at its next connection.
    QString host;
    int port = 5432; // the port of every host, unless `ports` names one each
    // One port for each host, separated by commas, when they differ; empty: `port` for all.
    QString ports;
    QString database = QStringLiteral("zelkora");
    QString user = QStringLiteral("zelkora");
    // The password; a null text leaves it to ~/.pgpass (or PGPASSFILE).
    QString password;
    // libpq's sslmode: encrypted unless the administrator chooses otherwise; "verify-full" when a
    // CA file is given (DatabaseSettings).
    QString tlsMode = QStringLiteral("require");
    QString caFile; // the certificate authority that signed the server's certificate
    int connectTimeoutSeconds = 5;

    bool isServer() const { return !host.isEmpty(); }
    // The hosts of `host`, without blanks.
    QStringList hosts() const;
    // "host:port/database" for messages; "host1:port1,host2:port2/database" for several hosts.
    QString describe() const;
    // Takes the port setting `text`: one port, or one for each host separated by commas. False
    // (and the default port for all) when a port is no number from 1 to 65535.
    bool setPorts(const QString& text);
    bool operator==(const ServerConfig&) const = default;
};

// The engine of every connection opened from now on; the open connections of all threads
// follow at their next call. The station calls UseServer at start-up and after its settings
// change (LoadDatabaseSettings in databasesettings.h); SQLite is the default.
void UseServer(const ServerConfig& config);
void UseEmbedded();
Engine CurrentEngine();
ServerConfig CurrentServer();
// Changes whenever UseServer or UseEmbedded is called.
int EngineSerial();

// While one thread moves the station's data to another database, the data layer is its alone,
// for the life of the object: calls on other threads fail at once (DataLayerHeldElsewhere)
// instead of reaching a server the move may yet give up, or the file after the move read it.
class ExclusiveDataLayer {
public:
    ExclusiveDataLayer();
    ~ExclusiveDataLayer();
    ExclusiveDataLayer(const ExclusiveDataLayer&) = delete;
    ExclusiveDataLayer& operator=(const ExclusiveDataLayer&) = delete;
};
// True while a thread other than the calling one holds the data layer.
bool DataLayerHeldElsewhere();

// One open connection of an engine, behind ThreadConnection.
class EngineSession {
public:
    virtual ~EngineSession() = default;
    // A statement prepared on this connection; `persistent` for statements kept for reuse.
    virtual std::unique_ptr<Statement> prepare(const QString& sql, bool persistent,
                                               StationError* error) = 0;
    // Runs transaction control or other statements without rows and without parameters.
    virtual bool execute(const QString& sql, StationError* error) = 0;
    // False once the connection was lost (the server went away): the next call opens a new one.
    virtual bool usable() const = 0;
    // Whether the connection still answers, asked before a call uses it outside a transaction.
    // A server's idle connection reads as usable until a statement fails on it (a restart or a
    // failover in between): after a pause it is asked with an empty round trip, so that the
    // first action after a restart opens a new connection instead of failing.
    virtual bool answers() { return usable(); }
    virtual void setBusyTimeout(int milliseconds) = 0;
    // The key column of `table`, empty when it has none.
    virtual QString primaryKey(const QString& table) = 0;
    // The connection is about to close: statements need not tell the engine they end.
    virtual void beginClose() {}
};

} // namespace zelkora::db
