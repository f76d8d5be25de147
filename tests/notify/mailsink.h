#pragma once

// A mail server on loopback for the tests (smtpsink.py on aiosmtpd), a test certificate made by
// openssl, and a free port.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace zelkora::test {

// A port nothing listens on at the moment.
inline int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A self-signed certificate for 127.0.0.1 and localhost in `folder`: cert.pem and key.pem.
inline bool MakeTestCertificate(const QString& folder) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                   folder + QStringLiteral("/cert.pem"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

class MailSink {
public:
    enum class Mode { Plain, StartTls, Tls };

    MailSink(QString folder, int port)
        : m_folder(std::move(folder))
        , m_port(port) {
        QDir().mkpath(m_folder);
    }
    ~MailSink() { stop(); }

    // Starts the server; false when it does not come up.
    bool start(Mode mode, const QString& certFolder = {}, const QString& user = {},
               const QString& password = {}) {
        QStringList args{QStringLiteral(ZELKORA_SMTP_SINK), QString::number(m_port), m_folder};
        args << (mode == Mode::Plain      ? QStringLiteral("plain")
                 : mode == Mode::StartTls ? QStringLiteral("starttls")
                                          : QStringLiteral("tls"));
        if (mode != Mode::Plain)
            args << certFolder + QStringLiteral("/cert.pem")
                 << certFolder + QStringLiteral("/key.pem");
        if (!user.isEmpty())
            args << user << password;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return false;
        }
        return m_process.readLine().trimmed() == "ready";
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Each message is in its file before the server answers it: nothing is lost by ending it.
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The messages received so far, in order.
    QList<QJsonObject> messages() const {
        QList<QJsonObject> out;
        const QStringList files =
            QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile file(m_folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }

    int port() const { return m_port; }

private:
    QString m_folder;
    int m_port;
    QProcess m_process;
};

} // namespace zelkora::test
