// The arrival of an expected visitor at the desk: the invitation's QR image read back by a
// barcode reader, its code typed on the home screen as a keyboard-mode scanner types it, the
// entry window it opens and the check-in it makes; the codes that must do nothing.
#include "cards/gui/cardswipefilter.h"
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "db/sqldialect.h"
#include "expected/gui/arrivalflow.h"
#include "expected/invitation.h"
#include "expected/visitcodes.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace zelkora {
namespace {

using test::child;

// Each test runs on a fresh database with a home screen that takes keyboard input. Visit codes
// recognised there run the arrival, and each outcome and opened prefill is recorded.
class ExpectedArrivalTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        services.camera = [] { return std::make_unique<test::SyntheticFrameSource>(); };
        services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
        services.printer = printer;
        // Label index 0 is Visitor, with a Purpose field, and needs nothing more. Index 2 is
        // Contractor: it needs the webcam and preloads two names.
        configure([](cVRAXSettings& s) {
            s.setLabel1Title(QStringLiteral("Visitor"));
            s.setLabel1Info1Title(QStringLiteral("Purpose"));
            s.setLabel3Title(QStringLiteral("Contractor"));
            s.setLabel3WebCamMode(kDeviceRequired);
            s.setLabel3PreloadList(QStringLiteral("Walk In\r\nSam Okafor"));
        });
        // The swipe filter is installed on this named home widget. Visit-code swipes there go to
        // RunExpectedArrival, and every swipe is kept.
        home.setObjectName(QStringLiteral("frmMain"));
        home.show();
        filter = CardSwipeFilter::install(&home);
        QObject::connect(filter, &CardSwipeFilter::cardSwiped, &home,
                         [this](const CardSwipeResult& result) {
                             swipes << result;
                             if (result.outcome == CardSwipeResult::Outcome::VisitCode)
                                 outcomes << RunExpectedArrival(&home, result.visitCode, entry);
                         });
    }
    void TearDown() override {
        // The filter is held as a raw pointer and deleted here, before the database goes away.
        delete filter;
        DatabaseTest::TearDown();
    }

    // Loads, changes and saves the stored settings, so windows opened later read the arranged
    // values.
    static void configure(const std::function<void(cVRAXSettings&)>& arrange) {
        cVRAXSettings settings;
        ASSERT_FALSE(settings.LoadValues().isError());
        arrange(settings);
        ASSERT_FALSE(settings.SaveValues().isError());
    }

    // Stores Sam's visit for the given day and label type with a new code, created at the fixed
    // clock's time.
    db::ExpectedVisit expect(const QDate& day, int labelIndex = 0) {
        db::ExpectedVisit visit;
        visit.day = day;
        visit.lastName = QStringLiteral("Okafor");
        visit.firstName = QStringLiteral("Sam");
        visit.email = QStringLiteral("sam@brightwater.example");
        visit.labelIndex = labelIndex;
        visit.hostName = QStringLiteral("Ann Lee");
        visit.answer1 = QStringLiteral("Contract review");
        visit.code = expected::NewVisitCode();
        visit.created = clock.now();
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        return visit;
    }

    // What a barcode reader makes of the invitation's QR image.
    QString decodeInvitation(const db::ExpectedVisit& visit) {
        // Needs zbarimg on the PATH. --raw prints only the decoded text, and trimmed() drops its
        // trailing newline.
        expected::Invitation invitation;
        EXPECT_FALSE(
            expected::BuildInvitation(visit, QStringLiteral("Gate 2"), &invitation).isError());
        EXPECT_TRUE(invitation.text.contains(visit.code));
        EXPECT_TRUE(invitation.html.contains(QStringLiteral("cid:visit-code.png")));
        const QString png = root() + QStringLiteral("/invitation.png");
        writeFile(png, invitation.qrPng);
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        EXPECT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().toStdString();
        return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
    }

    // Types `text` and Enter into the home screen, as a keyboard-mode scanner does.
    void scan(const QString& text) {
        QTest::keyClicks(&home, text);
        QTest::keyClick(&home, Qt::Key_Return);
    }

    int visitCount() {
        // Every check-in stores one Labels row, so this counts the visits made.
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    }
    db::ExpectedVisit stored(const QString& code) {
        std::optional<db::ExpectedVisit> found;
        EXPECT_FALSE(db::FindExpectedByCode(code, &found).isError());
        // An unknown code gives a default visit, so a check of its fields fails instead of
        // crashing.
        return found.value_or(db::ExpectedVisit{});
    }

    // The same day as the visits expect() stores, so a code planned for that day counts as
    // today's.
    test::FixedClock clock{at("2026-12-14 09:05:00")};
    test::ScriptedPrompter prompter;
    CheckInServices services;
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    QWidget home;
    CardSwipeFilter* filter = nullptr;
    QList<CardSwipeResult> swipes;
    QList<expected::ArrivalCheck::Outcome> outcomes;
    QList<EntryPrefill> opened;
    // Records the prefill and then opens the real entry window. One test swaps this for a
    // stand-alone look at the window.
    ArrivalEntry entry = [this](QWidget* owner, int labelIndex, const EntryPrefill& prefill) {
        opened << prefill;
        return OpenLabelData(labelIndex, owner, services, prefill);
    };
};

TEST_F(ExpectedArrivalTest, TheInvitationsCodeChecksItsVisitorInOnceWithABadge) {
    const db::ExpectedVisit visit = expect(QDate(2026, 12, 14));
    const QString code = decodeInvitation(visit);
    ASSERT_EQ(code, visit.code);

    // The characters typed go through the swipe filter. A visit code there runs the arrival and
    // records Welcome.
    scan(code);
    ASSERT_EQ(outcomes, QList{expected::ArrivalCheck::Outcome::Welcome});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].name, QStringLiteral("Sam Okafor"));
    EXPECT_EQ(opened[0].hostName, QStringLiteral("Ann Lee"));
    // The label type needs no picture or ID: the visitor is checked in at once.
    ASSERT_EQ(visitCount(), 1);
    db::RecordSet row;
    // Field1 holds the visit's first answer, because label type 0's first info field is Purpose.
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT ID, Name, Field1 FROM Labels"), &row).isError());
    EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("Sam Okafor"));
    EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("Contract review"));
    ASSERT_EQ(printer->prints.size(), 1);
    const db::ExpectedVisit arrived = stored(code);
    EXPECT_EQ(arrived.status, db::ExpectedStatus::Arrived);
    // The expected visit now points at the Labels row the check-in stored.
    EXPECT_EQ(arrived.visitId, row.value(0, 0).toInt());
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The same code again: told it is used, and nothing else.
    scan(code.toLower());
    EXPECT_EQ(outcomes.last(), expected::ArrivalCheck::Outcome::Used);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(visitCount(), 1);
    EXPECT_EQ(printer->prints.size(), 1);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("already been used")));
}

TEST_F(ExpectedArrivalTest, CodesOfOtherDaysCancelledOrUnknownOpenNothing) {
    const db::ExpectedVisit tomorrow = expect(QDate(2026, 12, 15));
    const db::ExpectedVisit cancelled = expect(QDate(2026, 12, 14));
    ASSERT_FALSE(db::CancelExpectedVisit(cancelled.id).isError());
    struct Case {
        QString code;
        expected::ArrivalCheck::Outcome outcome;
        const char* told;
    } cases[] = {
        {tomorrow.code, expected::ArrivalCheck::Outcome::NotToday, "not today"},
        {cancelled.code, expected::ArrivalCheck::Outcome::Cancelled, "cancelled"},
        {expected::NewVisitCode(), expected::ArrivalCheck::Outcome::Unknown, "not known"},
    };
    // Messages are cleared for each case, so every code must give exactly one message of its own.
    for (const Case& c : cases) {
        prompter.messages.clear();
        scan(c.code);
        EXPECT_EQ(outcomes.last(), c.outcome) << c.told;
        ASSERT_EQ(prompter.messages.size(), 1) << c.told;
        EXPECT_TRUE(prompter.messages[0].text.contains(QLatin1String(c.told)))
            << prompter.messages[0].text.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(visitCount(), 0);
    EXPECT_EQ(stored(tomorrow.code).status, db::ExpectedStatus::Expected);
    // A card number still reaches the card swipe, not the arrival.
    ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
    scan(QStringLiteral("0004213377"));
    EXPECT_EQ(swipes.last().outcome, CardSwipeResult::Outcome::InvalidCard);
    EXPECT_EQ(outcomes.size(), 3);
}

TEST_F(ExpectedArrivalTest, ALabelTypeNeedingAPictureOpensFilledAndWaits) {
    // Two visits for the same name of type 2, the Contractor label, which needs the webcam.
    expect(QDate(2026, 12, 14), 2);
    const db::ExpectedVisit visit = expect(QDate(2026, 12, 14), 2);
    // The window is looked at instead of run: it would wait for the picture.
    entry = [this](QWidget* owner, int labelIndex, const EntryPrefill& prefill) {
        LabelDataWindow window(owner, services);
        if (StationError e = window.InitLabelData(labelIndex); e.isError())
            return e;
        window.applyPrefill(prefill);
        QCoreApplication::processEvents();
        auto* name = child<QComboBox>(window, "cmbName");
        EXPECT_EQ(name->currentText(), QStringLiteral("Sam Okafor"));
        // The day's expected visitors of the type come first, each name once.
        EXPECT_EQ(name->itemText(0), QStringLiteral("Sam Okafor"));
        EXPECT_EQ(name->itemText(1), QStringLiteral("Walk In"));
        EXPECT_EQ(name->count(), 2);
        // The needed picture has not been taken, so no visit is stored yet.
        EXPECT_FALSE(window.checkInCommit()->visitStored());
        opened << prefill;
        return StationError{};
    };
    scan(visit.code);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(visitCount(), 0);
    EXPECT_EQ(stored(visit.code).status, db::ExpectedStatus::Expected);
}

TEST_F(ExpectedArrivalTest, ACodeTakenMeanwhileStoresNoVisit) {
    const db::ExpectedVisit visit = expect(QDate(2026, 12, 14));
    LabelDataSettings settings;
    ASSERT_FALSE(LoadLabelDataSettings(0, &settings).isError());
    CheckInCommit commit(settings, printer.get(), {});
    commit.setExpectedVisit(visit.id);
    // Another desk takes the code between the look-up and Check In.
    ASSERT_FALSE(db::MarkExpectedArrived(visit.id, 999, clock.now()).isError());
    EntryValues values;
    values.name = visit.fullName();
    values.badgeName = QStringLiteral("Visitor");
    EXPECT_EQ(commit.run(false, values, {}), CheckInCommit::Outcome::Failed);
    EXPECT_FALSE(commit.visitStored());
    EXPECT_EQ(visitCount(), 0);
    EXPECT_TRUE(printer->prints.isEmpty());
    // The failed commit leaves the other desk's visit id in place.
    EXPECT_EQ(stored(visit.code).visitId, 999);
}

} // namespace
} // namespace zelkora
