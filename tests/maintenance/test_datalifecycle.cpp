/*
 * Tests the station's data-lifecycle work: dated scheduled backups run by LifecycleScheduler on a
 * fixed clock and a manual ticker, restore preparation and commit, the retention purge, finding,
 * exporting and erasing one person's records, file modes under a fully permissive umask, and
 * refusal of a move to a server while the lifecycle lock is held. The DataLifecycleTest fixture
 * creates its extra tables by hand on top of DatabaseTest, and its helpers insert visits straight
 * into Labels, attach pictures, count rows and read another database file through a separate
 * connection. Time advances by clock.set followed by ticker.fire, so each tick sees exactly the
 * chosen time.
 */
#include "capture/picturefiles.h"
#include "db/dbtestsupport.h"
#include "db/sitelock.h"
#include "db/sqldialect.h"
#include "db/visitpictures.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "lifecyclework.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/lifecyclelock.h"
#include "maintenance/lifecyclescheduler.h"
#include "maintenance/movetoserver.h"
#include "maintenance/personaldata.h"
#include "maintenance/restore.h"
#include "maintenance/retention.h"
#include "maintenance/scheduledbackup.h"
#include "maintenance/sitesettings.h"
#include "settings/inifile.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"
#include "support/manualticker.h"
#include "util/safefile.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::DatabaseTest;
using test::FixedClock;
using test::ManualTicker;

// Fixture whose database also has the predefined-list, settings and added tables, with the schema
// version recorded as 1.
class DataLifecycleTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The restore checks rely on this table set: PrepareRestore reports version 1 from the
        // DBVersion row, and a backup changed to 2 is refused as newer.
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        ASSERT_FALSE(db::RunSQL(db::Dialect().createSettingsTable()).isError());
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) "
                                               "VALUES ('DBVersion', '1')"))
                         .isError());
        // The site's pictures on a server (the delivered schema has the table; this fixture
        // builds its tables by hand).
        for (const db::SqlDialect::AddedIndex& table : db::Dialect().addedTables())
            ASSERT_FALSE(db::RunSQL(table.create).isError());
    }

    // A visit of label index `type` checked in at `in` and, unless `out` is null, out at `out`;
    // its ID.
    static qint64 visit(int type, const QString& name, const QDateTime& in,
                        const QDateTime& out = {}, const QString& card = {}) {
        // Inserts the row directly with badge title 'Visitor' and the card in Field4; an empty
        // card is stored as NULL rather than an empty string.
        db::ExecResult added;
        EXPECT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, Field4) VALUES (?, 'Visitor', ?, ?, ?)"),
                                {type, name, in, card.isEmpty() ? QVariant() : QVariant(card)})
                         .isError());
        // The new row holds the largest ID, so lastId() returns it right after the insert.
        const qint64 id = lastId();
        // Checked out as the station does: an update of the row.
        if (out.isValid()) {
            // Checking out is a separate UPDATE, as it is at the station, so any code that reacts
            // to updates sees one.
            EXPECT_FALSE(db::RunSQL(QStringLiteral("UPDATE Labels SET LogOutTime = ? WHERE ID = ?"),
                                    {out, id})
                             .isError());
        }
        return id;
    }
    static qint64 lastId() {
        db::RecordSet rows;
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT MAX(ID) FROM Labels"), &rows).isError());
        return rows.value(0, 0).toLongLong();
    }
    // Counts all visits unless another query is given; each call reads the database afresh.
    static qint64 count(const QString& sql = QStringLiteral("SELECT COUNT(*) FROM Labels")) {
        db::RecordSet rows;
        EXPECT_FALSE(db::RunSQLReturnRS(sql, &rows).isError()) << sql.toStdString();
        return rows.value(0, 0).toLongLong();
    }
    // The photo and ID scan of a visit, as the check-in names them, where the site keeps them.
    static void pictures(qint64 id, const QString& name) {
        EXPECT_FALSE(
            db::StorePicture(id, QStringLiteral("%1_%2.jpg").arg(id).arg(name), "photo").isError());
        EXPECT_FALSE(db::StorePicture(id, QStringLiteral("%1_%2_ID.jpg").arg(id).arg(name), "scan")
                         .isError());
    }
    QString photos() const { return stationDir() + QStringLiteral("photos/"); }
    // Every picture of the station (file desk) or of the site (server), by name.
    static QStringList photoFiles() {
        // ListPictures groups names by visit ID; the lists are flattened and sorted so comparisons
        // ignore order.
        QHash<qint64, QStringList> byVisit;
        EXPECT_FALSE(db::ListPictures(&byVisit).isError());
        QStringList names;
        for (const QStringList& some : std::as_const(byVisit))
            names += some;
        names.sort();
        return names;
    }

    // A value of `sql` read from the database file `path` through a connection of its own.
    static QVariant valueIn(const QString& path, const QString& sql) {
        QVariant value;
        {
            // The handle and query live in this inner block so both are destroyed before
            // removeDatabase; removing a connection that is still referenced makes Qt warn that it
            // is in use.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            EXPECT_TRUE(other.open());
            QSqlQuery query(other);
            EXPECT_TRUE(query.exec(sql));
            if (query.next())
                value = query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        return value;
    }

    // The schedule as the Default Settings dialog saves it: the desk's store, and the site's
    // settings on a server.
    static void schedule(const QString& folder, const char* time, int keep) {
        // The same three values go to the desk's settings store and to the site settings,
        // whichever of the two the code under test reads.
        const QHash<QString, QString> values{{QStringLiteral("BackupFolder"), folder},
                                             {QStringLiteral("BackupTime"), QLatin1String(time)},
                                             {QStringLiteral("BackupKeep"), QString::number(keep)}};
        QList<std::pair<QString, QString>> pairs;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            pairs.append({it.key(), it.value()});
        ASSERT_TRUE(SaveSettings(pairs));
        ASSERT_FALSE(m::SaveSiteSettings(values).isError());
    }
    // When the last scheduled backup was made: the desk's on the file, the site's on a server.
    static void setLastDone(const QString& stamp) {
        // The last-done stamp goes to only one place: the site settings when they are held in the
        // database, the desk's store otherwise.
        if (db::SiteSettingsInDatabase())
            ASSERT_FALSE(db::WriteSiteSetting(QStringLiteral("BackupLastDone"), stamp).isError());
        else
            ASSERT_TRUE(SaveSetting(QStringLiteral("BackupLastDone"), stamp));
    }
    static QString lastDone() {
        QString stamp;
        // Reads from the same place that setLastDone writes.
        if (!db::SiteSettingsInDatabase())
            return GetSetting(QStringLiteral("BackupLastDone"));
        EXPECT_FALSE(db::ReadSiteSetting(QStringLiteral("BackupLastDone"), {}, &stamp).isError());
        return stamp;
    }
    // A scheduler on the test's clock and ticker that runs its work at once.
    std::unique_ptr<m::LifecycleScheduler> scheduler() {
        // The runner calls the work synchronously and passes it a callback that always returns
        // false, so each backup or purge finishes, and its signal is emitted, before start() or
        // fire() returns.
        m::LifecycleServices services;
        services.ticker = &ticker;
        services.runner = [](m::LifecycleWork work, std::function<void(StationError)> done) {
            done(work([] { return false; }));
        };
        return std::make_unique<m::LifecycleScheduler>(services);
    }

    ManualTicker ticker;
};

// The name of this desk's dated backup of `stamp`.
QString dated(const char* stamp) {
    // Prefix, this site's tag, a dash and the stamp: the folder name that MakeDatedBackup and
    // ListDatedBackups use.
    return QLatin1String(m::kDatedBackupPrefix) + m::BackupSiteTag() + QLatin1Char('-') +
           QLatin1String(stamp);
}

QDateTime day(int d, int h, int min = 0) {
    // Local times within a single month; day(10, 9) is the tenth at 09:00.
    return QDateTime(QDate(2026, 3, d), QTime(h, min), Qt::LocalTime);
}

// ---- Scheduled backups

TEST_F(DataLifecycleTest, ScheduledBackupIsMadeAtItsTimeEachDayAndTheOldestBeyondTheCountGo) {
    // Starts at 09:00 on the tenth, an hour before the scheduled time.
    FixedClock clock(day(10, 9, 0));
    const QString folder = root() + QStringLiteral("/backups");
    // Backups at 10:00, keeping the two newest.
    schedule(folder, "10:00 AM", 2);
    // Yesterday's backup was made: nothing is due before ten.
    setLastDone(QStringLiteral("2026-03-09 10:00:04"));
    // One visit, so the first backup's database holds exactly one row.
    visit(0, QStringLiteral("Ann Lee"), day(10, 8));

    auto lifecycle = scheduler();
    QStringList made;
    QObject::connect(lifecycle.get(), &m::LifecycleScheduler::backedUp,
                     [&made](const QString& path, const StationError& e) {
                         EXPECT_FALSE(e.isError()) << e;
                         made << QFileInfo(path).fileName();
                     });
    lifecycle->start();
    // start() arms the ticker; nothing was due at 09:00.
    EXPECT_TRUE(ticker.running());
    clock.set(day(10, 9, 59));
    ticker.fire();
    EXPECT_TRUE(made.isEmpty());

    clock.set(day(10, 10, 0));
    ticker.fire();
    // The folder stamp comes from the fixed clock: the tenth at 10:00 gives the suffix "-1000".
    ASSERT_EQ(made, QStringList{dated("2026-03-10-1000")});
    const QString first = folder + QLatin1Char('/') + dated("2026-03-10-1000") + QLatin1Char('/');
    // The copied database holds the one visit, and the photos folder is copied even while it is
    // still empty.
    EXPECT_EQ(valueIn(first + QStringLiteral("orvsecuritybe.mdb"),
                      QStringLiteral("SELECT COUNT(*) FROM Labels"))
                  .toInt(),
              1);
    EXPECT_TRUE(QFileInfo(first + QStringLiteral("photos")).isDir());
    // The last-done stamp is the clock's time with seconds, written once the backup succeeds.
    EXPECT_EQ(lastDone(), QStringLiteral("2026-03-10 10:00:00"));
    ticker.fire(); // made once a day only
    EXPECT_EQ(made.size(), 1);

    // Visit 1 gets pictures after the first backup, so the later backups contain a photo file.
    pictures(1, QStringLiteral("Ann Lee"));
    // The 11th and 12th at 10:01 make the second and third backups; with a keep count of 2, the
    // third removes the first.
    for (int d = 11; d <= 12; ++d) {
        clock.set(day(d, 10, 1));
        ticker.fire();
    }
    EXPECT_EQ(made.size(), 3);
    EXPECT_EQ(m::ListDatedBackups(folder),
              (QStringList{dated("2026-03-11-1001"), dated("2026-03-12-1001")}));
    EXPECT_FALSE(QFileInfo::exists(first));

    // The pictures unchanged since the day before are that backup's files, linked, and stay
    // whole when it goes.
    const QString photo = QStringLiteral("/photos/1_Ann Lee.jpg");
    const QString older = folder + QLatin1Char('/') + dated("2026-03-11-1001") + photo;
    const QString newer = folder + QLatin1Char('/') + dated("2026-03-12-1001") + photo;
    // stat is used to compare inode numbers: equal inodes mean the newer backup hard-links the
    // unchanged photo instead of copying it.
    struct stat olderFile {};
    struct stat newerFile {};
    ASSERT_EQ(::stat(QFile::encodeName(older).constData(), &olderFile), 0);
    ASSERT_EQ(::stat(QFile::encodeName(newer).constData(), &newerFile), 0);
    EXPECT_EQ(newerFile.st_ino, olderFile.st_ino);
    // The fourth backup removes the 11th's folder; the 12th's link still holds the photo's bytes.
    clock.set(day(13, 10, 1));
    ticker.fire();
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_EQ(readFile(newer), QByteArray("photo"));
}

TEST_F(DataLifecycleTest, MissedBackupIsMadeAtStartAndAFailureIsRecordedAndTriedAtTheNextStart) {
    // 12:30 on the tenth, and the last backup was on the eighth, so the scheduled time has passed;
    // start() makes the backup at once, stamped "-1230".
    FixedClock clock(day(10, 12, 30));
    const QString folder = root() + QStringLiteral("/backups");
    schedule(folder, "10:00 AM", 7);
    setLastDone(QStringLiteral("2026-03-08 10:00:02"));
    {
        auto lifecycle = scheduler();
        lifecycle->start(); // the station was off at ten
        EXPECT_EQ(m::ListDatedBackups(folder), QStringList{dated("2026-03-10-1230")});
        EXPECT_TRUE(m::ScheduledBackupFailure().isEmpty());
    }

    // A folder that cannot be made: the failure is kept for the Default Settings dialog.
    const QString blocker = root() + QStringLiteral("/blocker");
    // A plain file named blocker, so creating a backups folder beneath it fails.
    writeFile(blocker, "x");
    schedule(blocker + QStringLiteral("/backups"), "10:00 AM", 7);
    clock.set(day(11, 10, 0));
    // A fresh scheduler stands for the next start; the earlier one was destroyed at the end of the
    // block.
    auto lifecycle = scheduler();
    int tries = 0;
    QObject::connect(lifecycle.get(), &m::LifecycleScheduler::backedUp,
                     [&tries](const QString&, const StationError& e) {
                         EXPECT_TRUE(e.isError());
                         ++tries;
                     });
    lifecycle->start();
    // start() tried once, failed, and reported the error through backedUp.
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(m::ScheduledBackupFailure().contains(QStringLiteral("blocker")));
    EXPECT_TRUE(m::ScheduledBackupStatus().contains(QStringLiteral("Last attempt failed")));
    // Five minutes later, the attempt already made after today's due time stops any retry within
    // this run (see the "tried after the time" case below).
    clock.set(day(11, 10, 5));
    ticker.fire();
    EXPECT_EQ(tries, 1); // not again in this run

    // Fixed by the next start: the failure is cleared.
    schedule(folder, "10:00 AM", 7);
    // The next start with a usable folder succeeds: the folder now holds the tenth's backup and
    // today's, and the recorded failure is cleared.
    lifecycle = scheduler();
    lifecycle->start();
    EXPECT_EQ(m::ListDatedBackups(folder).size(), 2);
    EXPECT_TRUE(m::ScheduledBackupFailure().isEmpty());
}

TEST_F(DataLifecycleTest, BackupDueFollowsTheLastDueTime) {
    // A 22:00 schedule keeping three backups; each case names the last due time that is decisive.
    const m::BackupSchedule on{QStringLiteral("/b"), QTime(22, 0), 3};
    struct Case {
        const char* name;
        QDateTime lastDone, lastAttempt, now;
        bool due;
    };
    // For example, "made after yesterday's time": done on the ninth at 22:01, now the tenth at
    // 21:59; the last due time, the ninth at 22:00, is already covered, so nothing is due. At
    // 22:00 on the tenth a new due time has passed, so a backup is due.
    const std::vector<Case> cases = {
        {"never made", {}, {}, day(10, 9), true},
        {"made after yesterday's time", day(9, 22, 1), {}, day(10, 21, 59), false},
        {"today's time came", day(9, 22, 1), {}, day(10, 22, 0), true},
        {"made before yesterday's time", day(9, 21), {}, day(10, 9), true},
        {"tried after the time in this run", day(8, 22), day(10, 22, 5), day(10, 23), false},
        {"tried before the time", day(8, 22), day(10, 21), day(10, 22, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m::BackupDue(on, c.lastDone, c.lastAttempt, c.now), c.due) << c.name;
    // With no folder configured, a backup is never due, however old the last one.
    EXPECT_FALSE(m::BackupDue({QString(), QTime(22, 0), 3}, {}, {}, day(10, 23)));
}

// ---- Restore

TEST_F(DataLifecycleTest, RestoreBringsBackTheBackupAndKeepsTheReplacedData) {
    ZELKORA_SQLITE_ONLY("the station's file is replaced and kept under a dated name; a restore "
                        "onto the server is tested with the server's restore");
    FixedClock clock(day(10, 15, 0));
    // Three closed visits with two pictures each, so the backup holds 3 visits and 6 pictures.
    for (const char* name : {"Ann Lee", "Bob Ray", "Cy Young"})
        pictures(visit(0, QLatin1String(name), day(9, 9), day(9, 10)), QLatin1String(name));
    const QString backup = root() + QStringLiteral("/backup");
    ASSERT_FALSE(m::BackupData(backup).isError());
    // Two visits added after the backup, one with pictures; a restore must remove both from the
    // live data.
    pictures(visit(1, QStringLiteral("Dee Late"), day(10, 9)), QStringLiteral("Dee Late"));
    visit(1, QStringLiteral("Eve Later"), day(10, 10));
    ASSERT_EQ(count(), 5);

    m::BackupContents contents;
    // Preparing reads the backup's counts and version and the live visit count, without changing
    // the live data.
    ASSERT_FALSE(m::PrepareRestore(backup + QLatin1Char('/'), &contents).isError());
    EXPECT_EQ(contents.visits, 3);
    EXPECT_EQ(contents.openVisits, 0);
    EXPECT_EQ(contents.pictures, 6);
    EXPECT_EQ(contents.currentVisits, 5);
    EXPECT_EQ(contents.version, 1);
    EXPECT_TRUE(m::RestoreQuestion(contents).contains(QStringLiteral("holds 3 visits")));

    // Another connection on the database, or a backup running: refused, nothing changed.
    ASSERT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 5);
    // The raw connection opened just above is still open, so the commit is refused as busy;
    // closeRaw() releases it.
    const StationError inUse = m::CommitRestore(contents, clock.now());
    EXPECT_EQ(inUse.number, m::kErrRestoreBusy) << inUse;
    closeRaw();
    {
        // Another thread holds the lifecycle lock for the whole block, so the commit is refused as
        // lifecycle busy; the lock is released when the object is destroyed.
        const test::LifecycleWorkRunning scheduledBackup;
        const StationError busy = m::CommitRestore(contents, clock.now());
        EXPECT_EQ(busy.number, m::kErrLifecycleBusy) << busy;
    }
    // Neither refused commit changed the live data.
    EXPECT_EQ(count(), 5);

    m::RestoreOutcome outcome;
    const StationError error = m::CommitRestore(contents, clock.now(), &outcome);
    ASSERT_FALSE(error.isError()) << error;
    // The station goes on with the restored data on its next call, without a restart.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Labels WHERE Name = 'Dee Late'")), 0);
    // A visit stored after the restore goes into the restored database in place of the old one.
    visit(2, QStringLiteral("Fay After"), day(10, 15));
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(photoFiles().size(), 6);
    EXPECT_FALSE(photoFiles().join(QLatin1Char(' ')).contains(QStringLiteral("Dee Late")));

    // The replaced database is kept under a name stamped with the commit time, 15:00:00 on the
    // tenth.
    EXPECT_EQ(outcome.keptDatabase,
              stationDir() + QStringLiteral("orvsecuritybe-replaced-2026-03-10-150000.mdb"));
    EXPECT_EQ(valueIn(outcome.keptDatabase, QStringLiteral("SELECT COUNT(*) FROM Labels")).toInt(),
              5);
    // The kept photos are the 8 files of the replaced data: 6 from the first three visits and 2 of
    // Dee Late's; Eve Later had none.
    EXPECT_EQ(QDir(outcome.keptPhotos).entryList(QDir::Files).size(), 8);
    // Committing consumed the staged copies.
    EXPECT_FALSE(QFileInfo::exists(contents.staged));
    EXPECT_FALSE(QFileInfo::exists(contents.stagedPhotos));
}

TEST_F(DataLifecycleTest, ADamagedOrForeignBackupIsRefusedAndNothingChanges) {
    // One visit, backed up; the copy must be larger than 8192 bytes.
    visit(0, QStringLiteral("Ann Lee"), day(9, 9), day(9, 10));
    const QString good = root() + QStringLiteral("/good");
    ASSERT_FALSE(m::BackupData(good).isError());
    const QByteArray database = readFile(good + QStringLiteral("/orvsecuritybe.mdb"));
    ASSERT_GT(database.size(), 8192);
    // The live data gets a second visit; each case checks that it still holds 2.
    visit(0, QStringLiteral("Bob Ray"), day(10, 9));

    // Flips bits in every seventh byte from offset 4096 on, leaving the first 4096 bytes of the
    // file whole.
    QByteArray scrambled = database;
    for (qsizetype i = 4096; i < scrambled.size(); i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
    QByteArray newer;
    {
        // A backup of a newer station: schema version 2.
        const QString path = root() + QStringLiteral("/newer.mdb");
        writeFile(path, database);
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(
            QStringLiteral("UPDATE Settings SET \"Value\" = '2' WHERE Description = 'DBVersion'")));
        // Close, drop the handle, then remove the connection, so it is not in use when removed.
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        newer = readFile(path);
    }
    QByteArray foreign;
    {
        // A valid SQLite file whose only table belongs to no station.
        const QString path = root() + QStringLiteral("/foreign.mdb");
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE Recipes (Name TEXT)")));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        foreign = readFile(path);
    }

    struct Case {
        const char* name;
        QByteArray bytes; // null: no database file at all
        long number;
    };
    // Damaged pages, a truncated file and plain text are reported as damaged; a foreign database
    // or a missing file as not a backup; version 2 as newer.
    const std::vector<Case> cases = {
        {"scrambled pages", scrambled, m::kErrDamagedBackup},
        {"cut short", database.left(database.size() / 2), m::kErrDamagedBackup},
        {"not a database",
         QByteArray("These are not the visits you are looking for.\n").repeated(200),
         m::kErrDamagedBackup},
        {"another program's database", foreign, m::kErrNotABackup},
        {"a newer schema", newer, m::kErrNewerBackup},
        {"no database", QByteArray(), m::kErrNotABackup},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, each with an empty photos folder.
        const QString folder = root() + QStringLiteral("/bad%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/photos")));
        // QByteArray() is null, not merely empty, so only the "no database" case skips writing the
        // file.
        if (!c.bytes.isNull())
            writeFile(folder + QStringLiteral("/orvsecuritybe.mdb"), c.bytes);
        m::BackupContents contents;
        const StationError error = m::PrepareRestore(folder, &contents);
        EXPECT_EQ(error.number, c.number) << error;
        EXPECT_FALSE(error.description.isEmpty());
        // A refused prepare leaves no staging files in the station folder, and the live data keeps
        // its 2 visits.
        EXPECT_FALSE(
            QFileInfo::exists(stationDir() + QStringLiteral(".orvsecuritybe.mdb.restoring")));
        EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral(".photos.restoring")));
        EXPECT_EQ(count(), 2);
    }
}

// ---- Retention

TEST_F(DataLifecycleTest, PurgeDeletesWhatIsPastItsTypesLimitsAndNeverAnOpenVisit) {
    ZELKORA_SQLITE_ONLY("the photos folder's files; a server's pictures: test_siteretention");
    const QDateTime now = day(20, 12);
    m::RetentionRules rules;
    rules[0] = {30, 0}; // visits for 30 days, their pictures as long
    rules[1] = {0, 1};  // visits for ever, ID scans and photos for a day
    // Type 2 keeps visits 10 days and their pictures 2 days.
    rules[2] = {10, 2};

    // Closed 59 days ago, beyond type 0's 30 days, so the visit and both pictures go.
    const qint64 oldClosed =
        visit(0, QStringLiteral("Old Closed"), now.addDays(-60), now.addDays(-59));
    pictures(oldClosed, QStringLiteral("Old Closed"));
    // Ended 10 days ago, within 30, so kept.
    const qint64 recent = visit(0, QStringLiteral("Recent"), now.addDays(-10), now.addDays(-10));
    pictures(recent, QStringLiteral("Recent"));
    // Never checked out, so kept with its pictures despite its age.
    const qint64 oldOpen = visit(0, QStringLiteral("Old Open"), now.addDays(-90));
    pictures(oldOpen, QStringLiteral("Old Open"));
    // Began before the limit but ended after it: kept.
    const qint64 longStay =
        visit(0, QStringLiteral("Long Stay"), now.addDays(-40), now.addDays(-5));
    // Type 1 keeps visits for ever, but these pictures are 5 days old, beyond the 1-day limit, so
    // only the pictures go.
    const qint64 scanOld = visit(1, QStringLiteral("Scan Old"), now.addDays(-5), now.addDays(-5));
    pictures(scanOld, QStringLiteral("Scan Old"));
    // Ended an hour ago, within the 1-day limit, so its pictures stay.
    const qint64 scanNew =
        visit(1, QStringLiteral("Scan New"), now.addSecs(-7200), now.addSecs(-3600));
    pictures(scanNew, QStringLiteral("Scan New"));
    // An open visit keeps its pictures even after 3 days.
    const qint64 scanOpen = visit(1, QStringLiteral("Scan Open"), now.addDays(-3));
    pictures(scanOpen, QStringLiteral("Scan Open"));
    // Type 3 has no rule, so nothing of it goes, even after 400 days.
    const qint64 type3 = visit(3, QStringLiteral("No Rule"), now.addDays(-400), now.addDays(-400));
    pictures(type3, QStringLiteral("No Rule"));
    // Type 2 at 5 days: the visit stays within its 10 days, the pictures go after their 2.
    const qint64 both = visit(2, QStringLiteral("Both Rules"), now.addDays(-5), now.addDays(-5));
    pictures(both, QStringLiteral("Both Rules"));
    // More expired visits than one batch holds.
    ASSERT_FALSE(db::RunInTransaction([&] {
                     // Inserted in one transaction; all are type 0 and closed 100 days ago, more
                     // rows than one purge batch holds.
                     for (int i = 0; i < m::kPurgeBatch + 150; ++i)
                         visit(0, QStringLiteral("Crowd %1").arg(i), now.addDays(-100),
                               now.addDays(-100));
                     return StationError{};
                 }).isError());

    m::PurgeCounts counts;
    const StationError error = m::PurgeExpired(rules, now, &counts);
    ASSERT_FALSE(error.isError()) << error;
    // Every batch is purged: oldClosed plus the crowd, 1 + kPurgeBatch + 150 visits.
    EXPECT_EQ(counts.visits, 1 + m::kPurgeBatch + 150);
    // Two pictures each from oldClosed, scanOld and both.
    EXPECT_EQ(counts.pictures, 2 + 2 + 2);

    db::RecordSet left;
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM Labels ORDER BY ID"), &left).isError());
    QList<qint64> ids;
    for (int row = 0; row < left.rowCount(); ++row)
        ids << left.value(row, 0).toLongLong();
    EXPECT_EQ(ids,
              (QList<qint64>{recent, oldOpen, longStay, scanOld, scanNew, scanOpen, type3, both}));
    QStringList expected;
    for (const auto& [id, name] : {std::pair{recent, "Recent"}, std::pair{oldOpen, "Old Open"},
                                   std::pair{scanNew, "Scan New"}, std::pair{scanOpen, "Scan Open"},
                                   std::pair{type3, "No Rule"}}) {
        expected << QStringLiteral("%1_%2.jpg").arg(id).arg(QLatin1String(name))
                 << QStringLiteral("%1_%2_ID.jpg").arg(id).arg(QLatin1String(name));
    }
    QStringList files = photoFiles();
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);

    // A second purge on the same day finds nothing more.
    ASSERT_FALSE(m::PurgeExpired(rules, now, &counts).isError());
    // The counts are reset to zero rather than added to.
    EXPECT_EQ(counts, m::PurgeCounts{});
}

// Purges once at start, then at most once a day after midnight.
TEST_F(DataLifecycleTest, SchedulerPurgesAtStartAndOnceADay) {
    FixedClock clock(day(20, 8));
    m::RetentionRules rules;
    rules[0] = {1, 0};
    m::LifecycleServices services;
    services.ticker = &ticker;
    services.runner = [](m::LifecycleWork work, std::function<void(StationError)> done) {
        done(work([] { return false; }));
    };
    // The scheduler reads its rules through this callback: type 0 visits are kept for one day.
    services.retention = [&rules](m::RetentionRules* out) {
        *out = rules;
        return StationError{};
    };
    m::LifecycleScheduler lifecycle(services);
    QList<int> purged;
    QObject::connect(&lifecycle, &m::LifecycleScheduler::purged,
                     [&purged](const m::PurgeCounts& counts, const StationError& e) {
                         EXPECT_FALSE(e.isError()) << e;
                         purged << counts.visits;
                     });
    visit(0, QStringLiteral("Old"), day(10, 9), day(10, 10));
    lifecycle.start();
    // The visit closed ten days earlier is purged during start().
    EXPECT_EQ(purged, QList<int>{1});
    // Closed less than a day before the start: gone at the second midnight, not the first.
    visit(0, QStringLiteral("This Morning"), day(20, 6), day(20, 7));
    // Still the day of the start, so no second purge.
    clock.set(day(20, 23, 59));
    ticker.fire();
    EXPECT_EQ(purged, QList<int>{1}); // once a day
    clock.set(day(21, 0, 1));
    ticker.fire();
    EXPECT_EQ(purged, (QList<int>{1, 0}));
    clock.set(day(22, 0, 1));
    ticker.fire();
    EXPECT_EQ(purged, (QList<int>{1, 0, 1}));
    // Both visits are gone once the 22nd's purge has run.
    EXPECT_EQ(count(), 0);
}

// ---- One person's data

TEST_F(DataLifecycleTest, APersonIsFoundExportedAndErasedWithoutATraceInTheFiles) {
    ZELKORA_SQLITE_ONLY("the database file's bytes; erasure on a server: test_siteretention");
    const QString name = QStringLiteral("Zebulon Quixotic");
    const qint64 first = visit(0, name, day(9, 9), day(9, 17));
    pictures(first, name);
    // The same person with a lower-case name and a card; a predefined-list row carries the same
    // card.
    const qint64 second = visit(1, QStringLiteral("zebulon quixotic"), day(10, 9), day(10, 11),
                                QStringLiteral("0012345678"));
    pictures(second, QStringLiteral("zebulon quixotic"));
    const qint64 other = visit(0, QStringLiteral("Ann Lee"), day(10, 9), day(10, 12));
    pictures(other, QStringLiteral("Ann Lee"));
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName, "
                                           "LabelTypeID, RFCardID) VALUES (?, ?, 1, ?)"),
                            {QStringLiteral("Zebulon"), QStringLiteral("Quixotic"),
                             QStringLiteral("0012345678")})
                     .isError());
    // The name is in the files now, as a person asking to be forgotten would fear.
    EXPECT_TRUE(readFile(databasePath()).contains("Zebulon") ||
                readFile(databasePath() + QStringLiteral("-wal")).contains("Zebulon"));

    m::PersonRecords found;
    // The surrounding spaces are trimmed and case is ignored, so both visits match; the card is
    // found through the predefined list, and the two visits' pictures make 4.
    ASSERT_FALSE(m::FindPerson(QStringLiteral("  zebulon  "), {}, &found).isError());
    ASSERT_EQ(found.visits.size(), 2);
    EXPECT_EQ(found.visits[0].id, first);
    EXPECT_EQ(found.visits[1].card, QStringLiteral("0012345678"));
    EXPECT_EQ(found.cards.size(), 1);
    EXPECT_EQ(found.pictureCount(), 4);
    m::PersonRecords byCard;
    // Searching by card finds only the visit that carried it, plus the card's row.
    ASSERT_FALSE(m::FindPerson({}, QStringLiteral("0012345678"), &byCard).isError());
    EXPECT_EQ(byCard.visits.size(), 1);
    EXPECT_EQ(byCard.cards.size(), 1);
    m::PersonRecords none;
    // A name that no record holds returns an empty result without an error.
    ASSERT_FALSE(m::FindPerson(QStringLiteral("100%_"), {}, &none).isError());
    EXPECT_TRUE(none.isEmpty());

    QString exported;
    ASSERT_FALSE(m::ExportPerson(found, root() + QStringLiteral("/export"), day(11, 9), &exported)
                     .isError());
    // The export folder is named after the time passed in, 09:00:00 on the 11th.
    EXPECT_EQ(exported, root() + QStringLiteral("/export/zelkora-personal-data-2026-03-11-090000"));
    const QString visits = QString::fromUtf8(readFile(exported + QStringLiteral("/visits.txt")));
    // Lines end in CRLF: a header and one line per visit.
    const QStringList lines = visits.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ID\tLabel type\tBadge title\tName")));
    // The label type is written one higher than TypeID: type 0 appears as 1, just as the card's
    // type 1 appears as 2 below.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("%1\t1\tVisitor\tZebulon Quixotic\t2026-03-09 "
                                                   "09:00:00\t2026-03-09 17:00:00")
                                        .arg(first)));
    EXPECT_TRUE(
        readFile(exported + QStringLiteral("/cards.txt")).contains("Quixotic\t2\t0012345678"));
    // All four pictures of the person are copied into the export.
    EXPECT_EQ(QDir(exported + QStringLiteral("/pictures")).entryList(QDir::Files).size(), 4);

    m::EraseCounts erased;
    const StationError error = m::ErasePerson(found, &erased);
    ASSERT_FALSE(error.isError()) << error;
    EXPECT_EQ(erased.visits, 2);
    EXPECT_EQ(erased.cards, 1);
    EXPECT_EQ(erased.pictures, 4);
    // Erasing must leave no bytes of the name in the database file or in its WAL or journal; a
    // partial fragment is checked as well.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const QByteArray bytes = readFile(databasePath() + QLatin1String(suffix));
        EXPECT_FALSE(bytes.contains("Zebulon") || bytes.contains("zebulon") ||
                     bytes.contains("Quixotic") || bytes.contains("uixotic"))
            << suffix;
    }
    // Other people's data stays in the file.
    EXPECT_TRUE(readFile(databasePath()).contains("Ann Lee"));
    EXPECT_FALSE(photoFiles()
                     .join(QLatin1Char(' '))
                     .contains(QStringLiteral("ebulon"), Qt::CaseInsensitive));
    // Only Ann Lee's two pictures remain.
    EXPECT_EQ(photoFiles().size(), 2);
    EXPECT_EQ(count(), 1);
}

// ---- Files only the station's user can read

class PrivateFilesTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // With umask 0, any file created with the default mode would be readable by others unless
        // the station sets its modes itself.
        m_umask = ::umask(0); // as permissive as a umask gets
    }
    // Drops the database connection, restores the umask and resets the log before the base tears
    // down the station.
    void TearDown() override {
        db::ReleaseConnection();
        ::umask(m_umask);
        ResetLog();
        StationTest::TearDown();
    }
    // Every folder and file below `path`, with what is wrong about its mode.
    static QStringList wrongModes(const QString& path) {
        QStringList wrong;
        auto check = [&wrong](const QString& p) {
            struct stat info {};
            // lstat checks a symbolic link's own mode rather than its target's; entries that
            // cannot be read are skipped.
            if (::lstat(QFile::encodeName(p).constData(), &info) != 0)
                return;
            // Includes the setuid, setgid and sticky bits: folders must be exactly 0700 and files
            // 0600, so a file at 0644 is listed as "path has 0644".
            const mode_t mode = info.st_mode & 07777;
            const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
            if (mode != wanted)
                wrong << QStringLiteral("%1 has %2").arg(p).arg(mode, 4, 8, QLatin1Char('0'));
        };
        check(path);
        // Hidden and system entries are checked too, recursively.
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            check(it.next());
        return wrong;
    }

private:
    mode_t m_umask = 022;
};

TEST_F(PrivateFilesTest, EverythingTheStationWritesIsTheOwnersAloneWhateverTheUmask) {
    ZELKORA_SQLITE_ONLY("the station's own database file, its photos folder and their backups");
    QString error;
    ASSERT_NE(ProvisionStationFolder(&error, db::CreateDeliveredDatabase), ProvisionResult::Failed)
        << error.toStdString();
    ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());

    // The log, as switched on by its marker file.
    ASSERT_TRUE(QFile(LogFilePath()).open(QIODevice::WriteOnly));
    ASSERT_TRUE(StartLog(&error)) << error.toStdString();
    WriteLog(QStringLiteral("A line."));

    // A visit with its photo and ID scan, saved as the check-in saves them.
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, Name, LogInTime) VALUES "
                                           "(0, 'Ann Lee', '2026-03-10 09:00:00')"))
                     .isError());
    // The photos folder is removed so that CreateFolders makes it anew under the permissive umask.
    QDir(GetAppPath() + QStringLiteral("photos")).removeRecursively();
    for (const char* file : {"photos/1_Ann Lee.jpg", "photos/1_Ann Lee_ID.jpg"}) {
        const QString path = GetAppPath() + QLatin1String(file);
        capture::CreateFolders(path);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_FALSE(capture::SaveJpeg(picture, path).isError());
    }

    // The settings and the layout file.
    ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Acme")));
    // Removed so that cInifile creates the layout file itself.
    QFile::remove(GetAppPath() + QStringLiteral("orvsecurity.ini")); // a new one, made here
    cInifile layout;
    layout.setPath(GetAppPath() + QStringLiteral("orvsecurity.ini"));
    layout.setSection(QStringLiteral("frmMain"));
    layout.setKey(QStringLiteral("Left"));
    layout.setValue(QStringLiteral("10"));
    ASSERT_TRUE(layout.success());

    // Backups, by hand and scheduled, and an export.
    const QString backups = root() + QStringLiteral("/backups");
    // A manual backup, a dated one keeping three, and an export of Ann Lee's data, each writing
    // new folders.
    ASSERT_FALSE(m::BackupData(backups + QStringLiteral("/manual")).isError());
    ASSERT_FALSE(
        m::MakeDatedBackup(backups + QStringLiteral("/scheduled"), QDateTime::currentDateTime(), 3)
            .isError());
    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("Ann"), {}, &found).isError());
    const QString exports = root() + QStringLiteral("/exports");
    ASSERT_FALSE(m::ExportPerson(found, exports, QDateTime::currentDateTime()).isError());

    // The WAL file must exist, so its mode is checked as well.
    EXPECT_TRUE(QFileInfo::exists(GetAppPath() + QStringLiteral("orvsecuritybe.mdb-wal")));
    EXPECT_EQ(wrongModes(stationDir()), QStringList());
    EXPECT_EQ(wrongModes(backups), QStringList());
    EXPECT_EQ(wrongModes(exports), QStringList());
    EXPECT_EQ(wrongModes(configDir()), QStringList());
}

// A move to a server while a backup, a restore or a purge holds the station's data is refused
// at once, before any server is contacted, and the station stays on its file.
TEST_F(DataLifecycleTest, MoveToServerIsRefusedWhileTheDataIsBusy) {
    // The lock is held on another thread before the move is asked for; the report's busy error,
    // empty checks and unchanged engine show that nothing was attempted.
    db::ServerConfig server;
    server.host = QStringLiteral("server.invalid");
    const db::Engine before = db::CurrentEngine();
    const test::LifecycleWorkRunning backup;
    const db::MigrationReport report = m::MoveStationToServer(databasePath(), server);
    EXPECT_EQ(report.error.number, m::kErrLifecycleBusy) << report.error;
    EXPECT_TRUE(report.checks.isEmpty());
    EXPECT_EQ(db::CurrentEngine(), before);
}

} // namespace
} // namespace zelkora
