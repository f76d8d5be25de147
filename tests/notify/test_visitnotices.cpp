// The notices after a check-in (and on a server as test_visitnotices_pg): the host told at
// check-out, whichever way the visit is closed, and a visit outlasting its label type's expected
// length told of once to its host and reception, by the notice worker at the clock's time.
#include "cards/cardswipe.h"
#include "checkout/checkoutlist.h"
#include "db/accessdatabase.h"
#include "db/dbtestsupport.h"
#include "db/parameter.h"
#include "db/schema.h"
#include "db/visitwrites.h"
#include "foundation/badgecode.h"
#include "notify/noticesender.h"
#include "notify/outbox.h"
#include "notify/visitevents.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <thread>

namespace zelkora {
namespace {

// Check-in time of most visits, and the clock's start; the overstay steps are offsets from it.
const QDateTime kStart(QDate(2026, 5, 6), QTime(9, 0, 0));
// The recipient that the fixture's lookup returns for every visit; queued addresses and the
// webhook's host field are compared with it.
const notify::NoticeRecipient kHost{QStringLiteral("Hal Host"), QStringLiteral("hal@example.test")};
// Host notices and expected lengths are keyed by kType itself, while the label settings in SetUp
// are keyed by kType + 1.
constexpr int kType = 1; // "Contractor", expected to stay an hour in the overstay tests
// Stored on both the predefined holder row and the visit, so that swiping this card alone finds
// the visit to close.
const QString kCard = QStringLiteral("CARD-77");
// Reception's address as it appears in the expected recipient lists, written as a literal where
// the setting is saved.
const QString kFront = QStringLiteral("front@example.test");

// Each test gets a database from DatabaseTest that is brought to the current version, with mail
// settings, host notices on for kType, and a lookup that gives every visit the host kHost.
class VisitNoticesTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Brought up to date as start-up does: the card holders' table the swipe reads.
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        using Field = cVRAXSettings::LabelField;
        // The "Contractor" title is what the bodies quote in brackets; the SMTP values only need
        // to be present.
        ASSERT_TRUE(SaveSettings(
            {{QStringLiteral("NotifySmtpHost"), QStringLiteral("127.0.0.1")},
             {QStringLiteral("NotifySmtpSecurity"), QStringLiteral("None")},
             {QStringLiteral("NotifySender"), QStringLiteral("desk@example.test")},
             {notify::NotifyHostKey(kType), QStringLiteral("1")},
             {cVRAXSettings::LabelKey(kType + 1, Field::Title), QStringLiteral("Contractor")},
             {cVRAXSettings::LabelKey(kType + 1, Field::Info1Title), QStringLiteral("Car")},
             {cVRAXSettings::LabelKey(kType + 1, Field::Info2Title),
              QStringLiteral("Your company")}}));
        // Whatever the visit id, the host is kHost; the recipient test swaps this lookup per case.
        notify::SetRecipientLookup([](qint32) { return std::optional(kHost); });
    }
    void TearDown() override {
        // Cleared so that no later test inherits a lookup that captures this fixture.
        notify::SetRecipientLookup({});
        DatabaseTest::TearDown();
    }

    // Adds an open visit through db::AddVisit; info2 "Brindle Ltd" is the company the bodies show
    // after "of"; a failed add is reported without stopping the test.
    qint32 visit(const QString& name, const QDateTime& in, int type = kType,
                 const QString& card = {}) {
        db::NewVisit v;
        v.typeId = type;
        v.name = name;
        v.logInTime = in;
        v.info1 = QStringLiteral("Blue van");
        v.info2 = QStringLiteral("Brindle Ltd");
        v.cardNumber = card;
        const db::AddedVisit added = db::AddVisit(v);
        EXPECT_FALSE(added.error.isError()) << added.error.description.toStdString();
        return added.id;
    }

    // One outbox row, with the fields in the SELECT's column order.
    struct Row {
        qint64 visitId;
        QString kind, recipient, name, subject, body;
    };
    // Reads the whole outbox ordered by ID, so the list is in queueing order; an empty outbox
    // gives an empty list.
    QList<Row> notices() {
        db::RecordSet rows;
        EXPECT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT VisitID, Kind, Recipient, "
                                                       "RecipientName, Subject, Body FROM "
                                                       "NoticeOutbox ORDER BY ID"),
                                        &rows)
                         .isError());
        QList<Row> out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out.append({rows.value(r, 0).toLongLong(), rows.value(r, 1).toString(),
                        rows.value(r, 2).toString(), rows.value(r, 3).toString(),
                        rows.value(r, 4).toString(), rows.value(r, 5).toString()});
        return out;
    }

    // The time the code under test sees; tests move it with set(), and paths that take no time
    // argument use it.
    test::FixedClock clock{kStart};
};

// With on-check-out notices switched on, each way of closing a visit queues an email and then a
// webhook; with them off it queues nothing.
TEST_F(VisitNoticesTest, EachWayOfCheckingOutTellsTheHostWhenTheDeskAsks) {
    // Holder row for kCard, so that the card swipe case resolves the card to a holder.
    const StationError holder = db::RunSQL(
        QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, FirstName, RFCardID) "
                       "VALUES (1, 'Able', 'Ann', ?)"),
        {kCard});
    ASSERT_FALSE(holder.isError()) << holder.description.toStdString();
    // kStart plus 3600 + 300 seconds, which the mail body must show as 10:05 AM.
    const QDateTime out = kStart.addSecs(3600 + 5 * 60);
    struct Case {
        const char* how;
        const char* onCheckOut;
        std::function<void(qint32)> checkOut;
        int notices;
    };
    const Case cases[] = {
        {"check-out list", "1",
         [&](qint32 id) {
             // closed stays false because the visit was still open; the next test shows it turning
             // true on a second close.
             bool closed = false;
             ASSERT_FALSE(CheckOutVisit(id, out, &closed).isError());
             EXPECT_FALSE(closed);
         },
         2},
        {"badge scan", "1",
         [](qint32 id) {
             // The badge code is derived from the visit id, so the scan finds this visit.
             EXPECT_EQ(ProcessCardSwipe(BadgeCode(id), {}).outcome,
                       CardSwipeResult::Outcome::CheckedOut);
         },
         2},
        {"card swipe", "1",
         [](qint32) {
             // The swipe passes only the card number, not the id.
             EXPECT_EQ(ProcessCardSwipe(kCard, {}).outcome, CardSwipeResult::Outcome::CheckedOut);
         },
         2},
        {"desk tells no check-outs", "0",
         [&](qint32 id) {
             bool closed = false;
             ASSERT_FALSE(CheckOutVisit(id, out, &closed).isError());
         },
         0},
    };
    // Set before the loop so that the swipe paths, which pass no time, close at the same 10:05 as
    // the list path, and the body check holds for each case.
    clock.set(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The webhook URL is saved in every case, so a told check-out gives two rows and an untold
        // one gives none.
        ASSERT_TRUE(SaveSettings(
            {{QLatin1String(notify::kNotifyOnCheckOutKey), QLatin1String(c.onCheckOut)},
             {QLatin1String(notify::kWebhookUrlKey), QStringLiteral("https://hooks.test/desk")}}));
        // Emptied so that the count and at(0) refer only to this case's visit.
        ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM NoticeOutbox")));
        // A fresh visit per case, because the previous one is now closed.
        const qint32 id = visit(QStringLiteral("Ann Able"), kStart, kType, kCard);
        c.checkOut(id);
        // Whichever path is used, the visit's row ends with a log-out time.
        EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE ID = ? AND "
                                           "LogOutTime IS NOT NULL"),
                            {id})
                      .value(0)
                      .toInt(),
                  1);
        const QList<Row> queued = notices();
        ASSERT_EQ(queued.size(), c.notices);
        if (c.notices == 0)
            continue;
        // The email is queued first and the webhook second.
        const Row& mail = queued.at(0);
        EXPECT_EQ(mail.visitId, id);
        EXPECT_EQ(mail.kind, QLatin1String(notify::kKindEmail));
        EXPECT_EQ(mail.recipient, kHost.email);
        EXPECT_EQ(mail.subject, QStringLiteral("Ann Able has left"));
        EXPECT_TRUE(mail.body.contains(QStringLiteral("Ann Able of Brindle Ltd checked out at ")))
            << mail.body.toStdString();
        EXPECT_TRUE(mail.body.contains(QStringLiteral("at 2026-05-06 10:05 AM (Contractor)")))
            << mail.body.toStdString();
        // The webhook body is JSON carrying the event name and the host's name.
        const QJsonObject hook = QJsonDocument::fromJson(queued.at(1).body.toUtf8()).object();
        EXPECT_EQ(hook.value(QStringLiteral("event")).toString(), QStringLiteral("checkout"));
        EXPECT_EQ(hook.value(QStringLiteral("host")).toString(), kHost.name);
    }
}

// Closing an already closed visit succeeds, reports closed, and queues nothing more than the first
// close did.
TEST_F(VisitNoticesTest, AVisitClosedElsewhereTellsNobodyAgain) {
    ASSERT_TRUE(SaveSetting(QLatin1String(notify::kNotifyOnCheckOutKey), QStringLiteral("1")));
    const qint32 id = visit(QStringLiteral("Bo Bell"), kStart);
    bool closed = false;
    ASSERT_FALSE(CheckOutVisit(id, kStart.addSecs(60), &closed).isError());
    ASSERT_FALSE(CheckOutVisit(id, kStart.addSecs(120), &closed).isError());
    EXPECT_TRUE(closed);
    EXPECT_EQ(notices().size(), 1);
}

// Kind kType is expected to last 60 minutes, and a reception address gets a copy of each overstay
// notice.
TEST_F(VisitNoticesTest, OverstaysAreToldOnceToTheHostAndReceptionWhenTheirTimeIsUp) {
    ASSERT_TRUE(SaveSettings(
        {{notify::ExpectedMinutesKey(kType), QStringLiteral("60")},
         {QLatin1String(notify::kReceptionKey), QStringLiteral("front@example.test")}}));
    // early is due at 10:00 and later at 10:30.
    const qint32 early = visit(QStringLiteral("Cy Cole"), kStart);
    const qint32 later = visit(QStringLiteral("Di Dunn"), kStart.addSecs(30 * 60));
    visit(QStringLiteral("No Length"), kStart.addSecs(-3 * 3600), 0); // its type sets none
    // Open and of the timed kind, yet the steps expect it never to be queued.
    visit(QStringLiteral("Old Open"), kStart.addDays(-2));            // overstayed long before
    // Closed at 8:00, so it is never told of despite being past its length.
    const qint32 gone = visit(QStringLiteral("Ed Exit"), kStart.addSecs(-3 * 3600));
    ASSERT_FALSE(db::CloseVisit(gone, kStart.addSecs(-3600)).isError());

    // told is the count newly told in that pass; visitsQueued lists every outbox row so far, two
    // per told visit.
    struct Step {
        QDateTime at;
        int told;
        QList<qint32> visitsQueued; // every notice so far, by visit
    };
    // At 9:59 nothing is due; at 10:00 early's 60 minutes are reached exactly and it is told;
    // 10:29 is before later's 10:30; at 10:31 later is told; at 14:00 neither is told again.
    const Step steps[] = {
        {kStart.addSecs(59 * 60), 0, {}},
        {kStart.addSecs(60 * 60), 1, {early, early}},
        {kStart.addSecs(89 * 60), 0, {early, early}},
        {kStart.addSecs(91 * 60), 1, {early, early, later, later}},
        {kStart.addSecs(5 * 3600), 0, {early, early, later, later}}, // once, however long
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at.toString().toStdString());
        // Starts at -1, so a call that never writes the count fails the check.
        int told = -1;
        const StationError e = notify::QueueOverstayNotices(s.at, &told);
        ASSERT_FALSE(e.isError()) << e.description.toStdString();
        EXPECT_EQ(told, s.told);
        QList<qint32> byVisit;
        for (const Row& r : notices())
            byVisit << static_cast<qint32>(r.visitId);
        EXPECT_EQ(byVisit, s.visitsQueued);
    }
    const QList<Row> queued = notices();
    // Host then reception for early, then the same pair for later.
    ASSERT_EQ(queued.size(), 4);
    EXPECT_EQ(queued.at(0).recipient, kHost.email);
    EXPECT_EQ(queued.at(1).recipient, QStringLiteral("front@example.test"));
    EXPECT_EQ(queued.at(1).name, QLatin1String(notify::kReceptionName));
    // Both of early's rows, the reception copy included, greet the host by name and quote the
    // check-in time.
    for (const Row& r : queued.mid(0, 2)) {
        EXPECT_EQ(r.subject, QStringLiteral("Cy Cole is still in the building"));
        EXPECT_TRUE(r.body.startsWith(QStringLiteral("Hello Hal Host,"))) << r.body.toStdString();
        EXPECT_TRUE(r.body.contains(QStringLiteral("of Brindle Ltd (Contractor) checked in at "
                                                   "2026-05-06 9:00 AM")))
            << r.body.toStdString();
    }
}

// Recipients come from the host lookup, the reception address and the webhook URL, each
// independently; the webhook row's recipient is its URL.
TEST_F(VisitNoticesTest, WhoIsToldOfAnOverstayFollowsTheSettings) {
    struct Case {
        const char* what;
        bool hasHost;
        const char* reception;
        const char* webhook;
        QStringList recipients;
    };
    const Case cases[] = {
        {"host and reception", true, "front@example.test", "", {kHost.email, kFront}},
        {"no reception address", true, "", "", {kHost.email}},
        {"visit without a host", false, "front@example.test", "", {kFront}},
        {"webhook too",
         true,
         "",
         "https://hooks.test/x",
         {kHost.email, QStringLiteral("https://hooks.test/x")}},
        {"nobody to tell", false, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Visits are cleared per case so that only this case's visit is open.
        ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM Labels")));
        // A 15-minute length makes the 9:00 visit overdue at 9:20.
        ASSERT_TRUE(SaveSettings(
            {{notify::ExpectedMinutesKey(kType), QStringLiteral("15")},
             {QLatin1String(notify::kReceptionKey), QLatin1String(c.reception)},
             {QLatin1String(notify::kWebhookUrlKey), QLatin1String(c.webhook)},
             // Telling hosts of check-ins is no condition for telling them of overstays.
             {notify::NotifyHostKey(kType), QStringLiteral("0")}}));
        // Captures c by reference, so each case's lookup reports whether that visit has a host.
        notify::SetRecipientLookup([&c](qint32) -> std::optional<notify::NoticeRecipient> {
            if (c.hasHost)
                return kHost;
            return std::nullopt;
        });
        visit(QStringLiteral("Fi Ford"), kStart);
        int told = 0;
        ASSERT_FALSE(notify::QueueOverstayNotices(kStart.addSecs(20 * 60), &told).isError());
        EXPECT_EQ(told, 1); // marked even with nobody to tell, so it is not looked at again
        QStringList recipients;
        for (const Row& r : notices())
            recipients << r.recipient;
        EXPECT_EQ(recipients, c.recipients);
    }
}

// Twenty visits at 9:00 with a 10-minute length are all overdue at 10:00; two concurrent passes
// must share them out, with no visit told twice.
TEST_F(VisitNoticesTest, TwoDesksLookingAtOnceTellOfEachOverstayOnce) {
    ASSERT_TRUE(SaveSetting(notify::ExpectedMinutesKey(kType), QStringLiteral("10")));
    for (int i = 0; i < 20; ++i)
        visit(QStringLiteral("Guest %1").arg(i), kStart);
    QMutex mutex;
    int told = 0;
    const auto desk = [&] {
        int mine = 0;
        const StationError e = notify::QueueOverstayNotices(kStart.addSecs(3600), &mine);
        EXPECT_FALSE(e.isError()) << e.description.toStdString();
        // Each thread gives up its own database connection before it ends.
        db::ReleaseConnection();
        // Both threads add to told, so the sum is taken under the mutex.
        const QMutexLocker lock(&mutex);
        told += mine;
    };
    std::thread one(desk);
    std::thread two(desk);
    one.join();
    two.join();
    // No reception or webhook is set here, so each told visit has exactly one row.
    EXPECT_EQ(told, 20);
    EXPECT_EQ(notices().size(), 20);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(DISTINCT VisitID) FROM NoticeOutbox"))
                  .value(0)
                  .toInt(),
              20);
}

// Each fire() of the ticker runs one worker pass at the clock's time; a pass both queues due
// notices and sends them.
TEST_F(VisitNoticesTest, TheWorkerLooksForOverstaysOnItsTickAndADeletedVisitTakesItsMark) {
    ASSERT_TRUE(SaveSetting(notify::ExpectedMinutesKey(kType), QStringLiteral("30")));
    const qint32 id = visit(QStringLiteral("Gus Gale"), kStart);
    QMutex mutex;
    QStringList subjects;
    // Records subjects instead of sending; the worker calls it, so access is guarded by a lock; an
    // empty StationError counts as sent.
    const notify::Transport recording{
        [&](const notify::MailServer&, const notify::OutgoingMail& mail) {
            const QMutexLocker lock(&mutex);
            subjects << mail.subject;
            return StationError{};
        }};
    test::ManualTicker ticker;
    {
        // Scoped so that the worker is stopped and destroyed before the checks.
        notify::NoticeWorker worker(std::chrono::milliseconds(500), recording, &ticker);
        worker.start();
        ticker.fire(); // 9:00: not yet
        // 9:31 is past the 30-minute length.
        clock.set(kStart.addSecs(31 * 60));
        ticker.fire(); // queued and sent in the same pass
        // A further pass must not send again, as the single subject shows.
        ticker.fire();
        worker.stop();
    }
    EXPECT_EQ(subjects, QStringList{QStringLiteral("Gus Gale is still in the building")});
    // The visit carries one overstay mark.
    EXPECT_EQ(
        rawColumn(QStringLiteral("SELECT COUNT(*) FROM OverstayNotices WHERE VisitID = ?"), {id})
            .value(0)
            .toInt(),
        1);
    // Deleting visit rows also removes their marks.
    ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM Labels")));
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM OverstayNotices")).value(0).toInt(),
              0);
}

} // namespace
} // namespace zelkora
