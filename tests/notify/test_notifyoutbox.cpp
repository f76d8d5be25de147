// The outbox of notices on the station's database (and on a server as test_notifyoutbox_pg):
// written with the visit, sent once through an outage, retried with back-off, given up and shown,
// claimed by one desk at a time, and purged with what it says.
#include "checkin/checkincommit.h"
#include "checkin/checkinnotice.h"
#include "db/dbtestsupport.h"
#include "db/visitwrites.h"
#include "mailsink.h"
#include "maintenance/personaldata.h"
#include "notify/noticesender.h"
#include "notify/outbox.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"
#include "support/synthetic.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <thread>

namespace zelkora {
namespace {

// A fixed start time shared by the clock, the check-ins and the claims, so due times and back-offs
// are checked in whole seconds from it.
const QDateTime kStart(QDate(2026, 5, 6), QTime(9, 0, 0));
// The host that every recipient lookup returns unless a test installs its own lookup.
const notify::NoticeRecipient kHost{QStringLiteral("Hal Host"), QStringLiteral("hal@example.test")};

class OutboxTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Brought up to date as start-up does: the card table the personal-data search reads.
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        // Check-ins use label type 1, the type whose notify-host and photo keys are switched on
        // below.
        settings.labelIndex = 1;
        settings.labelNumber = 2;
        settings.Title = QStringLiteral("Contractor");
        settings.PrintLabel = false;
        // Two questions, Company and Car. The first answer is what the notice body shows after
        // "of".
        settings.questions[0] = {QStringLiteral("Company"), {}, false, true, true, true};
        settings.questions[1] = {QStringLiteral("Car"), {}, false, false, true, false};
        // Mail goes to loopback with no security. The port is left to setPort, so tests that
        // deliver can point it at their own sink.
        ASSERT_TRUE(SaveSettings(
            {{QStringLiteral("NotifySmtpHost"), QStringLiteral("127.0.0.1")},
             {QStringLiteral("NotifySmtpSecurity"), QStringLiteral("None")},
             {QStringLiteral("NotifySender"), QStringLiteral("reception@example.test")},
             {notify::NotifyHostKey(1), QStringLiteral("1")},
             {notify::NotifyPhotoKey(1), QStringLiteral("1")}}));
        // Every visit's host resolves to kHost. TearDown empties the lookup so it does not carry
        // into other tests.
        notify::SetRecipientLookup([](qint32) { return std::optional(kHost); });
    }
    void TearDown() override {
        notify::SetRecipientLookup({});
        DatabaseTest::TearDown();
    }

    // Builds an entry for the named visitor with both answers given and shown.
    static EntryValues named(const QString& name) {
        EntryValues v;
        v.name = name;
        v.badgeName = QStringLiteral("Visitor");
        v.answers = {QStringLiteral("Brindle Ltd"), QStringLiteral("Blue van")};
        v.answerShown = {true, true};
        return v;
    }

    // Runs one whole check-in with the fixture's settings. The outcome tells whether the visit and
    // its notices were stored.
    CheckInCommit::Outcome checkIn(const QString& name, const EntryPictures& pictures = {}) {
        CheckInCommit commit(settings, nullptr, {});
        return commit.run(false, named(name), pictures);
    }

    // Counts outbox rows matching an SQL condition that is appended as text, e.g. count("Status =
    // 'sent'"). With no argument it counts every row.
    int count(const QString& where = QStringLiteral("1 = 1")) {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM NoticeOutbox WHERE ") + where)
            .value(0)
            .toInt();
    }

    // Saves the SMTP port as text in the settings.
    void setPort(int port) {
        ASSERT_TRUE(SaveSetting(QStringLiteral("NotifySmtpPort"), QString::number(port)));
    }

    LabelDataSettings settings;
    // The clock starts at kStart. advanceSeconds moves it on for the worker test.
    test::FixedClock clock{kStart};
};

TEST_F(OutboxTest, CheckInQueuesTheHostsNoticeWithTheVisit) {
    // A check-in with a photo, so the queued notice carries an attachment.
    const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::blue), false, {}};
    ASSERT_EQ(checkIn(QStringLiteral("Ann Able"), pictures), CheckInCommit::Outcome::Done);
    const qint64 visit = rawColumn(QStringLiteral("SELECT ID FROM Labels")).value(0).toLongLong();
    QList<notify::ClaimedNotice> due;
    // Claims at kStart with room for 10. Only this check-in's notice can be due.
    ASSERT_FALSE(notify::ClaimDueNotices(kStart, 10, std::chrono::seconds(60), &due).isError());
    ASSERT_EQ(due.size(), 1);
    const notify::ClaimedNotice& n = due.first();
    EXPECT_EQ(n.kind, QLatin1String(notify::kKindEmail));
    EXPECT_EQ(n.recipient, kHost.email);
    // Subject and body are filled with the visitor's name and first answer.
    EXPECT_EQ(n.subject, QStringLiteral("Ann Able has arrived to see you"));
    EXPECT_TRUE(n.body.contains(QStringLiteral("Ann Able of Brindle Ltd")));
    EXPECT_TRUE(n.attachment.startsWith("\xff\xd8"));
    // The outbox row keeps the visit's ID, which the deletion and export tests below follow.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT VisitID FROM NoticeOutbox")).value(0).toLongLong(),
              visit);
}

TEST_F(OutboxTest, WhatTheLabelTypeAllowsDecidesWhatIsQueued) {
    const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::blue), false, {}};
    // Each case sets the type's two keys and whether the visit has a host. It then states how many
    // notices the check-in queues, and whether one has an attachment.
    struct Case {
        const char* what;
        const char* notifyHost;
        const char* photo;
        bool hasHost;
        int notices;
        bool attachment;
    };
    const Case cases[] = {
        {"notify with photo", "1", "1", true, 1, true},
        {"notify without photo", "1", "0", true, 1, false},
        {"type tells nobody", "0", "1", true, 0, false},
        {"visit has no host", "1", "1", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveSettings({{notify::NotifyHostKey(1), QLatin1String(c.notifyHost)},
                                  {notify::NotifyPhotoKey(1), QLatin1String(c.photo)}}));
        // The lookup captures c by reference and is replaced on every pass, so it always answers
        // for the current case.
        notify::SetRecipientLookup([&c](qint32) -> std::optional<notify::NoticeRecipient> {
            if (c.hasHost)
                return kHost;
            return std::nullopt;
        });
        // Empties the outbox so each case counts only its own check-in's notices.
        ASSERT_TRUE(rawExec(QStringLiteral("DELETE FROM NoticeOutbox")));
        ASSERT_EQ(checkIn(QStringLiteral("Bo Bell"), pictures), CheckInCommit::Outcome::Done);
        EXPECT_EQ(count(), c.notices);
        // Trace of "notify without photo": notifyHost "1", photo "0" and a known host give one
        // notice and no row with an attachment.
        EXPECT_EQ(count(QStringLiteral("Attachment IS NOT NULL")), c.attachment ? 1 : 0);
    }
}

TEST_F(OutboxTest, AVisitStoredAnotherWayTellsItsHostToo) {
    // With a webhook URL saved, a visit with a known host queues a webhook notice beside the
    // e-mail.
    ASSERT_TRUE(
        SaveSetting(QStringLiteral("NotifyWebhookUrl"), QStringLiteral("https://h.test/x")));
    db::NewVisit visit;
    visit.typeId = 1;
    visit.name = QStringLiteral("Card Holder");
    visit.logInTime = kStart;
    // The visit is written with AddVisit rather than a check-in, so its notices are queued by
    // calling QueueNoticesOfVisit directly.
    const db::AddedVisit added = db::AddVisit(visit);
    ASSERT_FALSE(added.error.isError());
    notify::VisitFacts facts;
    facts.visitId = added.id;
    facts.visitorName = visit.name;
    facts.labelType = 1;
    // With no host known, nothing is queued, not even the webhook. With a known host, 2 notices
    // are queued: the e-mail and the webhook.
    const std::pair<bool, int> cases[] = {{false, 0}, {true, 2}}; // host known, notices queued
    for (const auto& [known, expected] : cases) {
        // The lookup answers only for this visit's ID, and only in the case where the host is
        // known.
        notify::SetRecipientLookup(
            [known, &added](qint32 id) -> std::optional<notify::NoticeRecipient> {
                if (known && id == added.id)
                    return kHost;
                return std::nullopt;
            });
        int queued = -1;
        ASSERT_FALSE(notify::QueueNoticesOfVisit(facts, kStart, &queued).isError());
        EXPECT_EQ(queued, expected);
    }
    // Only the second case queued, so exactly one webhook row names the visitor.
    EXPECT_EQ(count(QStringLiteral("Kind = 'webhook' AND Body LIKE '%Card Holder%'")), 1);
}

TEST_F(OutboxTest, VisitAndNoticeAreStoredTogetherOrNotAtAll) {
    // The outbox cannot take the notice: the check-in fails and leaves no visit behind.
    ASSERT_TRUE(rawExec(QStringLiteral("DROP TABLE NoticeOutbox")));
    EXPECT_EQ(checkIn(QStringLiteral("Cy Cole")), CheckInCommit::Outcome::Failed);
    // Labels stays empty because the visit is not kept without its notice.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 0);
}

TEST_F(OutboxTest, ServerDownAtCheckInUpLaterDeliversOnce) {
    ASSERT_TRUE(test::MakeTestCertificate(root()));
    // The sink is made on a free port but not started yet, so the first pass finds no server
    // there.
    test::MailSink sink(root() + QStringLiteral("/mail"), test::FreePort());
    setPort(sink.port());
    ASSERT_EQ(checkIn(QStringLiteral("Di Dunn")), CheckInCommit::Outcome::Done);
    // Built without a transport of its own. The sink receiving the message below shows that it
    // sends to the saved host and port.
    notify::NoticeSender sender;

    // The server is away: the notice stays queued with the reason, due again after the back-off.
    const notify::NoticeSender::Pass away = sender.deliverDue(kStart);
    // The failed first attempt counts as retrying, and LastError keeps the reason on the
    // still-queued row.
    EXPECT_EQ(away.retrying, 1);
    EXPECT_EQ(count(QStringLiteral("Status = 'queued' AND LastError IS NOT NULL")), 1);

    ASSERT_TRUE(sink.start(test::MailSink::Mode::Plain));
    // 10 s is inside the first 30 s back-off, so nothing is claimed.
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(10)).sent, 0); // not due yet
    // At 31 s the notice is due and goes out. By 3600 s nothing is left, so the sink gets it only
    // once.
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(31)).sent, 1);
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(3600)).sent, 0);
    const QList<QJsonObject> got = sink.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(
        got.first()[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
        QStringLiteral("Di Dunn has arrived to see you"));

    // Sent: only its status and times are kept.
    EXPECT_EQ(count(QStringLiteral("Status = 'sent' AND Sent IS NOT NULL AND Recipient IS NULL AND "
                                   "Subject IS NULL AND Body IS NULL AND Attachment IS NULL")),
              1);
}

TEST_F(OutboxTest, RetriesBackOffAndAnUndeliverableNoticeIsShown) {
    // Three attempts at most, so the third failure gives the notice up.
    ASSERT_TRUE(SaveSetting(QStringLiteral("NotifyMaxAttempts"), QStringLiteral("3")));
    ASSERT_EQ(checkIn(QStringLiteral("Ed Eve")), CheckInCommit::Outcome::Done);
    int tries = 0;
    notify::Transport failing;
    // Every send fails with the same 550 reply and counts the try.
    failing.mail = [&tries](const notify::MailServer&, const notify::OutgoingMail&) {
        ++tries;
        return StationError{1, QStringLiteral("550 mailbox unavailable"), QStringLiteral("t")};
    };
    notify::NoticeSender sender(failing);
    // Attempts at 0 s, then 30 s and 60 s later: each back-off doubles the one before.
    EXPECT_EQ(sender.deliverDue(kStart).retrying, 1);
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(29)).retrying, 0);
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(30)).retrying, 1);
    // The second back-off ends at 30 + 60 = 90 s, so at 89 s nothing is claimed.
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(89)).failed, 0);
    // The third try reaches NotifyMaxAttempts 3, so it counts as failed rather than retrying.
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(90)).failed, 1);
    // A given-up notice is not claimed again, however late the pass.
    EXPECT_EQ(sender.deliverDue(kStart.addSecs(100000)).failed, 0);
    EXPECT_EQ(tries, 3);

    // The given-up notice still holds its recipient, attempts and last error, so it can be shown.
    QList<notify::NoticeEntry> undelivered;
    ASSERT_FALSE(notify::UndeliveredNotices(&undelivered).isError());
    ASSERT_EQ(undelivered.size(), 1);
    EXPECT_EQ(undelivered.first().attempts, 3);
    EXPECT_EQ(undelivered.first().lastError, QStringLiteral("550 mailbox unavailable"));
    EXPECT_EQ(undelivered.first().recipient, kHost.email);

    // Sent again on the administrator's word.
    ASSERT_FALSE(notify::RetryNotice(undelivered.first().id, kStart.addSecs(100000)).isError());
    // A transport whose mail call always succeeds.
    notify::NoticeSender working(
        {[](const notify::MailServer&, const notify::OutgoingMail&) { return StationError{}; }});
    EXPECT_EQ(working.deliverDue(kStart.addSecs(100000)).sent, 1);
    ASSERT_FALSE(notify::UndeliveredNotices(&undelivered).isError());
    // Once delivered, the notice leaves the undelivered list.
    EXPECT_TRUE(undelivered.isEmpty());
}

TEST_F(OutboxTest, ASentNoticeWhoseOutcomeCannotBeStoredIsNotSentAgain) {
    // Runs only on the SQLite file, where a second connection can hold the write lock.
    ZELKORA_SQLITE_ONLY("another connection holds the file's write lock");
    ASSERT_EQ(checkIn(QStringLiteral("Ivy Ito")), CheckInCommit::Outcome::Done);
    // A 50 ms busy wait, so a write blocked by the other connection fails quickly instead of
    // waiting long.
    db::SetBusyTimeout(50);
    // A second connection to the same database, used only to take and release the write lock.
    QSqlDatabase other = raw();
    int sends = 0;
    // The message goes out, and meanwhile another program takes the database's write lock.
    notify::NoticeSender sender({[&](const notify::MailServer&, const notify::OutgoingMail&) {
        // The lock is taken only on the first send, after the message has gone and before its
        // outcome is written.
        if (++sends == 1) {
            EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        return StationError{};
    }});
    // The pass reports the failed write as its error, and the notice's row is still queued.
    EXPECT_TRUE(sender.deliverDue(kStart).error.isError());
    EXPECT_EQ(count(QStringLiteral("Status = 'queued'")), 1);

    // Releasing the lock lets the next pass write the outcome.
    ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("COMMIT")));
    const notify::NoticeSender::Pass later = sender.deliverDue(kStart.addSecs(1));
    EXPECT_FALSE(later.error.isError());
    EXPECT_EQ(later.sent, 1);
    // sends stays 1. The next pass stores the earlier send as sent without mailing it a second
    // time.
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(count(QStringLiteral("Status = 'sent'")), 1);
}

TEST(OutboxBackOff, DoublesFromHalfAMinuteUpToAnHour) {
    // Each pair is attempts made and the delay in seconds: 30 doubled for each attempt after the
    // first, capped at 3600. Attempt 7 gives 30 × 64 = 1920. Attempt 8 would give 3840, so it is
    // capped.
    const std::pair<int, int> cases[] = {{1, 30},   {2, 60},   {3, 120},
                                         {7, 1920}, {8, 3600}, {50, 3600}};
    for (const auto& [attempts, seconds] : cases)
        EXPECT_EQ(notify::RetryDelay(attempts).count(), seconds) << attempts;
}

TEST_F(OutboxTest, TwoDesksSendingAtOnceSendEachNoticeOnce) {
    // Skipped on the station file. Only a server has two desks sending to one outbox.
    if (!test::TestsOnServer())
        GTEST_SKIP() << "Server only: the station's file has one desk and one sender.";
    // 40 notices with 40 different subjects, so a notice sent twice shows as a count of 2.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(checkIn(QStringLiteral("Guest %1").arg(i)), CheckInCommit::Outcome::Done);
    QMutex mutex;
    QHash<QString, int> sent;
    const notify::Transport recording{
        [&](const notify::MailServer&, const notify::OutgoingMail& mail) {
            // Both threads write to one hash, so each write is made under the mutex.
            const QMutexLocker lock(&mutex);
            ++sent[mail.subject];
            return StationError{};
        }};
    // Each desk builds its own sender, runs one pass at kStart, and releases its thread's database
    // connection before the thread ends.
    const auto desk = [&recording] {
        notify::NoticeSender sender(recording);
        const notify::NoticeSender::Pass pass = sender.deliverDue(kStart);
        EXPECT_FALSE(pass.error.isError()) << pass.error.description.toStdString();
        db::ReleaseConnection();
    };
    std::thread one(desk);
    std::thread two(desk);
    one.join();
    two.join();
    // 40 subjects, each sent once: claiming hands each notice to only one desk.
    EXPECT_EQ(sent.size(), 40);
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(count(QStringLiteral("Status = 'sent'")), 40);
}

TEST_F(OutboxTest, TheWorkerSendsOnItsTickAtTheClocksTime) {
    ASSERT_EQ(checkIn(QStringLiteral("Hu Hale")), CheckInCommit::Outcome::Done);
    std::atomic<int> sends{0};
    const notify::Transport counting{
        [&sends](const notify::MailServer&, const notify::OutgoingMail&) {
            ++sends;
            return StationError{};
        }};
    test::ManualTicker ticker;
    {
        // A worker with a 500 ms interval and the counting transport. Its ticks come only from
        // ticker.fire().
        notify::NoticeWorker worker(std::chrono::milliseconds(500), counting, &ticker);
        worker.start();
        ASSERT_TRUE(ticker.running());
        EXPECT_EQ(ticker.interval(), std::chrono::milliseconds(500));
        // start() only sets the ticker running. Nothing is sent before the first tick.
        EXPECT_EQ(sends, 0); // nothing before the first tick
        // The clock moves 7 s on before the tick, so the send is stamped at that time.
        clock.advanceSeconds(7);
        ticker.fire();
        EXPECT_EQ(sends, 1);
        // The second tick finds nothing due, so the count stays 1.
        ticker.fire();
        EXPECT_EQ(sends, 1);
        // stop() must leave the ticker stopped before the worker goes out of scope.
        worker.stop();
        EXPECT_FALSE(ticker.running());
    }
    // The Sent column holds the clock's time at the tick, kStart plus 7 s, in the database's date
    // text.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Sent FROM NoticeOutbox")).value(0).toString(),
              db::DateText(kStart.addSecs(7)));
}

TEST_F(OutboxTest, DeletedVisitsTakeTheirNoticesAndExportFindsThem) {
    ASSERT_EQ(checkIn(QStringLiteral("Fay Fox")), CheckInCommit::Outcome::Done);
    ASSERT_EQ(checkIn(QStringLiteral("Gil Gray")), CheckInCommit::Outcome::Done);
    const QVariantList ids = rawColumn(QStringLiteral("SELECT ID FROM Labels ORDER BY ID"));
    ASSERT_EQ(ids.size(), 2);
    QList<notify::NoticeEntry> found;
    // Returns only the notices of the listed visit IDs, here the first visit's one.
    ASSERT_FALSE(notify::NoticesOfVisits({ids.at(0).toLongLong()}, &found).isError());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().subject, QStringLiteral("Fay Fox has arrived to see you"));

    // Retention, erasure and Clear All Data delete visits: the notices go with them.
    ASSERT_FALSE(
        db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ?"), {ids.at(0)}).isError());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral("VisitID = ") + QString::number(ids.at(1).toLongLong())), 1);
}

TEST_F(OutboxTest, APersonsExportHoldsTheirNoticesAndErasureRemovesThem) {
    ASSERT_EQ(checkIn(QStringLiteral("Fay Fox")), CheckInCommit::Outcome::Done);
    ASSERT_EQ(checkIn(QStringLiteral("Gil Gray")), CheckInCommit::Outcome::Done);
    maintenance::PersonRecords found;
    // Finds the records of the person with this name. picked() passes the chosen records on to
    // both export and erasure.
    ASSERT_FALSE(maintenance::FindPerson(QStringLiteral("Fay Fox"), {}, &found).isError());
    QString folder;
    ASSERT_FALSE(maintenance::ExportPerson(found.picked(), root(), kStart, &folder).isError());
    // The export folder gets notifications.txt, with the recipient, subject and status of each of
    // the person's notices separated by tabs.
    const QByteArray notices = readFile(folder + QStringLiteral("/notifications.txt"));
    EXPECT_TRUE(notices.contains("hal@example.test\tFay Fox has arrived to see you\tqueued"))
        << notices.constData();
    // The other visitor's notice stays out of this person's export.
    EXPECT_FALSE(notices.contains("Gil Gray"));

    // Erasure removes Fay Fox's notice, and Gil Gray's stays.
    ASSERT_FALSE(maintenance::ErasePerson(found.picked()).isError());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral("Subject LIKE '%Gil Gray%'")), 1);
}

TEST_F(OutboxTest, TheMailPasswordKeepsTheSettingsFileOwnerOnly) {
    // A store other programs may read until it holds the password.
    ASSERT_TRUE(
        QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(SaveSetting(QStringLiteral("NotifySmtpPassword"), QStringLiteral("pw")));
    // Saving a password must clear every group and other read and write permission bit on the
    // file.
    EXPECT_EQ(QFileInfo(settingsFile()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions{});
}

} // namespace
} // namespace zelkora
