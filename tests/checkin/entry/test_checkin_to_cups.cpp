// One check-in end to end: the commit stores the visit and its badge goes out as a job of the
// label type's CUPS queue, on its roll and paper.
#include "../../printing/cupsserver.h"
#include "checkin/checkincommit.h"
#include "checkin/gui/badgeprinting.h"
#include "checkin/gui/checkinmessages.h"
#include "db/dbtestsupport.h"
#include "foundation/log.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"

namespace zelkora {
namespace {

// Each commit goes through a real CUPS server to the queue named in the label settings, so every
// test first makes sure CUPS is there.
class CheckInToCupsTest : public test::DatabaseTest {
protected:
    // Label settings for label index 0 and number 1, printing on the given queue with the given
    // roll and paper-size codes.
    LabelDataSettings settings(const char* queue, qint16 roll, qint16 size) {
        LabelDataSettings s;
        s.labelIndex = 0;
        s.labelNumber = 1;
        s.CompanyName = QStringLiteral("Northwind Engineering");
        s.Printer = QString::fromLatin1(queue);
        s.PrinterPaperRoll = roll;
        s.PrinterPaperSize = size;
        return s;
    }
    // The apostrophe in the name has to survive storing; the final count finds the rows with a
    // bound parameter.
    static EntryValues visitor() {
        EntryValues v;
        v.name = QStringLiteral("Ann O'Neil");
        v.badgeName = QStringLiteral("Visitor");
        return v;
    }

    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2026-12-10 09:05:07")};
};

TEST_F(CheckInToCupsTest, BadgeIsAJobOfTheLabelTypesQueueWithItsRollAndPaper) {
    ZELKORA_REQUIRE_CUPS();
    struct Case {
        const char* queue;
        qint16 roll, size;
        const char* inputSlot; // empty: no roll option at all
        const char* pageSize;
    };
    // Roll 1 gives the left slot and roll 2 the right one; roll 0 gives Auto; the Plain queue has
    // no roll option, so no InputSlot is sent at all. An empty page size means the job's page size
    // is not checked.
    const Case cases[] = {
        {"TwinOld", 1, 1, "Left", "w167h288"},
        {"Twin450", 2, 2, "Right", "w154h792"},
        {"TwinOld", 0, 0, "Auto", ""},
        {"Plain", 1, 0, "", ""},
    };
    ReportBadgePrinter printer;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.queue) + " roll " + std::to_string(c.roll));
        // Job IDs from before this commit, so that exactly one new job is left after removing
        // them.
        const QList<int> before = test::CupsServer::running()->jobIds();
        CheckInCommit commit(settings(c.queue, c.roll, c.size), &printer, LabelPaperSelector());
        // false: a check-in only, with no check-out.
        ASSERT_EQ(RunCheckIn(commit, false, visitor(), {}), CheckInCommit::Outcome::Done);
        EXPECT_TRUE(prompter.messages.isEmpty());

        QList<int> jobs = test::CupsServer::running()->jobIds();
        for (int id : before)
            jobs.removeOne(id);
        ASSERT_EQ(jobs.size(), 1);
        const auto attributes = test::CupsServer::running()->jobAttributes(jobs.first());
        EXPECT_TRUE(
            attributes.value(QStringLiteral("job-printer-uri")).endsWith(QLatin1String(c.queue)));
        // A missing attribute reads as an empty string, which is what the Plain case expects.
        EXPECT_EQ(attributes.value(QStringLiteral("InputSlot")), QLatin1String(c.inputSlot));
        if (*c.pageSize) {
            EXPECT_EQ(attributes.value(QStringLiteral("PageSize")), QLatin1String(c.pageSize));
        }
    }
    // One visit is stored for each of the four cases.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE Name = ?"),
                        {QStringLiteral("Ann O'Neil")})
                  .value(0)
                  .toInt(),
              4);
}

TEST_F(CheckInToCupsTest, UnknownQueueKeepsTheVisitAndShowsThePrinterMessage) {
    ZELKORA_REQUIRE_CUPS();
    ReportBadgePrinter printer;
    CheckInCommit commit(settings("NoSuchQueue", 0, 0), &printer, LabelPaperSelector());
    // The commit fails at printing, yet the visit stays stored, as the count of 1 shows.
    EXPECT_EQ(RunCheckIn(commit, false, visitor(), {}), CheckInCommit::Outcome::Failed);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("Please make sure you have a printer selected in the Default Settings "
                             "screen.") +
                  QLatin1String(kBadgeFailureChoices));
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 1);
}

// A label type with no printer named prints on the CUPS default queue, and its label graphic
// "1.wmf", which cannot be read here, is left off the badge with a log line instead of stopping
// the print after the visit is stored.
TEST_F(CheckInToCupsTest, NoPrinterNamedPrintsOnTheDefaultQueueWithoutAnUnreadableGraphic) {
    ZELKORA_REQUIRE_CUPS();
    test::CupsServer& cups = *test::CupsServer::running();
    // A default queue of its own, removed again so no other test has one.
    ASSERT_TRUE(
        cups.lpadmin({QStringLiteral("-p"), QStringLiteral("Fallback"), QStringLiteral("-E"),
                      QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                      QStringLiteral("-m"), QStringLiteral("drv:///sample.drv/generic.ppd")}));
    ASSERT_TRUE(cups.lpadmin({QStringLiteral("-d"), QStringLiteral("Fallback")}));
    // An empty log that is started fresh, so the graphic's log line can be found afterwards.
    writeFile(LogFilePath(), {});
    ASSERT_TRUE(StartLog());
    // Label number 1 with no .jpg, .jpeg or .bmp file falls back to 1.wmf, written here with
    // contents the station cannot read.
    writeFile(stationDir() + QStringLiteral("1.wmf"), QByteArray::fromHex("d7cdc69a00000000"));

    // No printer name: the badge goes to the default queue.
    LabelDataSettings s = settings("", 0, 0);
    s.IncludeGraphic = true;
    ReportBadgePrinter printer;
    const QList<int> before = cups.jobIds();
    CheckInCommit commit(s, &printer, LabelPaperSelector());
    const CheckInCommit::Outcome outcome = RunCheckIn(commit, false, visitor(), {});
    QList<int> jobs = cups.jobIds();
    for (int id : before)
        jobs.removeOne(id);
    const QString printerUri =
        jobs.isEmpty() ? QString()
                       : cups.jobAttributes(jobs.first()).value(QStringLiteral("job-printer-uri"));
    // The log is reset and the queue removed before any ASSERT, since a failed ASSERT leaves the
    // test at once and would keep Fallback as the default for later tests.
    ResetLog();
    EXPECT_TRUE(cups.lpadmin({QStringLiteral("-x"), QStringLiteral("Fallback")}));

    ASSERT_EQ(outcome, CheckInCommit::Outcome::Done);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_TRUE(printerUri.endsWith(QLatin1String("/Fallback"))) << printerUri.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readFile(LogFilePath()))
                    .contains(QStringLiteral("1.wmf cannot be read")));
}

} // namespace
} // namespace zelkora
