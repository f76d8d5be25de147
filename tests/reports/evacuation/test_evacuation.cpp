/*
 * Tests the evacuation list from the visits in the Labels table through to the saved PDF. The
 * fixture fixes the clock, creates the log file so file logging starts and saves the company name
 * and seven label titles; addVisits writes open or closed visits with optional card and answer
 * columns, and take calls TakeEvacuationList. The tests read the PDF back as positioned words,
 * checking grouping, order by page position, totals, saved file names and log lines, paging of
 * long groups and the fallback titles for label types.
 */
#include "db/dbtestsupport.h"
#include "foundation/log.h"
#include "reports/evacuation/evacuationlist.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/pdftext.h"
#include "util/dates.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zelkora::test {

namespace {

// info1, info2 and card go into Field9, Field10 and Field4 of the row; an empty value is stored as
// NULL rather than an empty string.
struct Visit {
    int type;
    QString name;
    const char* logIn;
    const char* logOut = nullptr; // null: still on site
    QString info1 = {};
    QString info2 = {};
    QString card = {};
};

class EvacuationTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        m_clock.emplace(at("2026-12-13 09:31:20"));
        writeFile(LogFilePath(), {}); // the marker that switches file logging on
        ASSERT_TRUE(StartLog());
        ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Brightwater Labs")));
        const char* titles[] = {"Visitor",   "Contractor", "Delivery", "Vendor",
                                "Interview", "Guest",      "Staff"};
        for (int n = 1; n <= 7; ++n)
            ASSERT_TRUE(
                SaveSetting(QStringLiteral("Label%1Title").arg(n), QLatin1String(titles[n - 1])));
    }
    void TearDown() override {
        ResetLog();
        m_clock.reset();
        DatabaseTest::TearDown();
    }

    // One prepared statement serves all rows; every column is bound again for each visit so no
    // value carries over from the row before. An ASSERT here returns only from this helper, not
    // from the test.
    void addVisits(const QList<Visit>& visits) {
        QSqlQuery insert(raw());
        ASSERT_TRUE(insert.prepare(
            QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, LogOutTime, "
                           "Field4, Field9, Field10) VALUES (?, 'Badge', ?, ?, ?, ?, ?, ?)")));
        for (const Visit& v : visits) {
            insert.bindValue(0, v.type);
            insert.bindValue(1, v.name);
            insert.bindValue(2, QString::fromLatin1(v.logIn));
            insert.bindValue(3, v.logOut ? QVariant(QString::fromLatin1(v.logOut)) : QVariant());
            insert.bindValue(4, v.card.isEmpty() ? QVariant() : QVariant(v.card));
            insert.bindValue(5, v.info1.isEmpty() ? QVariant() : QVariant(v.info1));
            insert.bindValue(6, v.info2.isEmpty() ? QVariant() : QVariant(v.info2));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        closeRaw();
    }

    EvacuationTaken take() {
        EvacuationTaken taken;
        const StationError error = TakeEvacuationList(&taken);
        EXPECT_FALSE(error.isError()) << error;
        return taken;
    }

    QStringList logLines() const {
        // The log file's lines end in CR LF, so splitting on that pair gives one entry per line.
        return QString::fromUtf8(readFile(LogFilePath())).split(QStringLiteral("\r\n"));
    }

    // A missing word gives the text "<no ...>" instead of a null dereference, so an equality check
    // fails with a readable value.
    static QString lineOf(const QList<PdfWord>& words, const QString& text, int page = 0) {
        const PdfWord* word = FindWord(words, text, page);
        return word ? LineOf(words, *word) : QStringLiteral("<no %1>").arg(text);
    }
    // Returns -1 for a missing word, which is above every real word, so a greater-than check
    // against it fails.
    static double topOf(const QList<PdfWord>& words, const QString& text, int page = 0) {
        const PdfWord* word = FindWord(words, text, page);
        return word ? word->yMin : -1;
    }

    std::optional<FixedClock> m_clock;
};

// Open and closed visits of four label types; only the open ones are on site, and a type whose
// visitors all left has no group.
const QList<Visit> kFixture{
    {0, QStringLiteral("Ada Quill"), "2026-12-13 08:05:00", nullptr, QStringLiteral("Acme"),
     QStringLiteral("Room 4")},
    {0, QStringLiteral("Ben Closed"), "2026-12-13 07:00:00", "2026-12-13 08:00:00"},
    {1,
     QStringLiteral("Cleo Swipe"),
     "2026-12-13 07:45:00",
     nullptr,
     {},
     {},
     QStringLiteral("0012345")},
    {0, QStringLiteral("Dan Early"), "2026-12-12 16:30:00", nullptr, QStringLiteral("Globex")},
    {2, QStringLiteral("Eve Gone"), "2026-12-13 06:00:00", "2026-12-13 06:10:00"},
    {3,
     QStringLiteral("Fay Vendor"),
     "2026-12-13 09:00:00",
     nullptr,
     {},
     QStringLiteral("Loading bay")},
    {3, QStringLiteral("Gus Vendor"), "2026-12-13 09:10:00"},
    {1,
     QStringLiteral("Hal Left"),
     "2026-12-13 08:00:00",
     "2026-12-13 09:00:00",
     {},
     {},
     QStringLiteral("0099999")},
};

} // namespace

// Of the eight fixture visits five are open: two of type 0, one of type 1 and two of type 3. Type
// 2 has only a closed visit and so no group, giving three groups and a total of 5.
TEST_F(EvacuationTest, ListsEveryoneOnSiteGroupedByLabelTypeInThePdf) {
    addVisits(kFixture);
    const EvacuationTaken taken = take();

    // The list itself: the groups in button order, each in check-in order.
    ASSERT_EQ(taken.list.groups.size(), 3);
    EXPECT_EQ(taken.list.total(), 5);
    EXPECT_EQ(taken.list.groups.at(0).title, QStringLiteral("Visitor"));
    // The visit that checked in the previous afternoon is earlier than the 08:05 one, so check-in
    // order puts it first in the Visitor group.
    EXPECT_EQ(taken.list.groups.at(0).visits.at(0).name, QStringLiteral("Dan Early"));

    int pages = 0;
    const QList<PdfWord> words = PdfWords(taken.pdfPath, &pages);
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(pages, 1);
    const QString page = PageText(words, 0);
    EXPECT_TRUE(page.contains(QStringLiteral("Evacuation List"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Brightwater Labs"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Taken: ") + generalDate(at("2026-12-13 09:31:20"))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Page 1 of 1"))) << page.toStdString();
    // Surnames of closed visits and the title of the type with no open visits must not appear
    // anywhere.
    for (const char* gone : {"Closed", "Gone", "Left", "Delivery"})
        EXPECT_EQ(FindWord(words, QLatin1String(gone)), nullptr) << gone;

    // Each group's heading with its count, then its people, before the next group.
    struct Group {
        const char* heading;
        QStringList people;
    };
    const QList<Group> groups{
        {"Visitor: 2 on site", {QStringLiteral("Early"), QStringLiteral("Quill")}},
        {"Contractor: 1 on site", {QStringLiteral("Swipe")}},
        {"Vendor: 2 on site", {QStringLiteral("Fay"), QStringLiteral("Gus")}},
    };
    // PDF word tops grow down the page, so requiring each heading and name to lie below the word
    // before checks both the group order and the order within each group.
    double previous = 0;
    for (const Group& group : groups) {
        // The title is the heading's text before its colon, e.g. "Vendor" from "Vendor: 2 on
        // site".
        const QString title = QString::fromLatin1(group.heading).section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(lineOf(words, title + QLatin1Char(':')), QLatin1String(group.heading));
        const double heading = topOf(words, title + QLatin1Char(':'));
        EXPECT_GT(heading, previous) << group.heading;
        previous = heading;
        for (const QString& person : group.people) {
            EXPECT_GT(topOf(words, person), previous) << person.toStdString();
            previous = topOf(words, person);
        }
    }
    // The total in the header and after the last group.
    QList<double> totals;
    // Exactly two "Total:" words are expected: one above the first heading in the page header and
    // one below the last person.
    for (const PdfWord& word : words) {
        if (word.text == QStringLiteral("Total:"))
            totals << word.yMin;
    }
    ASSERT_EQ(totals.size(), 2);
    EXPECT_LT(totals.at(0), topOf(words, QStringLiteral("Visitor:")));
    EXPECT_GT(totals.at(1), previous);
    EXPECT_TRUE(page.contains(QStringLiteral("Total: 5 on site"))) << page.toStdString();

    // One line per person: name, check-in time, the answers, the card-holder flag.
    struct Row {
        const char* word;
        QString line;
    };
    // The card column prints the word "Card" rather than the card number, and empty answers leave
    // nothing on the line.
    for (const Row& row : QList<Row>{
             {"Quill", QStringLiteral("Ada Quill ") + generalDate(at("2026-12-13 08:05:00")) +
                           QStringLiteral(" Acme Room 4")},
             {"Early", QStringLiteral("Dan Early ") + generalDate(at("2026-12-12 16:30:00")) +
                           QStringLiteral(" Globex")},
             {"Swipe", QStringLiteral("Cleo Swipe ") + generalDate(at("2026-12-13 07:45:00")) +
                           QStringLiteral(" Card")},
             {"Fay", QStringLiteral("Fay Vendor ") + generalDate(at("2026-12-13 09:00:00")) +
                         QStringLiteral(" Loading bay")},
         })
        EXPECT_EQ(lineOf(words, QLatin1String(row.word)), row.line);
}

TEST_F(EvacuationTest, SavesEachListInTheEvacuationFolderAndLogsIt) {
    addVisits(kFixture);
    const EvacuationTaken first = take();
    EXPECT_EQ(first.pdfPath,
              stationDir() + QStringLiteral("evacuation/evacuation-2026-12-13-0931.pdf"));
    EXPECT_TRUE(QFileInfo(first.pdfPath).size() > 0);
    // A second list of the same minute keeps the first.
    const EvacuationTaken second = take();
    EXPECT_EQ(second.pdfPath,
              stationDir() + QStringLiteral("evacuation/evacuation-2026-12-13-0931-2.pdf"));
    EXPECT_TRUE(QFileInfo::exists(first.pdfPath));

    int taken = 0;
    // Each take writes one log line with the on-site count, so two takes give two matching lines.
    for (const QString& line : logLines())
        taken += line.contains(QStringLiteral("Evacuation list taken: 5 on site")) ? 1 : 0;
    EXPECT_EQ(taken, 2);
}

TEST_F(EvacuationTest, NobodyOnSiteGivesAnEmptyListWithItsTotal) {
    // Only the two closed fixture visits, so nobody is on site and there are no groups, yet the
    // total line still prints 0.
    addVisits({kFixture.at(1), kFixture.at(4)});
    const EvacuationTaken taken = take();
    EXPECT_TRUE(taken.list.groups.isEmpty());
    const QList<PdfWord> words = PdfWords(taken.pdfPath);
    EXPECT_EQ(lineOf(words, QStringLiteral("Total:")), QStringLiteral("Total: 0 on site"));
}

TEST_F(EvacuationTest, LongGroupsGoOnOverPagesNamedAgain) {
    QList<Visit> visits;
    QList<QByteArray> times;
    // Hour 6 + i/60 with minute i%60 gives 06:00 to 06:59 for the first 60 people and 07:00 to
    // 07:29 for the last 30, keeping check-in order equal to index order.
    for (int i = 0; i < 90; ++i)
        times << QStringLiteral("2026-12-13 0%1:%2:00")
                     .arg(6 + i / 60)
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    // The first 60 are type 4 (Interview), the other 30 type 5 (Guest); the separate "Person" word
    // lets each "P000" to "P089" be counted once.
    for (int i = 0; i < 90; ++i)
        visits.append({i < 60 ? 4 : 5, QStringLiteral("P%1 Person").arg(i, 3, 10, QLatin1Char('0')),
                       times.at(i).constData()});
    addVisits(visits);
    const EvacuationTaken taken = take();

    int pages = 0;
    const QList<PdfWord> words = PdfWords(taken.pdfPath, &pages);
    ASSERT_GE(pages, 3);
    // Every person once, on some page; a group broken by a page is named again as continued.
    for (int i = 0; i < 90; ++i) {
        const QString name = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        int seen = 0;
        for (const PdfWord& word : words)
            seen += word.text == name ? 1 : 0;
        EXPECT_EQ(seen, 1) << name.toStdString();
    }
    // Page index 1 is the second page; the broken Interview group is named again there with its
    // full count of 60 and "(continued)".
    EXPECT_EQ(lineOf(words, QStringLiteral("Interview:"), 1),
              QStringLiteral("Interview: 60 on site (continued)"));
    EXPECT_EQ(lineOf(words, QStringLiteral("Page"), pages - 1),
              QStringLiteral("Page %1 of %1 Evacuation List - Brightwater Labs").arg(pages));
    EXPECT_EQ(lineOf(words, QStringLiteral("Total:"), pages - 1),
              QStringLiteral("Total: 90 on site"));
}

// Index 1's title is only spaces and counts as missing, giving "Label type " plus the ID plus one;
// ID 9 lies past the list and falls back the same way, while a negative ID gets "No label type".
TEST(EvacuationTitles, LabelTypesWithoutATitleAreStillNamed) {
    const QStringList titles{QStringLiteral("Visitor"), QStringLiteral("  ")};
    struct Case {
        int typeId;
        const char* title;
    };
    for (const Case& c : {Case{0, "Visitor"}, Case{1, "Label type 2"}, Case{9, "Label type 10"},
                          Case{-1, "No label type"}})
        EXPECT_EQ(EvacuationTypeTitle(titles, c.typeId), QLatin1String(c.title)) << c.typeId;
}

} // namespace zelkora::test
