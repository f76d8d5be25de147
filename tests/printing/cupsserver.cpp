/*
 * Runs a private CUPS scheduler as a googletest global environment, registered once per test
 * binary. SetUp starts cupsd from a temporary folder with its own configuration, waits until its
 * Unix socket accepts connections, points this process and its children at that socket, and adds
 * three print queues that discard their output. Tests use running(), which is null unless start
 * succeeded, and skipReason() to decide whether to skip. jobIds and jobAttributes query the
 * scheduler over IPP. TearDown stops the scheduler and then removes the folder.
 */
#include "cupsserver.h"

#include "printing/cupshandles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelkora::test {

namespace {

// Without this binary, SetUp records a skip reason and starts nothing.
const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
// Set only after start() succeeds, and cleared at the start of TearDown.
CupsServer* g_running = nullptr;
// The reason reported until SetUp replaces it.
QString g_skipReason = QStringLiteral("the CUPS scheduler was not started");

// Registered once per test binary: one scheduler serves all its tests.
[[maybe_unused]] const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CupsServer);

// Whether something accepts connections on the Unix socket at `path`.
bool acceptsConnections(const QString& path) {
    // The address is zeroed, so any name shorter than sun_path ends with a zero byte; an exact fit
    // is rejected.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // A successful connect is enough; the socket is closed at once.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    // On failure the assertion returns from this helper without writing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

} // namespace

CupsServer::CupsServer() = default;

CupsServer::~CupsServer() = default;

CupsServer* CupsServer::running() {
    return g_running;
}

QString CupsServer::skipReason() {
    return g_skipReason;
}

QString CupsServer::socketPath() const {
    // Matches the Listen line written into cupsd.conf.
    return m_dir->path() + QStringLiteral("/run/cups.sock");
}

// Success requires a normal exit with code 0 within 30 seconds; the merged output is captured even
// on failure, for messages.
bool CupsServer::run(const QString& program, const QStringList& arguments, QString* output) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void CupsServer::SetUp() {
    if (!QFileInfo::exists(kCupsd)) {
        g_skipReason = QStringLiteral("%1 is not installed (package cups-daemon)").arg(kCupsd);
        return;
    }
    // Fails the environment if the scheduler is installed but does not come up; g_running stays
    // null.
    ASSERT_TRUE(start()) << "the private CUPS scheduler did not start";
    g_running = this;
}

bool CupsServer::start() {
    // A new folder on each start, removed by TearDown after the scheduler stops.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    const QString dir = m_dir->path();
    // The scheduler's filters run as lp and must reach the folder.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::ExeOther);
    const passwd* lp = getpwnam("lp");
    const group* lpGroup = getgrnam("lp");
    // Every subfolder except run is given to lp when that user and group exist; a failed chown
    // aborts the start.
    for (const char* sub : {"spool", "cache", "state", "log", "run"}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        if (lp && lpGroup && QLatin1String(sub) != QLatin1String("run") &&
            chown(QFile::encodeName(path).constData(), lp->pw_uid, lpGroup->gr_gid) != 0)
            return false;
    }
    // Listens only on the socket in run, without a web interface or browsing.
    writeText(dir + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen %1/run/cups.sock\n"
                             "LogLevel warn\n"
                             "WebInterface No\n"
                             "Browsing Off\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                             "  </Limit>\n</Policy>\n")
                  .arg(dir));
    // Every path the scheduler uses lies inside the temporary folder; FileDevice Yes permits the
    // file: device URIs of the queues added below.
    writeText(dir + QStringLiteral("/cups-files.conf"),
              QStringLiteral("FileDevice Yes\n"
                             "ServerRoot %1\n"
                             "RequestRoot %1/spool\n"
                             "CacheDir %1/cache\n"
                             "StateDir %1/state\n"
                             "TempDir %1/spool\n"
                             "ErrorLog %1/log/error_log\n"
                             "AccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\n"
                             "User lp\nGroup lp\nSystemGroup lpadmin\n")
                  .arg(dir));

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedChannels);
    // -f keeps cupsd in the foreground, so QProcess tracks it; -c and -s select the two files
    // written above.
    m_cupsd->start(kCupsd,
                   {QStringLiteral("-f"), QStringLiteral("-c"), dir + QStringLiteral("/cupsd.conf"),
                    QStringLiteral("-s"), dir + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd->waitForStarted(10000))
        return false;

    // The scheduler is ready once its socket accepts a connection.
    const QDeadlineTimer deadline(15000);
    bool ready = false;
    while (!ready && !deadline.hasExpired() && m_cupsd->state() == QProcess::Running) {
        ready = acceptsConnections(socketPath());
        if (!ready)
            QThread::msleep(20);
    }
    if (!ready)
        return false;

    // The environment variable reaches child processes such as lpadmin, while cupsSetServer covers
    // this process's own CUPS calls.
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    cupsSetServer(QFile::encodeName(socketPath()).constData());

    // Two queues use models from one driver's folder, and one uses the generic sample driver.
    const QString dymo = QStringLiteral("dymo:0/cups/model/");
    const QList<std::pair<QString, QString>> queues = {
        {QStringLiteral("TwinOld"), dymo + QStringLiteral("lwtt.ppd")},
        {QStringLiteral("Twin450"), dymo + QStringLiteral("lw450tt.ppd")},
        {QStringLiteral("Plain"), QStringLiteral("drv:///sample.drv/generic.ppd")},
    };
    for (const auto& [name, model] : queues) {
        if (!lpadmin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("file:///dev/null"), QStringLiteral("-m"), model}))
            return false;
    }
    return true;
}

bool CupsServer::lpadmin(const QStringList& arguments) const {
    QString output;
    if (run(QStringLiteral("lpadmin"), arguments, &output))
        return true;
    // A non-fatal failure that carries lpadmin's own output.
    ADD_FAILURE() << "lpadmin " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                  << output.toStdString();
    return false;
}

void CupsServer::TearDown() {
    // Cleared first, so that nothing treats a scheduler being stopped as running.
    g_running = nullptr;
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        // Asks cupsd to stop, and kills it if it has not exited after 10 seconds.
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
    }
    // The process goes before the folder, so its files are removed only after it has stopped.
    m_cupsd.reset();
    m_dir.reset();
}

// Sends Get-Job-Attributes for jobId and returns every named attribute of the job group as text;
// the map is empty when there is no response.
QMap<QString, QString> CupsServer::jobAttributes(int jobId) const {
    QMap<QString, QString> attributes;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(jobId).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    // The job's owner sees its private values (job-name among them).
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "all");
    // cupsDoRequest frees the request.
    const printing::IppHandle response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
    if (!response)
        return attributes;
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a;
         a = ippNextAttribute(response.get())) {
        // Unnamed entries and attributes outside the job group are skipped.
        if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        char buffer[1024];
        // Each value is formatted as text into the 1024-byte buffer.
        ippAttributeString(a, buffer, sizeof buffer);
        attributes.insert(QString::fromUtf8(ippGetName(a)), QString::fromUtf8(buffer));
    }
    return attributes;
}

// Lists the ids of all jobs, completed ones included, then frees the array that cupsGetJobs2
// allocated.
QList<int> CupsServer::jobIds() const {
    QList<int> ids;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        ids.append(jobs[i].id);
    cupsFreeJobs(count, jobs);
    return ids;
}

} // namespace zelkora::test
