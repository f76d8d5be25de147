#pragma once

#include "db/engine.h"
#include "db/pgengine.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#ifndef PG_TEST_SERVER
#error "A test with a server of its own defines PG_TEST_SERVER: the path of pg-test-server.sh"
#endif

namespace zelkora::test {

// A PostgreSQL server of a test's own, to halt, resume and stop while the run's shared server
// stays up for the other tests. Stopped when it goes, unless stopped before.
class OwnPgServer {
public:
    OwnPgServer() = default;
    ~OwnPgServer() { stop(); }
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;

    // Starts the server with an empty database "station"; `own` becomes `shared` pointed at that
    // database. False with `why` when that failed.
    bool start(const db::ServerConfig& shared, db::ServerConfig* own, QString* why) {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder for the server");
            return false;
        }
        if (run(QStringLiteral("start")) != 0) {
            *why = QStringLiteral("the server did not start");
            return false;
        }
        m_started = true;
        *own = shared;
        if (!readPort(&own->port, why))
            return false;
        StationError error;
        if (!db::PgAdminExecute(*own, QStringLiteral("postgres"),
                                QStringLiteral("CREATE DATABASE station"), &error)) {
            *why = error.description;
            return false;
        }
        own->database = QStringLiteral("station");
        return true;
    }

    // Starts this server as a streaming standby of the running `primary`, whose settings are
    // `primaryConfig`: `own` becomes those settings on this server's port. False with `why`
    // when that failed.
    bool startStandbyOf(const OwnPgServer& primary, const db::ServerConfig& primaryConfig,
                        db::ServerConfig* own, QString* why) {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder for the standby");
            return false;
        }
        if (QProcess::execute(QStringLiteral("bash"),
                              {QStringLiteral(PG_TEST_SERVER), QStringLiteral("standby"),
                               primary.m_dir.path(), m_dir.path()}) != 0) {
            *why = QStringLiteral("the standby did not start");
            return false;
        }
        m_started = true;
        *own = primaryConfig;
        return readPort(&own->port, why);
    }

    // The test server script's `action` on this server ("halt", "resume", "promote" for a
    // standby); its exit code.
    int run(const QString& action) {
        return QProcess::execute(QStringLiteral("bash"),
                                 {QStringLiteral(PG_TEST_SERVER), action, m_dir.path()});
    }

    // Stops the server and removes its files.
    void stop() {
        if (m_started)
            run(QStringLiteral("stop"));
        m_started = false;
    }

private:
    bool readPort(int* port, QString* why) const {
        QFile env(m_dir.path() + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("the server's env file cannot be read");
            return false;
        }
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (line.startsWith("ZELKORA_TEST_PG_PORT="))
                *port = line.mid(21).toInt();
        }
        return true;
    }

    QTemporaryDir m_dir;
    bool m_started = false;
};

} // namespace zelkora::test
