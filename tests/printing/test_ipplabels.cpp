// Driverless IPP label printers: lprint serves a DYMO and a Zebra ZPL printer on loopback, and the
// private scheduler has queues on them, one without a PPD and one with the PPD the scheduler
// makes for IPP Everywhere. The station reads their media and margins and their state from the
// printers themselves.
#include "cupsserver.h"
#include "printing/labelfamily.h"
#include "printing/ppdaccess.h"
#include "printing/printerhealth.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelkora::printing {
namespace {

// A loopback port nobody listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class IppLabelPrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::CupsServer::running() ||
            QStandardPaths::findExecutable(QStringLiteral("lprint")).isEmpty())
            return;
        s_dir = new QTemporaryDir;
        s_port = freePort();
        // lprint keeps its state in HOME and its control socket in SNAP_COMMON: both private.
        s_env = QProcessEnvironment::systemEnvironment();
        s_env.insert(QStringLiteral("HOME"), s_dir->path());
        s_env.insert(QStringLiteral("SNAP_COMMON"), s_dir->path());
        s_server = new QProcess;
        s_server->setProcessEnvironment(s_env);
        s_server->setStandardOutputFile(s_dir->filePath(QStringLiteral("lprint.log")));
        s_server->setStandardErrorFile(s_dir->filePath(QStringLiteral("lprint.log")));
        s_server->start(QStringLiteral("lprint"),
                        {QStringLiteral("server"), QStringLiteral("-o"),
                         QStringLiteral("server-port=%1").arg(s_port), QStringLiteral("-o"),
                         QStringLiteral("listen-hostname=localhost")});
        if (!s_server->waitForStarted(10000))
            return;
        const QDeadlineTimer deadline(15000);
        while (!accepts(s_port) && !deadline.hasExpired() && s_server->state() == QProcess::Running)
            QThread::msleep(50);
        if (!accepts(s_port))
            return;
        s_ready = lprint({QStringLiteral("add"), QStringLiteral("-d"), QStringLiteral("Dymo"),
                          QStringLiteral("-m"), QStringLiteral("dymo_lw-450"), QStringLiteral("-v"),
                          QStringLiteral("file:///dev/null")}) &&
                  lprint({QStringLiteral("add"), QStringLiteral("-d"), QStringLiteral("Zpl"),
                          QStringLiteral("-m"), QStringLiteral("zpl_2inch-203dpi-dt"),
                          QStringLiteral("-v"), QStringLiteral("file:///dev/null")});
        const auto& cups = *test::CupsServer::running();
        // No PPD: the scheduler passes the jobs on as they are.
        s_ready = s_ready && cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppDymo"),
                                           QStringLiteral("-E"), QStringLiteral("-v"),
                                           printerUri(QStringLiteral("Dymo"))});
        s_ready = s_ready && cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppZpl"),
                                           QStringLiteral("-E"), QStringLiteral("-v"),
                                           printerUri(QStringLiteral("Zpl")), QStringLiteral("-m"),
                                           QStringLiteral("everywhere")});
    }

    static void TearDownTestSuite() {
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(10000)) {
                s_server->kill();
                s_server->waitForFinished(5000);
            }
        }
        delete s_server;
        s_server = nullptr;
        delete s_dir;
        s_dir = nullptr;
        s_ready = false;
    }

    void SetUp() override {
        ZELKORA_REQUIRE_CUPS();
        if (!s_dir)
            GTEST_SKIP() << "lprint is not installed";
        ASSERT_TRUE(s_ready) << "lprint did not serve its printers: " << serverLog();
    }

    static std::string serverLog() {
        QFile log(s_dir->filePath(QStringLiteral("lprint.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }

    static QString printerUri(const QString& printer) {
        return QStringLiteral("ipp://localhost:%1/ipp/print/%2").arg(s_port).arg(printer);
    }

    static bool lprint(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(s_env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("lprint"), arguments);
        const bool done = process.waitForFinished(30000) && process.exitCode() == 0;
        EXPECT_TRUE(done) << "lprint " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                          << process.readAll().toStdString();
        return done;
    }

    inline static QTemporaryDir* s_dir = nullptr;
    inline static QProcess* s_server = nullptr;
    inline static QProcessEnvironment s_env;
    inline static int s_port = 0;
    inline static bool s_ready = false;
};

TEST_F(IppLabelPrinterTest, AQueueWithoutPpdHasThePrintersMediaAndMargins) {
    // lprint's LabelWriter driver: 1 mm at the sides and 5.25 mm at the ends of each label,
    // in hundredths of millimetres as IPP gives them.
    const double k = 72.0 / 2540.0;
    struct Case {
        const char* media;
        int width, length;
    };
    const Case cases[] = {
        {"oe_shipping-label_2.3125x4in", 5873, 10160},
        {"oe_name-badge-label_2.25x4in", 5715, 10160},
        {"oe_address-label_1.25x3.5in", 3175, 8890},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        const auto area = QueuePaperArea(QStringLiteral("IppDymo"), QLatin1String(c.media));
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(area->keyword, QLatin1String(c.media));
        EXPECT_NEAR(area->size.width(), c.width * k, 0.01);
        EXPECT_NEAR(area->size.height(), c.length * k, 0.01);
        EXPECT_NEAR(area->imageable.left(), 100 * k, 0.01);
        EXPECT_NEAR(area->imageable.top(), 525 * k, 0.01);
        EXPECT_NEAR(area->imageable.width(), (c.width - 200) * k, 0.01);
        EXPECT_NEAR(area->imageable.height(), (c.length - 1050) * k, 0.01);
    }
    // A paper the printer does not offer, and one of the printer's only the other printer has.
    EXPECT_FALSE(QueuePaperArea(QStringLiteral("IppDymo"), QStringLiteral("oe_4x6-label_4x6in")));
    EXPECT_FALSE(QueuePaperArea(QStringLiteral("IppDymo"), QStringLiteral("w167h288")));
}

TEST_F(IppLabelPrinterTest, BothQueuesAreIppEverywhereWithTheirFamilysPapers) {
    struct Case {
        const char* queue;
        int paperSize;
        const char* keyword; // empty: the printer's default paper
    };
    const Case cases[] = {
        {"IppDymo", 0, ""},   {"IppDymo", 1, "oe_name-badge-label_2.25x4in"},
        {"IppDymo", 2, ""}, // a LabelWriter has no 4 x 6 in label
        {"IppZpl", 1, "2.25x4"}, {"IppZpl", 2, "4x6"},
    };
    for (const Case& c : cases) {
        const QString queue = QLatin1String(c.queue);
        SCOPED_TRACE(queue.toStdString() + " " + std::to_string(c.paperSize));
        const LabelFamily family = QueueLabelFamily(queue);
        EXPECT_EQ(family, LabelFamily::IppEverywhere);
        const QString keyword = FamilyPaperKeyword(queue, family, c.paperSize);
        EXPECT_EQ(keyword, QLatin1String(c.keyword));
        // Each paper it names has a printable area to lay the badge out in.
        if (!keyword.isEmpty()) {
            const auto area = QueuePaperArea(queue, keyword);
            ASSERT_TRUE(area.has_value());
            EXPECT_FALSE(area->imageable.isEmpty());
        }
    }
}

TEST_F(IppLabelPrinterTest, AStoppedOrSilentPrinterIsToldAndTheFallbackTakesTheBadge) {
    const QString queue = QStringLiteral("IppDymo");
    const QString spare = QStringLiteral("IppZpl");
    EXPECT_TRUE(ReadPrinterHealth(queue).ok());
    EXPECT_FALSE(ChooseBadgeQueue(queue, spare, ReadPrinterHealth).useFallback);

    // Paused at the printer: the scheduler's queue knows nothing of it until a job fails.
    ASSERT_TRUE(lprint({QStringLiteral("pause"), QStringLiteral("-d"), QStringLiteral("Dymo")}));
    const BadgeQueue stopped = ChooseBadgeQueue(queue, spare, ReadPrinterHealth);
    EXPECT_EQ(stopped.first.problem, PrinterProblem::Stopped);
    EXPECT_TRUE(stopped.useFallback);
    EXPECT_EQ(stopped.queue(), spare);
    EXPECT_EQ(LabelPrinterNotice(QStringLiteral("Visitor badges"), stopped),
              QStringLiteral("Visitor badges: printer IppDymo is stopped; badges print on "
                             "printer IppZpl"));
    ASSERT_TRUE(lprint({QStringLiteral("resume"), QStringLiteral("-d"), QStringLiteral("Dymo")}));
    EXPECT_TRUE(ReadPrinterHealth(queue).ok());

    // A queue on a printer that does not answer.
    ASSERT_TRUE(test::CupsServer::running()->lpadmin(
        {QStringLiteral("-p"), QStringLiteral("IppGone"), QStringLiteral("-E"),
         QStringLiteral("-v"),
         QStringLiteral("ipp://localhost:%1/ipp/print/Dymo").arg(freePort())}));
    const BadgeQueue gone = ChooseBadgeQueue(QStringLiteral("IppGone"), queue, ReadPrinterHealth);
    EXPECT_EQ(gone.first.problem, PrinterProblem::Offline);
    EXPECT_EQ(PrinterProblemText(gone.first), QStringLiteral("printer IppGone is offline"));
    EXPECT_EQ(gone.queue(), queue);
    test::CupsServer::running()->lpadmin({QStringLiteral("-x"), QStringLiteral("IppGone")});
}

} // namespace
} // namespace zelkora::printing
