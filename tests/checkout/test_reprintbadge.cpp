// Reprint Badge: the badge of an open visit printed again as its Check In printed it (same ID,
// name, time, answers, barcode and photo, the photo read back through the picture store), from
// the check-out window without any password; a closed visit is refused.
#include "checkin/checkincommit.h"
#include "checkin/reprint.h"
#include "checkout/checkoutlistmodel.h"
#include "checkout/gui/logoutwindow.h"
#include "checkouttest.h"
#include "db/visitpictures.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"
#include "util/errorcodes.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QTableView>

namespace zelkora {
namespace {

using test::child;

class ReprintBadgeTest : public test::CheckoutTest {
protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        cVRAXSettings settings;
        ASSERT_FALSE(settings.LoadValues().isError());
        settings.setLabel1Title(QStringLiteral("Visitor"));
        settings.setLabel1GraphicOption(QStringLiteral("Use Webcam Image"));
        settings.setLabel1PrintBarcode(true);
        settings.setLabel1Info1Title(QStringLiteral("Host"));
        settings.setLabel1Info1Printed(true);
        settings.setLabel1Printer(QStringLiteral("TwinTurbo"));
        ASSERT_FALSE(settings.SaveValues().isError());
    }

    // A visit checked in through the commit with a web-cam photo; its badge is in checkedIn.
    qint32 checkIn(const QString& name) {
        LabelDataSettings settings;
        EXPECT_FALSE(LoadLabelDataSettings(0, &settings).isError());
        CheckInCommit commit(settings, &checkedIn, {});
        EntryValues entry;
        entry.name = name;
        entry.badgeName = QStringLiteral("Visitor");
        entry.answers = {QStringLiteral("Sales"), {}};
        entry.answerShown = {true, false};
        const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::darkGreen), false, {}};
        EXPECT_EQ(commit.run(false, entry, pictures), CheckInCommit::Outcome::Done);
        return commit.badgeId();
    }

    test::RecordingBadgePrinter checkedIn;
    test::RecordingBadgePrinter reprinted;
    test::ScriptedPrompter prompter;
};

TEST_F(ReprintBadgeTest, AnOpenVisitsBadgeIsTheOneItsCheckInPrinted) {
    const qint32 id = checkIn(QStringLiteral("Ann O'Neil"));
    ASSERT_EQ(checkedIn.prints.size(), 1);
    const clsReportInfo& original = checkedIn.prints.at(0).info;
    // On a server the check-in's copy in the cache is gone by now: the reprint reads the photo
    // back from the server (on a file desk the file is the stored photo itself).
    if (db::PicturesInDatabase()) {
        ASSERT_TRUE(QFile::remove(original.ImagePath));
    }

    BadgePrintResult result;
    ASSERT_FALSE(ReprintBadge(id, &reprinted, {}, {}, &result).isError());
    ASSERT_EQ(reprinted.prints.size(), 1);
    const clsReportInfo& again = reprinted.prints.at(0).info;
    EXPECT_EQ(again.BadgeID, id);
    EXPECT_EQ(again.PersonsName, QStringLiteral("Ann O'Neil"));
    EXPECT_EQ(again.BadgeName, original.BadgeName);
    EXPECT_EQ(again.PrintDate, original.PrintDate);
    EXPECT_EQ(again.PrintedInfo1, QStringLiteral("Sales"));
    EXPECT_TRUE(again.PrintBarcode);
    EXPECT_EQ(again.TypeID, 0);
    EXPECT_EQ(again.BadgeCount, 1);
    EXPECT_EQ(reprinted.prints.at(0).printer.deviceName, QStringLiteral("TwinTurbo"));
    QImageReader photo(again.ImagePath);
    EXPECT_EQ(photo.size(), QSize(64, 48)) << again.ImagePath.toStdString();
}

TEST_F(ReprintBadgeTest, AClosedOrUnknownVisitIsRefused) {
    const qint32 id = checkIn(QStringLiteral("Ann"));
    close(id, now());
    for (qint32 visit : {id, id + 1000}) {
        BadgePrintResult result;
        EXPECT_EQ(ReprintBadge(visit, &reprinted, {}, {}, &result).number, kErrVisitClosed);
    }
    EXPECT_EQ(reprinted.attempts, 0);
}

TEST_F(ReprintBadgeTest, TheCheckOutWindowReprintsTheCurrentRowWithoutAPassword) {
    const qint32 first = visit(0, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const qint32 second = visit(0, QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    QList<qint32> asked;
    LogOutServices services;
    services.reprint = [&](qint32 visitId, QString* deskText) {
        asked << visitId;
        *deskText = QStringLiteral("The badge was not printed: printer TwinTurbo is stopped.");
        return StationError{kErrPrinter, QStringLiteral("stopped"), QStringLiteral("test")};
    };
    LogOutWindow window(nullptr, services);
    window.load();
    auto* reprint = child<QPushButton>(window, "btnReprint");
    EXPECT_EQ(reprint->text(), QStringLiteral("Reprint Badge"));
    ASSERT_TRUE(reprint->isEnabled());
    child<QTableView>(window, "VSFlexGrid1")->setCurrentIndex(window.listModel()->index(1, 0));
    reprint->click();
    EXPECT_EQ(asked, QList<qint32>{second});
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("The badge was not printed: printer TwinTurbo is stopped."));
    EXPECT_TRUE(logOutOf(first).isNull());
    EXPECT_TRUE(logOutOf(second).isNull());

    // A station that prints no badges offers no reprint.
    LogOutWindow without(nullptr, LogOutServices{});
    EXPECT_FALSE(child<QPushButton>(without, "btnReprint")->isEnabled());
}

} // namespace
} // namespace zelkora
