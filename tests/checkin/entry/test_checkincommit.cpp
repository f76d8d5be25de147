// The check-in commit on a real SQLite database in the test's station folder, printing through
// a recording printer.
#include "checkin/checkincommit.h"
#include "checkin/gui/checkinmessages.h"
#include "db/dbtestsupport.h"
#include "db/visitpictures.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"

#include <QFileInfo>
#include <QImageReader>

namespace zelkora {
namespace {

using Outcome = CheckInCommit::Outcome;

// Every test shares one CheckInCommit built on the first commit() call, so a second call is a
// retry of that same commit.
class CheckInCommitTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // labelIndex 2 is stored as the visit's TypeID; labelNumber 3 picks graphic files named
        // 3.* on the station.
        settings.labelIndex = 2;
        settings.labelNumber = 3;
        settings.CompanyName = QStringLiteral("Acme, Inc.");
        settings.Printer = QStringLiteral("LabelWriter");
        settings.PrinterPaperRoll = 1;
        settings.PrinterPaperSize = 2;
        // Question 1 is printed on the badge and question 2 is not, as the first test checks.
        settings.questions[0] = {QStringLiteral("Host"), {}, false, true, true, true};
        settings.questions[1] = {QStringLiteral("Car"), {}, false, false, true, false};
    }

    Outcome commit(const EntryValues& entry, bool checkOut = false,
                   const EntryPictures& pictures = {}) {
        // Built once, then reused: a retry runs on the same commit, which already holds the visit
        // it stored.
        if (!m_commit)
            m_commit = std::make_unique<CheckInCommit>(settings, &printer, paper());
        // RunCheckIn reports through the fixture's prompter and returns the outcome.
        return RunCheckIn(*m_commit, checkOut, entry, pictures);
    }
    // Only valid after commit() has run once.
    CheckInCommit& current() { return *m_commit; }

    PaperSelector paper() {
        // Records each roll and size request and fills in the same bin and size code each time,
        // with no error.
        return [this](qint16 roll, qint16 size, printing::PrinterSettings& p) {
            paperCalls.append({roll, size});
            p.paperBin = QStringLiteral("Left");
            p.paperSizeCode = QStringLiteral("w154h792");
            return StationError{};
        };
    }

    // Both answers are marked as shown; whether they print depends on the questions set up in
    // SetUp.
    static EntryValues named(const QString& name) {
        EntryValues v;
        v.name = name;
        v.badgeName = QStringLiteral("Visitor");
        v.answers = {QStringLiteral("Sales"), QStringLiteral("Blue van")};
        v.answerShown = {true, true};
        return v;
    }

    int rowCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    }

    LabelDataSettings settings;
    test::RecordingBadgePrinter printer;
    QList<std::pair<qint16, qint16>> paperCalls;
    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2010-12-03 09:05:07")};

private:
    std::unique_ptr<CheckInCommit> m_commit;
};

TEST_F(CheckInCommitTest, NamedCheckInStoresTheVisitAndPrintsItsBadge) {
    ASSERT_EQ(commit(named(QStringLiteral("Ann Able"))), Outcome::Done);
    ASSERT_TRUE(prompter.messages.isEmpty());

    const QVariantList ids = rawColumn(QStringLiteral("SELECT ID FROM Labels"));
    ASSERT_EQ(ids.size(), 1);
    const qint32 id = ids.at(0).toInt();
    EXPECT_EQ(current().badgeId(), id);
    // The columns are joined with '|' into one string, with COALESCE turning NULL into a word, so
    // a single comparison covers the whole row; "open" means no check-out time.
    const QVariantList row = rawColumn(QStringLiteral(
        "SELECT TypeID || '|' || BadgeName || '|' || Name || '|' || LogInTime || "
        "'|' || Field1 || '|' || Field2 || '|' || COALESCE(Fiedl3, 'null') || '|' "
        "|| COALESCE(Field8, 'null') || '|' || Field9 || '|' || "
        "COALESCE(Field10, 'null') || '|' || COALESCE(LogOutTime, 'open') FROM Labels"));
    EXPECT_EQ(row.value(0).toString(),
              QStringLiteral("2|Visitor|Ann Able|2010-12-03 09:05:07|Sales|Blue van|null|null|"
                             "Sales|null|open"));

    ASSERT_EQ(printer.prints.size(), 1);
    const clsReportInfo& info = printer.prints.at(0).info;
    EXPECT_EQ(info.BadgeName, QStringLiteral("Visitor"));
    EXPECT_EQ(info.PersonsName, QStringLiteral("Ann Able"));
    EXPECT_EQ(info.CompanyName, QStringLiteral("Acme, Inc."));
    EXPECT_EQ(info.PrintDate, at("2010-12-03 09:05:07"));
    EXPECT_EQ(info.BadgeID, id);
    EXPECT_EQ(info.BadgeCount, 1);
    EXPECT_EQ(info.TypeID, 2);
    EXPECT_EQ(info.PrintedInfo1, QStringLiteral("Sales"));
    EXPECT_TRUE(info.PrintedInfo2.isEmpty()) << "question 2 is not printed";
    EXPECT_TRUE(info.ImagePath.isEmpty());
    EXPECT_FALSE(info.PrintBarcode) << "the label type does not print the barcode";
    EXPECT_EQ(printer.prints.at(0).printer.deviceName, QStringLiteral("LabelWriter"));
    EXPECT_EQ(printer.prints.at(0).printer.paperBin, QStringLiteral("Left"));
    // The paper selector is asked once, with the roll 1 and size 2 of the settings.
    EXPECT_EQ(paperCalls, (QList<std::pair<qint16, qint16>>{{1, 2}}));
    EXPECT_FALSE(printer.prints.at(0).preview);
}

TEST_F(CheckInCommitTest, BadgeIdIsTheRowThisCommitInserted) {
    ZELKORA_SQLITE_ONLY("the other station's row comes from an SQLite trigger; "
                        "test_concurrency covers it with processes");
    // Another station's row lands at the same moment, right after ours.
    ASSERT_TRUE(rawExec(QStringLiteral(
        "CREATE TRIGGER other_station AFTER INSERT ON Labels WHEN NEW.Name = 'Ann Able' BEGIN "
        "INSERT INTO Labels (TypeID, Name, LogInTime) VALUES (5, 'Other', NEW.LogInTime); END")));
    ASSERT_EQ(commit(named(QStringLiteral("Ann Able"))), Outcome::Done);
    const QVariantList mine =
        rawColumn(QStringLiteral("SELECT ID FROM Labels WHERE Name = 'Ann Able'"));
    const QVariantList highest = rawColumn(QStringLiteral("SELECT MAX(ID) FROM Labels"));
    ASSERT_EQ(mine.size(), 1);
    ASSERT_NE(mine.at(0), highest.at(0));
    EXPECT_EQ(current().badgeId(), mine.at(0).toInt());
    EXPECT_EQ(printer.prints.value(0).info.BadgeID, mine.at(0).toInt());
}

TEST_F(CheckInCommitTest, NamelessQuantityThreeOnlyPrints) {
    EntryValues entry = named(QStringLiteral("Name will not be printed"));
    // Without a name nothing is stored: no row, no photos folder, one print of three badges with
    // ID 0.
    entry.noName = true;
    entry.quantityText = QStringLiteral("3");
    const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::blue), true,
                                 test::TestPicture({64, 40}, Qt::gray)};
    ASSERT_EQ(commit(entry, false, pictures), Outcome::Done);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral("photos")));
    ASSERT_EQ(printer.prints.size(), 1);
    EXPECT_EQ(printer.prints.at(0).info.BadgeCount, 3);
    EXPECT_EQ(printer.prints.at(0).info.BadgeID, 0);
    EXPECT_TRUE(printer.prints.at(0).info.PersonsName.isEmpty());
    EXPECT_FALSE(current().visitStored());
}

TEST_F(CheckInCommitTest, CheckOutClosesTheVisitAtItsCheckInTime) {
    // true: the visit is closed at once, its check-out time equal to its check-in time under the
    // fixed clock.
    ASSERT_EQ(commit(named(QStringLiteral("Ann Able")), true), Outcome::Done);
    const QVariantList closed = rawColumn(QStringLiteral(
        "SELECT COUNT(*) FROM Labels WHERE LogOutTime = LogInTime AND LogOutTime IS NOT NULL"));
    EXPECT_EQ(closed.value(0).toInt(), 1);
    EXPECT_EQ(printer.prints.size(), 1);
}

TEST_F(CheckInCommitTest, DoNotPrintLabelStoresAndCloses) {
    // With printing off, the visit is still stored and the printer is never tried.
    settings.PrintLabel = false;
    ASSERT_EQ(commit(named(QStringLiteral("Ann Able"))), Outcome::Done);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(printer.attempts, 0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(CheckInCommitTest, NameIsStoredWholeButStrippedInFileNames) {
    const QString name = QStringLiteral("Lee, Ann/Bo");
    const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::blue), true,
                                 test::TestPicture({64, 40}, Qt::gray)};
    settings.UseWebcamImage = true;
    ASSERT_EQ(commit(named(name), false, pictures), Outcome::Done);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Name FROM Labels")).value(0).toString(), name);

    // Only the file names drop characters: "Lee, Ann/Bo" gives the stem "<id>_Lee AnnBo", without
    // the comma and slash but with the space.
    const QString stem = QString::number(current().badgeId()) + QStringLiteral("_Lee AnnBo");
    QStringList stored;
    ASSERT_FALSE(db::PicturesOfVisit(current().badgeId(), &stored).isError());
    EXPECT_EQ(stored,
              QStringList({stem + QStringLiteral(".jpg"), stem + QStringLiteral("_ID.jpg")}));
    QByteArray photo;
    QByteArray idCard;
    ASSERT_FALSE(db::ReadPicture(stem + QStringLiteral(".jpg"), &photo).isError());
    ASSERT_FALSE(db::ReadPicture(stem + QStringLiteral("_ID.jpg"), &idCard).isError());
    EXPECT_EQ(QImage::fromData(photo, "JPEG").size(), QSize(64, 48));
    EXPECT_EQ(QImage::fromData(idCard, "JPEG").size(), QSize(64, 40));
    // The badge prints the photo from a file of the station's: the picture itself on the file,
    // its copy in the cache on a server.
    const QString folder = db::PicturesInDatabase() ? db::PictureCacheFolder() : db::PhotosFolder();
    EXPECT_EQ(current().photoPath(), folder + stem + QStringLiteral(".jpg"));
    EXPECT_EQ(QImageReader(current().photoPath()).format(), QByteArray("jpeg"));
    EXPECT_EQ(printer.prints.value(0).info.ImagePath, current().photoPath());
    EXPECT_EQ(
        QFileInfo::exists(stationDir() + QStringLiteral("photos/") + stem + QStringLiteral(".jpg")),
        !db::PicturesInDatabase())
        << "a server desk keeps no picture of the site in its own photos folder";
}

TEST_F(CheckInCommitTest, IdCardAloneIsNamedAfterTheVisit) {
    // Only an ID card and no photo: the card is still named "<id>_Ann_ID.jpg", and photoPath stays
    // empty.
    const EntryPictures pictures{false, {}, true, test::TestPicture({64, 40}, Qt::gray)};
    ASSERT_EQ(commit(named(QStringLiteral("Ann")), false, pictures), Outcome::Done);
    EXPECT_TRUE(current().photoPath().isEmpty());
    QStringList stored;
    ASSERT_FALSE(db::PicturesOfVisit(current().badgeId(), &stored).isError());
    EXPECT_EQ(stored,
              QStringList(QString::number(current().badgeId()) + QStringLiteral("_Ann_ID.jpg")));
}

TEST_F(CheckInCommitTest, RetryAfterPrintFailurePrintsTheStoredVisitAgain) {
    printer.failing = true;
    ASSERT_EQ(commit(named(QStringLiteral("Ann Able")), true), Outcome::Failed);
    ASSERT_EQ(prompter.messages.size(), 1);
    // The cause is not known: the printer text, with the choices of a stored visit's badge
    // (Abort, Retry, Ignore; nobody answered, so Abort, the entry stays for the retry).
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral(
                  "Please make sure you have a printer selected in the Default Settings screen.") +
                  QLatin1String(kBadgeFailureChoices));
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("An error occurred while printing."));
    // The code the prompter was given for this message.
    EXPECT_EQ(prompter.messages.at(0).code, 16 | 2);
    EXPECT_TRUE(current().visitStored());
    EXPECT_EQ(rowCount(), 1);
    const qint32 id = current().badgeId();

    printer.failing = false;
    // Moving the clock on shows that the retry keeps the first print time rather than taking a new
    // one.
    clock.advanceSeconds(90);
    // A different name on the retry is ignored: the badge is printed from the stored visit, with
    // its ID, name and time.
    ASSERT_EQ(commit(named(QStringLiteral("Someone else")), true), Outcome::Done);
    EXPECT_EQ(rowCount(), 1) << "the retry must not store a second visit";
    ASSERT_EQ(printer.prints.size(), 1);
    EXPECT_EQ(printer.prints.at(0).info.BadgeID, id);
    EXPECT_EQ(printer.prints.at(0).info.PersonsName, QStringLiteral("Ann Able"));
    EXPECT_EQ(printer.prints.at(0).info.PrintDate, at("2010-12-03 09:05:07"));
}

TEST_F(CheckInCommitTest, RetryAfterAPictureFailureSavesItThen) {
    // A file where the photos folder (on a server: the picture cache) belongs: the photo cannot
    // be written.
    const QString folder =
        (db::PicturesInDatabase() ? db::PictureCacheFolder() : db::PhotosFolder()).chopped(1);
    writeFile(folder, "not a folder");
    const EntryPictures pictures{true, test::TestPicture({64, 48}, Qt::blue), false, {}};
    // The visit is stored before the picture is written, and printing is not reached.
    ASSERT_EQ(commit(named(QStringLiteral("Ann")), false, pictures), Outcome::Failed);
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(printer.attempts, 0);

    ASSERT_TRUE(QFile::remove(folder));
    // The retry saves the photo and prints without storing a second row.
    ASSERT_EQ(commit(named(QStringLiteral("Ann")), false, pictures), Outcome::Done);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(current().photoPath()));
    EXPECT_EQ(printer.prints.size(), 1);
}

TEST_F(CheckInCommitTest, NamelessRetryPrintsAgainWithoutStoring) {
    EntryValues entry = named(QStringLiteral("Name will not be printed"));
    entry.noName = true;
    // Two badges; the failed attempt and the retry both store nothing.
    entry.quantityText = QStringLiteral("2");
    printer.failing = true;
    ASSERT_EQ(commit(entry), Outcome::Failed);
    printer.failing = false;
    ASSERT_EQ(commit(entry), Outcome::Done);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(printer.prints.value(0).info.BadgeCount, 2);
}

TEST_F(CheckInCommitTest, ValidationFailureDoesNothing) {
    EntryValues entry = named(QString());
    // An empty name is rejected before anything is stored or printed.
    ASSERT_EQ(commit(entry), Outcome::Invalid);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).text,
              QStringLiteral("You must enter a value in the Name field."));
    EXPECT_EQ(prompter.messages.at(0).code, 48);
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Zelkora"));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(printer.attempts, 0);
}

TEST_F(CheckInCommitTest, DatabaseFailureStoresNothingAndShowsThePrinterMessage) {
    // Without the Labels table, and with the connection released so the commit opens a new one,
    // storing fails.
    ASSERT_TRUE(dropTable(QStringLiteral("Labels")));
    closeRaw();
    db::ReleaseConnection();
    ASSERT_EQ(commit(named(QStringLiteral("Ann")), true), Outcome::Failed);
    EXPECT_FALSE(current().visitStored());
    // A failure to store shows the printing title here, unlike the unreachable server below.
    EXPECT_EQ(prompter.messages.value(0).title,
              QStringLiteral("An error occurred while printing."));
    EXPECT_EQ(printer.attempts, 0);
}

// A server that cannot be reached is the cause, not the printer: the desk is told which server,
// and that the visit was not stored, also for a label type that prints nothing.
TEST_F(CheckInCommitTest, AnUnreachableServerIsNamedNotThePrinter) {
    if (!test::TestsOnServer())
        GTEST_SKIP() << "PostgreSQL only: a database server that cannot be reached";
    // With printing off, the only thing that can fail is storing the visit.
    settings.PrintLabel = false;
    const db::ServerConfig server = db::CurrentServer();
    db::ServerConfig away = server;
    away.host = QStringLiteral("127.0.0.1");
    // Port 1 with a one-second timeout makes the connection fail quickly.
    away.port = 1; // nothing listens there
    away.connectTimeoutSeconds = 1;
    db::UseServer(away);
    const Outcome outcome = commit(named(QStringLiteral("Ann")));
    // The real server is put back before any ASSERT, so that a failure cannot leave later tests
    // pointed at the wrong host.
    db::UseServer(server);
    ASSERT_EQ(outcome, Outcome::Failed);
    EXPECT_FALSE(current().visitStored());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("The visit was not stored."));
    EXPECT_TRUE(prompter.messages.at(0).text.contains(away.describe()))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(CheckInCommitTest, WithoutAPrinterPrintingFails) {
    // No printer and an empty paper selector: the commit fails and shows one message.
    CheckInCommit commitWithoutPrinter(settings, nullptr, {});
    EXPECT_EQ(RunCheckIn(commitWithoutPrinter, false, named(QStringLiteral("Ann")), {}),
              Outcome::Failed);
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST_F(CheckInCommitTest, ShowLabelReportAsksForThePreview) {
    // The stored setting "1" makes the commit ask the printer for a preview.
    ASSERT_TRUE(SaveSetting(QStringLiteral("ShowLabelReport"), QStringLiteral("1")));
    ASSERT_EQ(commit(named(QStringLiteral("Ann"))), Outcome::Done);
    EXPECT_TRUE(printer.prints.value(0).preview);
}

TEST_F(CheckInCommitTest, ImagePathFollowsTheGraphicOption) {
    struct Case {
        const char* what;
        bool includeGraphic;
        bool useWebcam;
        QStringList files;
        const char* expected; // relative to the station folder; "" for none
    };
    // For label number 3 the search order is .jpg, then .jpeg, then .bmp, and otherwise 3.wmf
    // without checking that it exists; 2.jpg belongs to another label number and is ignored; the
    // web-cam option with no photo gives no image.
    const std::vector<Case> cases{
        {"jpg first", true, false, {QStringLiteral("3.bmp"), QStringLiteral("3.jpg")}, "3.jpg"},
        {"then jpeg", true, false, {QStringLiteral("3.bmp"), QStringLiteral("3.jpeg")}, "3.jpeg"},
        {"then bmp", true, false, {QStringLiteral("3.bmp"), QStringLiteral("2.jpg")}, "3.bmp"},
        {"else wmf unchecked", true, false, {}, "3.wmf"},
        {"web-cam image without a photo", false, true, {QStringLiteral("3.jpg")}, ""},
        {"no graphic", false, false, {QStringLiteral("3.jpg")}, ""},
    };
    for (const Case& c : cases) {
        // Removes every file the cases use, so that no file is left over from the previous case.
        for (const QString& f : {QStringLiteral("2.jpg"), QStringLiteral("3.jpg"),
                                 QStringLiteral("3.jpeg"), QStringLiteral("3.bmp")})
            QFile::remove(stationDir() + f);
        for (const QString& f : c.files)
            writeFile(stationDir() + f, "x");
        settings.IncludeGraphic = c.includeGraphic;
        settings.UseWebcamImage = c.useWebcam;
        printer.prints.clear();
        // A new commit for each case, so that it reads the settings this case just set.
        CheckInCommit one(settings, &printer, {});
        ASSERT_EQ(RunCheckIn(one, false, named(QStringLiteral("Ann")), {}), Outcome::Done)
            << c.what;
        const QString expected = *c.expected ? stationDir() + QLatin1String(c.expected) : QString();
        EXPECT_EQ(printer.prints.value(0).info.ImagePath, expected) << c.what;
    }
}

} // namespace
} // namespace zelkora
