/*
 * Tests how the server backup reads rows with COPY and how a backup stops part-way. The fixture
 * checks the database version before each test, and awkwardTexts supplies strings with tabs,
 * newlines, backslashes, a literal \N and non-ASCII text. Rows go in through RunSQL and come back
 * two ways: through the CopyRows callback, or by opening the SQLite file that BackupData writes,
 * using a temporary "backup" connection. On a non-server engine CopyRows must return
 * kErrDataLayer, and a callback that returns false stops the read. The cancel test first counts
 * the looks of a full backup, then cancels at each look in turn.
 */
#include "db/copyread.h"
#include "db/dbtestsupport.h"
#include "db/visitpictures.h"
#include "maintenance/datamaintenance.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::DatabaseTest;
using test::TestsOnServer;

// How the server backup reads the site's rows (COPY) and gives up a backup part-way.
class ServerBackupReadTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // If the version check fails, the ASSERT ends the test before any insert.
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    }

    // Texts COPY writes with escapes, and some it writes as they are.
    static QStringList awkwardTexts() {
        return {QStringLiteral("plain"),
                QStringLiteral("tab\there"),
                QStringLiteral("two\nlines"),
                QStringLiteral("carriage\rreturn"),
                QStringLiteral("back\\slash"),
                QStringLiteral("\\N"),
                QStringLiteral("ends in \\"),
                QStringLiteral("\\x41 and \\101"),
                QStringLiteral("bell\b feed\f tab\v"),
                QStringLiteral("O'Brien \"Bob\""),
                QStringLiteral("Zoë Ødegård 東京 😀")};
    }

    static QString backupFile(const QString& folder) {
        // BackupData writes this file in the folder; columnIn and the cancel test read it from
        // here.
        return folder + QStringLiteral("/orvsecuritybe.mdb");
    }

    // The first column of `sql` in the SQLite file `path`.
    static QStringList columnIn(const QString& path, const QString& sql) {
        QStringList values;
        {
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            file.setDatabaseName(path);
            EXPECT_TRUE(file.open());
            QSqlQuery query(file);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next())
                values << (query.isNull(0) ? QStringLiteral("NULL") : query.value(0).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        return values;
    }
};

TEST_F(ServerBackupReadTest, CopyRowsHandsBackEveryTextAsStoredAndNullsApart) {
    // Embedded engine: CopyRows must refuse with kErrDataLayer instead of reading.
    if (!TestsOnServer()) {
        const StationError refused =
            db::CopyRows(QStringLiteral("SELECT 1"), [](const db::CopyRow&) { return true; });
        EXPECT_EQ(refused.number, kErrDataLayer) << refused;
        return;
    }
    QStringList stored = awkwardTexts();
    for (const QString& text : std::as_const(stored))
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES "
                                               "('copy', ?)"),
                                {text})
                         .isError());
    // A real NULL row follows the texts, so the read must tell it apart from the stored "\N" text.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES "
                                           "('copy', NULL)"))
                     .isError());

    QStringList read;
    QList<int> fields;
    const StationError error = db::CopyRows(
        QStringLiteral("SELECT Value, SettingID FROM Settings WHERE Description = 'copy' ORDER "
                       "BY SettingID"),
        [&](const db::CopyRow& row) {
            fields << row.size();
            // Field 0 comes back as raw bytes. Decoding them as UTF-8 must give the stored string
            // exactly, for example "tab\there" with a real tab rather than an escape.
            read << (row.isNull(0) ? QStringLiteral("NULL")
                                   : QString::fromUtf8(row.field(0).toByteArray()));
            EXPECT_FALSE(row.isNull(1));
            // SettingID arrives as text bytes, so toLongLong parses it; a failed parse gives 0.
            EXPECT_GT(row.field(1).toByteArray().toLongLong(), 0);
            return true;
        });
    ASSERT_FALSE(error.isError()) << error;
    // The NULL row was inserted last, so under ORDER BY SettingID it is expected last; 11 texts
    // plus NULL make 12 rows.
    stored << QStringLiteral("NULL");
    EXPECT_EQ(read, stored);
    // Each row must carry both selected columns, so this expects a list of 12 twos.
    EXPECT_EQ(fields, QList<int>(stored.size(), 2));
}

TEST_F(ServerBackupReadTest, ACopyStoppedPartWayLeavesTheConnectionReady) {
    if (!TestsOnServer())
        GTEST_SKIP() << "Server only: COPY is the server's";
    // With 20000 rows, stopping after 10 leaves most of the stream unread.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                           "LogInTime) SELECT 2, 'Visitor', 'Visitor ' || i, "
                                           "'2026-03-10 09:00:00' FROM generate_series(1, 20000) "
                                           "AS i"))
                     .isError());
    int rows = 0;
    const StationError stopped = db::CopyRows(QStringLiteral("SELECT ID, Name FROM Labels"),
                                              [&rows](const db::CopyRow&) { return ++rows < 10; });
    // A stop requested by the callback is not an error.
    EXPECT_FALSE(stopped.isError()) << stopped;
    EXPECT_EQ(rows, 10);

    db::RecordSet count;
    // This query runs on the same connection right after the stop, so it shows the abandoned COPY
    // left the connection usable. The count shows all 20000 rows are still there.
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &count).isError());
    EXPECT_EQ(count.value(0, 0).toLongLong(), 20000);
}

TEST_F(ServerBackupReadTest, AwkwardTextsComeThroughTheBackupUnchanged) {
    // No server check here: this test runs on either engine.
    const QStringList texts = awkwardTexts();
    for (const QString& text : texts)
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, Field1) VALUES (2, 'Visitor', ?, "
                                               "'2026-03-10 09:00:00', ?)"),
                                {text, text})
                         .isError());
    // All texts joined by '|' form one setting, so a single value holding every awkward character
    // must also come through.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES "
                                           "('Awkward', ?)"),
                            {texts.join(QLatin1Char('|'))})
                     .isError());

    const QString folder = root() + QStringLiteral("/backup");
    const StationError error = m::BackupData(folder);
    ASSERT_FALSE(error.isError()) << error;
    const QString file = backupFile(folder);
    // ORDER BY ID follows insertion order, so each column must equal texts in order.
    EXPECT_EQ(columnIn(file, QStringLiteral("SELECT Name FROM Labels ORDER BY ID")), texts);
    EXPECT_EQ(columnIn(file, QStringLiteral("SELECT Field1 FROM Labels ORDER BY ID")), texts);
    EXPECT_EQ(columnIn(file, QStringLiteral("SELECT Value FROM Settings WHERE Description = "
                                            "'Awkward'")),
              QStringList{texts.join(QLatin1Char('|'))});
}

TEST_F(ServerBackupReadTest, ACancelAtAnyLookLeavesNoFileOfTheBackupChanged) {
    if (!TestsOnServer())
        GTEST_SKIP() << "Server only: the file desk's copy is the online backup's";
    // Enough visits for looks while the rows are read, and pictures for looks between them.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                           "LogInTime) SELECT 2, 'Visitor', 'Visitor ' || i, "
                                           "'2026-03-10 09:00:00' FROM generate_series(1, 10000) "
                                           "AS i"))
                     .isError());
    for (qint64 visit = 1; visit <= 3; ++visit)
        ASSERT_FALSE(
            db::StorePicture(visit, QStringLiteral("%1_Visitor.jpg").arg(visit), "jpeg").isError());
    const QString folder = root() + QStringLiteral("/backup");
    int looks = 0;
    // ++looks < 0 is never true, so this run never cancels and only counts how often the backup
    // asks. More than 5 looks gives the loop below several places to stop.
    ASSERT_FALSE(m::BackupData(folder, [&looks] { return ++looks < 0; }).isError());
    ASSERT_GT(looks, 5);

    // earlier holds the last complete backup, whose bytes a cancelled run must leave untouched.
    QByteArray earlier = readFile(backupFile(folder));
    const int completeLooks = looks;
    for (int cancelAt = 1; cancelAt <= completeLooks; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        looks = 0;
        const StationError error =
            m::BackupData(folder, [&looks, cancelAt] { return ++looks >= cancelAt; });
        // A run with fewer looks than the first (the waits for the file's thread are timed) may
        // end before it is asked.
        if (!error.isError()) {
            // The run finished without cancelling, so it asked fewer than cancelAt times, and its
            // file becomes the new baseline.
            EXPECT_LT(looks, cancelAt);
            earlier = readFile(backupFile(folder));
            continue;
        }
        EXPECT_EQ(error.number, kErrCancelled) << error;
        EXPECT_EQ(readFile(backupFile(folder)), earlier);
        // Only the backup file may remain in the folder, with no hidden or temporary files from
        // the cancelled run.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("orvsecuritybe.mdb")});
        // No hidden file may remain in photos after a cancel.
        EXPECT_EQ(QDir(folder + QStringLiteral("/photos"))
                      .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

} // namespace
} // namespace zelkora
