/*
 * Runs an lprint server as a child process for the tests, with HOME and SNAP_COMMON both pointed
 * at its own temporary folder, so its state and control socket stay there. The constructor fills
 * m_env first, and both start() and run() use it. start() picks a free loopback port, launches the
 * server with its output in lprint.log, polls until the port accepts a connection, then adds each
 * printer through run(), which starts a separate short lprint process. The destructor stops the
 * server if it is still running.
 */
#include "lprintserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelkora::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// True when something listens on the port; the socket is closed whether or not the connect
// succeeds, so each poll costs one short connection.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

// The kernel picks the port when port 0 is bound, getsockname reads it back, and closing the
// socket releases it; 0 is returned when bind or getsockname fails.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

LprintServer::LprintServer() {
    // lprint keeps its state in HOME and its control socket in SNAP_COMMON.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("HOME"), m_dir.path());
    m_env.insert(QStringLiteral("SNAP_COMMON"), m_dir.path());
}

// A running server gets terminate with 10 s to exit, then kill with 5 s more.
LprintServer::~LprintServer() {
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(10000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

bool LprintServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("lprint")).isEmpty();
}

bool LprintServer::start(const QList<std::pair<QString, QString>>& printers, QString* why) {
    // The port is set before the process starts so that the poll below and printerUri() use the
    // same one.
    m_port = FreeLoopbackPort();
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(m_env);
    m_server->setStandardOutputFile(m_dir.filePath(QStringLiteral("lprint.log")));
    m_server->setStandardErrorFile(m_dir.filePath(QStringLiteral("lprint.log")));
    m_server->start(QStringLiteral("lprint"),
                    {QStringLiteral("server"), QStringLiteral("-o"),
                     QStringLiteral("server-port=%1").arg(m_port), QStringLiteral("-o"),
                     QStringLiteral("listen-hostname=localhost")});
    if (!m_server->waitForStarted(10000)) {
        *why = QStringLiteral("lprint did not start");
        return false;
    }
    // Polls every 50 ms for up to 15 s and stops early if the server exits; the accepts() check
    // after the loop decides the result either way.
    const QDeadlineTimer deadline(15000);
    while (!accepts(m_port) && !deadline.hasExpired() && m_server->state() == QProcess::Running)
        QThread::msleep(50);
    if (!accepts(m_port)) {
        *why = QStringLiteral("lprint does not answer on port %1").arg(m_port);
        return false;
    }
    // Printers are added in order; the first failed add ends start() and names that printer in
    // why, and printers added before it stay.
    for (const auto& [name, driver] : printers) {
        if (!run({QStringLiteral("add"), QStringLiteral("-d"), name, QStringLiteral("-m"), driver,
                  QStringLiteral("-v"), QStringLiteral("file:///dev/null")})) {
            *why = QStringLiteral("lprint did not add printer %1").arg(name);
            return false;
        }
    }
    return true;
}

QString LprintServer::printerUri(const QString& name) const {
    return QStringLiteral("ipp://localhost:%1/ipp/print/%2").arg(m_port).arg(name);
}

bool LprintServer::run(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("lprint"), arguments);
    // Success needs a finish within 30 s, a normal exit and exit code 0; on any other outcome the
    // merged output is recorded in a non-fatal gtest failure.
    const bool done = process.waitForFinished(30000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    EXPECT_TRUE(done) << "lprint " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAll().toStdString();
    return done;
}

std::string LprintServer::log() const {
    QFile file(m_dir.filePath(QStringLiteral("lprint.log")));
    // Gives an empty string when the log cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace zelkora::test
