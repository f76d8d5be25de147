// Driverless IPP label printers: lprint serves a DYMO and a Zebra ZPL printer on loopback, and the
// private scheduler has queues on them, one without a PPD and one with the PPD the scheduler
// makes for IPP Everywhere. The station reads their media and margins and their state from the
// printers themselves.
#include "cupsserver.h"
#include "lprintserver.h"
#include "printing/labelfamily.h"
#include "printing/ppdaccess.h"
#include "printing/printerhealth.h"

namespace zelkora::printing {
namespace {

class IppLabelPrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::CupsServer::running() || !test::LprintServer::installed())
            return;
        s_lprint = new test::LprintServer;
        s_ready = s_lprint->start({{QStringLiteral("Dymo"), QStringLiteral("dymo_lw-450")},
                                   {QStringLiteral("Zpl"), QStringLiteral("zpl_2inch-203dpi-dt")}},
                                  &s_why);
        const auto& cups = *test::CupsServer::running();
        // No PPD: the scheduler passes the jobs on as they are.
        s_ready = s_ready && cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppDymo"),
                                           QStringLiteral("-E"), QStringLiteral("-v"),
                                           s_lprint->printerUri(QStringLiteral("Dymo"))});
        s_ready = s_ready && cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppZpl"),
                                           QStringLiteral("-E"), QStringLiteral("-v"),
                                           s_lprint->printerUri(QStringLiteral("Zpl")),
                                           QStringLiteral("-m"), QStringLiteral("everywhere")});
    }

    static void TearDownTestSuite() {
        delete s_lprint;
        s_lprint = nullptr;
        s_ready = false;
    }

    void SetUp() override {
        ZELKORA_REQUIRE_CUPS();
        if (!s_lprint)
            GTEST_SKIP() << "lprint is not installed";
        ASSERT_TRUE(s_ready) << s_why.toStdString() << ": " << s_lprint->log();
    }

    static bool lprint(const QStringList& arguments) { return s_lprint->run(arguments); }

    inline static test::LprintServer* s_lprint = nullptr;
    inline static bool s_ready = false;
    inline static QString s_why;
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
        {"IppDymo", 0, ""},      {"IppDymo", 1, "oe_name-badge-label_2.25x4in"},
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
         QStringLiteral("ipp://localhost:%1/ipp/print/Dymo").arg(test::FreeLoopbackPort())}));
    const BadgeQueue gone = ChooseBadgeQueue(QStringLiteral("IppGone"), queue, ReadPrinterHealth);
    EXPECT_EQ(gone.first.problem, PrinterProblem::Offline);
    EXPECT_EQ(PrinterProblemText(gone.first), QStringLiteral("printer IppGone is offline"));
    EXPECT_EQ(gone.queue(), queue);
    test::CupsServer::running()->lpadmin({QStringLiteral("-x"), QStringLiteral("IppGone")});
}

} // namespace
} // namespace zelkora::printing
