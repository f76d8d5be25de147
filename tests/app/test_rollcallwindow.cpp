/*
 * Tests RollCallWindow against a real test database. SetUp writes two visits and starts a roll
 * call at desk-1. open() builds the window with a loopback server on an OS-chosen port and an
 * allowEnd callback that counts calls and returns a fixed answer. Marks and endings are made
 * through the database functions. refresh() pulls them into the window, and running() reads the
 * roll call's state back from the database rather than from the window.
 */
#include "app/gui/rollcallwindow.h"
#include "db/dbtestsupport.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace zelkora::test {
namespace {

// The desk's Roll Call window on a roll call of two people, serving on loopback.
class RollCallWindowTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The visits are written with raw SQL, and the raw connection is closed before the roll
        // call starts. The roll call then holds these two people, as the "of 2" counts confirm.
        ASSERT_TRUE(rawExec(QStringLiteral(
            "INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime) VALUES (0, 'Visitor', "
            "'Ada Quill', '2026-12-13 08:05:00'), (2, 'Delivery', 'Finn Abara', "
            "'2026-12-13 09:10:00')")));
        closeRaw();
        RollCallStart start;
        ASSERT_FALSE(StartOrJoinRollCall(QStringLiteral("desk-1"), false, {}, &start).isError());
        m_rollCall = start.rollCall;
    }

    RollCallWindow* open(bool passwordRight) {
        RollCallWindow::Options options;
        options.stationName = QStringLiteral("Brightwater Labs");
        options.titles = {QStringLiteral("Visitor"), QStringLiteral("Contractor"),
                          QStringLiteral("Delivery")};
        options.desk = QStringLiteral("desk-1");
        // LocalHost keeps the server on loopback, and port 0 lets the OS choose a free port, so
        // runs do not collide.
        options.server.options.address = QHostAddress::LocalHost;
        options.server.options.port = 0;
        // Counting calls in m_asked shows whether ending asked at all; passwordRight steers the
        // answer.
        options.allowEnd = [this, passwordRight](QWidget*) {
            ++m_asked;
            return passwordRight;
        };
        // Parented to m_home, so the window dies with the fixture. m_window is a QPointer, so it
        // becomes null when a test deletes the window first.
        m_window = new RollCallWindow(m_rollCall, std::move(options), &m_home);
        return m_window;
    }
    QString cell(int row, int column) const {
        auto* table = m_window->findChild<QTableWidget*>(QStringLiteral("tblPeople"));
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // Only isRunning is used; the version and found outputs are ignored.
    bool running() {
        qint64 version = 0;
        bool isRunning = false;
        bool found = false;
        EXPECT_FALSE(RollCallVersion(m_rollCall.token, &version, &isRunning, &found).isError());
        return isRunning;
    }

    FixedClock m_clock{at("2026-12-13 09:31:20")};
    RollCall m_rollCall;
    QWidget m_home;
    QPointer<RollCallWindow> m_window;
    int m_asked = 0;
};

TEST_F(RollCallWindowTest, AMarkFromAPhoneShowsAtTheDeskAndTheLastOneEndsTheRollCall) {
    RollCallWindow* window = open(false);
    EXPECT_TRUE(window->link().endsWith(QStringLiteral("/r/") + m_rollCall.token));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblCounts"))->text(),
              QStringLiteral("Missing 2 — accounted for 0 of 2"));

    // An output parameter; its value is not checked afterwards.
    MarkOutcome outcome = MarkOutcome::Ended;
    ASSERT_FALSE(MarkAccounted(m_rollCall.token, m_rollCall.people.at(1).visitId,
                               QStringLiteral("Marshal Kim"), {}, &outcome)
                     .isError());
    // The mark was made outside the window, so the window only shows it after refresh.
    window->refresh();
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblCounts"))->text(),
              QStringLiteral("Missing 1 — accounted for 1 of 2"));
    // The missing stay on top.
    EXPECT_EQ(cell(0, 2), QStringLiteral("MISSING"));
    // The missing person sorts first, so the accounted-for person drops to row 1, whose status
    // begins with the marker's name.
    EXPECT_TRUE(cell(1, 2).startsWith(QStringLiteral("Marshal Kim"))) << cell(1, 2).toStdString();

    // The desk marks the last one with a double-click: nobody is left, so it ends without the
    // password and the report is saved.
    QString reported;
    QObject::connect(window, &RollCallWindow::ended, [&](const QString& path) { reported = path; });
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblPeople"));
    // Emitting the signal directly mimics a double-click on row 0, the only person still missing.
    // With nobody left, the roll call ends without calling allowEnd, so m_asked stays 0.
    Q_EMIT table->cellDoubleClicked(0, 0);
    EXPECT_FALSE(running());
    EXPECT_EQ(m_asked, 0);
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(reported));
    EXPECT_EQ(window->reportPath(), reported);
}

TEST_F(RollCallWindowTest, EndingAsksForThePasswordAndARefusalLeavesItRunning) {
    // A refused end leaves the roll call running and writes no report.
    RollCallWindow* refused = open(false);
    refused->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->click();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(running());
    EXPECT_TRUE(refused->reportPath().isEmpty());
    delete refused;

    RollCallWindow* allowed = open(true);
    // The drill box is read when ending and stored with the roll call, as the reload below shows.
    allowed->findChild<QCheckBox*>(QStringLiteral("chkDrill"))->setChecked(true);
    allowed->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->click();
    EXPECT_FALSE(running());
    RollCall ended;
    ASSERT_FALSE(LoadRollCall(m_rollCall.id, &ended).isError());
    EXPECT_TRUE(ended.drill);
    EXPECT_EQ(ended.endedBy, QStringLiteral("desk-1"));
    EXPECT_TRUE(QFileInfo::exists(allowed->reportPath()));
    EXPECT_FALSE(allowed->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->isEnabled());
}

TEST_F(RollCallWindowTest, AnotherDeskEndingItStopsThisOneWithoutAReport) {
    RollCallWindow* window = open(true);
    bool ended = false;
    // Ended by another desk straight through the database. This window learns of it only on
    // refresh, and writes no report because it did not end the roll call.
    ASSERT_FALSE(EndRollCall(m_rollCall.id, QStringLiteral("desk-2"), &ended).isError());
    window->refresh();
    EXPECT_TRUE(window->reportPath().isEmpty());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
              QStringLiteral("The roll call was ended at desk-2."));
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->isEnabled());
}

} // namespace
} // namespace zelkora::test
