// The printer health of a label queue: the state and reasons judged as the desk needs them, and
// read from a private scheduler whose queues are stopped or report an empty roll.
#include "cupsserver.h"
#include "printing/cupshandles.h"
#include "printing/printerhealth.h"

#include <QProcess>

namespace zelkora::printing {
namespace {

// The cases set the precedence of the checks. An offline or media reason outranks paused. Paused
// on a stopped queue reads as Stopped, but on an idle queue as Paused. Warning reasons and cups-
// notes leave a working queue at None. An unrecognised error is Other, and its text names the
// reason without the -error suffix.
TEST(PrinterHealthJudgeTest, StateAndReasonsGiveTheCause) {
    struct Case {
        int state;
        QStringList reasons;
        PrinterProblem problem;
        const char* text;
    };
    const Case cases[] = {
        {kPrinterIdle, {QStringLiteral("none")}, PrinterProblem::None, ""},
        {kPrinterIdle, {}, PrinterProblem::None, ""},
        // Warnings and the scheduler's own notes leave a working queue alone.
        {kPrinterProcessing,
         {QStringLiteral("media-low-warning"), QStringLiteral("media-empty-warning"),
          QStringLiteral("cups-waiting-for-job-completed")},
         PrinterProblem::None,
         ""},
        // cupsdisable: stopped with "paused".
        {kPrinterStopped, {QStringLiteral("paused")}, PrinterProblem::Stopped, "is stopped"},
        {kPrinterStopped, {}, PrinterProblem::Stopped, "is stopped"},
        {kPrinterIdle, {QStringLiteral("paused")}, PrinterProblem::Paused, "is paused"},
        {kPrinterIdle,
         {QStringLiteral("media-empty-error")},
         PrinterProblem::OutOfMedia,
         "is out of labels"},
        {kPrinterStopped,
         {QStringLiteral("paused"), QStringLiteral("media-needed")},
         PrinterProblem::OutOfMedia,
         "is out of labels"},
        {kPrinterProcessing,
         {QStringLiteral("media-jam-error")},
         PrinterProblem::Jammed,
         "has a label jam"},
        {kPrinterIdle, {QStringLiteral("offline-report")}, PrinterProblem::Offline, "is offline"},
        {kPrinterStopped,
         {QStringLiteral("offline"), QStringLiteral("paused")},
         PrinterProblem::Offline,
         "is offline"},
        {kPrinterIdle,
         {QStringLiteral("cover-open-error"), QStringLiteral("toner-low-warning")},
         PrinterProblem::Other,
         "reports a fault (cover-open)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasons.join(QLatin1Char(',')).toStdString() + " state " +
                     std::to_string(c.state));
        const PrinterHealth health =
            JudgePrinterState(QStringLiteral("TwinTurbo"), c.state, c.reasons);
        EXPECT_EQ(health.problem, c.problem);
        const QString text = PrinterProblemText(health);
        // The first character tells a real expected text from an empty one. An empty one means
        // PrinterProblemText must return an empty string; otherwise the text is checked after the
        // printer TwinTurbo prefix.
        if (*c.text)
            EXPECT_EQ(text, QStringLiteral("printer TwinTurbo ") + QLatin1String(c.text));
        else
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
}

TEST(PrinterHealthJudgeTest, OnlyMissingPrintersAndLostLabelsCallForTheFallback) {
    const auto judged = [](int state, const char* reason) {
        return JudgePrinterState(QStringLiteral("Q"), state, {QLatin1String(reason)});
    };
    // Stopped, out of labels and offline each send the badge to the fallback queue.
    EXPECT_TRUE(judged(kPrinterStopped, "paused").needsFallback());
    EXPECT_TRUE(judged(kPrinterIdle, "media-empty-error").needsFallback());
    EXPECT_TRUE(judged(kPrinterIdle, "offline-report").needsFallback());
    // A jam or an open cover is the desk's to clear: the badge waits in its queue.
    EXPECT_FALSE(judged(kPrinterIdle, "media-jam-error").needsFallback());
    EXPECT_FALSE(judged(kPrinterIdle, "none").needsFallback());
}

// Each test gets a fresh TwinTurbo queue on /dev/null with the DYMO lwtt.ppd model, enabled by -E.
// TearDown deletes it, so no test inherits another's stopped state or reasons. TearDown checks
// running() first because SetUp may have skipped.
class PrinterHealthCupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZELKORA_REQUIRE_CUPS();
        ASSERT_TRUE(
            cups().lpadmin({QStringLiteral("-p"), kQueue, QStringLiteral("-E"),
                            QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                            QStringLiteral("-m"), QStringLiteral("dymo:0/cups/model/lwtt.ppd")}));
    }
    void TearDown() override {
        if (test::CupsServer::running())
            cups().lpadmin({QStringLiteral("-x"), kQueue});
    }
    static test::CupsServer& cups() { return *test::CupsServer::running(); }
    // Runs a CUPS command-line tool as a child process; true only for a finish within 30 s with
    // exit code 0.
    static bool tool(const char* program, const QStringList& arguments) {
        QProcess process;
        process.start(QLatin1String(program), arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    }
    // Sets the queue's printer-state-reasons as a backend would report them.
    static bool setReasons(const QList<QByteArray>& reasons) {
        // A CUPS-Add-Modify-Printer request sent to /admin/ sets the queue's printer-state-reasons
        // to the given keywords; a later call with {"none"} replaces them.
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
        const QByteArray uri = "ipp://localhost/printers/" + kQueue.toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        // values points into the caller's QByteArrays, so it is used only while reasons is in
        // scope.
        std::vector<const char*> values;
        for (const QByteArray& r : reasons)
            values.push_back(r.constData());
        ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                      int(values.size()), nullptr, values.data());
        const IppHandle response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
        // Success needs a response and a status no higher than IPP_STATUS_OK_EVENTS_COMPLETE, the
        // highest of CUPS's successful status codes.
        return response && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }

    inline static const QString kQueue = QStringLiteral("TwinTurbo");
};

// A round trip: ok at first, Stopped with its message after cupsdisable, and ok again after
// cupsenable.
TEST_F(PrinterHealthCupsTest, StoppedQueueIsToldAndResumedQueueIsWell) {
    EXPECT_TRUE(ReadPrinterHealth(kQueue).ok());
    ASSERT_TRUE(tool("cupsdisable", {kQueue}));
    const PrinterHealth stopped = ReadPrinterHealth(kQueue);
    EXPECT_EQ(stopped.problem, PrinterProblem::Stopped);
    EXPECT_EQ(PrinterProblemText(stopped), QStringLiteral("printer TwinTurbo is stopped"));
    ASSERT_TRUE(tool("cupsenable", {kQueue}));
    EXPECT_TRUE(ReadPrinterHealth(kQueue).ok());
}

// The empty-roll reason is cleared with none before the test ends, and the queue must then read as
// ok again.
TEST_F(PrinterHealthCupsTest, EmptyRollReportedByThePrinterIsOutOfLabels) {
    ASSERT_TRUE(setReasons({"media-empty-error"}));
    const PrinterHealth empty = ReadPrinterHealth(kQueue);
    EXPECT_EQ(empty.problem, PrinterProblem::OutOfMedia);
    EXPECT_EQ(PrinterProblemText(empty), QStringLiteral("printer TwinTurbo is out of labels"));
    ASSERT_TRUE(setReasons({"none"}));
    EXPECT_TRUE(ReadPrinterHealth(kQueue).ok());
}

TEST_F(PrinterHealthCupsTest, UnknownQueueAndInstanceNames) {
    // A missing queue is reported as NotFound with its own message, not as a failed read.
    const PrinterHealth missing = ReadPrinterHealth(QStringLiteral("NoSuchQueue"));
    EXPECT_EQ(missing.problem, PrinterProblem::NotFound);
    EXPECT_EQ(PrinterProblemText(missing), QStringLiteral("printer NoSuchQueue is not installed"));
    // An instance is the queue's own state.
    const PrinterHealth instance = ReadPrinterHealth(kQueue + QStringLiteral("/badges"));
    EXPECT_TRUE(instance.ok());
    EXPECT_EQ(instance.queue, kQueue);
}

} // namespace
} // namespace zelkora::printing
