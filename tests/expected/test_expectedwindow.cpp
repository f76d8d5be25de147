// The expected visitors window at the desk: reached without the password, its lists and day's
// view by the station's clock, cancel, imports, a saved invitation and the report's export.
#include "app/gui/mainwindow.h"
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "expected/expectedimport.h"
#include "expected/gui/expectedvisitorswindow.h"
#include "expected/visitcodes.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTableWidget>

namespace zelkora {
namespace {

// Fixed day for the window tests; the fixture clock puts the station at 10:30 on it.
const QDate kToday(2026, 12, 14);

// The clock and prompter are members, so both last the whole test. The prompter supplies scripted
// answers to message boxes and records every message shown.
class ExpectedWindowTest : public test::DatabaseTest {
protected:
    db::ExpectedVisit expect(const QString& last, QTime from, QTime to,
                             const QString& email = QStringLiteral("sam@brightwater.example")) {
        db::ExpectedVisit visit;
        visit.day = kToday;
        visit.from = from;
        visit.to = to;
        visit.lastName = last;
        visit.email = email;
        visit.hostName = QStringLiteral("Ann Lee");
        visit.code = expected::NewVisitCode();
        // The creation time comes from the fixture's fixed clock, not the real time.
        visit.created = clock.now();
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        return visit;
    }

    // The window with the visit of `row` selected.
    std::unique_ptr<ExpectedVisitorsWindow> window(int row = -1) {
        auto w = std::make_unique<ExpectedVisitorsWindow>();
        // refresh loads the lists from the database. The default row of -1 leaves nothing
        // selected.
        EXPECT_FALSE(w->refresh().isError());
        if (row >= 0)
            w->visitTable()->selectRow(row);
        return w;
    }

    QStringList lastNames(const QList<db::ExpectedVisit>& visits) {
        QStringList names;
        for (const db::ExpectedVisit& v : visits)
            names << v.lastName;
        return names;
    }

    test::FixedClock clock{QDateTime(kToday, QTime(10, 30))};
    test::ScriptedPrompter prompter;
};

// Every window the home screen asks for.
class RecordingOpener final : public WindowOpener {
public:
    bool canOpen(StationWindow) const override { return true; }
    // Records each requested window and returns an empty StationError, which counts as success;
    // canOpen always allows, so the menu entry is enabled.
    StationError open(StationWindow window, QWidget*, int) override {
        opened << window;
        return {};
    }
    QList<StationWindow> opened;
};

TEST_F(ExpectedWindowTest, TheHomeScreenOpensItWithoutThePassword) {
    RecordingOpener opener;
    int asked = 0;
    MainWindow::Dependencies deps;
    deps.opener = &opener;
    // The admin gate would refuse and counts each call; the test needs the count to stay 0 while
    // the opener still receives ExpectedVisitors.
    deps.adminGate = [&asked] {
        ++asked;
        return false;
    };
    MainWindow home(std::move(deps));
    auto* entry = home.findChild<QAction*>(QStringLiteral("mnuFileExpectedVisitors"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(opener.opened, QList{StationWindow::ExpectedVisitors});
    EXPECT_EQ(asked, 0);
}

TEST_F(ExpectedWindowTest, TheListsShowTodayUpcomingAndWhoHasNotArrived) {
    // At 10:30, the 8–9 visit has ended without an arrival, the 14–15 visit is still ahead, and
    // the 9–10 visit has arrived. listed is ordered by start time and awaited drops the arrived
    // one.
    expect(QStringLiteral("Early"), QTime(8, 0), QTime(9, 0));
    expect(QStringLiteral("Late"), QTime(14, 0), QTime(15, 0));
    const db::ExpectedVisit came = expect(QStringLiteral("Came"), QTime(9, 0), QTime(10, 0));
    ASSERT_FALSE(db::MarkExpectedArrived(came.id, 1, clock.now()).isError());
    auto w = window();
    EXPECT_EQ(lastNames(w->listed()), (QStringList{QStringLiteral("Early"), QStringLiteral("Came"),
                                                   QStringLiteral("Late")}));
    EXPECT_EQ(lastNames(w->awaited()),
              (QStringList{QStringLiteral("Early"), QStringLiteral("Late")}));
    // In the day table, status is column 5; in the visit table, column 6. Row 0 of the day table
    // is the 8–9 visit, already a no-show at 10:30.
    EXPECT_EQ(w->dayTable()->item(0, 5)->text(), QStringLiteral("No-show"));
    EXPECT_EQ(w->dayTable()->item(1, 5)->text(), QStringLiteral("Expected"));
    EXPECT_EQ(w->visitTable()->item(1, 6)->text(), QStringLiteral("Arrived"));
}

TEST_F(ExpectedWindowTest, CancelAsksFirstAndOnlyAYesCancels) {
    expect(QStringLiteral("Okafor"), {}, {});
    auto w = window(0);
    // The first confirmation is answered No and must leave the visit Expected; only the scripted
    // Yes cancels it. Two messages prove each cancel asked.
    prompter.messageAnswers = {AnswerNo};
    w->cancelVisit();
    EXPECT_EQ(w->listed().value(0).status, db::ExpectedStatus::Expected);
    prompter.messageAnswers = {AnswerYes};
    w->cancelVisit();
    EXPECT_EQ(w->listed().value(0).status, db::ExpectedStatus::Cancelled);
    EXPECT_EQ(prompter.messages.size(), 2);
}

TEST_F(ExpectedWindowTest, AnImportAddsTheGoodRowsWithCodesAndReportsTheRest) {
    const QString csv = root() + QStringLiteral("/visitors.csv");
    // The third line, counting the header, lacks a last name. It is reported by its line number,
    // while the good row is added with a generated code.
    writeFile(csv, "Date,LastName,FirstName\r\n2026-12-14,Okafor,Sam\r\n2026-12-14,,Jo\r\n");
    auto w = window();
    w->importFile(csv, false);
    ASSERT_EQ(w->listed().size(), 1);
    EXPECT_FALSE(w->listed()[0].code.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(
        prompter.messages[0].text.contains(QStringLiteral("1 expected visitors were added")));
    EXPECT_TRUE(
        prompter.messages[0].text.contains(QStringLiteral("Line 3: the last name is missing")));
}

TEST_F(ExpectedWindowTest, ImportsThatCannotBeTakenAddNothing) {
    const QString csv = root() + QStringLiteral("/visitors.csv");
    writeFile(csv, "Date,LastName\r\n2026-12-14,Okafor\r\n");
    const QString link = root() + QStringLiteral("/link.csv");
    ASSERT_TRUE(QFile::link(csv, link));
    const QString ics = root() + QStringLiteral("/meeting.ics");
    writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
    // A symbolic link, a missing file, and a calendar import with no mail domain each give exactly
    // one message, and none of them adds a visit.
    struct Case {
        QString path;
        bool calendar;
        const char* told;
    } cases[] = {
        {link, false, "cannot be imported"},
        {root() + QStringLiteral("/missing.csv"), false, "cannot be imported"},
        {ics, true, "mail domain is not set"},
    };
    auto w = window();
    for (const Case& c : cases) {
        prompter.messages.clear();
        w->importFile(c.path, c.calendar);
        ASSERT_EQ(prompter.messages.size(), 1) << c.told;
        EXPECT_TRUE(prompter.messages[0].text.contains(QLatin1String(c.told)))
            << prompter.messages[0].text.toStdString();
    }
    EXPECT_TRUE(w->listed().isEmpty());
}

TEST_F(ExpectedWindowTest, TheInvitationIsSavedAsAMessageAndItsCode) {
    const db::ExpectedVisit visit = expect(QStringLiteral("Okafor"), {}, {});
    expect(QStringLiteral("Zed"), {}, {}, QString());
    auto w = window(0);
    const QString folder = root() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    w->saveInvitation(folder);
    // The three files share the base name invitation-<id>. The message refers to the PNG both by
    // Content-ID and as a named attachment, and the text file holds the visit code.
    const QString base = folder + QStringLiteral("/invitation-%1").arg(visit.id);
    const QByteArray message = readFile(base + QStringLiteral(".eml"));
    EXPECT_TRUE(message.contains("To: sam@brightwater.example\r\n"));
    EXPECT_TRUE(message.contains("Content-ID: <visit-code.png>"));
    EXPECT_TRUE(message.contains("Content-Disposition: attachment; filename=\"visit-code.png\""));
    EXPECT_TRUE(readFile(base + QStringLiteral(".png")).startsWith("\x89PNG"));
    EXPECT_TRUE(readFile(base + QStringLiteral(".txt")).contains(visit.code.toLatin1()));

    // A visit without an address has no invitation.
    w->visitTable()->selectRow(1);
    // The second visit was added with an empty address, so saving for it writes no files and shows
    // one message instead.
    prompter.messages.clear();
    w->saveInvitation(folder);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("no e-mail address")));
}

} // namespace
} // namespace zelkora
