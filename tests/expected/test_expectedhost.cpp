// An expected visitor and the host directory and notices together: the invitation goes out
// through the outbox with its code as a PNG, and the arrival links the visit to the expected
// visit's host and tells that host (the directory's address), on both engines.
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "db/hosts.h"
#include "expected/gui/arrivalflow.h"
#include "expected/invitation.h"
#include "expected/visitcodes.h"
#include "notify/notice.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QWidget>

namespace zelkora {
namespace {

// Each test starts with a checked database version and with camera and scanner factories that
// return new synthetic sources on each call. It also has notice settings for a local SMTP host
// without security, and one directory host, Ann Lee, whose id goes into `hostId`.
class ExpectedHostTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
        services.camera = [] { return std::make_unique<test::SyntheticFrameSource>(); };
        services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
        services.printer = printer;
        cVRAXSettings s;
        ASSERT_FALSE(s.LoadValues().isError());
        s.setLabel1Title(QStringLiteral("Visitor"));
        ASSERT_FALSE(s.SaveValues().isError());
        // SaveSettings returns a bool, so the whole batch of notice keys is asserted as one write.
        // NotifyHostKey(0) is the key for label type 0, the type the visits below use.
        ASSERT_TRUE(SaveSettings(
            {{QStringLiteral("NotifySmtpHost"), QStringLiteral("127.0.0.1")},
             {QStringLiteral("NotifySmtpSecurity"), QStringLiteral("None")},
             {QStringLiteral("NotifySender"), QStringLiteral("reception@example.test")},
             {QStringLiteral("ExpectedInvitationAddress"), QStringLiteral("Gate 2")},
             {notify::NotifyHostKey(0), QStringLiteral("1")}}));
        db::Host host;
        host.lastName = QStringLiteral("Lee");
        host.firstName = QStringLiteral("Ann");
        host.eMail = QStringLiteral("ann.lee@example.test");
        host.source = QStringLiteral("local");
        ASSERT_FALSE(db::AddHost(host, &hostId).isError());
    }

    // An empty QVariant plans a visit without a host, and `hostId` plans one for the directory
    // host. The day is the clock's date, so the visit is due when the arrival runs.
    db::ExpectedVisit expect(const QVariant& host) {
        db::ExpectedVisit visit;
        visit.day = clock.now().date();
        visit.lastName = QStringLiteral("Okafor");
        visit.firstName = QStringLiteral("Sam");
        visit.email = QStringLiteral("sam@brightwater.example");
        visit.labelIndex = 0;
        visit.hostId = host;
        visit.hostName = QStringLiteral("Ann Lee");
        visit.code = expected::NewVisitCode();
        visit.created = clock.now();
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        return visit;
    }

    // `columns` is placed straight into the SELECT text. Ordering by ID returns one string per
    // queued notice in the order they were queued.
    QStringList outbox(const QString& columns) {
        QStringList values;
        for (const QVariant& v : rawColumn(QStringLiteral("SELECT ") + columns +
                                           QStringLiteral(" FROM NoticeOutbox ORDER BY ID")))
            values << v.toString();
        return values;
    }

    test::FixedClock clock{at("2026-12-14 09:05:00")};
    test::ScriptedPrompter prompter;
    CheckInServices services;
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    QWidget home;
    qint32 hostId = 0;
};

TEST_F(ExpectedHostTest, TheInvitationIsQueuedWithItsCodeOnlyForAVisitorWithAnAddress) {
    // A visit with no host still gets an invitation, because the invitation goes to the visitor's
    // own address.
    db::ExpectedVisit visit = expect({});
    bool queued = false;
    ASSERT_FALSE(expected::QueueInvitation(visit, clock.now(), &queued).isError());
    EXPECT_TRUE(queued);
    ASSERT_EQ(outbox(QStringLiteral("Recipient")), QStringList{visit.email});
    EXPECT_TRUE(outbox(QStringLiteral("Body")).value(0).contains(visit.code));
    EXPECT_EQ(outbox(QStringLiteral("AttachmentName")),
              QStringList{QStringLiteral("visit-code.png")});
    const QByteArray png =
        rawColumn(QStringLiteral("SELECT Attachment FROM NoticeOutbox")).value(0).toByteArray();
    // Checks the PNG file signature at the start of the attachment. On failure, the first eight
    // bytes are printed as hex.
    EXPECT_TRUE(png.startsWith("\x89PNG")) << png.left(8).toHex().toStdString();

    // With the visitor's address cleared, QueueInvitation still succeeds but reports nothing
    // queued. The outbox keeps only the first notice.
    visit.email.clear();
    ASSERT_FALSE(expected::QueueInvitation(visit, clock.now(), &queued).isError());
    EXPECT_FALSE(queued);
    EXPECT_EQ(outbox(QStringLiteral("ID")).size(), 1);
}

TEST_F(ExpectedHostTest, AnArrivalIsLinkedToTheExpectedHostWhoIsTold) {
    // The label type asks no host question: the expected visit's host is the visit's host.
    const db::ExpectedVisit visit = expect(hostId);
    // RunExpectedArrival calls this to open the entry window for the visit's label type with the
    // prefill it builds from the expected visit.
    ArrivalEntry entry = [this](QWidget* owner, int labelIndex, const EntryPrefill& prefill) {
        return OpenLabelData(labelIndex, owner, services, prefill);
    };
    ASSERT_EQ(RunExpectedArrival(&home, visit.code, entry),
              expected::ArrivalCheck::Outcome::Welcome);
    // The first Labels row is the visit the arrival stored. Its ID is the key for the host link.
    const QVariant visitId = rawColumn(QStringLiteral("SELECT ID FROM Labels")).value(0);
    ASSERT_TRUE(visitId.isValid());
    std::optional<db::VisitHost> linked;
    ASSERT_FALSE(db::FindVisitHost(visitId.toInt(), &linked).isError());
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->hostId, hostId);
    // The notice goes to the host's directory address, not the visitor's, and its body names the
    // visitor as "first last".
    EXPECT_EQ(outbox(QStringLiteral("Recipient")),
              QStringList{QStringLiteral("ann.lee@example.test")});
    EXPECT_TRUE(outbox(QStringLiteral("Body")).value(0).contains(QStringLiteral("Sam Okafor")));
}

TEST_F(ExpectedHostTest, AnArrivalWithoutAHostTellsNobody) {
    const db::ExpectedVisit visit = expect({});
    ArrivalEntry entry = [this](QWidget* owner, int labelIndex, const EntryPrefill& prefill) {
        return OpenLabelData(labelIndex, owner, services, prefill);
    };
    ASSERT_EQ(RunExpectedArrival(&home, visit.code, entry),
              expected::ArrivalCheck::Outcome::Welcome);
    // The arrival still stores exactly one visit. Nothing enters the outbox, because there is no
    // host to tell and no invitation was queued in this test.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 1);
    EXPECT_TRUE(outbox(QStringLiteral("ID")).isEmpty());
}

} // namespace
} // namespace zelkora
