// End to end with a driverless IPP label printer (lprint on loopback) behind a queue of the
// private scheduler: a printer paused at the printer, or one that does not answer, is named at
// the entry form before Check In and in Check In's message, and the fallback queue prints the
// badge. The scheduler itself would learn of neither before a job failed.
#include "../../printing/cupsserver.h"
#include "../../printing/lprintserver.h"
#include "checkin/checkincommit.h"
#include "checkin/gui/badgeprinting.h"
#include "checkin/gui/checkinmessages.h"
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "printing/printerhealth.h"
#include "settings/vraxsettings.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"

#include <QTest>

namespace zelkora {
namespace {

using Outcome = CheckInCommit::Outcome;

// Fixture that shares one lprint server and three scheduler queues across the whole suite, and
// starts every test with the lprint printer paused. The queue IppDymo reaches that paused printer.
// IppGone points at a loopback port where nothing listens. Spare writes to /dev/null through a
// driver model and serves as the working fallback.
class IppBadgeHealthTest : public test::DatabaseTest {
protected:
    // When no scheduler is running or lprint is missing, this returns with s_lprint still null,
    // and SetUp turns that into a skip. Otherwise s_ready ends true only if lprint starts and all
    // three lpadmin calls succeed. On a failed start, s_why holds the reason that SetUp reports.
    static void SetUpTestSuite() {
        if (!test::CupsServer::running() || !test::LprintServer::installed())
            return;
        s_lprint = new test::LprintServer;
        s_ready =
            s_lprint->start({{QStringLiteral("Dymo"), QStringLiteral("dymo_lw-450")}}, &s_why);
        const auto& cups = *test::CupsServer::running();
        // The && chain stops at the first failing lpadmin, so no later queue is created after a
        // failure. Each call uses -E, which enables the queue so it accepts jobs; -v gives it a
        // device URI.
        s_ready =
            s_ready &&
            cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppDymo"), QStringLiteral("-E"),
                          QStringLiteral("-v"), s_lprint->printerUri(QStringLiteral("Dymo"))}) &&
            cups.lpadmin({QStringLiteral("-p"), QStringLiteral("IppGone"), QStringLiteral("-E"),
                          QStringLiteral("-v"),
                          QStringLiteral("ipp://localhost:%1/ipp/print/Dymo")
                              .arg(test::FreeLoopbackPort())}) &&
            cups.lpadmin({QStringLiteral("-p"), QStringLiteral("Spare"), QStringLiteral("-E"),
                          QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                          QStringLiteral("-m"), QStringLiteral("dymo:0/cups/model/lwtt.ppd")});
    }
    // Runs after every test's TearDown. Resetting s_ready as well as s_lprint means a later setup
    // of this suite starts from the same values as the first.
    static void TearDownTestSuite() {
        delete s_lprint;
        s_lprint = nullptr;
        s_ready = false;
    }

    void SetUp() override {
        DatabaseTest::SetUp();
        ZELKORA_REQUIRE_CUPS();
        // s_lprint is null both when lprint is not installed and when no scheduler ran at suite
        // setup.
        if (!s_lprint)
            GTEST_SKIP() << "lprint is not installed";
        // A server that exists but failed to start or configure fails the test instead of skipping
        // it, and the message carries both the reason and lprint's log.
        ASSERT_TRUE(s_ready) << s_why.toStdString() << ": " << s_lprint->log();
        // The expected "is stopped" cause for IppDymo depends on this pause running before each
        // test.
        ASSERT_TRUE(
            s_lprint->run({QStringLiteral("pause"), QStringLiteral("-d"), QStringLiteral("Dymo")}));
    }
    void TearDown() override {
        // Resumes only after a successful setup, so nothing is sent to a server that never came
        // up.
        if (s_lprint && s_ready)
            s_lprint->run({QStringLiteral("resume"), QStringLiteral("-d"), QStringLiteral("Dymo")});
        DatabaseTest::TearDown();
    }

    // An empty fallback leaves the label type with no second queue; the first commit in the test
    // below relies on that to fail.
    static LabelDataSettings settings(const QString& printer, const QString& fallback) {
        LabelDataSettings s;
        s.Title = QStringLiteral("Visitor badges");
        s.Printer = printer;
        s.FallbackPrinter = fallback;
        return s;
    }
    static EntryValues visitor() {
        EntryValues v;
        v.name = QStringLiteral("Ann Able");
        v.badgeName = QStringLiteral("Visitor");
        return v;
    }
    // The jobs the scheduler took since `before`, by the queue each went to.
    static QStringList newJobQueues(const QList<int>& before) {
        QStringList queues;
        test::CupsServer& cups = *test::CupsServer::running();
        for (const int id : cups.jobIds()) {
            // The queue name is the last path segment of the job's printer URI; for example, a URI
            // ending in "/printers/Spare" yields "Spare".
            if (!before.contains(id))
                queues << cups.jobAttributes(id)
                              .value(QStringLiteral("job-printer-uri"))
                              .section(QLatin1Char('/'), -1);
        }
        return queues;
    }

    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2026-12-10 09:05:07")};
    inline static test::LprintServer* s_lprint = nullptr;
    inline static bool s_ready = false;
    inline static QString s_why;
};

// Each case runs two commits against one unhealthy queue. Without a fallback, Check In fails with
// exactly one message and sends no job. With Spare as the fallback, it succeeds and exactly one
// new job appears, on Spare.
TEST_F(IppBadgeHealthTest, CheckInNamesThePrinterAndTheFallbackPrints) {
    struct Case {
        const char* queue;
        const char* cause;
    };
    const Case cases[] = {
        {"IppDymo", "printer IppDymo is stopped"}, // paused at the printer
        {"IppGone", "printer IppGone is offline"}, // nothing answers at its address
    };
    ReportBadgePrinter real;
    for (const Case& c : cases) {
        const QString queue = QLatin1String(c.queue);
        SCOPED_TRACE(c.queue);
        prompter.messages.clear();
        // The ids are taken once, before both commits, so the final check also proves that the
        // failed first attempt added no job.
        const QList<int> before = test::CupsServer::running()->jobIds();
        // ReadPrinterHealth is the real health reader, so the cause comes from the scheduler's
        // view of the queue and lprint's state.
        CheckInCommit alone(settings(queue, {}), &real, LabelPaperSelector(),
                            printing::ReadPrinterHealth);
        EXPECT_EQ(RunCheckIn(alone, false, visitor(), {}), Outcome::Failed);
        ASSERT_EQ(prompter.messages.size(), 1);
        // For IppDymo the text is "The badge was not printed: printer IppDymo is stopped."
        // followed directly by kBadgeFailureChoices.
        EXPECT_EQ(prompter.messages.at(0).text, QStringLiteral("The badge was not printed: ") +
                                                    QLatin1String(c.cause) + QLatin1Char('.') +
                                                    QLatin1String(kBadgeFailureChoices));
        EXPECT_TRUE(newJobQueues(before).isEmpty()) << "nothing is sent to that printer";

        CheckInCommit withFallback(settings(queue, QStringLiteral("Spare")), &real,
                                   LabelPaperSelector(), printing::ReadPrinterHealth);
        EXPECT_EQ(RunCheckIn(withFallback, false, visitor(), {}), Outcome::Done);
        // A list holding only "Spare" shows that the fallback job is the sole new job and that
        // nothing reached the unhealthy queue.
        EXPECT_EQ(newJobQueues(before), QStringList{QStringLiteral("Spare")});
    }
}

TEST_F(IppBadgeHealthTest, TheEntryFormTellsItBeforeCheckIn) {
    // The window reads its label types from stored settings, so label type 1 is saved with IppDymo
    // as printer and Spare as fallback before the window opens.
    cVRAXSettings stored;
    ASSERT_FALSE(stored.LoadValues().isError());
    stored.setLabel1Title(QStringLiteral("Visitor badges"));
    stored.setLabel1Printer(QStringLiteral("IppDymo"));
    stored.setLabel1FallbackPrinter(QStringLiteral("Spare"));
    ASSERT_FALSE(stored.SaveValues().isError());

    CheckInServices services;
    services.printer = std::make_shared<ReportBadgePrinter>();
    services.health = printing::ReadPrinterHealth;
    LabelDataWindow window(nullptr, services);
    // Index 0 opens label type 1.
    ASSERT_FALSE(window.InitLabelData(0).isError());
    // QTRY_VERIFY keeps processing events until the notice appears, so a notice that arrives after
    // InitLabelData returns is still seen.
    QTRY_VERIFY(!window.printerNotice().isEmpty());
    EXPECT_EQ(window.printerNotice(), QStringLiteral("Visitor badges: printer IppDymo is stopped; "
                                                     "badges print on printer Spare"));
    window.reject();
}

} // namespace
} // namespace zelkora
