/*
 * Tests the roll call's data and its reports. The snapshot taken when a roll call starts keeps
 * visits the automatic logout closed today apart from those on site; a second desk joins a running
 * roll call, only one desk ends it, and one left running for more than twelve hours is not joined.
 * Marks are checked for repeats, unknown people and phone times outside the roll call's span, and
 * each new mark raises the version the phones poll. The saved report lists who marked whom and who
 * stayed missing, after which the names leave the database; duration wording is checked last.
 */
#include "checkout/autologout.h"
#include "reports/evacuation/evacuationlist.h"
#include "reports/evacuation/rollcallreport.h"
#include "rollcalltest.h"
#include "support/pdftext.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace zelkora::test {
namespace {

// A Contractor rule closes at nine: Ben's visit is closed by it this morning, Cy's yesterday.
// Dee left by hand; Ada and Finn are on site.
const QList<RollCallTest::Visit> kSite{
    {0, QStringLiteral("Ada Quill"), "2026-12-13 08:05:00"},
    {1, QStringLiteral("Ben Okafor"), "2026-12-13 07:00:00"},
    {1, QStringLiteral("Cy Marsh"), "2026-12-12 07:00:00"},
    {1, QStringLiteral("Dee Holm"), "2026-12-13 06:00:00", "2026-12-13 08:30:00"},
    {3, QStringLiteral("Finn Abara"), "2026-12-13 09:10:00"},
};

class RollCallDataTest : public RollCallTest {
protected:
    // Setting keys count from 1, so the Label2 settings apply to type ID 1, the type of the three
    // contractor visits in kSite.
    void contractorsCloseAtNine() {
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label1AutoLogoutType"), QStringLiteral("0")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label2AutoLogoutType"), QStringLiteral("1")));
        ASSERT_TRUE(
            SaveSetting(QStringLiteral("Label2AutoLogoutTime"), QStringLiteral("09:00 AM")));
    }
};

TEST_F(RollCallDataTest, TheSnapshotListsVisitsTheAutomaticLogoutClosedTodayApart) {
    contractorsCloseAtNine();
    // Cy's visit was closed by the rule yesterday already.
    m_clock->set(at("2026-12-12 23:00:00"));
    addVisits({kSite.at(2)});
    ASSERT_FALSE(RunAutoLogout().isError());
    m_clock->set(at("2026-12-13 09:31:20"));
    addVisits({kSite.at(0), kSite.at(1), kSite.at(3), kSite.at(4)});

    // This run closes the contractor visit at index 1, open since 07:00; the visit at index 3 was
    // already closed by hand and is not among today's automatically closed IDs.
    ASSERT_FALSE(RunAutoLogout().isError());
    QList<qint64> closed;
    ASSERT_FALSE(FindAutoClosedToday(&closed).isError());
    const RollCall rollCall = start(closed);

    QStringList onSite;
    QStringList autoClosed;
    for (const RollCallPerson& p : rollCall.people)
        (p.section == RollCallSection::OnSite ? onSite : autoClosed) << p.name;
    EXPECT_EQ(onSite, (QStringList{QStringLiteral("Ada Quill"), QStringLiteral("Finn Abara")}));
    EXPECT_EQ(autoClosed, QStringList{QStringLiteral("Ben Okafor")});
    // The recorded check-out is the rule's time, 09:00, not the 09:31:20 at which the logout ran.
    EXPECT_EQ(personNamed(rollCall, QStringLiteral("Ben Okafor"))->checkOut,
              at("2026-12-13 09:00:00"));

    // The list printed from it has the section of its own, and the link with its QR code.
    EvacuationTaken taken;
    taken.list = RollCallAsList(rollCall, QStringLiteral("Brightwater Labs"), m_titles);
    taken.list.rollCallLink = QStringLiteral("http://192.0.2.7:8765/r/") + rollCall.token;
    ASSERT_EQ(taken.list.autoClosed.size(), 1);
    // The total counts only the on-site section, 2 people, not the one automatically closed visit
    // listed apart.
    EXPECT_EQ(taken.list.total(), 2);
    ASSERT_FALSE(SaveEvacuationList(&taken).isError());
    const QString text = PageText(PdfWords(taken.pdfPath), 0);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Signed out automatically today — may still be on site")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Contractor: 1 signed out automatically")));
    EXPECT_TRUE(text.contains(rollCall.token)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 2 on site")));
}

TEST_F(RollCallDataTest, NoRulesMeansNoAutomaticallyClosedVisits) {
    addVisits(kSite);
    // The list starts non-empty to show FindAutoClosedToday clears its output rather than
    // appending.
    QList<qint64> closed{42};
    ASSERT_FALSE(FindAutoClosedToday(&closed).isError());
    EXPECT_TRUE(closed.isEmpty());
    // IDs of open visits are no closed visits: nobody is listed twice.
    const QList<qint64> ids = addVisits({{0, QStringLiteral("Gus Vale"), "2026-12-13 09:00:00"}});
    const RollCall rollCall = start(ids);
    for (const RollCallPerson& p : rollCall.people)
        EXPECT_EQ(p.section, RollCallSection::OnSite) << p.name.toStdString();
    EXPECT_EQ(rollCall.people.size(), 5);
}

TEST_F(RollCallDataTest, ASecondDeskJoinsTheRunningRollCallAndAnEndedOneIsNeverJoined) {
    addVisits({kSite.at(0)});
    bool joined = true;
    const RollCall first = start({}, &joined);
    EXPECT_FALSE(joined);
    // The token must be 22 characters drawn only from letters, digits, '_' and '-'.
    EXPECT_EQ(first.token.size(), 22);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(first.token).hasMatch());

    // Checked in after the snapshot, so the joining desk still sees one person.
    addVisits({kSite.at(4)}); // checked in after the snapshot
    const RollCall second = start({}, &joined);
    EXPECT_TRUE(joined);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.token, first.token);
    EXPECT_EQ(second.people.size(), 1) << "a joined roll call keeps its snapshot";

    bool ended = false;
    // Only the first EndRollCall reports ended; the second desk's call succeeds but gets false.
    ASSERT_FALSE(EndRollCall(first.id, QStringLiteral("desk-2"), &ended).isError());
    EXPECT_TRUE(ended);
    ASSERT_FALSE(EndRollCall(first.id, QStringLiteral("desk-1"), &ended).isError());
    EXPECT_FALSE(ended) << "another desk ended it first";

    // With the old one ended, a new roll call starts with a new token and a snapshot of both
    // visits.
    const RollCall third = start({}, &joined);
    EXPECT_FALSE(joined);
    EXPECT_NE(third.token, first.token);
    EXPECT_EQ(third.people.size(), 2);
    RollCall running;
    bool found = false;
    ASSERT_FALSE(FindRunningRollCall(&running, &found).isError());
    EXPECT_TRUE(found);
    EXPECT_EQ(running.id, third.id);

    // One left running by a desk that went down is not joined the next day.
    m_clock->advanceSeconds(12 * 3600 + 1);
    const RollCall fourth = start({}, &joined);
    EXPECT_FALSE(joined);
    EXPECT_NE(fourth.id, third.id);
    RollCall left;
    ASSERT_FALSE(LoadRollCall(third.id, &left).isError());
    EXPECT_FALSE(left.running());
    EXPECT_EQ(left.endedBy, QStringLiteral("(left running)"));
}

TEST_F(RollCallDataTest, MarksAreIdempotentAndTheFirstStands) {
    const QList<qint64> ids = addVisits({kSite.at(0), kSite.at(4), kSite.at(1)});
    const RollCall rollCall = start();
    struct Case {
        const char* what;
        qint64 visit;
        const char* by;
        QDateTime at;
        MarkOutcome expected;
    };
    // The clock moves to 09:32:20, matching now, one minute after the roll call started.
    m_clock->advanceSeconds(60);
    const QDateTime now = at("2026-12-13 09:32:20");
    // A repeat or a second marshal gets AlreadyMarked and the first mark stands; ID plus 1000 is
    // nobody on the list. The fast and slow phone times are clamped, as the checks after the loop
    // show.
    const Case cases[] = {
        {"a first mark", ids.at(0), "Marshal Kim", now.addSecs(-30), MarkOutcome::Marked},
        {"the same mark again from a queue", ids.at(0), "Marshal Kim", now.addSecs(-30),
         MarkOutcome::AlreadyMarked},
        {"another marshal later", ids.at(0), "Marshal Lu", now, MarkOutcome::AlreadyMarked},
        {"someone not on the list", ids.at(1) + 1000, "Marshal Lu", now, MarkOutcome::NoSuchPerson},
        {"a phone clock an hour fast", ids.at(1), "Marshal Lu", now.addSecs(3600),
         MarkOutcome::Marked},
        {"a phone clock an hour slow", ids.at(2), "Marshal Lu", now.addSecs(-3600),
         MarkOutcome::Marked},
    };
    qint64 version = rollCall.version;
    for (const Case& c : cases) {
        // Preset to Ended so a call that left outcome untouched would fail the comparison.
        MarkOutcome outcome = MarkOutcome::Ended;
        ASSERT_FALSE(
            MarkAccounted(rollCall.token, c.visit, QLatin1String(c.by), c.at, &outcome).isError())
            << c.what;
        EXPECT_EQ(outcome, c.expected) << c.what;
        qint64 nowVersion = 0;
        bool running = false;
        bool found = false;
        ASSERT_FALSE(RollCallVersion(rollCall.token, &nowVersion, &running, &found).isError());
        // Only a new mark is news for the phones.
        EXPECT_EQ(nowVersion, version + (c.expected == MarkOutcome::Marked ? 1 : 0)) << c.what;
        version = nowVersion;
    }
    RollCall read;
    ASSERT_FALSE(LoadRollCall(rollCall.id, &read).isError());
    const RollCallPerson* ada = personNamed(read, QStringLiteral("Ada Quill"));
    EXPECT_EQ(ada->markedBy, QStringLiteral("Marshal Kim"));
    EXPECT_EQ(ada->markedAt, now.addSecs(-30));
    EXPECT_EQ(personNamed(read, QStringLiteral("Finn Abara"))->markedAt, now)
        << "a time ahead of the station's clock is taken as now";
    EXPECT_EQ(personNamed(read, QStringLiteral("Ben Okafor"))->markedAt, read.startedAt)
        << "nobody is accounted for before the roll call began";
    // The three marks that stood: the first case and the two clock cases.
    EXPECT_EQ(read.accountedCount(), 3);

    MarkOutcome outcome = MarkOutcome::Marked;
    // A wrong token is no error: the outcome is Ended, as for a roll call that is over.
    ASSERT_FALSE(MarkAccounted(QStringLiteral("not-the-token"), ids.at(0), QStringLiteral("X"), now,
                               &outcome)
                     .isError());
    EXPECT_EQ(outcome, MarkOutcome::Ended);
}

TEST_F(RollCallDataTest, TheReportRecordsWhoMarkedWhomAndWhoStayedMissingThenTheNamesGo) {
    const QList<qint64> ids = addVisits({kSite.at(0), kSite.at(4)});
    const RollCall rollCall = start();
    ASSERT_FALSE(SetRollCallDrill(rollCall.id, true).isError());
    // The mark comes 4 minutes after the start, giving "after 4 min"; the end at 4 plus 68 minutes
    // leaves the unmarked person "missing for 1 h 12 min".
    m_clock->advanceSeconds(4 * 60);
    MarkOutcome outcome = MarkOutcome::Ended;
    // An empty time is passed; the report's "after 4 min" shows the mark is timed at the station's
    // clock.
    ASSERT_FALSE(
        MarkAccounted(rollCall.token, ids.at(0), QStringLiteral("Marshal Kim"), {}, &outcome)
            .isError());
    m_clock->advanceSeconds(68 * 60);
    bool ended = false;
    ASSERT_FALSE(EndRollCall(rollCall.id, QStringLiteral("desk-2"), &ended).isError());
    ASSERT_TRUE(ended);

    QString path;
    ASSERT_FALSE(
        SaveRollCallReport(rollCall.id, QStringLiteral("Brightwater Labs"), m_titles, &path)
            .isError());
    // Named from the roll call's start minute with a "rollcall-" prefix and saved in the
    // evacuation list's folder.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("rollcall-2026-12-13-0931.pdf"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(EvacuationFolder()).absolutePath());
    const QString text = PageText(PdfWords(path), 0);
    for (const char* expected :
         {"Roll Call Report", "DRILL", "Brightwater Labs", "2 people: 1 accounted for, 1 missing",
          "Still missing at the end: 1", "Finn Abara", "missing for 1 h 12 min", "Accounted for: 1",
          "Ada Quill", "by Marshal Kim", "after 4 min", "by desk-2"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n"
                                                            << text.toStdString();

    // The report keeps the names; the database no longer does.
    EXPECT_TRUE(rawColumn(QStringLiteral("SELECT Name FROM RollCallPeople WHERE RollCallID = ?"),
                          {rollCall.id})
                    .isEmpty());
    closeRaw();
}

TEST_F(RollCallDataTest, DurationsReadAsPeopleSayThem) {
    const QDateTime from = at("2026-12-13 09:00:00");
    // Under 60 seconds and negative spans read "under a minute"; whole minutes follow, and from an
    // hour on minutes take two digits, so 3900 seconds is "1 h 05 min".
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, "under a minute"},    {59, "under a minute"}, {60, "1 min"},
                 {59 * 60 + 59, "59 min"}, {3600, "1 h 00 min"},   {3600 + 5 * 60, "1 h 05 min"},
                 {-300, "under a minute"}};
    for (const auto& c : cases)
        EXPECT_EQ(RollCallDuration(from, from.addSecs(c.seconds)), QLatin1String(c.text))
            << c.seconds;
}

} // namespace
} // namespace zelkora::test
