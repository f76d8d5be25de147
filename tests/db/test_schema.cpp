#include "db/accessdatabase.h"
#include "db/schema.h"
#include "dbtestsupport.h"
#include "foundation/log.h"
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
        writeFile(LogFilePath(), {}); // the marker that switches file logging on
        ASSERT_TRUE(StartLog());
    }
    void TearDown() override {
        ResetLog();
        DatabaseTest::TearDown();
    }
    QStringList logLines() const {
        return QString::fromUtf8(readFile(LogFilePath())).split(QStringLiteral("\r\n"));
    }
    bool logHas(const QString& prefix) const {
        for (const QString& line : logLines()) {
            if (line.startsWith(QLatin1Char('"') + prefix + QLatin1Char(',')))
                return true;
        }
        return false;
    }
    QStringList tables() {
        QStringList names;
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
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0))};
};

TEST_F(SchemaTest, DeliveredDatabaseIsPrivateJournaledAndComplete) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(rawColumn(QStringLiteral("PRAGMA journal_mode")).value(0).toString(),
              QStringLiteral("wal"));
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
    EXPECT_TRUE(last.isEmpty());
    EXPECT_EQ(rawColumn(QStringLiteral("PRAGMA integrity_check")).value(0).toString(),
              QStringLiteral("ok"));

    // Provisioning again keeps the database and what it holds.
    rawExec(QStringLiteral("INSERT INTO Labels (Name) VALUES ('kept')"));
    closeRaw();
    QStringList created;
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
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
        for (int r = 0; r < plan.rowCount(); ++r)
            detail += plan.value(r, QStringLiteral("detail")).toString() + QLatin1Char('\n');
        EXPECT_TRUE(detail.contains(c.index)) << c.sql.toStdString() << "\n"
                                              << detail.toStdString();
    }
}

TEST_F(SchemaTest, VersionZeroGetsBothTablesAndTheVersionRow) {
    ScriptedPrompter prompter;
    EXPECT_EQ(db::GetDBSetting(QStringLiteral("DBVersion"), QStringLiteral("0.5")).value.toString(),
              QStringLiteral("0"));
    const db::VersionCheck check = db::CheckDatabaseVersion();
    ASSERT_EQ(check.outcome, db::DbOutcome::Ok) << check.error;
    EXPECT_TRUE(logHas(QStringLiteral("DBRequiredVer=1")));
    EXPECT_TRUE(logHas(QStringLiteral("DBVer=0")));
    EXPECT_EQ(tables(),
              (QStringList{QStringLiteral("LabelTypes"), QStringLiteral("Labels"),
                           QStringLiteral("PredefinedList"), QStringLiteral("Settings")}));
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Description || '=' || \"Value\" FROM Settings")),
              QVariantList{QStringLiteral("DBVersion=1")});
    EXPECT_TRUE(schemaText().contains(QStringLiteral("PredefinedList_RFCardID")));
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The new table takes the card maintenance statements.
    EXPECT_FALSE(
        db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                  "FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                   {3, QStringLiteral("O'Hara"), QStringLiteral("Ann"), QStringLiteral("0042")})
            .isError());
    const StationError e =
        db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LastName, FirstName) VALUES (?, ?)"),
                   {QString(31, QLatin1Char('x')), QStringLiteral("A")});
    EXPECT_EQ(e.number, db::kErrValueTooLong);
    EXPECT_TRUE(e.description.contains(QStringLiteral("LastName"))) << e;
}

TEST_F(SchemaTest, VersionZeroWithTheCardTableLeftCreatesOnlyWhatIsMissing) {
    // A Settings table dropped by hand while the registered cards remain.
    ASSERT_TRUE(rawExec(QStringLiteral("CREATE TABLE PredefinedList (PredListID integer PRIMARY "
                                       "KEY, FirstName text, LastName text, LabelTypeID integer, "
                                       "RFCardID text)")));
    ASSERT_TRUE(rawExec(QStringLiteral("INSERT INTO PredefinedList (LastName, RFCardID) VALUES "
                                       "('Okafor', '1234567890')")));
    ScriptedPrompter prompter;
    const db::VersionCheck check = db::CheckDatabaseVersion();
    ASSERT_EQ(check.outcome, db::DbOutcome::Ok) << check.error;
    EXPECT_TRUE(tables().contains(QStringLiteral("Settings")));
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT LastName FROM PredefinedList")),
              QVariantList{QStringLiteral("Okafor")});
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT \"Value\" FROM Settings WHERE Description = "
                                       "'DBVersion'")),
              QVariantList{QStringLiteral("1")});
}

TEST_F(SchemaTest, VersionHalfGetsOnlyTheVersionRowAndVersionOneNothing) {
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
    rawExec(
        QStringLiteral("UPDATE Settings SET \"Value\" = 'one' WHERE Description = 'DBVersion'"));
    const QString before = schemaText();
    const db::VersionCheck check = db::CheckDatabaseVersion();
    EXPECT_EQ(check.outcome, db::DbOutcome::Failed);
    EXPECT_EQ(check.error.number, db::kErrTypeMismatch);
    EXPECT_TRUE(check.error.description.contains(QStringLiteral("\"one\""))) << check.error;
    EXPECT_EQ(schemaText(), before);
}

} // namespace
} // namespace zelkora::test
