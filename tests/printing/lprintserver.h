#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>

namespace zelkora::test {

// lprint serving driverless IPP label printers on a free loopback port, with its state and its
// control socket in a folder of its own, so that it touches nothing of the machine's. The
// printers print to /dev/null.
class LprintServer final {
public:
    LprintServer();
    ~LprintServer();
    LprintServer(const LprintServer&) = delete;
    LprintServer& operator=(const LprintServer&) = delete;

    static bool installed();

    // Starts the server and adds `printers` (name, lprint driver such as "dymo_lw-450"); false
    // with the reason in `why` when it does not serve them.
    bool start(const QList<std::pair<QString, QString>>& printers, QString* why);

    // The IPP URI of printer `name`, as a CUPS queue's device.
    QString printerUri(const QString& name) const;
    // Runs an lprint sub-command against this server ("pause", "-d", name); false (and a test
    // failure) when it fails.
    bool run(const QStringList& arguments) const;
    // The server's log.
    std::string log() const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
};

// A TCP port on the loopback interface that nobody listens on now.
int FreeLoopbackPort();

} // namespace zelkora::test
