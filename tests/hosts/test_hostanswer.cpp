// The host question of the entry window offscreen: the answer box offers the directory's active
// hosts as the desk types, and Check In stores the picked host's name with the visit's host link.
#include "checkin/gui/labeldatawindow.h"
#include "db/dbtestsupport.h"
#include "db/hosts.h"
#include "foundation/programstate.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zelkora {
namespace {

using test::child;

class HostAnswerTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A camera is marked available, and the services hand the window synthetic camera and
        // scanner objects.
        programState().webCamAvailable = true;
        services.camera = [] { return std::make_unique<test::SyntheticFrameSource>(); };
        services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
        // The shared printer outlives each window, so tests read every badge printed afterwards.
        services.printer = printer;
        cVRAXSettings settings;
        ASSERT_FALSE(settings.LoadValues().isError());
        settings.setLabel1Title(QStringLiteral("Visitor"));
        // Question 1 keeps a fixed answer list, while question 2 becomes the host question through
        // the setting saved below.
        settings.setLabel1Info1Title(QStringLiteral("Colour"));
        settings.setLabel1Info1Answers(QStringLiteral("Red\r\nBlue"));
        settings.setLabel1Info2Title(QStringLiteral("Host"));
        settings.setLabel1Info2Printed(true);
        ASSERT_FALSE(settings.SaveValues().isError());
        // For label 1, "2" marks the second question as the host question, which shows a text box
        // with a completer in place of its combo box.
        ASSERT_TRUE(SaveSetting(HostQuestionKey(1), QStringLiteral("2")));
        // The inactive third host must never be offered.
        for (const auto& [first, last, department, active] :
             {std::tuple{"Anna", "Svensson", "Sales", true},
              std::tuple{"Jürgen", "Müller", "Finance", true},
              std::tuple{"Sven", "Gone", "Sales", false}}) {
            db::Host host;
            host.firstName = QString::fromUtf8(first);
            host.lastName = QString::fromUtf8(last);
            host.department = QString::fromUtf8(department);
            host.active = active;
            qint32 id = 0;
            ASSERT_FALSE(db::AddHost(host, &id).isError());
            // ids keeps the database ids in the order added, so ids.at(0) is Anna.
            ids << id;
        }
    }

    std::unique_ptr<LabelDataWindow> open() {
        auto window = std::make_unique<LabelDataWindow>(nullptr, services);
        EXPECT_FALSE(window->InitLabelData(0).isError());
        window->show();
        return window;
    }
    // What the box's list offers after `typed` was typed into it.
    static QStringList offered(QLineEdit* box, const QString& typed) {
        // Clearing the box first makes each call start completion from an empty box.
        box->clear();
        QTest::keyClicks(box, typed);
        QStringList rows;
        // The completion model holds only the rows that match the text typed so far.
        QAbstractItemModel* model = box->completer()->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data(Qt::DisplayRole).toString();
        return rows;
    }
    // Picks the list's first row as a click on it does (the offscreen platform takes no
    // clicks into a popup).
    static void pickFirst(QLineEdit* box) {
        QCompleter* completer = box->completer();
        Q_EMIT completer->activated(completer->completionModel()->index(0, 0));
    }
    QVariantList linkedHosts() {
        // One HostID for each visit stored with a host link, in visit order.
        return rawColumn(QStringLiteral("SELECT HostID FROM VisitHosts ORDER BY VisitID"));
    }

    CheckInServices services;
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2010-12-03 09:05:07")};
    QList<qint32> ids;
};

TEST_F(HostAnswerTest, TheBoxOffersActiveHostsAsTheyAreTyped) {
    auto w = open();
    auto* box = child<QLineEdit>(*w, "txtInfo2Answer");
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(child<QComboBox>(*w, "cmbField2Answer")->isVisible());
    ASSERT_NE(box->completer(), nullptr);
    // Upper-case "MUL" finding Müller shows that matching ignores case and the umlaut; "gone"
    // finds nothing because that host is inactive.
    EXPECT_EQ(offered(box, QStringLiteral("s")),
              (QStringList{QStringLiteral("Anna Svensson (Sales)")}));
    EXPECT_EQ(offered(box, QStringLiteral("MUL")),
              (QStringList{QStringLiteral("Jürgen Müller (Finance)")}));
    EXPECT_EQ(offered(box, QStringLiteral("gone")), QStringList());
    // The other question keeps its list.
    EXPECT_TRUE(child<QComboBox>(*w, "cmbField1Answer")->isVisible());
}

TEST_F(HostAnswerTest, CheckInStoresThePickedHostAndFreeTextWithout) {
    // Two check-ins: the first picks Anna from the list, the second types free text.
    for (const bool pick : {true, false}) {
        auto w = open();
        child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
        child<QComboBox>(*w, "cmbField1Answer")->setCurrentIndex(0);
        auto* box = child<QLineEdit>(*w, "txtInfo2Answer");
        ASSERT_EQ(offered(box, QStringLiteral("anna")).size(), 1);
        if (pick) {
            EXPECT_TRUE(box->completer()->popup()->isVisible());
            pickFirst(box);
            // A pick fills in the host's name without the department that the list shows.
            EXPECT_EQ(box->text(), QStringLiteral("Anna Svensson"));
        } else {
            box->setText(QStringLiteral("Anna from sales"));
        }
        child<QPushButton>(*w, "cmdCheckIn")->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    ASSERT_EQ(printer->prints.size(), 2);
    EXPECT_EQ(printer->prints.at(0).info.PrintedInfo2, QStringLiteral("Anna Svensson"));
    EXPECT_EQ(printer->prints.at(1).info.PrintedInfo2, QStringLiteral("Anna from sales"));
    // Only the visit with a picked host gets a link; the free-text visit stores its text but no
    // host.
    EXPECT_EQ(linkedHosts(), QVariantList{ids.at(0)});
}

TEST_F(HostAnswerTest, AHostChangedAfterThePickIsNoLongerLinked) {
    // With this setting at "0", the host answer must come from the list, so typed text is refused.
    ASSERT_TRUE(SaveSetting(HostFreeTextKey(1), QStringLiteral("0")));
    auto w = open();
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    auto* box = child<QLineEdit>(*w, "txtInfo2Answer");
    offered(box, QStringLiteral("anna"));
    pickFirst(box);
    // Typing after the pick changes the text, so the earlier pick no longer counts.
    QTest::keyClicks(box, QStringLiteral(" Jr"));
    child<QPushButton>(*w, "cmdCheckIn")->click();
    // The check-in stops with exactly one message and stores no host link.
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.value(0).text,
              QStringLiteral("You must choose a host from the list for the Host field."));
    EXPECT_TRUE(linkedHosts().isEmpty());
}

} // namespace
} // namespace zelkora
