/*
 * Keeps the process-wide choice of engine and server that every thread's connection reads.
 * UseServer and UseEmbedded change it under one mutex and raise a serial with each call;
 * CurrentEngine and EngineSerial read atomics without the lock, while CurrentServer copies the
 * configuration under it. ServerConfig splits its comma lists of hosts and ports.
 * ExclusiveDataLayer records its thread in an atomic that DataLayerHeldElsewhere compares with the
 * caller's.
 */
#include "db/engine.h"

#include "db/pgengine.h"
#include "db/sqlitedialect.h"

#include <QAtomicInt>
#include <QMutex>
#include <atomic>
#include <thread>

namespace zelkora::db {

namespace {

QMutex g_mutex;
ServerConfig g_server;
QAtomicInt g_engine = static_cast<int>(Engine::Sqlite);
QAtomicInt g_serial = 0;
// The thread holding the data layer; a default id when none does.
std::atomic<std::thread::id> g_holder;

} // namespace

QStringList ServerConfig::hosts() const {
    QStringList list = host.split(QLatin1Char(','));
    for (QString& name : list)
        name = name.trimmed();
    return list;
}

// Pairs each host with its port: host "db1, db2" and ports "5432,5433" give
// "db1:5432,db2:5433/zelkora"; with ports empty every host gets `port`.
QString ServerConfig::describe() const {
    const QStringList names = hosts();
    const QStringList numbers = ports.split(QLatin1Char(','));
    QStringList places;
    for (qsizetype i = 0; i < names.size(); ++i)
        places << names.at(i) + QLatin1Char(':') +
                      (ports.isEmpty() ? QString::number(port) : numbers.value(i).trimmed());
    return places.join(QLatin1Char(',')) + QLatin1Char('/') + database;
}

// "5432, 5433" sets port 5432 and ports "5432,5433"; "5433" sets port 5433 with ports empty. Empty
// text or any bad part resets to 5432 for all.
bool ServerConfig::setPorts(const QString& text) {
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok || number <= 0 || number > 65535) {
            port = 5432;
            ports.clear();
            return false;
        }
        numbers << number;
    }
    port = numbers.first();
    ports.clear();
    if (numbers.size() > 1) {
        QStringList list;
        for (const int number : numbers)
            list << QString::number(number);
        ports = list.join(QLatin1Char(','));
    }
    return true;
}

void UseServer(const ServerConfig& config) {
    if (!config.isServer()) {
        UseEmbedded();
        return;
    }
    QMutexLocker lock(&g_mutex);
    g_server = config;
    g_engine.storeRelease(static_cast<int>(Engine::Postgres));
    // The serial rises after the engine is stored, so a thread that reads the new serial also
    // reads the new engine.
    g_serial.fetchAndAddOrdered(1);
}

void UseEmbedded() {
    QMutexLocker lock(&g_mutex);
    g_server = ServerConfig{};
    g_server.host.clear();
    g_engine.storeRelease(static_cast<int>(Engine::Sqlite));
    g_serial.fetchAndAddOrdered(1);
}

Engine CurrentEngine() {
    return static_cast<Engine>(g_engine.loadAcquire());
}

ServerConfig CurrentServer() {
    QMutexLocker lock(&g_mutex);
    return g_server;
}

int EngineSerial() {
    return g_serial.loadAcquire();
}

ExclusiveDataLayer::ExclusiveDataLayer() {
    g_holder.store(std::this_thread::get_id());
}

ExclusiveDataLayer::~ExclusiveDataLayer() {
    g_holder.store(std::thread::id());
}

// A default id means nobody holds the layer; the holding thread itself is never refused.
bool DataLayerHeldElsewhere() {
    const std::thread::id holder = g_holder.load();
    return holder != std::thread::id() && holder != std::this_thread::get_id();
}

const SqlDialect& Dialect() {
    if (CurrentEngine() == Engine::Postgres)
        return PgSql();
    return SqliteSql();
}

} // namespace zelkora::db
