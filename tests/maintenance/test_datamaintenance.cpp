/*
 * Tests the data maintenance functions: backing up the database and photos folder into a target
 * folder, clearing visits and photos while keeping registered cards, appending names from a text
 * file, and sorting name lists. A fixture built on DatabaseTest creates the PredefinedList table
 * before each test and adds numbered visitor rows to Labels. It reads a backup copy through a
 * read-only connection of its own, so the copy is checked apart from the station's connection. One
 * test runs a writer thread on a second connection during a backup to show that the copy holds a
 * single committed state.
 */
#include "db/dbtestsupport.h"
#include "db/sqldialect.h"
#include "maintenance/datamaintenance.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::DatabaseTest;

class DataMaintenanceTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The clear test counts PredefinedList rows and inserts into it, so the table must exist
        // before every test.
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
    }

    // Inserts `count` rows named "Visitor 0" to "Visitor count-1"; an ASSERT failure here returns
    // only from this helper, and the test goes on.
    void addVisits(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_FALSE(
                db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, Name) VALUES (?, ?)"),
                           {0, QStringLiteral("Visitor %1").arg(i)})
                    .isError());
    }
    QString photosDir() const { return stationDir() + QStringLiteral("photos/"); }

    // Rows of `sql` in the database file `path`, through a connection of its own.
    static QVariantList column(const QString& path, const QString& sql) {
        QVariantList values;
        {
            // The connection lives in the inner block so that every handle to it is gone before
            // removeDatabase runs. The fixed name "copy" allows only one such connection at a
            // time.
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copy.setDatabaseName(path);
            // Read-only, so checking a backup can never change it.
            copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(copy.open());
            QSqlQuery query(copy);
            EXPECT_TRUE(query.exec(sql));
            while (query.next())
                values << query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        return values;
    }
};

TEST_F(DataMaintenanceTest, BackupIntoAFolderEndingInSlashPutsEverythingDirectlyInside) {
    addVisits(3);
    writeFile(photosDir() + QStringLiteral("1 Ann Lee.jpg"), "jpeg-1");
    writeFile(photosDir() + QStringLiteral("2 Bob Ray.jpg"), "jpeg-2");
    const QString target = root() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(target));

    // With a trailing slash the copy and photos land directly inside `target`, and the entry list
    // below expects exactly those two names.
    const StationError error = m::BackupData(target + QLatin1Char('/'));
    ASSERT_FALSE(error.isError()) << error;
    const QString copy = target + QStringLiteral("/orvsecuritybe.mdb");
    EXPECT_EQ(column(copy, QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 3);
    EXPECT_EQ(readFile(target + QStringLiteral("/photos/2 Bob Ray.jpg")), QByteArray("jpeg-2"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("orvsecuritybe.mdb"), QStringLiteral("photos")}));

    // A second backup replaces the first copy.
    addVisits(2);
    // Without the slash the copy lands at the same path; 3 + 2 = 5 rows shows that the old copy
    // was replaced.
    ASSERT_FALSE(m::BackupData(target).isError());
    EXPECT_EQ(column(copy, QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 5);
}

TEST_F(DataMaintenanceTest, BackupWithoutAPhotosFolderStillSucceeds) {
    // The backup must still create an empty photos folder in the target, as checked below.
    QDir(photosDir()).removeRecursively();
    const QString target = root() + QStringLiteral("/deep/er/backup");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_FALSE(m::BackupData(target).isError());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/orvsecuritybe.mdb")));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/photos")).isDir());
}

TEST_F(DataMaintenanceTest, BackupWhileAnotherConnectionWritesHoldsEveryCommittedVisit) {
    addVisits(200);
    const QString target = root() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(target));
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::atomic<bool> writerEnded = false;
    std::thread writer([&] {
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            other.setDatabaseName(databasePath());
            // A 5000 ms busy timeout makes the writer wait on the backup's locks rather than fail
            // at once.
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (other.open()) {
                QSqlQuery query(other);
                while (!stop) {
                    if (query.exec(QStringLiteral("INSERT INTO Labels (TypeID, Name) "
                                                  "VALUES (1, 'Writer')")))
                        ++written;
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        writerEnded = true;
    });
    // Waits for at least 20 committed inserts, or stops early if the writer thread ended because
    // its connection could not open.
    while (written < 20 && !writerEnded)
        std::this_thread::yield();
    if (writerEnded) {
        writer.join();
        FAIL() << "the second connection could not write";
    }
    const StationError error = m::BackupData(target);
    // Read after the backup returns, so it is an upper bound on the rows the copy can hold.
    const int committedBefore = 200 + written;
    stop = true;
    writer.join();
    ASSERT_FALSE(error.isError()) << error;

    const QString copy = target + QStringLiteral("/orvsecuritybe.mdb");
    EXPECT_EQ(column(copy, QStringLiteral("PRAGMA integrity_check")).value(0).toString(),
              QStringLiteral("ok"));
    const QVariantList counts = column(copy, QStringLiteral("SELECT COUNT(*) FROM Labels"));
    ASSERT_FALSE(counts.isEmpty());
    // One committed state: every visit up to some point, none missing in between.
    const QVariantList maxId = column(copy, QStringLiteral("SELECT MAX(ID) FROM Labels"));
    // COUNT equals MAX(ID) only when the IDs run from 1 to n with no gaps, so the copy is a prefix
    // of the commits and not a mix of states.
    EXPECT_EQ(counts.value(0).toInt(), maxId.value(0).toInt());
    // 220 = the 200 starting rows + the 20 writer rows committed before the backup began.
    EXPECT_GE(counts.value(0).toInt(), 220);
    // The +1 allows one insert that committed after `written` was last read.
    EXPECT_LE(counts.value(0).toInt(), committedBefore + 1);
}

TEST_F(DataMaintenanceTest, BackupToAFolderThatCannotBeWrittenFailsWithItsMessage) {
    addVisits(1);
    // A regular file where a folder must be: no user, root included, can create inside it.
    const QString blocker = root() + QStringLiteral("/blocker");
    // A plain file at this path makes creating `blocker/backup` fail.
    writeFile(blocker, "x");
    const StationError error = m::BackupData(blocker + QStringLiteral("/backup/"));
    ASSERT_TRUE(error.isError());
    // A failed backup leaves no partial folder behind.
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/backup")));
    // The text starts with fixed advice joined by CRLF line ends, then the error, then
    // "Description: " and the error's own description.
    const QString text = m::BackupFailureText(error);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("An error occured while backing up your data.  Please make sure\r\n"
                       "that there is enough disk space available on your destination drive.\r\n"
                       "\r\nError: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDescription: ") + error.description));
}

// Only an exact, case-sensitive match with no surrounding spaces confirms; an empty string and no
// answer at all are both refused.
TEST(DataMaintenance, OnlyTheExactWordEraseConfirms) {
    EXPECT_TRUE(m::IsEraseConfirmation(QStringLiteral("erase")));
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("Erase")),
          std::optional<QString>(QStringLiteral("erase ")),
          std::optional<QString>(QStringLiteral(" erase")), std::optional<QString>(QString()),
          std::optional<QString>()})
        EXPECT_FALSE(m::IsEraseConfirmation(answer))
            << answer.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(DataMaintenanceTest, ClearDeletesVisitsAndPhotosButKeepsCards) {
    addVisits(4);
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                           "FirstName, RFCardID) VALUES (0, 'Lee', 'Ann', "
                                           "'0012345678')"))
                     .isError());
    writeFile(photosDir() + QStringLiteral("1 Ann Lee.jpg"), "jpeg");
    // A file without an extension is removed as well, so the clear covers every file and not just
    // images.
    writeFile(photosDir() + QStringLiteral("noextension"), "raw");
    ASSERT_FALSE(m::ClearAllData().isError());
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 0);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt(), 1);
    EXPECT_TRUE(QDir(photosDir()).entryList(QDir::Files).isEmpty());
    // The photos folder itself stays, now empty.
    EXPECT_TRUE(QDir(photosDir()).exists());
}

TEST_F(DataMaintenanceTest, AFailedClearLeavesThePhotos) {
    writeFile(photosDir() + QStringLiteral("1 Ann Lee.jpg"), "jpeg");
    // With Labels gone the clear must fail, and the photo must survive that failure.
    ASSERT_TRUE(rawExec(QStringLiteral("DROP TABLE Labels")));
    closeRaw();
    db::ReleaseConnection();
    EXPECT_TRUE(m::ClearAllData().isError());
    EXPECT_TRUE(QFileInfo::exists(photosDir() + QStringLiteral("1 Ann Lee.jpg")));
}

TEST_F(DataMaintenanceTest, ImportAppendsAfterALineBreakInEitherEncoding) {
    const QString utf8 = root() + QStringLiteral("/names.txt");
    // UTF-8 input; appending to an empty list still puts a CRLF before the new names.
    writeFile(utf8, "Zo\xc3\xab Smith\r\nBob Ray");
    EXPECT_EQ(m::ImportNames(QString(), utf8), QString(QStringLiteral("\r\nZo") + QChar(0xEB) +
                                                       QStringLiteral(" Smith\r\nBob Ray")));
    const QString latin1 = root() + QStringLiteral("/latin1.txt");
    // These bytes are not valid UTF-8, so they are read as Latin-1; the trailing line break is
    // kept as CRLF.
    writeFile(latin1, "Jos\xe9 Pe\xf1"
                      "a\r\n");
    EXPECT_EQ(m::ImportNames(QStringLiteral("Ann Lee"), latin1),
              QString(QStringLiteral("Ann Lee\r\nJos") + QChar(0xE9) + QStringLiteral(" Pe") +
                      QChar(0xF1) + QStringLiteral("a\r\n")));
    // Line ends of this system (LF) or of old Macs (CR): each name stays a line of its own,
    // also for the sorting.
    const QString lf = root() + QStringLiteral("/lf.txt");
    // LF and lone CR both become CRLF in the result.
    writeFile(lf, "Zed Young\nAmy Cole\rBen Dale\n");
    const std::optional<QString> imported = m::ImportNames(QStringLiteral("Ann Lee"), lf);
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(*imported, QStringLiteral("Ann Lee\r\nZed Young\r\nAmy Cole\r\nBen Dale\r\n"));
    // Sorting drops the empty line left by the trailing CRLF, so the result has no line break at
    // its end.
    EXPECT_EQ(m::SortNames(*imported, m::SortBy::FirstName),
              QStringLiteral("Amy Cole\r\nAnn Lee\r\nBen Dale\r\nZed Young"));
    StationError error;
    EXPECT_EQ(
        m::ImportNames(QStringLiteral("Ann Lee"), root() + QStringLiteral("/none.txt"), &error),
        std::nullopt);
    // A missing file returns no text and sets error number 53.
    EXPECT_EQ(error.number, 53);
    EXPECT_EQ(m::ImportQuestion(QStringLiteral("/tmp/n.txt")),
              QStringLiteral("Are you sure you want to append the contents of /tmp/n.txt to this "
                             "list?"));
}

TEST(DataMaintenance, SortExamples) {
    struct Case {
        const char* list;
        m::SortBy by;
        const char* sorted;
    };
    // Last-name order ignores letter case (Adams, lee, Ray), and ties on the last name fall back
    // to the first name. Blank lines are dropped, and an empty list stays empty.
    const std::vector<Case> cases = {
        {"bob Ray\r\nAnn lee\r\ncarl Adams", m::SortBy::LastName,
         "carl Adams\r\nAnn lee\r\nbob Ray"},
        // One word is placed by itself; three words by the middle one.
        {"Bob Ray\r\nJohn Quincy Adams\r\nMadonna\r\nAnn Lee", m::SortBy::LastName,
         "Ann Lee\r\nMadonna\r\nJohn Quincy Adams\r\nBob Ray"},
        {"Zed Ant\r\nAmy Ant", m::SortBy::LastName, "Amy Ant\r\nZed Ant"},
        {"bob Ray\r\n\r\nAnn Lee\r\n\r\n", m::SortBy::FirstName, "Ann Lee\r\nbob Ray"},
        {"", m::SortBy::LastName, ""},
    };
    for (const Case& c : cases) {
        // Shows the input list in any failure message from this case.
        SCOPED_TRACE(c.list);
        EXPECT_EQ(m::SortNames(QString::fromLatin1(c.list), c.by), QString::fromLatin1(c.sorted));
    }
}

} // namespace
} // namespace zelkora
