/*
 * Tests the backup of a site's data into a folder holding a SQLite database file and a photos
 * folder, both on the station's own file and on a server shared by desks. Another desk is a
 * thread, and the data layer gives it its own connection. The tests check the backup's rows,
 * column types and pictures, and what the restore's preparation reads from it. On the server, they
 * also check that the file's ID sequence continues past the server's IDs and that a transaction
 * committed mid-read is left out whole but picked up by the next backup. Further cases: a cancel
 * keeps the earlier file, two desks on one schedule make one dated backup, and rotation removes
 * only folders carrying this site's tag.
 */
#include "db/dbtestsupport.h"
#include "db/sitelock.h"
#include "db/visitpictures.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/restore.h"
#include "maintenance/scheduledbackup.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::DatabaseTest;
using test::TestsOnServer;

// The backup of a desk's data, on the station's file and on a server shared by several desks.
// A second desk of the site is a thread of this program: the data layer gives it a connection of
// its own, as another desk's is.
class ServerBackupTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Every test starts from a database whose version check passes; the first test later
        // expects the backup's DBVersion setting to read 1.
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    }

    // Runs `work` at another desk and hands back its result.
    template <class Work>
    static auto atOtherDesk(Work work) {
        // `work` is captured by reference, which holds because the thread is joined before this
        // function returns. The return type follows whatever `work()` returns, usually a
        // StationError.
        std::packaged_task<decltype(work())()> task([&work] {
            auto result = work();
            // The connection the data layer opened for this thread is let go before the thread
            // ends, so it never outlives its desk.
            db::ReleaseConnection();
            return result;
        });
        // The future must be taken before the task is moved into the thread; a moved-from
        // packaged_task has no shared state to give one.
        auto result = task.get_future();
        std::thread desk(std::move(task));
        desk.join();
        // get() hands back the value, or rethrows any exception `work` threw on the other thread.
        return result.get();
    }

    // `out` and `card` default to a null QVariant, which binds as NULL and leaves the visit open
    // and without a card. The new ID is read back as MAX(ID) on the same connection, so inside a
    // transaction it sees that transaction's own insert.
    static qint64 visit(const QString& name, const QString& in, const QVariant& out = {},
                        const QVariant& card = {}) {
        EXPECT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, LogOutTime, Field4) VALUES (2, "
                                               "'Visitor', ?, ?, ?, ?)"),
                                {name, in, out, card})
                         .isError());
        db::RecordSet id;
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT MAX(ID) FROM Labels"), &id).isError());
        return id.value(0, 0).toLongLong();
    }

    // The rows of `sql` in the SQLite file `path`, each row's values joined by "|".
    static QStringList rowsIn(const QString& path, const QString& sql) {
        QStringList rows;
        {
            // The inner scope destroys the QSqlDatabase and QSqlQuery handles before
            // removeDatabase; otherwise Qt reports the "backup" connection as still in use.
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            file.setDatabaseName(path);
            EXPECT_TRUE(file.open());
            QSqlQuery query(file);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next()) {
                QStringList values;
                for (int c = 0; c < query.record().count(); ++c)
                    values << (query.isNull(c) ? QStringLiteral("NULL")
                                               : query.value(c).toString());
                rows << values.join(QLatin1Char('|'));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        return rows;
    }

    QString backupFile(const QString& folder) const {
        return folder + QStringLiteral("/orvsecuritybe.mdb");
    }
};

TEST_F(ServerBackupTest, BackupHoldsTheSitesVisitsCardsSettingsAndPicturesAndRestores) {
    const qint64 ann = visit(QStringLiteral("Ann Lee"), QStringLiteral("2026-03-10 09:00:00"),
                             QStringLiteral("2026-03-10 10:30:00"));
    // This visit is deleted below, so the IDs have a gap between Ann and Bob that the backup must
    // keep as it is.
    const qint64 gone = visit(QStringLiteral("Gone"), QStringLiteral("2026-03-10 09:10:00"));
    const qint64 bob = visit(QStringLiteral("Bob Roe"), QStringLiteral("2026-03-10 11:00:00"), {},
                             QStringLiteral("C-77"));
    // A hole in the IDs: the backup keeps every visit's own.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ?"), {gone}).isError());
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName, "
                                           "LabelTypeID, RFCardID) VALUES ('Cy', 'Dee', 3, "
                                           "'C-77')"))
                     .isError());
    ASSERT_FALSE(db::RunSQL(QStringLiteral("UPDATE LabelTypes SET Description = 'Auditor' WHERE "
                                           "ID = 7"))
                     .isError());
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES "
                                           "('SiteName', 'North gate')"))
                     .isError());
    // The explicit length keeps the bytes after the embedded zero byte; a constructor given only
    // the pointer would stop at that zero.
    const QByteArray photo("\xff\xd8 photo of Ann \x00 end", 22);
    ASSERT_FALSE(db::StorePicture(ann, QStringLiteral("%1_Ann Lee.jpg").arg(ann), photo).isError());
    ASSERT_FALSE(
        db::StorePicture(bob, QStringLiteral("%1_Bob Roe_ID.jpg").arg(bob), "scan").isError());
    // On the server, the planted name tries to write outside the photos folder, and the stale desk
    // file would show up in the checks if the backup copied it instead of the server's data.
    if (TestsOnServer()) {
        // A name planted on the server that would leave the backup's folder.
        ASSERT_TRUE(rawExec(QStringLiteral("INSERT INTO VisitPictures (VisitID, FileName, Picture) "
                                           "VALUES (%1, '%1_/../../escaped.jpg', 'x')")
                                .arg(ann)));
        // The desk's own file left by the move to the server is no longer the site's data.
        writeFile(databasePath(), "stale file of this desk");
    }

    const QString folder = root() + QStringLiteral("/backup");
    // The backup runs on a second desk's connection, not on the one the data above was written
    // with.
    const StationError error = atOtherDesk([&folder] { return m::BackupData(folder); });
    ASSERT_FALSE(error.isError()) << error;

    const QString file = backupFile(folder);
    // Gone's ID is missing, Ann is closed without a card, and Bob is open with card C-77.
    EXPECT_EQ(
        rowsIn(file, QStringLiteral("SELECT ID, Name, LogInTime, LogOutTime, Field4 FROM "
                                    "Labels ORDER BY ID")),
        (QStringList{
            QStringLiteral("%1|Ann Lee|2026-03-10 09:00:00|2026-03-10 10:30:00|NULL").arg(ann),
            QStringLiteral("%1|Bob Roe|2026-03-10 11:00:00|NULL|C-77").arg(bob)}));
    // Checks that IDs are stored with integer type in the file and not as text.
    EXPECT_EQ(
        rowsIn(file, QStringLiteral("SELECT typeof(ID), typeof(TypeID) FROM Labels")).value(0),
        QStringLiteral("integer|integer"));
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT FirstName, LastName, LabelTypeID, RFCardID FROM "
                                          "PredefinedList")),
              QStringList{QStringLiteral("Cy|Dee|3|C-77")});
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT Description FROM LabelTypes WHERE ID = 7")),
              QStringList{QStringLiteral("Auditor")});
    // Ordered by Description, DBVersion comes before SiteName, giving "1" and then "North gate".
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT Value FROM Settings WHERE Description IN "
                                          "('SiteName', 'DBVersion') ORDER BY Description")),
              (QStringList{QStringLiteral("1"), QStringLiteral("North gate")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/photos/%1_Ann Lee.jpg").arg(ann)), photo);
    EXPECT_EQ(readFile(folder + QStringLiteral("/photos/%1_Bob Roe_ID.jpg").arg(bob)),
              QByteArray("scan"));
    EXPECT_EQ(QDir(folder + QStringLiteral("/photos")).entryList(QDir::Files | QDir::Hidden).size(),
              2);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/escaped.jpg")));
    // A successful backup leaves no ".partial" file beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".partial")));

    // The restore's own checks take it, with what it holds.
    m::BackupContents contents;
    const StationError prepared = m::PrepareRestore(folder, &contents);
    ASSERT_FALSE(prepared.isError()) << prepared;
    EXPECT_EQ(contents.visits, 2);
    // Only Bob is still checked in, so one open visit; the one card is Cy Dee's.
    EXPECT_EQ(contents.openVisits, 1);
    EXPECT_EQ(contents.cards, 1);
    EXPECT_EQ(contents.pictures, 2);
    EXPECT_EQ(contents.version, 1);
    // The prepared restore is ended without being applied.
    m::DiscardRestore(contents);
}

TEST_F(ServerBackupTest, TheBackupNumbersNewVisitsPastEveryIdTheServerIssued) {
    if (!TestsOnServer())
        GTEST_SKIP() << "Server only: the file's own copy carries its numbering as it is";
    visit(QStringLiteral("Ann Lee"), QStringLiteral("2026-03-10 09:00:00"));
    const qint64 last = visit(QStringLiteral("Bob Roe"), QStringLiteral("2026-03-10 10:00:00"));
    // The highest ID is deleted, so no remaining row carries it. The file's sequence must still
    // equal `last`, so the backup's next visit is numbered last + 1.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = ?"), {last}).isError());

    const QString folder = root() + QStringLiteral("/backup");
    ASSERT_FALSE(m::BackupData(folder).isError());
    EXPECT_EQ(rowsIn(backupFile(folder),
                     QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Labels'")),
              QStringList{QString::number(last)});
}

TEST_F(ServerBackupTest, AWriteCommittedWhileTheBackupReadsIsLeftOutWhole) {
    if (!TestsOnServer())
        GTEST_SKIP() << "Server only: the file desk copies its photos folder after its database";
    const qint64 ann = visit(QStringLiteral("Ann Lee"), QStringLiteral("2026-03-10 09:00:00"));
    ASSERT_FALSE(db::StorePicture(ann, QStringLiteral("%1_Ann Lee.jpg").arg(ann), "a").isError());
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName, "
                                           "LabelTypeID, RFCardID) VALUES ('Cy', 'Dee', 3, "
                                           "'C-77')"))
                     .isError());

    // Another desk checks one in with a picture, checks Ann out and drops the card, in one
    // transaction, while the backup reads; it waits for no lock of the backup.
    qint64 arrival = 0;
    // Counts calls of the backup's progress callback, so the other desk writes only on the first
    // one.
    int looks = 0;
    StationError written;
    const auto writeAtOtherDesk = [&] {
        written = atOtherDesk([&arrival, ann] {
            // All three changes commit together or not at all: Ann's check-out, Eve's arrival with
            // her picture, and the emptied card list.
            return db::RunInTransaction([&]() -> StationError {
                if (StationError e =
                        db::RunSQL(QStringLiteral("UPDATE Labels SET LogOutTime = "
                                                  "'2026-03-10 12:00:00' WHERE ID = ?"),
                                   {ann});
                    e.isError())
                    return e;
                // Inside the transaction, MAX(ID) sees Eve's row, so `arrival` is her new ID.
                arrival = visit(QStringLiteral("Eve Fox"), QStringLiteral("2026-03-10 12:00:00"));
                if (StationError e = db::StorePicture(
                        arrival, QStringLiteral("%1_Eve Fox.jpg").arg(arrival), "e");
                    e.isError())
                    return e;
                return db::RunSQL(QStringLiteral("DELETE FROM PredefinedList"));
            });
        });
    };
    const QString folder = root() + QStringLiteral("/backup");
    const StationError error = m::BackupData(folder, [&] {
        // The first look is after the snapshot's first read.
        if (++looks == 1)
            writeAtOtherDesk();
        return false;
    });
    ASSERT_FALSE(error.isError()) << error;
    ASSERT_FALSE(written.isError()) << written;
    ASSERT_GT(arrival, 0);

    const QString file = backupFile(folder);
    // None of the transaction's changes appear: Ann is still open, the card is still there, and
    // only her photo was copied.
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT ID, LogOutTime FROM Labels")),
              QStringList{QStringLiteral("%1|NULL").arg(ann)});
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT COUNT(*) FROM PredefinedList")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(QDir(folder + QStringLiteral("/photos")).entryList(QDir::Files),
              QStringList{QStringLiteral("%1_Ann Lee.jpg").arg(ann)});

    // The next backup holds all of it.
    ASSERT_FALSE(m::BackupData(folder).isError());
    // The second backup sees the committed transaction: Ann closed, no cards left, and Eve's photo
    // present.
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT COUNT(*) FROM Labels WHERE LogOutTime IS NOT "
                                          "NULL")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowsIn(file, QStringLiteral("SELECT COUNT(*) FROM PredefinedList")),
              QStringList{QStringLiteral("0")});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/photos/%1_Eve Fox.jpg").arg(arrival)));
}

TEST_F(ServerBackupTest, ACancelledBackupLeavesTheEarlierOneAsItWas) {
    const qint64 ann = visit(QStringLiteral("Ann Lee"), QStringLiteral("2026-03-10 09:00:00"));
    ASSERT_FALSE(db::StorePicture(ann, QStringLiteral("%1_Ann Lee.jpg").arg(ann), "a").isError());
    const QString folder = root() + QStringLiteral("/backup");
    writeFile(backupFile(folder), "the backup of last week");

    // Cancelling at the first callback must report kErrCancelled and leave last week's file
    // untouched, with no ".partial" left behind.
    const StationError error = m::BackupData(folder, [] { return true; });
    EXPECT_EQ(error.number, kErrCancelled) << error;
    EXPECT_EQ(readFile(backupFile(folder)), QByteArray("the backup of last week"));
    EXPECT_FALSE(QFileInfo::exists(backupFile(folder) + QStringLiteral(".partial")));
}

TEST_F(ServerBackupTest, TwoDesksWithTheSameScheduleMakeOneBackup) {
    visit(QStringLiteral("Ann Lee"), QStringLiteral("2026-03-10 09:00:00"));
    const QString folder = root() + QStringLiteral("/backups");
    const m::BackupSchedule schedule{folder, QTime(10, 0), 7};
    const QDateTime ten(QDate(2026, 3, 10), QTime(10, 0), Qt::LocalTime);

    // Server only: the site lock below is shared between desks there.
    if (TestsOnServer()) {
        // Another desk holds the site's lock: this one makes none, and that is no failure.
        std::promise<bool> taken;
        std::promise<void> release;
        std::thread holder([&] {
            {
                // The lock lives in an inner scope so it is released before the thread lets go of
                // its connection.
                const db::SiteWorkLock lock(db::SiteWork::ScheduledBackup);
                taken.set_value(lock.held());
                release.get_future().wait();
            }
            db::ReleaseConnection();
        });
        // The test waits until the other desk really holds the lock before trying, so the outcome
        // does not depend on thread timing.
        ASSERT_TRUE(taken.get_future().get());
        m::DatedBackup made;
        // A held lock gives no error and a backup marked skipped. Recording it sets neither a last
        // backup time nor a failure, and the folder stays empty.
        const StationError error = m::MakeScheduledBackup(schedule, ten, &made);
        // The lock is released only after the attempt, and the holder thread is joined before the
        // checks.
        release.set_value();
        holder.join();
        EXPECT_FALSE(error.isError()) << error;
        EXPECT_TRUE(made.skipped);
        m::RecordScheduledBackup(ten, error, made);
        EXPECT_FALSE(m::LastScheduledBackup().isValid());
        EXPECT_TRUE(m::ScheduledBackupFailure().isEmpty());
        EXPECT_TRUE(m::ListDatedBackups(folder).isEmpty());
    }

    // The first desk makes it; the second, due at the same time, finds it made.
    m::DatedBackup first;
    // The first desk makes and records the 10:00 backup. The second desk, due 30 seconds later,
    // finds it made and skips, leaving exactly one dated folder.
    ASSERT_FALSE(atOtherDesk([&] {
                     const StationError e = m::MakeScheduledBackup(schedule, ten, &first);
                     m::RecordScheduledBackup(ten, e, first);
                     return e;
                 }).isError());
    EXPECT_FALSE(first.skipped);
    m::DatedBackup second;
    ASSERT_FALSE(m::MakeScheduledBackup(schedule, ten.addSecs(30), &second).isError());
    EXPECT_TRUE(second.skipped);
    EXPECT_EQ(m::ListDatedBackups(folder).size(), 1);
    // The recorded time reads back as 2026-03-10 10:00 with the same date and clock fields, marked
    // UTC.
    EXPECT_EQ(m::LastScheduledBackup(), QDateTime(ten.date(), ten.time(), Qt::UTC));
    if (TestsOnServer()) {
        // The site's status, not the desk's: every desk reads the same.
        QString done;
        // On the server the time is a site setting read the same by every desk; the desk's own
        // setting stays empty.
        ASSERT_FALSE(db::ReadSiteSetting(QStringLiteral("BackupLastDone"), {}, &done).isError());
        EXPECT_EQ(done, QStringLiteral("2026-03-10 10:00:00"));
        EXPECT_TRUE(GetSetting(QStringLiteral("BackupLastDone")).isEmpty());
        // The site tag ends with the server's port and database, so each server's backups carry
        // their own tag.
        EXPECT_TRUE(m::BackupSiteTag().endsWith(QStringLiteral("-%1-%2")
                                                    .arg(db::CurrentServer().port)
                                                    .arg(db::CurrentServer().database)));
    }
}

TEST_F(ServerBackupTest, RotationRemovesOnlyItsOwnTagsFolders) {
    const QString folder = root() + QStringLiteral("/shared");
    // Another site's backups, one of them being made, and one of an older version without a tag.
    const QStringList others{QStringLiteral("zelkora-backup-otherhost-2026-03-01-1000"),
                             QStringLiteral("zelkora-backup-otherhost-2026-03-02-1000"),
                             QStringLiteral("zelkora-backup-otherhost-2026-03-03-1000.partial"),
                             QStringLiteral("zelkora-backup-2026-03-01-1000"),
                             QLatin1String(m::kDatedBackupPrefix) + m::BackupSiteTag() +
                                 QStringLiteral("-x-2026-03-01-1000")};
    for (const QString& name : others)
        writeFile(folder + QLatin1Char('/') + name + QStringLiteral("/orvsecuritybe.mdb"),
                  "theirs");

    const QDateTime first(QDate(2026, 3, 10), QTime(10, 0), Qt::LocalTime);
    for (int day = 0; day < 3; ++day)
        ASSERT_FALSE(m::MakeDatedBackup(folder, first.addDays(day), 1).isError());
    EXPECT_EQ(m::ListDatedBackups(folder), QStringList{m::DatedBackupName(first.addDays(2))});
    // Every folder not named by this site's tag still holds its file unchanged.
    for (const QString& name : others)
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + name + QStringLiteral("/orvsecuritybe.mdb")),
                  QByteArray("theirs"))
            << name.toStdString();
}

} // namespace
} // namespace zelkora
