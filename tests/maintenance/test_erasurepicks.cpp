// Personal Data erases what the administrator picked: a search lists more than the person (a
// part of a name, earlier holders of a reused card) and ticks only the person's rows; the log
// keeps counts, never names; the copies a restore kept go with an erasure.
#include "db/dbtestsupport.h"
#include "db/sqldialect.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "maintenance/gui/personaldatawindow.h"
#include "maintenance/personaldata.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::child;
using test::TestsOnServer;

class ErasurePicksTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        ASSERT_FALSE(db::RunSQL(db::Dialect().createSettingsTable()).isError());
    }
    void TearDown() override {
        ResetLog();
        DatabaseTest::TearDown();
    }

    // A visit under `name` with the card `card`, and its photo and ID scan; its ID.
    static qint64 visit(const QString& name, const QString& card = {}) {
        EXPECT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, LogOutTime, Field4) VALUES (0, "
                                               "'Visitor', ?, '2026-03-10 09:00:00', "
                                               "'2026-03-10 10:00:00', ?)"),
                                {name, card.isEmpty() ? QVariant() : QVariant(card)})
                         .isError());
        db::RecordSet added;
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT MAX(ID) FROM Labels"), &added).isError());
        const qint64 id = added.value(0, 0).toLongLong();
        for (const QString& picture : {QStringLiteral("%1_%2.jpg").arg(id).arg(name),
                                       QStringLiteral("%1_%2_ID.jpg").arg(id).arg(name)})
            EXPECT_FALSE(db::StorePicture(id, picture, "jpeg " + picture.toUtf8()).isError());
        return id;
    }
    static void card(const QString& first, const QString& last, const QString& number) {
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName, "
                                               "LabelTypeID, RFCardID) VALUES (?, ?, 0, ?)"),
                                {first, last, number})
                         .isError());
    }
    QVariantList column(const QString& sql) { return rawColumn(sql); }
    static QList<qint64> visitIds() {
        db::RecordSet rows;
        EXPECT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM Labels ORDER BY ID"), &rows)
                         .isError());
        QList<qint64> ids;
        for (int row = 0; row < rows.rowCount(); ++row)
            ids << rows.value(row, 0).toLongLong();
        return ids;
    }
    static QList<qint64> visitsWithPictures() {
        QHash<qint64, QStringList> all;
        EXPECT_FALSE(db::ListPictures(&all).isError());
        QList<qint64> ids(all.keyBegin(), all.keyEnd());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Each found visit as "name: match, ticked or not", in the order found.
    static QStringList listed(const m::PersonRecords& found) {
        QStringList rows;
        for (const m::PersonVisit& v : found.visits)
            rows << QStringLiteral("%1: %2%3")
                        .arg(v.name, m::MatchCaption(v.match),
                             v.ticked ? QStringLiteral(", ticked") : QString());
        for (const m::PersonCard& c : found.cards)
            rows << QStringLiteral("card %1 %2: %3%4")
                        .arg(c.firstName, c.lastName, m::MatchCaption(c.match),
                             c.ticked ? QStringLiteral(", ticked") : QString());
        return rows;
    }
    void startLog() {
        ASSERT_TRUE(QFile(LogFilePath()).open(QIODevice::WriteOnly));
        QString error;
        ASSERT_TRUE(StartLog(&error)) << error.toStdString();
    }
};

// ---- What a search ticks

TEST_F(ErasurePicksTest, PersonOneIsErasedAndPersonTwelveStaysWithNoNameInTheLog) {
    startLog();
    const qint64 twelve = visit(QStringLiteral("Person 12"));
    const qint64 first = visit(QStringLiteral("Person 1"));
    const qint64 second = visit(QStringLiteral("PERSON 1")); // letter case aside, the same name
    card(QStringLiteral("Person"), QStringLiteral("12"), QStringLiteral("card-12"));
    card(QStringLiteral("Person"), QStringLiteral("1"), QStringLiteral("card-1"));

    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("person 1"), {}, &found).isError());
    // Every match listed, the whole name first and ticked; "Person 12" listed but not ticked.
    EXPECT_EQ(listed(found), (QStringList{QStringLiteral("Person 1: Same name, ticked"),
                                          QStringLiteral("PERSON 1: Same name, ticked"),
                                          QStringLiteral("Person 12: Name contains"),
                                          QStringLiteral("card Person 1: Same name, ticked"),
                                          QStringLiteral("card Person 12: Name contains")}));
    const m::PersonRecords picked = found.picked();
    EXPECT_EQ(m::CountsText(picked.counts()), QStringLiteral("2 visits, 1 card and 4 pictures"));

    QString exported;
    ASSERT_FALSE(m::ExportPerson(picked, root() + QStringLiteral("/export"),
                                 QDateTime::currentDateTime(), &exported)
                     .isError());
    const QByteArray visits = readFile(exported + QStringLiteral("/visits.txt"));
    EXPECT_FALSE(visits.contains("Person 12")); // another person's data is never handed out
    EXPECT_EQ(QDir(exported + QStringLiteral("/pictures")).entryList(QDir::Files).size(), 4);

    m::EraseCounts erased;
    const StationError error = m::ErasePerson(picked, &erased);
    ASSERT_FALSE(error.isError()) << error;
    EXPECT_EQ(m::CountsText(erased), QStringLiteral("2 visits, 1 card and 4 pictures"));
    EXPECT_EQ(visitIds(), QList<qint64>{twelve});
    EXPECT_EQ(visitsWithPictures(), QList<qint64>{twelve});
    EXPECT_EQ(column(QStringLiteral("SELECT LastName FROM PredefinedList")),
              QVariantList{QStringLiteral("12")});
    EXPECT_FALSE(visitIds().contains(first) || visitIds().contains(second));

    const QString log = QString::fromUtf8(readFile(LogFilePath()));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Personal data erased: 2 visits, 1 cards, 4 pictures.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Person 1"), Qt::CaseInsensitive))
        << log.toStdString();
}

// A card number finds its card and its visits; visits under another name than the card's holder
// are an earlier holder's (the card was handed on) and are listed as such, never ticked.
TEST_F(ErasurePicksTest, AReusedCardListsItsEarlierHoldersVisitsUnticked) {
    visit(QStringLiteral("Al Earlier"), QStringLiteral("0042"));
    visit(QStringLiteral("Bea Holder"), QStringLiteral("0042"));
    visit(QStringLiteral("bea holder"), QStringLiteral("0042"));
    visit(QStringLiteral("Bea Holder"), QStringLiteral("0099"));
    card(QStringLiteral("Bea"), QStringLiteral("Holder"), QStringLiteral("0042"));
    // A card no longer registered: its latest visit's name is its holder's.
    visit(QStringLiteral("Old One"), QStringLiteral("0077"));
    visit(QStringLiteral("New One"), QStringLiteral("0077"));

    const struct {
        const char* name;
        const char* card;
        QStringList listed;
    } cases[] = {
        {"",
         "0042",
         {QStringLiteral("Bea Holder: Card number, ticked"),
          QStringLiteral("bea holder: Card number, ticked"),
          QStringLiteral("Al Earlier: Earlier holder of the card"),
          QStringLiteral("card Bea Holder: Card number, ticked")}},
        {"",
         "0077",
         {QStringLiteral("New One: Card number, ticked"),
          QStringLiteral("Old One: Earlier holder of the card")}},
        // With a name too, that name holds an unregistered card.
        {"Old One",
         "0077",
         {QStringLiteral("Old One: Same name, ticked"),
          QStringLiteral("New One: Earlier holder of the card")}},
        // The name found on other cards as well; the registered holder is still the card's.
        {"Al Earlier",
         "0042",
         {QStringLiteral("Al Earlier: Same name, ticked"),
          QStringLiteral("Bea Holder: Card number, ticked"),
          QStringLiteral("bea holder: Card number, ticked"),
          QStringLiteral("card Bea Holder: Card number, ticked")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.card);
        m::PersonRecords found;
        ASSERT_FALSE(m::FindPerson(QLatin1String(c.name), QLatin1String(c.card), &found).isError());
        EXPECT_EQ(listed(found), c.listed);
    }

    // Erasing the card's picks leaves the earlier holder's visit and the other card's.
    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson({}, QStringLiteral("0042"), &found).isError());
    m::EraseCounts erased;
    ASSERT_FALSE(m::ErasePerson(found.picked(), &erased).isError());
    EXPECT_EQ(m::CountsText(erased), QStringLiteral("2 visits, 1 card and 4 pictures"));
    EXPECT_EQ(column(QStringLiteral("SELECT Name FROM Labels WHERE Field4 = '0042'")),
              QVariantList{QStringLiteral("Al Earlier")});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE Field4 = '0099'"))
                  .value(0)
                  .toInt(),
              1);
}

// A picked row erased only while it is still what was found: a visit whose ID now holds another
// name (a restore brought back another visit of that number) stays, with its pictures.
TEST_F(ErasurePicksTest, APickedRowThatChangedSinceTheSearchStays) {
    const qint64 first = visit(QStringLiteral("Person 1"));
    const qint64 second = visit(QStringLiteral("Person 1"), QStringLiteral("0042"));
    card(QStringLiteral("Person"), QStringLiteral("1"), QStringLiteral("0042"));
    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("Person 1"), {}, &found).isError());
    ASSERT_EQ(found.picked().counts().visits, 2);
    ASSERT_FALSE(
        db::RunSQL(QStringLiteral("UPDATE Labels SET Name = 'Someone Else' WHERE ID = ?"), {second})
            .isError());
    ASSERT_FALSE(
        db::RunSQL(QStringLiteral("UPDATE PredefinedList SET RFCardID = '0043'")).isError());

    m::EraseCounts erased;
    ASSERT_FALSE(m::ErasePerson(found.picked(), &erased).isError());
    EXPECT_EQ(m::CountsText(erased), QStringLiteral("1 visit, 0 cards and 2 pictures"));
    EXPECT_FALSE(visitIds().contains(first));
    EXPECT_EQ(visitIds(), QList<qint64>{second});
    EXPECT_EQ(visitsWithPictures(), QList<qint64>{second});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt(), 1);
}

// ---- The copies a restore kept

// Another person's picture under the same visit ID (left in the folder from an earlier database)
// is never found, exported or erased with this visit.
TEST_F(ErasurePicksTest, APictureOfAnotherPersonUnderTheSameIdIsNeverTheirs) {
    ZELKORA_SQLITE_ONLY("a stray file in the photos folder; a server's picture is its visit's row");
    const qint64 ann = visit(QStringLiteral("Ann Lee"));
    const QString stray = db::PhotosFolder() + QStringLiteral("%1_Bob Ray.jpg").arg(ann);
    writeFile(stray, "Bob's face");

    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("Ann Lee"), {}, &found).isError());
    ASSERT_EQ(found.visits.size(), 1);
    EXPECT_EQ(found.visits.at(0).pictures,
              (QStringList{QStringLiteral("%1_Ann Lee.jpg").arg(ann),
                           QStringLiteral("%1_Ann Lee_ID.jpg").arg(ann)}));
    const QString exports = root() + QStringLiteral("/exports");
    QString folder;
    ASSERT_FALSE(
        m::ExportPerson(found.picked(), exports, QDateTime::currentDateTime(), &folder).isError());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/pictures/%1_Bob Ray.jpg").arg(ann)));

    m::EraseCounts counts;
    ASSERT_FALSE(m::ErasePerson(found.picked(), &counts).isError());
    EXPECT_EQ(counts.pictures, 2);
    EXPECT_EQ(readFile(stray), QByteArray("Bob's face"));
}

TEST_F(ErasurePicksTest, ErasureRemovesTheCopiesARestoreKeptAndNothingElse) {
    const QString station = stationDir();
    const QString kept = station + QStringLiteral("orvsecuritybe-replaced-2026-03-10-120000.mdb");
    writeFile(kept, "SQLite format 3 ... Person 1 ...");
    writeFile(kept + QStringLiteral("-wal"), "Person 1");
    writeFile(station + QStringLiteral("photos-replaced-2026-03-10-120000/7_Person 1.jpg"), "jpeg");
    // A link planted among them goes as a link: what it points at stays.
    const QString elsewhere = root() + QStringLiteral("/elsewhere");
    writeFile(elsewhere + QStringLiteral("/keep.jpg"), "not the station's");
    ASSERT_TRUE(
        QFile::link(elsewhere, station + QStringLiteral("photos-replaced-2026-03-11-080000")));
    // Not kept copies: a note of that name and the live database.
    writeFile(station + QStringLiteral("orvsecuritybe-replaced-notes.txt"), "notes");
    EXPECT_EQ(m::KeptRestoreCopies().size(), 4)
        << m::KeptRestoreCopies().join(QLatin1Char(' ')).toStdString();

    // Nothing picked: nothing erased, the copies stay.
    visit(QStringLiteral("Person 1"));
    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("Person"), {}, &found).isError());
    ASSERT_TRUE(found.picked().isEmpty());
    ASSERT_FALSE(m::ErasePerson(found.picked()).isError());
    EXPECT_EQ(m::KeptRestoreCopies().size(), 4);

    ASSERT_FALSE(m::FindPerson(QStringLiteral("Person 1"), {}, &found).isError());
    m::EraseCounts erased;
    const StationError error = m::ErasePerson(found.picked(), &erased);
    ASSERT_FALSE(error.isError()) << error;
    EXPECT_EQ(erased.visits, 1);
    EXPECT_EQ(erased.keptCopies, 4);
    EXPECT_EQ(m::KeptRestoreCopies(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(station + QStringLiteral("photos-replaced-2026-03-10-120000")));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.jpg")), "not the station's");
    EXPECT_TRUE(QFileInfo::exists(station + QStringLiteral("orvsecuritybe-replaced-notes.txt")));
    if (!TestsOnServer()) {
        EXPECT_TRUE(QFileInfo::exists(databasePath()));
    }
}

// ---- The window

class ErasurePicksWindowTest : public ErasurePicksTest {
protected:
    test::ScriptedPrompter prompter;
};

TEST_F(ErasurePicksWindowTest, TheTicksDecideWhatIsErasedAndTheQuestionCountsThem) {
    const qint64 first = visit(QStringLiteral("Person 1"));
    const qint64 second = visit(QStringLiteral("Person 1"));
    const qint64 twelve = visit(QStringLiteral("Person 12"));
    card(QStringLiteral("Person"), QStringLiteral("1"), QStringLiteral("card-1"));

    PersonalDataWindow window;
    window.show();
    auto* name = child<QLineEdit>(window, "txtName");
    auto* list = child<QTreeWidget>(window, "lstFound");
    auto* erase = child<QPushButton>(window, "cmdErase");
    auto* tickAll = child<QPushButton>(window, "cmdTickAll");
    auto* tickNone = child<QPushButton>(window, "cmdTickNone");
    auto* summary = child<QLabel>(window, "lblFound");
    ASSERT_TRUE(name && list && erase && tickAll && tickNone && summary);
    name->setText(QStringLiteral("Person 1"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    const auto row = [list](qint64 id, const char* what) {
        for (int n = 0; n < list->topLevelItemCount(); ++n) {
            QTreeWidgetItem* item = list->topLevelItem(n);
            if (item->text(0) == QLatin1String(what) && item->text(1).toLongLong() == id)
                return item;
        }
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    ASSERT_TRUE(row(first, "Visit") && row(second, "Visit") && row(twelve, "Visit"));
    EXPECT_EQ(row(first, "Visit")->checkState(0), Qt::Checked);
    EXPECT_EQ(row(twelve, "Visit")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row(twelve, "Visit")->text(3), QStringLiteral("Name contains"));
    EXPECT_GE(list->visualItemRect(row(first, "Visit")).height(), 44);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("2 visits, 1 card and 4 pictures")))
        << summary->text().toStdString();

    // Untick the second visit by the keyboard: Space on the current row.
    list->setFocus();
    list->setCurrentItem(row(second, "Visit"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(row(second, "Visit")->checkState(0), Qt::Unchecked);
    // Enter ticks or unticks the row too, and never starts an erasure.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(row(second, "Visit")->checkState(0), Qt::Checked);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(row(second, "Visit")->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The question counts the ticked rows, names nobody and defaults to No: with no answer
    // given, the default button's, nothing is erased.
    QTest::mouseClick(erase, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        QStringLiteral("Erase 1 visit, 1 card and 2 pictures? ")))
        << prompter.messages[0].text.toStdString();
    EXPECT_FALSE(prompter.messages[0].text.contains(QStringLiteral("Person")));
    EXPECT_EQ(defaultAnswer(prompter.messages[0].code), AnswerNo);
    EXPECT_EQ(visitIds().size(), 3);

    // None ticked: nothing to erase; all ticked: every row counted.
    QTest::mouseClick(tickNone, Qt::LeftButton);
    EXPECT_FALSE(erase->isEnabled());
    QTest::mouseClick(tickAll, Qt::LeftButton);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("3 visits, 1 card and 6 pictures")));

    // Person 12's visit and the first visit alone, confirmed by the typed word.
    QTest::mouseClick(tickNone, Qt::LeftButton);
    row(first, "Visit")->setCheckState(0, Qt::Checked);
    row(twelve, "Visit")->setCheckState(0, Qt::Checked);
    prompter.messages.clear();
    prompter.messageAnswers = {AnswerYes};
    prompter.inputAnswers = {QStringLiteral("erase")};
    QTest::mouseClick(erase, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        QStringLiteral("Erase 2 visits, 0 cards and 4 pictures? ")));
    EXPECT_TRUE(prompter.messages[1].text.startsWith(
        QStringLiteral("Erased: 2 visits, 0 cards and 4 pictures.")))
        << prompter.messages[1].text.toStdString();
    EXPECT_EQ(visitIds(), QList<qint64>{second});
    EXPECT_EQ(visitsWithPictures(), QList<qint64>{second});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt(), 1);
    // The list shows what is left, ticked afresh.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(row(second, "Visit")->checkState(0), Qt::Checked);
}

// The question names the kept copies a restore left, which the erasure removes with the rows.
TEST_F(ErasurePicksWindowTest, TheQuestionNamesTheKeptCopiesItRemoves) {
    writeFile(stationDir() + QStringLiteral("orvsecuritybe-replaced-2026-03-10-120000.mdb"), "x");
    visit(QStringLiteral("Ann Lee"));
    PersonalDataWindow window;
    window.show();
    auto* name = child<QLineEdit>(window, "txtName");
    auto* erase = child<QPushButton>(window, "cmdErase");
    ASSERT_TRUE(name && erase);
    name->setText(QStringLiteral("Ann Lee"));
    QTest::keyClick(name, Qt::Key_Return);
    prompter.messageAnswers = {AnswerYes};
    prompter.inputAnswers = {QStringLiteral("erase")};
    QTest::mouseClick(erase, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[0].text.contains(
        QStringLiteral("orvsecuritybe-replaced-2026-03-10-120000.mdb")))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[1].text.contains(QStringLiteral("removed too (1)")))
        << prompter.messages[1].text.toStdString();
    EXPECT_EQ(m::KeptRestoreCopies(), QStringList());
}

} // namespace
} // namespace zelkora
