// A backup restored at a desk of a site: on a server it replaces the site's rows and pictures for
// every desk in one transaction, and the ID sequences never hand out an ID twice; on either
// engine nothing of the backup's pictures folder is read through a link.
#include "db/dbtestsupport.h"
#include "db/sqlitedialect.h"
#include "db/visitpictures.h"
#include "foundation/message.h"
#include "lifecyclework.h"
#include "maintenance/gui/restorewindow.h"
#include "maintenance/restore.h"
#include "restorefixture.h"
#include "support/scriptedprompter.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace zelkora {
namespace {

namespace m = maintenance;

// Another desk of the site: a thread with its own connection (and its prepared statements), kept
// open from one call to the next.
class OtherDesk {
public:
    OtherDesk()
        : m_thread([this] { loop(); }) {}
    ~OtherDesk() {
        run([] {
            db::ReleaseConnection();
            return 0;
        });
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    OtherDesk(const OtherDesk&) = delete;
    OtherDesk& operator=(const OtherDesk&) = delete;

    template <typename Work>
    auto run(Work work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.emplace_back([&task] { task(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_ending || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_ending = false;
    std::thread m_thread;
};

// What a desk sees of the site's data, read through the data layer.
struct SiteView {
    QStringList visits; // "ID Name" in ID order
    QStringList cards;  // "ID RFCardID"
    QStringList types;  // "ID Description"
    QStringList pictures;
    QByteArray firstPicture;
    StationError error;
};

SiteView look() {
    SiteView view;
    const auto rows = [&view](const QString& sql, QStringList* into) {
        db::RecordSet set;
        if (StationError e = db::RunSQLReturnRS(sql, &set); e.isError()) {
            view.error = e;
            return;
        }
        for (int r = 0; r < set.rowCount(); ++r)
            into->append(set.value(r, 0).toString() + QLatin1Char(' ') +
                         set.value(r, 1).toString());
    };
    rows(QStringLiteral("SELECT ID, Name FROM Labels ORDER BY ID"), &view.visits);
    rows(QStringLiteral("SELECT PredListID, RFCardID FROM PredefinedList ORDER BY PredListID"),
         &view.cards);
    rows(QStringLiteral("SELECT ID, Description FROM LabelTypes ORDER BY ID"), &view.types);
    QHash<qint64, QStringList> pictures;
    if (StationError e = db::ListPictures(&pictures); e.isError())
        view.error = e;
    QList<qint64> ids = pictures.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids)
        view.pictures += pictures.value(id);
    if (!view.pictures.isEmpty()) {
        if (StationError e = db::ReadPicture(view.pictures.first(), &view.firstPicture);
            e.isError())
            view.error = e;
    }
    return view;
}

class ServerRestoreTest : public test::RestoreFixture {
protected:
    // The site as it is before the restore: visits 1 to 5 (5 deleted again), two cards, a
    // picture of visit 2, and a setting of the site's own.
    void fillServer() {
        for (const char* name : {"Ann Now", "Bob Now", "Cy Now", "Dee Now", "Eve Gone"})
            checkIn(QLatin1String(name));
        ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = 5")).isError());
        for (const char* card : {"111", "222"}) {
            ASSERT_FALSE(
                db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                          "FirstName, RFCardID) VALUES (1, 'Now', 'Card', ?)"),
                           {QLatin1String(card)})
                    .isError());
        }
        ASSERT_FALSE(
            db::StorePicture(2, QStringLiteral("2_Bob Now.jpg"), "server photo").isError());
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES "
                                               "('SiteRetention', '30')"))
                         .isError());
    }

    // A backup folder as Backup Data writes it: a station database file built by the station's
    // own schema code, with `statements` run on it, and `photos` beside it.
    void makeBackup(const QString& folder, const QStringList& statements,
                    const QList<std::pair<QString, QByteArray>>& photos) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/photos")));
        const db::ServerConfig server = db::CurrentServer();
        db::ReleaseConnection();
        db::UseEmbedded();
        QString why;
        const bool made = db::CreateDeliveredDatabase(folder, nullptr, &why);
        db::ReleaseConnection();
        if (server.isServer())
            db::UseServer(server);
        ASSERT_TRUE(made) << why.toStdString();
        {
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            file.setDatabaseName(folder + QStringLiteral("/orvsecuritybe.mdb"));
            ASSERT_TRUE(file.open());
            QSqlQuery query(file);
            QStringList all{db::SqliteSql().createSettingsTable(),
                            db::SqliteSql().createPredefinedListTable(),
                            QStringLiteral("INSERT INTO Settings (Description, \"Value\") VALUES "
                                           "('DBVersion', '1')")};
            for (const QString& sql : all + statements)
                ASSERT_TRUE(query.exec(sql))
                    << sql.toStdString() << ": " << query.lastError().text().toStdString();
            query.finish();
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        for (const auto& [name, bytes] : photos)
            writeFile(folder + QStringLiteral("/photos/") + name, bytes);
    }

    // The backup of the tests: visits 1 to 3 under other names, one card, renamed label types,
    // pictures of visits 1 and 3, and settings of its own.
    static QStringList
    backupRows(const QString& lastLogIn = QStringLiteral("2024-02-01 11:00:00")) {
        return {
            QStringLiteral("UPDATE LabelTypes SET Description = 'Old ' || Description"),
            QStringLiteral("INSERT INTO Labels (ID, TypeID, BadgeName, Name, LogInTime, "
                           "LogOutTime) VALUES (1, 0, 'Visitor', 'Ann Then', '2024-02-01 "
                           "09:00:00', '2024-02-01 10:00:00')"),
            QStringLiteral("INSERT INTO Labels (ID, TypeID, BadgeName, Name, LogInTime) VALUES "
                           "(2, 1, 'Visitor', 'Bob Then', '2024-02-01 09:30:00')"),
            QStringLiteral("INSERT INTO Labels (ID, TypeID, BadgeName, Name, LogInTime) VALUES "
                           "(3, 2, 'Visitor', 'Cy Then', '%1')")
                .arg(lastLogIn),
            QStringLiteral("INSERT INTO PredefinedList (PredListID, LabelTypeID, LastName, "
                           "FirstName, RFCardID) VALUES (1, 2, 'Then', 'Card', '999')"),
            QStringLiteral("INSERT INTO Settings (Description, \"Value\") VALUES "
                           "('SiteRetention', '7'), ('FromTheBackup', 'yes')"),
        };
    }
    static QList<std::pair<QString, QByteArray>> backupPhotos() {
        return {{QStringLiteral("1_Ann Then.jpg"), "ann photo"},
                {QStringLiteral("1_Ann Then_ID.jpg"), "ann scan"},
                {QStringLiteral("3_Cy Then.jpg"), "cy photo"}};
    }

    StationError prepare(const QString& folder) { return m::PrepareRestore(folder, &m_contents); }
    StationError commit(m::RestoreOutcome* outcome = nullptr,
                        const db::MigrationControl& control = {}) {
        return m::CommitRestore(m_contents, QDateTime::currentDateTime(), outcome, control);
    }
    static QString setting(const QString& key) {
        db::RecordSet rows;
        EXPECT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT Value FROM Settings WHERE "
                                                       "Description = ?"),
                                        &rows, {key})
                         .isError());
        QStringList values;
        for (int r = 0; r < rows.rowCount(); ++r)
            values << rows.value(r, 0).toString();
        return values.join(u',');
    }
};

#define SERVER_ONLY()                                                                              \
    do {                                                                                           \
        if (!test::TestsOnServer())                                                                \
            GTEST_SKIP() << "PostgreSQL only: the restore onto the site's server";                 \
    } while (false)

TEST_F(ServerRestoreTest, TheBackupReplacesTheSitesRowsAndPicturesForEveryDesk) {
    SERVER_ONLY();
    fillServer();
    OtherDesk desk;
    // The other desk has worked before: its connection holds prepared statements.
    const SiteView before = desk.run(look);
    ASSERT_FALSE(before.error.isError()) << before.error;
    ASSERT_EQ(before.visits.size(), 4);
    const QString backup = root() + QStringLiteral("/backup");
    makeBackup(backup, backupRows(), backupPhotos());

    ASSERT_FALSE(prepare(backup).isError());
    EXPECT_EQ(m_contents.server, db::CurrentServer().describe());
    EXPECT_EQ(m_contents.currentVisits, 4);
    EXPECT_EQ(m_contents.visits, 3);
    const QString question = m::RestoreQuestion(m_contents);
    EXPECT_TRUE(question.contains(db::CurrentServer().describe())) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("replaces the 4 visits")));
    EXPECT_TRUE(question.contains(QStringLiteral("for every desk of the site")));

    {
        const test::LifecycleWorkRunning scheduledBackup;
        EXPECT_EQ(commit().number, m::kErrLifecycleBusy);
    }
    m::RestoreOutcome outcome;
    const StationError error = commit(&outcome);
    ASSERT_FALSE(error.isError()) << error << outcome.server.lines.join(u'\n').toStdString();

    // Both desks see the backup's data, with its IDs.
    const SiteView here = look();
    const SiteView there = desk.run(look);
    for (const SiteView* view : {&here, &there}) {
        ASSERT_FALSE(view->error.isError()) << view->error;
        EXPECT_EQ(view->visits,
                  QStringList({QStringLiteral("1 Ann Then"), QStringLiteral("2 Bob Then"),
                               QStringLiteral("3 Cy Then")}));
        EXPECT_EQ(view->cards, QStringList{QStringLiteral("1 999")});
        EXPECT_TRUE(view->types.value(0).contains(QStringLiteral(" Old ")))
            << view->types.value(0).toStdString();
        EXPECT_EQ(view->pictures, QStringList({QStringLiteral("1_Ann Then.jpg"),
                                               QStringLiteral("1_Ann Then_ID.jpg"),
                                               QStringLiteral("3_Cy Then.jpg")}));
        EXPECT_EQ(view->firstPicture, QByteArray("ann photo"));
    }
    // The server's own settings stay; the backup adds only what the server lacks.
    EXPECT_EQ(setting(QStringLiteral("DBVersion")), QStringLiteral("1"));
    EXPECT_EQ(setting(QStringLiteral("SiteRetention")), QStringLiteral("30"));
    EXPECT_EQ(setting(QStringLiteral("FromTheBackup")), QStringLiteral("yes"));
    // Nothing of the station folder was replaced or kept, and the staged copy is gone.
    EXPECT_TRUE(QDir(stationDir())
                    .entryList({QStringLiteral("*replaced*"), QStringLiteral(".*restoring")},
                               QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
    ASSERT_EQ(outcome.server.checks.size(), 7); // Settings merged, not compared
    for (const db::MigrationCheck& check : outcome.server.checks)
        EXPECT_TRUE(check.same()) << check.table.toStdString();
}

// The next badge after a restore never repeats an ID the site handed out before it, whether the
// backup's IDs end below the server's (5 was issued, then deleted) or beyond them.
TEST_F(ServerRestoreTest, TheNextCheckInGetsAnIdAboveEveryIdIssuedBefore) {
    SERVER_ONLY();
    struct Case {
        const char* name;
        qint64 backupTop; // the backup's highest visit ID
        qint64 atLeast;   // the lowest ID the next check-in may have
    };
    const Case cases[] = {
        {"backup below the server", 3, 6},
        {"backup beyond the server", 40, 41},
    };
    fillServer();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backup = root() + QStringLiteral("/backup%1").arg(++n);
        QStringList rows = backupRows();
        rows << QStringLiteral("UPDATE Labels SET ID = %1 WHERE ID = 3").arg(c.backupTop);
        makeBackup(backup, rows, {});
        ASSERT_FALSE(prepare(backup).isError());
        ASSERT_FALSE(commit().isError());
        OtherDesk desk;
        const qint64 there = desk.run([] { return checkIn(QStringLiteral("After There")); });
        const qint64 here = checkIn(QStringLiteral("After Here"));
        EXPECT_GE(std::min(there, here), c.atLeast);
        EXPECT_NE(there, here);
        // The card list's IDs too: the server had handed out 1 and 2.
        db::ExecResult card;
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, "
                                               "LastName, FirstName, RFCardID) VALUES (1, 'A', "
                                               "'B', ?) RETURNING PredListID"),
                                {QStringLiteral("card %1").arg(n)}, &card)
                         .isError());
        db::RecordSet top;
        ASSERT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT MAX(PredListID) FROM PredefinedList"), &top)
                .isError());
        EXPECT_GE(top.value(0, 0).toLongLong(), 3);
    }
}

// A backup row the server refuses (a date of year 0, which SQLite's check lets through), or a
// cancel while the pictures are copied: the server keeps every row and picture it had.
TEST_F(ServerRestoreTest, AFailureMidwayLeavesTheServerAsItWas) {
    SERVER_ONLY();
    fillServer();
    const SiteView before = look();
    ASSERT_FALSE(before.error.isError()) << before.error;
    const QString backup = root() + QStringLiteral("/backup");
    const QString refusedDate = root() + QStringLiteral("/refused");
    makeBackup(backup, backupRows(), backupPhotos());
    makeBackup(refusedDate, backupRows(QStringLiteral("0000-01-01 00:00:00")), backupPhotos());

    struct Case {
        const char* name;
        QString folder;
        bool cancelAtPictures;
        const char* reason;
    };
    const Case cases[] = {
        {"a date the server refuses", refusedDate, false, "0000-01-01 00:00:00"},
        {"cancelled at the pictures", backup, true, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(prepare(c.folder).isError());
        db::MigrationControl control;
        bool atPictures = false;
        control.progress = [&atPictures](const db::MigrationProgress& p) {
            atPictures = atPictures || p.table == QLatin1String("VisitPictures");
        };
        control.cancelled = [&] { return c.cancelAtPictures && atPictures; };
        m::RestoreOutcome outcome;
        const StationError error = commit(&outcome, control);
        EXPECT_TRUE(error.isError());
        EXPECT_EQ(outcome.server.cancelled, c.cancelAtPictures) << error;
        EXPECT_TRUE(error.description.contains(QLatin1String(c.reason))) << error;
        const SiteView after = look();
        ASSERT_FALSE(after.error.isError()) << after.error;
        EXPECT_EQ(after.visits, before.visits);
        EXPECT_EQ(after.cards, before.cards);
        EXPECT_EQ(after.types, before.types);
        EXPECT_EQ(after.pictures, QStringList{QStringLiteral("2_Bob Now.jpg")});
        EXPECT_EQ(after.firstPicture, QByteArray("server photo"));
        EXPECT_EQ(setting(QStringLiteral("FromTheBackup")), QString());
        m::DiscardRestore(m_contents);
    }
    EXPECT_GE(checkIn(QStringLiteral("After")), 6);
}

// The backup's pictures folder is someone else's: a link in it is never followed and a picture
// named for no visit of the backup is left out (on either engine), and a folder
// that is itself a link is refused.
TEST_F(ServerRestoreTest, LinksAndPicturesOfNoVisitAreLeftOut) {
    const QString secret = root() + QStringLiteral("/secret.jpg");
    writeFile(secret, "not the backup's");
    const QString backup = root() + QStringLiteral("/backup");
    makeBackup(backup, backupRows(),
               {{QStringLiteral("1_Ann Then_ID.jpg"), "ann scan"},
                {QStringLiteral("77_Nobody.jpg"), "no visit"}});
    ASSERT_TRUE(QFile::link(secret, backup + QStringLiteral("/photos/1_Ann Then.jpg")));

    ASSERT_FALSE(prepare(backup).isError());
    EXPECT_EQ(m_contents.pictures, 1);
    EXPECT_EQ(m_contents.leftOut, 1);
    EXPECT_EQ(m_contents.picturesOfNoVisit, 1);
    EXPECT_TRUE(m::RestoreQuestion(m_contents).contains(QStringLiteral("1 other entries")));
    EXPECT_TRUE(m::RestoreQuestion(m_contents).contains(QStringLiteral("named for no visit")));
    if (!test::TestsOnServer())
        closeRaw();
    m::RestoreOutcome outcome;
    const StationError error = commit(&outcome);
    ASSERT_FALSE(error.isError()) << error;
    const SiteView after = look();
    ASSERT_FALSE(after.error.isError()) << after.error;
    // Neither engine takes the picture of no visit: it never left the backup.
    EXPECT_EQ(after.pictures, QStringList{QStringLiteral("1_Ann Then_ID.jpg")});
    EXPECT_EQ(after.firstPicture, QByteArray("ann scan"));
    EXPECT_FALSE(QFileInfo::exists(db::PhotosFolder() + QStringLiteral("1_Ann Then.jpg")));

    // A pictures folder that is a link: refused before anything is staged.
    const QString linked = root() + QStringLiteral("/linked");
    makeBackup(linked, backupRows(), {});
    ASSERT_TRUE(QDir(linked + QStringLiteral("/photos")).removeRecursively());
    ASSERT_TRUE(
        QFile::link(backup + QStringLiteral("/photos"), linked + QStringLiteral("/photos")));
    const StationError refused = prepare(linked);
    EXPECT_EQ(refused.number, m::kErrNotABackup) << refused;
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral(".orvsecuritybe.mdb.restoring")));
}

// The window at a server desk: the question names the server and every desk; "No" changes
// nothing, "Yes" restores on a worker and tells what reached the server.
TEST_F(ServerRestoreTest, TheWindowAsksForTheWholeSiteAndTellsWhatWasRestored) {
    SERVER_ONLY();
    fillServer();
    const QString backup = root() + QStringLiteral("/backup");
    makeBackup(backup, backupRows(), backupPhotos());
    test::ScriptedPrompter prompter;
    prompter.folderAnswers = {backup};
    prompter.messageAnswers = {AnswerNo};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(db::CurrentServer().describe()));
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("every desk of the site")));
    EXPECT_EQ(look().visits.size(), 4);

    prompter.messages.clear();
    prompter.folderAnswers = {backup};
    prompter.messageAnswers = {AnswerYes};
    ASSERT_FALSE(OpenRestoreBackup(nullptr).isError());
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.startsWith(
        QStringLiteral("The backup is restored on the server ") + db::CurrentServer().describe()))
        << prompter.messages[1].text.toStdString();
    EXPECT_TRUE(prompter.messages[1].text.contains(
        QStringLiteral("3 visits, 1 registered cards and 3 pictures were restored")))
        << prompter.messages[1].text.toStdString();
    EXPECT_EQ(look().visits.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(stationDir() + QStringLiteral(".orvsecuritybe.mdb.restoring")));
}

} // namespace
} // namespace zelkora
