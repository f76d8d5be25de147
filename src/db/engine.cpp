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

QString ServerConfig::describe() const {
    return host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
}

void UseServer(const ServerConfig& config) {
    if (!config.isServer()) {
        UseEmbedded();
        return;
    }
    QMutexLocker lock(&g_mutex);
    g_server = config;
    g_engine.storeRelease(static_cast<int>(Engine::Postgres));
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
