/*
 * Checks the station's SQLite database as delivered and as the version check upgrades and converts
 * it. SchemaTest turns file logging on by writing an empty log file before StartLog, then reads
 * the log back to see which versions were found. Its helpers list the tables, and the CREATE text
 * of every object, from sqlite_master, so a later run can be compared with an earlier one. A fixed
 * clock gives the conversion date a known value. DBSettingFailureTest starts with only an empty
 * station folder and a scripted prompter, which captures the messages shown when the database is
 * missing or unreadable.
 */
#include "db/accessdatabase.h"
#include "db/schema.h"
#include "dbtestsupport.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace zelkora::test {
namespace {

using db::RecordSet;

class SchemaTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // StartLog is asserted only after the marker exists, so every line the version check
        // writes lands in this file.
        writeFile(LogFilePath(), {}); // the marker that switches file logging on
        ASSERT_TRUE(StartLog());
    }
    void TearDown() override {
        ResetLog();
        DatabaseTest::TearDown();
    }
    QStringList logLines() const {
        // The log is written with CRLF endings; an empty last element after the final CRLF matches
        // no prefix and does no harm.
        return QString::fromUtf8(readFile(LogFilePath())).split(QStringLiteral("\r\n"));
    }
    bool logHas(const QString& prefix) const {
        for (const QString& line : logLines()) {
            // Lines start with a quoted field followed by a comma, so a prefix must match the
            // whole field: "DBVer=0" matches a line starting with "DBVer=0", but not one for
            // DBVer=0.5, where a dot follows instead of a comma.
            if (line.startsWith(QLatin1Char('"') + prefix + QLatin1Char(',')))
                return true;
        }
        return false;
    }
    QStringList tables() {
        QStringList names;
        // SQLite's own tables are excluded, and rows are sorted by name, so comparing lists
        // doesn't depend on creation order.
        for (const QVariant& v : rawColumn(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                 "ORDER BY name")))
            names << v.toString();
        return names;
    }
    QString schemaText() {
        QStringList all;
        for (const QVariant& v :
             rawColumn(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")))
            all << v.toString();
        return all.join(QLatin1Char('\n'));
    }
    // Conversion1Date is compared with generalDate of this fixed time.
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0))};
};

TEST_F(SchemaTest, DeliveredDatabaseIsPrivateJournaledAndComplete) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &info), 0);
    // The mask keeps only the permission bits; 0600 means only the owner can read and write the
    // file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(rawColumn(QStringLiteral("PRAGMA journal_mode")).value(0).toString(),
              QStringLiteral("wal"));
    // As delivered there are only these two tables; PredefinedList and Settings come from the
    // version upgrade tested below.
    EXPECT_EQ(tables(), (QStringList{QStringLiteral("LabelTypes"), QStringLiteral("Labels")}));
    RecordSet buttons;
    ASSERT_FALSE(db::RunSPReturnRS(QStringLiteral("qButtons"), {}, &buttons).isError());
    QStringList titles;
    for (int r = 0; r < buttons.rowCount(); ++r)
        titles << buttons.value(r, QStringLiteral("LabelTypes.Description")).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Visitor"), QStringLiteral("Contractor"),
                                   QStringLiteral("Vendor"), QStringLiteral("Employee"),
                                   QStringLiteral("Delivery"), QStringLiteral("Interview"),
                                   QStringLiteral("Guest")}));
    RecordSet last;
    ASSERT_FALSE(db::RunSPReturnRS(QStringLiteral("qGetLastLabelID"), {}, &last).isError());
    // Nothing has been logged in yet, so qGetLastLabelID returns no row at all rather than a zero.
    EXPECT_TRUE(last.isEmpty());
    EXPECT_EQ(rawColumn(QStringLiteral("PRAGMA integrity_check")).value(0).toString(),
              QStringLiteral("ok"));

    // Provisioning again keeps the database and what it holds.
    rawExec(QStringLiteral("INSERT INTO Labels (Name) VALUES ('kept')"));
    // The raw connection is closed before provisioning runs again on the same file.
    closeRaw();
    QStringList created;
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
    // An empty list means provisioning found every file in place and created nothing, and the
    // inserted row below shows the data survived.
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Name FROM Labels")),
              QVariantList{QStringLiteral("kept")});
}

TEST_F(SchemaTest, QueriesUseTheirIndexes) {
    db::RecordSet plan;
    struct Case {
        QString sql;
        QString index;
    };
    // Each query is paired with the index name expected to appear in its EXPLAIN QUERY PLAN
    // output.
    const std::vector<Case> cases{
        {QStringLiteral("SELECT ID FROM Labels WHERE Field4='1' AND LogOutTime Is Null "
                        "ORDER BY LogInTime DESC"),
         QStringLiteral("Labels_OpenByCard")},
        {QStringLiteral("SELECT ID FROM Labels WHERE LogOutTime IS NULL AND TypeID = 2"),
         QStringLiteral("Labels_OpenByType")},
        {QStringLiteral("SELECT * FROM qLabelSummaryReport WHERE 1=1 AND LogInTime >= '2024-01-01' "
                        "AND LogInTime <= '2024-01-02 23:59:59'"),
         QStringLiteral("Labels_LogInTime")},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql, &plan).isError());
        QString detail;
        // The detail text of every plan row is joined, because the index can be named in any row
        // of the plan.
        for (int r = 0; r < plan.rowCount(); ++r)
            detail += plan.value(r, QStringLiteral("detail")).toString() + QLatin1Char('\n');
        EXPECT_TRUE(detail.contains(c.index)) << c.sql.toStdString() << "\n"
                                              << detail.toStdString();
    }
}

TEST_F(SchemaTest, VersionZeroGetsBothTablesAndTheVersionRow) {
    ScriptedPrompter prompter;
    // With no Settings table, the delivered file reads as version 0, not as the 0.5 default passed
    // here.
    EXPECT_EQ(db::GetDBSetting(QStringLiteral("DBVersion"), QStringLiteral("0.5")).value.toString(),
              QStringLiteral("0"));
    const db::VersionCheck check = db::CheckDatabaseVersion();
    ASSERT_EQ(check.outcome, db::DbOutcome::Ok) << check.error;
    // The log records both the version required and the version found.
    EXPECT_TRUE(logHas(QStringLiteral("DBRequiredVer=1")));
    EXPECT_TRUE(logHas(QStringLiteral("DBVer=0")));
    EXPECT_EQ(tables(),
              (QStringList{QStringLiteral("LabelTypes"), QStringLiteral("Labels"),
                           QStringLiteral("PredefinedList"), QStringLiteral("Settings")}));
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Description || '=' || \"Value\" FROM Settings")),
              QVariantList{QStringLiteral("DBVersion=1")});
    EXPECT_TRUE(schemaText().contains(QStringLiteral("PredefinedList_RFCardID")));
    // The upgrade from version 0 runs without showing any message.
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The new table takes the card maintenance statements.
    EXPECT_FALSE(
        db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                  "FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                   {3, QStringLiteral("O'Hara"), QStringLiteral("Ann"), QStringLiteral("0042")})
            .isError());
    // 31 characters is one more than LastName takes. SQLite itself doesn't enforce declared
    // lengths, so this error comes from the statement layer, and it names the column.
    const StationError e =
        db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LastName, FirstName) VALUES (?, ?)"),
                   {QString(31, QLatin1Char('x')), QStringLiteral("A")});
    EXPECT_EQ(e.number, db::kErrValueTooLong);
    EXPECT_TRUE(e.description.contains(QStringLiteral("LastName"))) << e;
}

TEST_F(SchemaTest, VersionHalfGetsOnlyTheVersionRowAndVersionOneNothing) {
    // Builds a version 0.5 database by hand: Settings and PredefinedList exist but there is no
    // DBVersion row, and one card row must survive the upgrade.
    ASSERT_TRUE(
        rawExec(QStringLiteral("CREATE TABLE Settings (SettingID INTEGER PRIMARY KEY, "
                               "Description varchar(50) NOT NULL, \"Value\" varchar(255))")));
    ASSERT_TRUE(
        rawExec(QStringLiteral("CREATE TABLE PredefinedList (PredListID INTEGER PRIMARY KEY, "
                               "FirstName varchar(30), LastName varchar(30), "
                               "LabelTypeID integer, RFCardID varchar(15))")));
    ASSERT_TRUE(rawExec(
        QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName) VALUES ('A', 'B')")));
    db::VersionCheck check = db::CheckDatabaseVersion();
    ASSERT_EQ(check.outcome, db::DbOutcome::Ok) << check.error;
    EXPECT_TRUE(logHas(QStringLiteral("DBVer=0.5")));
    EXPECT_EQ(
        rawColumn(QStringLiteral("SELECT \"Value\" FROM Settings WHERE Description = 'DBVersion'")),
        QVariantList{QStringLiteral("1")});
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM PredefinedList")).value(0).toInt(), 1);

    // A second check at version 1 must leave the schema text and the number of Settings rows
    // unchanged.
    const QString before = schemaText();
    const QVariantList rows = rawColumn(QStringLiteral("SELECT COUNT(*) FROM Settings"));
    check = db::CheckDatabaseVersion();
    ASSERT_EQ(check.outcome, db::DbOutcome::Ok) << check.error;
    EXPECT_TRUE(logHas(QStringLiteral("DBVer=1")));
    EXPECT_EQ(schemaText(), before);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Settings")), rows);
}

TEST_F(SchemaTest, VersionThatIsNoNumberIsAnErrorThatNamesIt) {
    ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    // A version value that is no number; the check must fail, quote the value and leave the schema
    // as it was.
    rawExec(
        QStringLiteral("UPDATE Settings SET \"Value\" = 'one' WHERE Description = 'DBVersion'"));
    const QString before = schemaText();
    const db::VersionCheck check = db::CheckDatabaseVersion();
    EXPECT_EQ(check.outcome, db::DbOutcome::Failed);
    EXPECT_EQ(check.error.number, db::kErrTypeMismatch);
    EXPECT_TRUE(check.error.description.contains(QStringLiteral("\"one\""))) << check.error;
    EXPECT_EQ(schemaText(), before);
}

// The file holds nine label types, but only the first seven titles become Label1Title to
// Label7Title. Description1 to Description6 move to Label1Description to Label6Description, and
// DescriptionOther moves to the seventh.
TEST_F(SchemaTest, ConversionTakesSevenOfNineTitlesAndTheDescriptionsOnce) {
    rawExec(QStringLiteral("INSERT INTO LabelTypes (Description) VALUES ('Eighth')"));
    rawExec(QStringLiteral("INSERT INTO LabelTypes (Description) VALUES ('Ninth')"));
    // The doubled quote is SQL escaping; the accented title with its apostrophe checks that the
    // text is copied unchanged.
    rawExec(QStringLiteral("UPDATE LabelTypes SET Description = 'Caf\u00e9 O''Neil' WHERE ID = 1"));
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE(
            SaveSetting(QStringLiteral("Description%1").arg(n), QStringLiteral("d%1").arg(n)));
    ASSERT_TRUE(SaveSetting(QStringLiteral("DescriptionOther"), QStringLiteral("other")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label8Title"), QStringLiteral("untouched")));

    ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    const QStringList expected{QStringLiteral("Caf\u00e9 O'Neil"),
                               QStringLiteral("Contractor"),
                               QStringLiteral("Vendor"),
                               QStringLiteral("Employee"),
                               QStringLiteral("Delivery"),
                               QStringLiteral("Interview"),
                               QStringLiteral("Guest")};
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(GetSetting(QStringLiteral("Label%1Title").arg(n)), expected.at(n - 1));
        EXPECT_EQ(GetSetting(QStringLiteral("Label%1Description").arg(n)),
                  n == 7 ? QStringLiteral("other") : QStringLiteral("d%1").arg(n));
    }
    EXPECT_EQ(GetSetting(QStringLiteral("Label8Title")), QStringLiteral("untouched"));
    // Conversion1Date is the marker that the conversion has run.
    EXPECT_EQ(GetSetting(QStringLiteral("Conversion1Date")), generalDate(clock.now()));

    // Once done, the conversion waits until its marker is removed.
    rawExec(QStringLiteral("UPDATE LabelTypes SET Description = 'Changed' WHERE ID = 2"));
    ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    EXPECT_EQ(GetSetting(QStringLiteral("Label2Title")), QStringLiteral("Contractor"));
    ASSERT_TRUE(DeleteSetting(QStringLiteral("Conversion1Date")));
    ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    EXPECT_EQ(GetSetting(QStringLiteral("Label2Title")), QStringLiteral("Changed"));
}

class DBSettingFailureTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // Only the station folder exists; no database file is created here.
        ASSERT_TRUE(QDir().mkpath(stationDir()));
    }
    void TearDown() override {
        // The version check may have opened a connection, so it is released before the base
        // teardown.
        db::ReleaseConnection();
        StationTest::TearDown();
    }
    ScriptedPrompter prompter;
};

TEST_F(DBSettingFailureTest, MissingDatabaseShowsTheLocateMessageWritesAppPathAndQuits) {
    // Before the conversion and after it, start-up ends the same way.
    const bool converted[] = {false, true};
    for (const bool done : converted) {
        if (done) {
            ASSERT_TRUE(SaveSetting(QStringLiteral("Conversion1Date"), QStringLiteral("x")));
        }
        prompter.messages.clear();
        // AppPath is emptied on every pass, so reading it back as the station folder shows that
        // this failure path writes it.
        ASSERT_TRUE(SaveSetting(QStringLiteral("AppPath"), QString()));
        EXPECT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::MustQuit);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(
            prompter.messages.at(0).text,
            QStringLiteral("An error occured when trying to locate the Dravik database file. "
                           "This program will close.\nRestart the program to reset the path to "
                           "the database.\n\nThe database file %1orvsecuritybe.mdb does not "
                           "exist.")
                .arg(stationDir()));
        EXPECT_EQ(prompter.messages.at(0).code, 16);
        EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Zelkora"));
        EXPECT_TRUE(prompter.messages.at(0).owned);
        EXPECT_EQ(GetSetting(QStringLiteral("AppPath")), stationDir());
        // The failed check doesn't create the missing database file.
        EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral("orvsecuritybe.mdb")));
    }
    // The failure leaves the conversion marker in place.
    EXPECT_EQ(GetSetting(QStringLiteral("Conversion1Date")), QStringLiteral("x"));
}

TEST_F(DBSettingFailureTest, OtherErrorsShowNumberAndDescriptionAndQuit) {
    // 4096 bytes of 'x' is not a valid SQLite file, so reading a setting fails with an error other
    // than a missing file.
    writeFile(stationDir() + QStringLiteral("orvsecuritybe.mdb"), QByteArray(4096, 'x'));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Conversion1Date"), QStringLiteral("x")));
    const db::DBSettingResult result =
        db::GetDBSetting(QStringLiteral("DBVersion"), QStringLiteral("0.5"));
    EXPECT_EQ(result.outcome, db::DbOutcome::MustQuit);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.startsWith(
        QStringLiteral("An error occured. \nError : 3343\nDescription : The file ")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(prompter.messages.at(0).code, 0);
    // Unlike the missing-file case, this path leaves AppPath unwritten.
    EXPECT_TRUE(GetSetting(QStringLiteral("AppPath")).isEmpty());
}

} // namespace
} // namespace zelkora::test
