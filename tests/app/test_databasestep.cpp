/*
 * Tests start-up's database step, BringDatabaseUpToDate, against a test database and the settings
 * store. One case follows the conversion: LabelTypes descriptions become Label1Title to
 * Label7Title, and DescriptionN settings become LabelNDescription, with Conversion1Date stamped
 * from a fixed clock as the run-once marker. The other cases break the database and check that
 * exactly one message is shown, that the step returns false, and what happens to AppPath.
 */
#include "app/startup.h"
#include "db/accessdatabase.h"
#include "db/dbtestsupport.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "util/dates.h"

#include <QDir>
#include <QFileInfo>

namespace zelkora::test {
namespace {

// Start-up's database step: the one-time label-type conversion, then the schema version, and the
// messages that end start-up when either fails.
class DatabaseStepTest : public DatabaseTest {
protected:
    // A fixed clock lets Conversion1Date be compared with generalDate of the same instant.
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0))};
};

TEST_F(DatabaseStepTest, ConversionTakesSevenOfNineTitlesAndTheDescriptionsOnce) {
    // Two more rows make nine label types, but only IDs 1 to 7 become titles, and Label8Title
    // keeps its earlier value.
    rawExec(QStringLiteral("INSERT INTO LabelTypes (Description) VALUES ('Eighth')"));
    rawExec(QStringLiteral("INSERT INTO LabelTypes (Description) VALUES ('Ninth')"));
    // The doubled quote is SQL escaping, so the title must come out with one apostrophe and the
    // accented letter intact.
    rawExec(QStringLiteral("UPDATE LabelTypes SET Description = 'Caf\u00e9 O''Neil' WHERE ID = 1"));
    // Description1 to Description6 become Label1Description to Label6Description. DescriptionOther
    // below becomes Label7Description.
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE(
            SaveSetting(QStringLiteral("Description%1").arg(n), QStringLiteral("d%1").arg(n)));
    ASSERT_TRUE(SaveSetting(QStringLiteral("DescriptionOther"), QStringLiteral("other")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label8Title"), QStringLiteral("untouched")));

    ASSERT_TRUE(BringDatabaseUpToDate());
    // Row 1's text was set above. The other six are what the test database already holds.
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
    EXPECT_EQ(GetSetting(QStringLiteral("Conversion1Date")), generalDate(clock.now()));

    // Once done, the conversion waits until its marker is removed.
    rawExec(QStringLiteral("UPDATE LabelTypes SET Description = 'Changed' WHERE ID = 2"));
    ASSERT_TRUE(BringDatabaseUpToDate());
    EXPECT_EQ(GetSetting(QStringLiteral("Label2Title")), QStringLiteral("Contractor"));
    ASSERT_TRUE(DeleteSetting(QStringLiteral("Conversion1Date")));
    ASSERT_TRUE(BringDatabaseUpToDate());
    EXPECT_EQ(GetSetting(QStringLiteral("Label2Title")), QStringLiteral("Changed"));
}

// A station without a usable database: start-up tells why and ends.
class DBSettingFailureTest : public EmptyStationTest {
protected:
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
        // An empty AppPath makes start-up look in the station directory and write that directory
        // back after failing.
        ASSERT_TRUE(SaveSetting(QStringLiteral("AppPath"), QString()));
        // The step returns false for both marker states.
        EXPECT_FALSE(BringDatabaseUpToDate());
        ASSERT_EQ(prompter.messages.size(), 1);
        // The station directory is followed directly by the file name, so stationDir() ends with a
        // separator.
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
        // The failed step does not create the database file.
        EXPECT_FALSE(QFileInfo::exists(databasePath()));
    }
    // The failures leave an existing conversion marker untouched.
    EXPECT_EQ(GetSetting(QStringLiteral("Conversion1Date")), QStringLiteral("x"));
}

TEST_F(DBSettingFailureTest, OtherErrorsShowNumberAndDescriptionAndQuit) {
    // A file of 4096 'x' bytes exists but is not a database, which gives a different error from a
    // missing file.
    writeFile(databasePath(), QByteArray(4096, 'x'));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Conversion1Date"), QStringLiteral("x")));
    EXPECT_FALSE(BringDatabaseUpToDate());
    ASSERT_EQ(prompter.messages.size(), 1);
    // This message starts with the error number and description and carries code 0, not the
    // missing-file code 16.
    EXPECT_TRUE(prompter.messages.at(0).text.startsWith(
        QStringLiteral("An error occured. \nError : 3343\nDescription : The file ")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(prompter.messages.at(0).code, 0);
    // On this path AppPath is not written.
    EXPECT_TRUE(GetSetting(QStringLiteral("AppPath")).isEmpty());
}

} // namespace
} // namespace zelkora::test
