// A name picked from the entry window's list that is one of the day's expected visitors of its
// label type is that visitor's arrival on Check In, when no other expected visit of that name is
// still awaited; the visit and the arrival are stored together.
#include "checkin/checkincommit.h"
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "db/hosts.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QComboBox>
#include <QPushButton>

namespace zelkora {
namespace {

using test::child;

// Each test starts on a fresh database in which label type 1 is titled "Visitor" and has a preload
// list of "Walk In". The second test relies on the window's name list showing the expected visitor
// first and "Walk In" after it.
class ExpectedByNameTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        // The base SetUp must run before the settings are loaded and saved, because cVRAXSettings
        // reads and writes through the test database it prepares.
        DatabaseTest::SetUp();
        // Set before any LabelDataWindow is built, because the window takes `services` and would
        // print through whatever printer it holds.
        services.printer = printer;
        cVRAXSettings settings;
        ASSERT_FALSE(settings.LoadValues().isError());
        settings.setLabel1Title(QStringLiteral("Visitor"));
        settings.setLabel1PreloadList(QStringLiteral("Walk In"));
        ASSERT_FALSE(settings.SaveValues().isError());
    }

    // Plans `first` `last` on `day` for label type `labelIndex`.
    db::ExpectedVisit expect(const QString& first, const QString& last, const QDate& day,
                             int labelIndex = 0) {
        db::ExpectedVisit visit;
        visit.day = day;
        visit.firstName = first;
        visit.lastName = last;
        visit.labelIndex = labelIndex;
        // Each call gets its own code: ZVBYNAME1, ZVBYNAME2, and so on. This lets stored() tell
        // apart two visits with the same name and day. The counter is not reset between loop
        // cases, so codes never repeat within a test.
        visit.code = QStringLiteral("ZVBYNAME%1").arg(++m_codes);
        visit.created = clock.now();
        // The visit goes to AddExpectedVisit by pointer, and that same object is returned. The
        // cases then pass its id to MarkExpectedArrived and CancelExpectedVisit.
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        return visit;
    }
    // Reads the current row back by code. If the lookup fails or finds nothing, it returns a
    // default visit, so the status and visitId checks fail instead of dereferencing an empty
    // optional.
    static db::ExpectedVisit stored(const QString& code) {
        std::optional<db::ExpectedVisit> found;
        EXPECT_FALSE(db::FindExpectedByCode(code, &found).isError());
        return found.value_or(db::ExpectedVisit{});
    }

    // The fixed time falls on the same day as `today` in the first test, so planned visits for
    // `today` are due on the day the check-in runs.
    test::FixedClock clock{at("2026-12-14 09:05:00")};
    test::ScriptedPrompter prompter;
    CheckInServices services;
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    int m_codes = 0;
};

// Which expected visit a check-in under a name marks arrived, if any.
TEST_F(ExpectedByNameTest, TheOneAwaitedVisitorOfTheNameArrivesAndNoOtherDoes) {
    // Must equal the clock's date. A visit planned with today.addDays(1) is then due on another
    // day than the check-in.
    const QDate today(2026, 12, 14);
    const struct {
        const char* name;
        std::function<QList<db::ExpectedVisit>()> plan;
        QString typed;
        bool checkOut;
        QList<db::ExpectedStatus> after; // of the planned visits, in order
        int linked;                      // which one becomes the visit (-1: none)
    } cases[] = {
        {"the one awaited today",
         [&]() { return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)}; },
         QStringLiteral("Sam Okafor"),
         false,
         {db::ExpectedStatus::Arrived},
         0},
        {"letter case and blanks aside",
         [&]() { return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)}; },
         QStringLiteral(" sam  OKAFOR"),
         false,
         {db::ExpectedStatus::Arrived},
         0},
        {"two awaited under the name tell neither",
         [&]() {
             // Two identical awaited visits make the name ambiguous, so the case expects both to
             // stay Expected and none to carry the new visit.
             return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today),
                          expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)};
         },
         QStringLiteral("Sam Okafor"),
         false,
         {db::ExpectedStatus::Expected, db::ExpectedStatus::Expected},
         -1},
        {"one of two arrived already: the other is the one",
         [&]() {
             const db::ExpectedVisit first =
                 expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today);
             // Marks the first visit arrived with a visit id of its own before the check-in. Only
             // the second visit is then still awaited under the name, so it alone becomes linked
             // (`linked` is 1).
             EXPECT_FALSE(db::MarkExpectedArrived(first.id, 999, clock.now()).isError());
             return QList{first, expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)};
         },
         QStringLiteral("Sam Okafor"),
         false,
         {db::ExpectedStatus::Arrived, db::ExpectedStatus::Arrived},
         1},
        {"awaited tomorrow, or for another label type",
         [&]() {
             // Neither visit matches. One is due a day after the check-in, and the other is for
             // label type 2, while every commit below uses label type 0's settings.
             return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today.addDays(1)),
                          expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today, 2)};
         },
         QStringLiteral("Sam Okafor"),
         false,
         {db::ExpectedStatus::Expected, db::ExpectedStatus::Expected},
         -1},
        {"cancelled",
         [&]() {
             const db::ExpectedVisit visit =
                 expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today);
             // A cancelled visit is not awaited, so the check-in leaves it Cancelled and unlinked.
             EXPECT_FALSE(db::CancelExpectedVisit(visit.id).isError());
             return QList{visit};
         },
         QStringLiteral("Sam Okafor"),
         false,
         {db::ExpectedStatus::Cancelled},
         -1},
        {"a name that only contains the visitor's",
         [&]() { return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)}; },
         QStringLiteral("Sam Okafor Jr"),
         false,
         {db::ExpectedStatus::Expected},
         -1},
        {"Check Out is no arrival",
         [&]() { return QList{expect(QStringLiteral("Sam"), QStringLiteral("Okafor"), today)}; },
         QStringLiteral("Sam Okafor"),
         true,
         {db::ExpectedStatus::Expected},
         -1},
    };
    LabelDataSettings settings;
    // Loaded once for label type 0. Every commit in the loop uses these settings, so only expected
    // visits with labelIndex 0 can match.
    ASSERT_FALSE(LoadLabelDataSettings(0, &settings).isError());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every expected visit before each case. Otherwise an earlier case's visits of the
        // same name would count as another awaited visit and change the outcome.
        ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM ExpectedVisits")).isError());
        // Planning runs after the table is cleared. The lambdas capture `this` and `today` by
        // reference, so they add rows to the fixture's database.
        const QList<db::ExpectedVisit> planned = c.plan();
        // A fresh commit per case, so badgeId() below belongs to this case's check-in or check-out
        // only.
        CheckInCommit commit(settings, printer.get(), {});
        EntryValues values;
        values.name = c.typed;
        values.badgeName = QStringLiteral("Visitor");
        // Both Check In and Check Out must finish as Done. If not, the commit's failure text is
        // printed with the assertion.
        ASSERT_EQ(commit.run(c.checkOut, values, {}), CheckInCommit::Outcome::Done)
            << commit.failureText().text.toStdString();
        // The id the committed visit was stored under. The linked expected visit must carry it as
        // visitId.
        const qint32 badge = commit.badgeId();
        // `planned` and `c.after` must have the same length, because after[i] is read for each
        // planned visit.
        for (qsizetype i = 0; i < planned.size(); ++i) {
            SCOPED_TRACE(i);
            const db::ExpectedVisit now = stored(planned[i].code);
            EXPECT_EQ(now.status, c.after[i]);
            // With `linked` at -1, no index matches. Every planned visit is then checked not to
            // carry this case's badge.
            if (i == c.linked) {
                EXPECT_EQ(now.visitId, badge);
            } else {
                EXPECT_NE(now.visitId, badge);
            }
        }
    }
}

// In the entry window: the expected visitor's name picked from the list, then Check In; the
// visit is for the expected visit's host in the directory.
TEST_F(ExpectedByNameTest, ANamePickedFromTheListMarksItsVisitArrivedForItsHost) {
    db::Host host;
    host.lastName = QStringLiteral("Lee");
    host.firstName = QStringLiteral("Ann");
    host.eMail = QStringLiteral("ann.lee@example.com");
    qint32 hostId = 0;
    // AddHost fills hostId. The expected visit below points at it, and the visit's host link is
    // compared against it at the end.
    ASSERT_FALSE(db::AddHost(host, &hostId).isError());
    db::ExpectedVisit planned;
    planned.day = QDate(2026, 12, 14);
    planned.firstName = QStringLiteral("Sam");
    planned.lastName = QStringLiteral("Okafor");
    planned.hostId = hostId;
    planned.hostName = QStringLiteral("Ann Lee");
    planned.code = QStringLiteral("ZVWITHHOST");
    planned.created = clock.now();
    ASSERT_FALSE(db::AddExpectedVisit(&planned).isError());

    LabelDataWindow window(nullptr, services);
    // Builds the entry window for label type 0. This is the type the planned visit defaults to
    // here, since its labelIndex is not set.
    ASSERT_FALSE(window.InitLabelData(0).isError());
    auto* name = child<QComboBox>(window, "cmbName");
    // Names are listed as "first last". The expected visitor comes before the preload list's "Walk
    // In".
    ASSERT_EQ(name->itemText(0), QStringLiteral("Sam Okafor"));
    ASSERT_EQ(name->itemText(1), QStringLiteral("Walk In"));
    name->setCurrentIndex(0);
    child<QPushButton>(window, "cmdCheckIn")->click();
    // Confirms the Check In click stored a visit before its badgeId is read and compared.
    ASSERT_TRUE(window.checkInCommit()->visitStored());
    const qint32 badge = window.checkInCommit()->badgeId();
    const db::ExpectedVisit arrived = stored(planned.code);
    EXPECT_EQ(arrived.status, db::ExpectedStatus::Arrived);
    EXPECT_EQ(arrived.visitId, badge);
    std::optional<db::VisitHost> linked;
    // The visit's host link is looked up by the stored visit id. Its hostId must be the one named
    // on the expected visit.
    ASSERT_FALSE(db::FindVisitHost(badge, &linked).isError());
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->hostId, hostId);
}

} // namespace
} // namespace zelkora
