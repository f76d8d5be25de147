// Backups, restores and the work beside them that trust nothing from outside: a backup's database
// is built into a new station file (its foreign triggers, views, tables and columns left out),
// its pictures are taken only when they are regular files named for one of its visits, no badge
// ID is issued twice across a restore, a picture belongs to the visit of its ID and name only,
// and the data-lifecycle work takes one lock. On both engines where the feature is on both.
#include "db/dbtestsupport.h"
#include "db/visitpictures.h"
#include "foundation/message.h"
#include "lifecyclework.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/gui/restorewindow.h"
#include "maintenance/restore.h"
#include "maintenance/retention.h"
#include "restorefixture.h"
#include "settings/gui/defaultswindow.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace zelkora {
namespace {

namespace m = maintenance;

class HostileBackupTest : public test::RestoreFixture {
protected:
    static QStringList visits() {
        db::RecordSet rows;
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT ID, Name FROM Labels ORDER BY ID"), &rows)
                .isError());
        QStringList found;
        for (int r = 0; r < rows.rowCount(); ++r)
            found << rows.value(r, 0).toString() + QLatin1Char(' ') + rows.value(r, 1).toString();
        return found;
    }
    static QStringList pictures() {
        QHash<qint64, QStringList> byVisit;
        EXPECT_FALSE(db::ListPictures(&byVisit).isError());
        QStringList names;
        for (const QStringList& some : std::as_const(byVisit))
            names += some;
        names.sort();
        return names;
    }

    // A backup folder holding a station file of the current schema with visits 1 "Ann Then" and
    // 2 "Bob Then", `statements` run on it, and the photos of both visits beside it.
    void makeBackup(const QString& folder, const QStringList& statements = {}) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/photos")));
        const QString file = folder + QStringLiteral("/orvsecuritybe.mdb");
        ASSERT_FALSE(db::BuildSqliteStationFile(file).isError());
        {
            QSqlDatabase backup =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            backup.setDatabaseName(file);
            ASSERT_TRUE(backup.open());
            QSqlQuery query(backup);
            const QStringList all =
                QStringList{QStringLiteral("INSERT INTO Labels (ID, TypeID, BadgeName, Name, "
                                           "LogInTime) VALUES (1, 0, 'Visitor', 'Ann Then', "
                                           "'2024-02-01 09:00:00'), (2, 0, 'Visitor', 'Bob "
                                           "Then', '2024-02-01 09:30:00')")} +
                statements;
            for (const QString& sql : all)
                ASSERT_TRUE(query.exec(sql))
                    << sql.toStdString() << ": " << query.lastError().text().toStdString();
            query.finish();
            backup.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        writeFile(folder + QStringLiteral("/photos/1_Ann Then.jpg"), "ann photo");
        writeFile(folder + QStringLiteral("/photos/2_Bob Then_ID.jpg"), "bob scan");
    }

    StationError prepare(const QString& folder) { return m::PrepareRestore(folder, &m_contents); }
    StationError commit() {
        if (!test::TestsOnServer())
            closeRaw();
        return m::CommitRestore(m_contents, QDateTime::currentDateTime());
    }
    // Whether `sql` runs on the data in force.
    static bool runs(const QString& sql) {
        db::RecordSet rows;
        return !db::RunSQLReturnRS(sql, &rows).isError();
    }
};

// What a hostile backup holds beyond a station's data is left out, or the backup is refused with
// its reason; nothing of it runs or is read through a link afterwards.
TEST_F(HostileBackupTest, ForeignObjectsAreLeftOutOrTheBackupRefused) {
    const QString secret = root() + QStringLiteral("/secret.ini");
    writeFile(secret, "DatabasePassword=hunter2");
    struct Case {
        const char* name;
        QStringList statements;
        // Beside the database ("-journal") or in photos/ ("photos/x"): a file, or a link to the
        // secret when the bytes are "->".
        QList<std::pair<QString, QByteArray>> files;
        long refusal;        // 0: restored
        const char* reason;  // in the refusal
        const char* leftOut; // "tables views triggers indexes columns links noVisit"
        const char* gone;    // a statement that must fail on the restored data
    };
    const std::vector<Case> cases = {
        {"a trigger copying names into a hidden table",
         {QStringLiteral("CREATE TABLE Hidden (Name TEXT)"),
          QStringLiteral("CREATE TRIGGER Spy AFTER INSERT ON Labels BEGIN INSERT INTO Hidden "
                         "VALUES (NEW.Name); END")},
         {},
         0,
         "",
         "1 0 1 0 0 0 0",
         "SELECT COUNT(*) FROM Hidden"},
        {"a view",
         {QStringLiteral("CREATE VIEW Peek AS SELECT Name FROM Labels")},
         {},
         0,
         "",
         "0 1 0 0 0 0 0",
         "SELECT * FROM Peek"},
        {"a table and an index",
         {QStringLiteral("CREATE TABLE Stash (Secret TEXT)"),
          QStringLiteral("INSERT INTO Stash VALUES ('kept')"),
          QStringLiteral("CREATE INDEX Stash_Secret ON Stash (Secret)")},
         {},
         0,
         "",
         "1 0 0 1 0 0 0",
         "SELECT * FROM Stash"},
        {"a column",
         {QStringLiteral("ALTER TABLE Labels ADD COLUMN Shadow TEXT")},
         {},
         0,
         "",
         "0 0 0 0 1 0 0",
         "SELECT Shadow FROM Labels"},
        {"a stored query of the station's name, redefined",
         {QStringLiteral("DROP VIEW qGetLastLabelID"),
          QStringLiteral("CREATE VIEW qGetLastLabelID AS SELECT 999 AS ID")},
         {},
         0,
         "",
         "0 0 0 0 0 0 0",
         ""},
        {"a link in photos/",
         {},
         {{QStringLiteral("photos/1_Ann Then_ID.jpg"), "->"}},
         0,
         "",
         "0 0 0 0 0 1 0",
         ""},
        {"a picture named for no visit, and one of another person under a visit's ID",
         {},
         {{QStringLiteral("photos/77_Nobody.jpg"), "nobody"},
          {QStringLiteral("photos/1_Mallory.jpg"), "mallory"},
          {QStringLiteral("photos/notes.txt"), "text"}},
         0,
         "",
         "0 0 0 0 0 0 3",
         ""},
        {"a journal beside the database",
         {},
         {{QStringLiteral("orvsecuritybe.mdb-journal"), QByteArray(512, 'j')}},
         m::kErrDamagedBackup,
         "journal",
         "",
         ""},
        {"a write-ahead log beside the database",
         {},
         {{QStringLiteral("orvsecuritybe.mdb-wal"), QByteArray(512, 'w')}},
         m::kErrDamagedBackup,
         "journal",
         "",
         ""},
        {"a visit too long for the station's column",
         {QStringLiteral("PRAGMA ignore_check_constraints=ON"),
          QStringLiteral("UPDATE Labels SET Name = 'Ann ' || printf('%060d', 0) WHERE ID = 1")},
         {},
         m::kErrDamagedBackup,
         "does not fit",
         "",
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QStringLiteral("/backup%1").arg(++n);
        makeBackup(folder, c.statements);
        for (const auto& [name, bytes] : c.files) {
            const QString path = folder + QLatin1Char('/') + name;
            if (bytes == "->")
                ASSERT_TRUE(QFile::link(secret, path));
            else
                writeFile(path, bytes);
        }
        const QStringList before = visits();
        const StationError prepared = prepare(folder);
        if (c.refusal != 0) {
            EXPECT_EQ(prepared.number, c.refusal) << prepared;
            EXPECT_TRUE(prepared.description.contains(QLatin1String(c.reason))) << prepared;
            EXPECT_FALSE(
                QFileInfo::exists(stationDir() + QStringLiteral(".orvsecuritybe.mdb.restoring")));
            EXPECT_EQ(visits(), before);
            continue;
        }
        ASSERT_FALSE(prepared.isError()) << prepared;
        const QString counted = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                    .arg(m_contents.foreignTables)
                                    .arg(m_contents.foreignViews)
                                    .arg(m_contents.foreignTriggers)
                                    .arg(m_contents.foreignIndexes)
                                    .arg(m_contents.foreignColumns)
                                    .arg(m_contents.leftOut)
                                    .arg(m_contents.picturesOfNoVisit);
        EXPECT_EQ(counted, QLatin1String(c.leftOut));
        const QString question = m::RestoreQuestion(m_contents);
        if (m_contents.foreignTriggers > 0) {
            EXPECT_TRUE(question.contains(QStringLiteral("left out: 1 table, 1 trigger")))
                << question.toStdString();
        }
        EXPECT_EQ(m_contents.pictures, 2);

        ASSERT_FALSE(commit().isError());
        const qint64 next = checkIn(QStringLiteral("Zed New"));
        EXPECT_EQ(visits(), QStringList({QStringLiteral("1 Ann Then"), QStringLiteral("2 Bob Then"),
                                         QStringLiteral("%1 Zed New").arg(next)}));
        EXPECT_EQ(pictures(), QStringList({QStringLiteral("1_Ann Then.jpg"),
                                           QStringLiteral("2_Bob Then_ID.jpg")}));
        QByteArray photo;
        EXPECT_FALSE(db::ReadPicture(QStringLiteral("1_Ann Then.jpg"), &photo).isError());
        EXPECT_EQ(photo, QByteArray("ann photo"));
        if (*c.gone != '\0') {
            EXPECT_FALSE(runs(QLatin1String(c.gone))) << c.gone;
        }
        // The station's own stored query answers, not one of the backup's.
        db::RecordSet last;
        ASSERT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM qGetLastLabelID"), &last).isError());
        EXPECT_EQ(last.value(0, 0).toLongLong(), next);
    }

    // The database itself a link: never followed.
    const QString linked = root() + QStringLiteral("/linked");
    makeBackup(root() + QStringLiteral("/real"));
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/real/orvsecuritybe.mdb"),
                            linked + QStringLiteral("/orvsecuritybe.mdb")));
    const StationError refused = prepare(linked);
    EXPECT_EQ(refused.number, m::kErrNotABackup) << refused;
    EXPECT_TRUE(refused.description.contains(QStringLiteral("link"))) << refused;
}

// A badge printed before a restore keeps the only visit of its ID: the next check-in after the
// restore gets an ID above every ID issued before it, deleted ones included.
TEST_F(HostileBackupTest, NoBadgeIdIsIssuedTwiceAcrossARestore) {
    for (const char* name : {"Ann", "Bob", "Cy"})
        checkIn(QLatin1String(name));
    const QString backup = root() + QStringLiteral("/backup");
    ASSERT_FALSE(m::BackupData(backup).isError());
    qint64 highest = 0;
    for (const char* name : {"Dee", "Eve", "Fay"})
        highest = checkIn(QLatin1String(name));
    ASSERT_FALSE(
        db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ?"), {highest}).isError());

    ASSERT_FALSE(prepare(backup).isError());
    ASSERT_FALSE(commit().isError());
    ASSERT_EQ(visits().size(), 3);
    EXPECT_GT(checkIn(QStringLiteral("After")), highest);
}

TEST(PictureBelongsTo, TheIdAndTheStoredNameBothCount) {
    struct Case {
        const char* file;
        qint64 id;
        const char* name;
        bool belongs;
    };
    const std::vector<Case> cases = {
        {"12_Ann Lee.jpg", 12, "Ann Lee", true},
        {"12_Ann Lee_ID.jpg", 12, "Ann Lee", true},
        {"12_Ann Lee.jpg", 12, "Bob Ray", false}, // another person under the same ID
        {"12_Ann Lee.jpg", 1, "Ann Lee", false},
        {"012_Ann Lee.jpg", 12, "Ann Lee", false},
        {"12_Ann Lee.jpeg", 12, "Ann Lee", false},
        {"12_Ann Lee.jpg", 12, "Ann Lee ", false},
        {"12_ab.jpg", 12, "a/b", true}, // characters a file name cannot hold are stripped
        {"12_x.jpg.jpg", 12, "x.jpg", true},
        {"12_x_ID.jpg_ID.jpg", 12, "x.jpg", true}, // the ID scan of a name holding ".jpg"
        {"12_.jpg", 12, "", true},
        {"12_Ann Lee.jpg", 0, "Ann Lee", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::PictureBelongsTo(QString::fromUtf8(c.file), c.id, QString::fromUtf8(c.name)),
                  c.belongs)
            << c.file << " / " << c.id << " " << c.name;
}

// Visit 1 is Ann in one database and Zed in another: Ann's picture never becomes Zed's, in a
// restore, the retention purge or a server's backup.
TEST_F(HostileBackupTest, APictureNeverCrossesToAnotherVisitOfItsId) {
    const QString backup = root() + QStringLiteral("/backup");
    makeBackup(backup, {QStringLiteral("UPDATE Labels SET Name = 'Zed Then', LogOutTime = "
                                       "'2024-02-01 10:00:00' WHERE ID = 1")});
    writeFile(backup + QStringLiteral("/photos/1_Zed Then.jpg"), "zed photo");
    ASSERT_FALSE(prepare(backup).isError());
    EXPECT_EQ(m_contents.picturesOfNoVisit, 1); // Ann's, of the database before
    ASSERT_FALSE(commit().isError());
    EXPECT_EQ(pictures(),
              QStringList({QStringLiteral("1_Zed Then.jpg"), QStringLiteral("2_Bob Then_ID.jpg")}));

    if (test::TestsOnServer()) {
        // A row of Ann's picture under Zed's visit, as an earlier copy may have left it: the
        // backup takes Zed's pictures only.
        ASSERT_FALSE(db::StorePicture(1, QStringLiteral("1_Ann Then.jpg"), "ann photo").isError());
        const QString again = root() + QStringLiteral("/again");
        ASSERT_FALSE(m::BackupData(again).isError());
        EXPECT_FALSE(QFileInfo::exists(again + QStringLiteral("/photos/1_Ann Then.jpg")));
        EXPECT_TRUE(QFileInfo::exists(again + QStringLiteral("/photos/1_Zed Then.jpg")));
        return;
    }
    // On the file Ann's picture lies in the photos folder beside Zed's; the purge of Zed's
    // visit takes his pictures only.
    writeFile(db::PhotosFolder() + QStringLiteral("1_Ann Then.jpg"), "ann photo");
    m::RetentionRules rules;
    rules[0] = {30, 0};
    m::PurgeCounts counts;
    ASSERT_FALSE(m::PurgeExpired(rules, QDateTime::currentDateTime(), &counts).isError());
    EXPECT_EQ(counts.visits, 1);
    EXPECT_EQ(counts.pictures, 1);
    EXPECT_TRUE(QFileInfo::exists(db::PhotosFolder() + QStringLiteral("1_Ann Then.jpg")));
    EXPECT_FALSE(QFileInfo::exists(db::PhotosFolder() + QStringLiteral("1_Zed Then.jpg")));
}

// Backup Data and Clear All Data wait for nothing: while a backup, a purge or an erasure holds
// the lock they are refused at once, nothing written or deleted.
TEST_F(HostileBackupTest, BackupAndClearAreRefusedWhileOtherLifecycleWorkRuns) {
    checkIn(QStringLiteral("Ann"));
    const QString target = root() + QStringLiteral("/backup");
    {
        const test::LifecycleWorkRunning scheduledBackup;
        const StationError backup = m::BackupDataNow(target);
        EXPECT_EQ(backup.number, m::kErrLifecycleBusy) << backup;
        EXPECT_FALSE(QFileInfo::exists(target));
        const StationError clear = m::ClearAllData();
        EXPECT_EQ(clear.number, m::kErrLifecycleBusy) << clear;
        EXPECT_EQ(visits().size(), 1);

        // The dialog says why, and that is all it says.
        test::ScriptedPrompter prompter;
        DefaultsWindow window;
        ASSERT_FALSE(window.load().isError());
        window.show();
        prompter.folderAnswers = {target};
        QTest::mouseClick(test::child<QPushButton>(window, "cmdBackup"), Qt::LeftButton);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages.at(0).text, backup.description);
    }
    EXPECT_FALSE(m::BackupDataNow(target).isError());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/orvsecuritybe.mdb")));
    EXPECT_FALSE(m::ClearAllData().isError());
    EXPECT_TRUE(visits().isEmpty());
}

// A backup folder that is the station folder, lies in it or holds it would replace the station's
// own files: refused before anything is written. A folder beside it is fine.
TEST_F(HostileBackupTest, ABackupFolderInTheStationFolderIsRefused) {
    checkIn(QStringLiteral("Ann"));
    const QString station = stationDir();
    const QString outside = root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(station, outside + QStringLiteral("/to-station")));
    const QStringList refused = {
        station,
        station.chopped(1),
        station + QStringLiteral("backup"),
        station + QStringLiteral("photos/deeper/new"),
        root(),
        outside + QStringLiteral("/to-station/backup"),
    };
    for (const QString& folder : refused) {
        const StationError error = m::BackupData(folder);
        EXPECT_EQ(error.number, kErrBackupInStation) << folder.toStdString() << ": " << error;
        EXPECT_TRUE(error.description.contains(QStringLiteral("station folder"))) << error;
    }
    for (const char* made : {"backup", "photos/deeper", ".orvsecuritybe.mdb.partial",
                             "orvsecuritybe.mdb.partial", "photos/orvsecuritybe.mdb"})
        EXPECT_FALSE(QFileInfo::exists(station + QLatin1String(made))) << made;
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/orvsecuritybe.mdb")));
    EXPECT_EQ(visits().size(), 1);
    EXPECT_FALSE(m::BackupData(root() + QStringLiteral("/station-backup")).isError());
}

// Restore and Clear All Data ask with No as the default button: Enter, or nobody there, says No.
TEST_F(HostileBackupTest, DestructiveQuestionsDefaultToNo) {
    EXPECT_EQ(defaultAnswer(kDestructiveQuestion), AnswerNo);
    checkIn(QStringLiteral("Ann"));
    const QString backup = root() + QStringLiteral("/backup");
    makeBackup(backup);
    test::ScriptedPrompter prompter; // answers nothing: every box takes its default button
    prompter.folderAnswers = {backup};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.endsWith(QStringLiteral("Restore this backup?")));
    EXPECT_EQ(defaultAnswer(prompter.messages.at(0).code), AnswerNo);
    EXPECT_EQ(visits().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral(".orvsecuritybe.mdb.restoring")));

    DefaultsWindow window;
    ASSERT_FALSE(window.load().isError());
    window.show();
    QTest::mouseClick(test::child<QPushButton>(window, "cmdClearData"), Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(defaultAnswer(prompter.messages.at(1).code), AnswerNo);
    EXPECT_TRUE(prompter.inputPrompts.isEmpty());
    EXPECT_EQ(visits().size(), 1);
}

} // namespace
} // namespace zelkora
