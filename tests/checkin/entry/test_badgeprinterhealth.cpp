// A label type's printer asked before its badge prints: a stopped, empty or unreachable queue is
// named to the desk (with Retry and "Check in without a badge" for a stored visit), a fallback
// queue takes the badge, and the entry window tells it before Check In. Against a health double,
// and end to end on a private CUPS scheduler whose queue is stopped with cupsdisable.
#include "../../printing/cupsserver.h"
#include "checkin/checkincommit.h"
#include "checkin/gui/badgeprinting.h"
#include "checkin/gui/checkinmessages.h"
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "devices/prompter.h"
#include "foundation/log.h"
#include "settings/vraxsettings.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QLabel>
#include <QProcess>
#include <QTest>

namespace zelkora {
namespace {

using Outcome = CheckInCommit::Outcome;
using printing::PrinterHealth;
using printing::PrinterProblem;

// Answers from a table of queue states; a queue not in it is well.
struct HealthTable {
    // problems maps a queue name to its state. asked records every queue the code queried, in
    // order, so a test can check which queues were consulted.
    QMap<QString, PrinterProblem> problems;
    QStringList asked;
    // The returned reader captures this, so it must not outlive the table; as a fixture member,
    // the table lasts for the whole test.
    printing::HealthReader reader() {
        return [this](const QString& queue) {
            asked << queue;
            // A queue missing from the map answers None, and the third field is left default.
            return PrinterHealth{queue, problems.value(queue, PrinterProblem::None), {}};
        };
    }
};

class BadgePrinterHealthTest : public test::DatabaseTest {
protected:
    // One label type whose badges go to a single queue with no fallback; tests copy it and add a
    // fallback where needed.
    LabelDataSettings settings() const {
        LabelDataSettings s;
        s.Title = QStringLiteral("Visitor badges");
        s.Printer = QStringLiteral("TwinTurbo");
        return s;
    }
    static EntryValues visitor() {
        EntryValues v;
        v.name = QStringLiteral("Ann Able");
        v.badgeName = QStringLiteral("Visitor");
        return v;
    }
    // Counts the stored visits, which shows whether a failed print still kept the visit.
    int rowCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    }

    // The printer double counts attempts and keeps each print. The prompter holds the messages
    // shown and supplies answers from messageAnswers.
    test::RecordingBadgePrinter printer;
    HealthTable health;
    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2026-12-10 09:05:07")};
};

TEST_F(BadgePrinterHealthTest, AKnownProblemIsNamedAndNoJobIsSent) {
    struct Case {
        PrinterProblem problem;
        const char* cause;
    };
    const Case cases[] = {
        {PrinterProblem::Stopped, "printer TwinTurbo is stopped"},
        {PrinterProblem::OutOfMedia, "printer TwinTurbo is out of labels"},
        {PrinterProblem::Jammed, "printer TwinTurbo has a label jam"},
        {PrinterProblem::Unreachable, "the print service does not answer for printer TwinTurbo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        // Messages are cleared and the state overwritten for each case, so the size check below
        // sees only this case's single message.
        prompter.messages.clear();
        health.problems[QStringLiteral("TwinTurbo")] = c.problem;
        // Each case gets a fresh commit, and each one stores a row, so four cases leave four rows.
        CheckInCommit commit(settings(), &printer, {}, health.reader());
        ASSERT_EQ(RunCheckIn(commit, false, visitor(), {}), Outcome::Failed);
        EXPECT_EQ(printer.attempts, 0) << "a job would come out later, after the retry's";
        ASSERT_EQ(prompter.messages.size(), 1);
        // The text is assembled as prefix, cause, full stop and the choices, e.g. "The badge was
        // not printed: printer TwinTurbo is stopped." followed by kBadgeFailureChoices.
        EXPECT_EQ(prompter.messages.at(0).text, QStringLiteral("The badge was not printed: ") +
                                                    QLatin1String(c.cause) + QLatin1Char('.') +
                                                    QLatin1String(kBadgeFailureChoices));
        EXPECT_EQ(prompter.messages.at(0).title,
                  QStringLiteral("An error occurred while printing."));
        // Ignore reads as what it does.
        EXPECT_EQ(prompter.messages.at(0).captions,
                  (QList<std::pair<int, QString>>{
                      {AnswerIgnore, QStringLiteral("Check in without a badge")}}));
        EXPECT_TRUE(commit.badgeFailed());
    }
    EXPECT_EQ(rowCount(), 4) << "each visit stays stored";
}

// A queue the scheduler does not know is left to the print, which fails with the printer text.
TEST_F(BadgePrinterHealthTest, AMissingQueueKeepsThePrinterText) {
    // NotFound is not treated like the problems above. The print is still tried, so attempts
    // becomes 1 and the desk sees the general kPrintFailure text rather than a named cause.
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::NotFound;
    printer.failing = true;
    CheckInCommit commit(settings(), &printer, {}, health.reader());
    ASSERT_EQ(RunCheckIn(commit, false, visitor(), {}), Outcome::Failed);
    EXPECT_EQ(printer.attempts, 1);
    EXPECT_EQ(prompter.messages.value(0).text,
              QLatin1String(kPrintFailure) + QLatin1String(kBadgeFailureChoices));
}

TEST_F(BadgePrinterHealthTest, RetryPrintsOnceThePrinterIsBackAndIgnoreChecksInWithoutABadge) {
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::OutOfMedia;
    {
        // Retry while still empty, then Ignore: checked in without a badge.
        writeFile(LogFilePath(), {});
        // The log file is emptied and logging started so the check below sees only this run.
        // ResetLog ends logging before the file is read.
        ASSERT_TRUE(StartLog());
        // Answers are used in order: Retry asks about health again, the queue is still out of
        // media, so a second message appears and Ignore checks the visitor in with no print
        // attempt.
        prompter.messageAnswers = {AnswerRetry, AnswerIgnore};
        CheckInCommit commit(settings(), &printer, {}, health.reader());
        EXPECT_EQ(RunCheckIn(commit, false, visitor(), {}), Outcome::Done);
        ResetLog();
        EXPECT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(printer.attempts, 0);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_TRUE(
            QString::fromUtf8(readFile(LogFilePath()))
                .contains(
                    QStringLiteral("Checked in without a badge, ID %1.").arg(commit.badgeId())));
    }
    {
        // Retry after labels were loaded: the same visit's badge prints, nothing more is stored.
        prompter.messages.clear();
        prompter.messageAnswers = {AnswerRetry};
        // This reader answers first and then clears every problem. The first check therefore sees
        // the queue out of media and the Retry check sees it well, giving one message and one
        // print.
        CheckInCommit commit(settings(), &printer, {}, [this](const QString& queue) {
            const PrinterHealth answer = health.reader()(queue);
            health.problems.clear(); // loaded while the message was up
            return answer;
        });
        EXPECT_EQ(RunCheckIn(commit, false, visitor(), {}), Outcome::Done);
        EXPECT_EQ(prompter.messages.size(), 1);
        ASSERT_EQ(printer.prints.size(), 1);
        // The badge carries this commit's own ID, so Retry prints the visit already stored; the
        // row count rises to 2 only because this block stored one visit.
        EXPECT_EQ(printer.prints.at(0).info.BadgeID, commit.badgeId());
        EXPECT_EQ(rowCount(), 2);
    }
}

TEST_F(BadgePrinterHealthTest, TheFallbackQueueTakesTheBadgeOnlyWhenItIsWell) {
    LabelDataSettings s = settings();
    s.FallbackPrinter = QStringLiteral("Spare");
    writeFile(LogFilePath(), {});
    ASSERT_TRUE(StartLog());
    // The own queue is stopped and the fallback is well, so the badge goes to the fallback with no
    // message, and a log line names both queues.
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::Stopped;
    CheckInCommit first(s, &printer, {}, health.reader());
    EXPECT_EQ(RunCheckIn(first, false, visitor(), {}), Outcome::Done);
    ResetLog();
    ASSERT_EQ(printer.prints.size(), 1);
    EXPECT_EQ(printer.prints.at(0).printer.deviceName, QStringLiteral("Spare"));
    EXPECT_EQ(first.printedOn(), QStringLiteral("Spare"));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readFile(LogFilePath()))
                    .contains(QStringLiteral("Badge goes to the fallback: printer TwinTurbo is "
                                             "stopped; badges print on printer Spare.")));

    // A jam is not a reason to move: the desk clears it.
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::Jammed;
    // A jam keeps the badge on the own queue, so the commit fails and the print count stays at 1.
    CheckInCommit jammed(s, &printer, {}, health.reader());
    EXPECT_EQ(RunCheckIn(jammed, false, visitor(), {}), Outcome::Failed);
    EXPECT_EQ(printer.prints.size(), 1);

    // Both out: the message names the label type's own queue.
    prompter.messages.clear();
    // With both queues down, the message names the own queue's problem, not the fallback's.
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::OutOfMedia;
    health.problems[QStringLiteral("Spare")] = PrinterProblem::Offline;
    CheckInCommit both(s, &printer, {}, health.reader());
    EXPECT_EQ(RunCheckIn(both, false, visitor(), {}), Outcome::Failed);
    EXPECT_TRUE(prompter.messages.value(0).text.startsWith(
        QStringLiteral("The badge was not printed: printer TwinTurbo is out of labels.")));
    EXPECT_EQ(printer.prints.size(), 1);
}

TEST_F(BadgePrinterHealthTest, NoticesNameTheLabelTypeAndTheFallback) {
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::OutOfMedia;
    // ChooseBadgeQueue picks a queue through the health reader, and LabelPrinterNotice turns that
    // choice and the title into the desk's text.
    const auto notice = [this](const QString& title, const QString& fallback) {
        return printing::LabelPrinterNotice(
            title,
            printing::ChooseBadgeQueue(QStringLiteral("TwinTurbo"), fallback, health.reader()));
    };
    // With a title the notice reads "title: printer ..."; with no title it starts "Printer ...". A
    // well fallback adds "; badges print on printer Spare".
    EXPECT_EQ(notice(QStringLiteral("Visitor badges"), {}),
              QStringLiteral("Visitor badges: printer TwinTurbo is out of labels"));
    EXPECT_EQ(notice({}, {}), QStringLiteral("Printer TwinTurbo is out of labels"));
    EXPECT_EQ(notice(QStringLiteral("Visitor badges"), QStringLiteral("Spare")),
              QStringLiteral("Visitor badges: printer TwinTurbo is out of labels; badges print on "
                             "printer Spare"));
    // Both lists are cleared so asked holds only this call. A well own queue gives an empty
    // notice, and the fallback is never queried.
    health.problems.clear();
    health.asked.clear();
    EXPECT_TRUE(notice(QStringLiteral("Visitor badges"), QStringLiteral("Spare")).isEmpty());
    EXPECT_EQ(health.asked, QStringList{QStringLiteral("TwinTurbo")})
        << "a well queue needs no fallback asked";
}

TEST_F(BadgePrinterHealthTest, TheEntryWindowTellsTheProblemBeforeCheckIn) {
    // The stored settings feed the window's first label type. With the own queue out of media and
    // the fallback stopped, the notice names only the own queue and has no fallback tail.
    cVRAXSettings stored;
    ASSERT_FALSE(stored.LoadValues().isError());
    stored.setLabel1Title(QStringLiteral("Visitor badges"));
    stored.setLabel1Printer(QStringLiteral("TwinTurbo"));
    stored.setLabel1FallbackPrinter(QStringLiteral("Spare"));
    ASSERT_FALSE(stored.SaveValues().isError());
    health.problems[QStringLiteral("TwinTurbo")] = PrinterProblem::OutOfMedia;
    health.problems[QStringLiteral("Spare")] = PrinterProblem::Stopped;

    CheckInServices services;
    services.printer = std::make_shared<test::RecordingBadgePrinter>();
    services.health = health.reader();
    LabelDataWindow window(nullptr, services);
    ASSERT_FALSE(window.InitLabelData(0).isError());
    // The height is taken before the notice arrives. QTRY_VERIFY keeps processing events until the
    // notice is set or it times out.
    const int plainHeight = window.height();
    QTRY_VERIFY(!window.printerNotice().isEmpty());
    EXPECT_EQ(window.printerNotice(),
              QStringLiteral("Visitor badges: printer TwinTurbo is out of labels"));
    auto* label = window.findChild<QLabel*>(QStringLiteral("lblPrinterNotice"));
    ASSERT_NE(label, nullptr);
    // The notice label must fit inside the window, and the window must have grown to make room for
    // it.
    EXPECT_TRUE(window.rect().contains(label->geometry())) << "the notice is inside the window";
    EXPECT_GT(window.height(), plainHeight);
    window.reject();
}

// End to end: a queue stopped with cupsdisable is named before anything is sent, and a second
// queue takes the badge when the label type names one.
TEST_F(BadgePrinterHealthTest, StoppedCupsQueueIsNamedAndTheFallbackQueuePrints) {
    ZELKORA_REQUIRE_CUPS();
    test::CupsServer& cups = *test::CupsServer::running();
    for (const char* name : {"TwinTurbo", "Spare"})
        ASSERT_TRUE(
            cups.lpadmin({QStringLiteral("-p"), QLatin1String(name), QStringLiteral("-E"),
                          QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                          QStringLiteral("-m"), QStringLiteral("dymo:0/cups/model/lwtt.ppd")}));
    // cupsdisable stops the own queue, and its exit status must be 0.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsdisable"), {QStringLiteral("TwinTurbo")}), 0);

    ReportBadgePrinter real;
    // The job IDs already present are noted so that only new jobs are counted.
    const QList<int> before = cups.jobIds();
    // A real printer and ReadPrinterHealth ask the scheduler itself about the queue.
    CheckInCommit alone(settings(), &real, LabelPaperSelector(), printing::ReadPrinterHealth);
    EXPECT_EQ(RunCheckIn(alone, false, visitor(), {}), Outcome::Failed);
    EXPECT_TRUE(prompter.messages.value(0).text.startsWith(
        QStringLiteral("The badge was not printed: printer TwinTurbo is stopped.")));
    EXPECT_EQ(cups.jobIds(), before) << "nothing waits in the stopped queue";

    LabelDataSettings s = settings();
    s.FallbackPrinter = QStringLiteral("Spare");
    // These paper settings apply to the fallback run, and the InputSlot attribute is checked for
    // Left below.
    s.PrinterPaperRoll = 1;
    s.PrinterPaperSize = 1;
    CheckInCommit withFallback(s, &real, LabelPaperSelector(), printing::ReadPrinterHealth);
    EXPECT_EQ(RunCheckIn(withFallback, false, visitor(), {}), Outcome::Done);
    // The earlier IDs are removed one at a time, leaving exactly one new job, which must have gone
    // to Spare's queue URI.
    QList<int> jobs = cups.jobIds();
    for (int id : before)
        jobs.removeOne(id);
    ASSERT_EQ(jobs.size(), 1);
    const auto attributes = cups.jobAttributes(jobs.first());
    EXPECT_TRUE(
        attributes.value(QStringLiteral("job-printer-uri")).endsWith(QLatin1String("/Spare")));
    EXPECT_EQ(attributes.value(QStringLiteral("InputSlot")), QStringLiteral("Left"));
    // Two rows are stored: the visit whose print failed and the one printed on the fallback.
    EXPECT_EQ(rowCount(), 2);

    // Both queues are deleted so later tests on the shared scheduler don't see them; the result is
    // not checked.
    for (const char* name : {"TwinTurbo", "Spare"})
        cups.lpadmin({QStringLiteral("-x"), QLatin1String(name)});
}

} // namespace
} // namespace zelkora
