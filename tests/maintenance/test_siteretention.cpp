// Retention, erasure and Clear All Data for a site of several desks on one server, and the same
// features unchanged on a desk with its own file.
#include "db/dbtestsupport.h"
#include "db/sitelock.h"
#include "db/sqldialect.h"
#include "db/visitpictures.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/personaldata.h"
#include "maintenance/retention.h"
#include "maintenance/scheduledbackup.h"
#include "maintenance/sitesettings.h"
#include "settings/gui/defaultswindow.h"
#include "settings/settingsstore.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabWidget>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace zelkora {
namespace {

namespace m = maintenance;
using test::child;
using test::DatabaseTest;
using test::TestsOnServer;

// Moves only the date and keeps the time of day, so daysAgo(now, 40) is noon forty days before
// `now`. Retention ages in these tests are whole days counted back from that point.
QDateTime daysAgo(const QDateTime& now, int days) {
    return now.addDays(-days);
}

// Each test runs against whichever backend DatabaseTest provides. It branches on TestsOnServer()
// where a desk with its own file and a site on a server should differ, so the expectations state
// both outcomes.
class SiteRetentionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // PredefinedList receives the erasure test's card rows, and Settings is where site-wide
        // keys are counted. A fatal failure here stops the test before any of its steps run.
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        ASSERT_FALSE(db::RunSQL(db::Dialect().createSettingsTable()).isError());
    }

    // A visit of label index `type` checked in `in` and out `out` (none: still open), with
    // `pictures` pictures stored as the check-in stores them; its ID.
    static qint64 visit(int type, const QString& name, const QDateTime& in, const QDateTime& out,
                        int pictures = 2) {
        db::RecordSet added;
        // An invalid `out` binds NULL to LogOutTime, which is how an open visit is stored. The
        // pictures test expects such a visit to survive a purge.
        EXPECT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, "
                                               "LogInTime, LogOutTime) VALUES (?, 'Visitor', ?, "
                                               "?, ?)"),
                                {type, name, in, out.isValid() ? QVariant(out) : QVariant()})
                         .isError());
        // The new visit's ID is taken as the largest ID in Labels after the insert.
        EXPECT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT MAX(ID) FROM Labels"), &added).isError());
        const qint64 id = added.value(0, 0).toLongLong();
        // Only two names exist, so `pictures` may be 0, 1 or 2. With ID 7 and "Ann" the pictures
        // are "7_Ann.jpg" and "7_Ann_ID.jpg", each stored as the bytes "jpeg " followed by its own
        // name.
        const QStringList names{QStringLiteral("%1_%2.jpg").arg(id).arg(name),
                                QStringLiteral("%1_%2_ID.jpg").arg(id).arg(name)};
        for (int n = 0; n < pictures; ++n)
            EXPECT_FALSE(
                db::StorePicture(id, names.at(n), "jpeg " + names.at(n).toUtf8()).isError());
        return id;
    }
    // Ordered by ID, so the list follows the order the test created its visits in and can be
    // compared with a literal list.
    static QList<qint64> visitIds() {
        db::RecordSet rows;
        EXPECT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM Labels ORDER BY ID"), &rows)
                         .isError());
        QList<qint64> ids;
        for (int row = 0; row < rows.rowCount(); ++row)
            ids << rows.value(row, 0).toLongLong();
        return ids;
    }
    // Every picture the desk (the file) or the site (a server) holds, by visit.
    static QHash<qint64, QStringList> pictures() {
        QHash<qint64, QStringList> all;
        // The pictures test expects a visit whose pictures are all gone to have no key here, so
        // contains() tells whether any picture of it is left.
        EXPECT_FALSE(db::ListPictures(&all).isError());
        return all;
    }
    // Writes this desk's local values. Tests call it again between two desks' runs, so the second
    // run reads different local values from the first.
    static void writeLocal(const QList<std::pair<QString, QString>>& values) {
        ASSERT_TRUE(SaveSettings(values));
    }
    // `work` as another desk runs it: on a thread (and so a connection) of its own.
    template <typename Work>
    static auto otherDesk(Work work) {
        // launch::async starts a new thread and get() blocks until it ends. The work therefore
        // uses a connection of its own, yet the caller receives its result in line. An exception
        // thrown by `work` is rethrown by get().
        return std::async(std::launch::async,
                          [work] {
                              auto result = work();
                              // Releases the connection on the thread that used it, before the
                              // thread exits.
                              db::ReleaseConnection();
                              return result;
                          })
            .get();
    }

    // A fixed noon in local time. Every visit time is set relative to it, so results do not depend
    // on the clock when the tests run.
    const QDateTime now = QDateTime(QDate(2026, 5, 20), QTime(12, 0), Qt::LocalTime);
};

// ---- One rule for the site

TEST_F(SiteRetentionTest, TwoDesksWithTheirOwnSettingsPurgeByTheSiteRule) {
    // The site keeps type 1 for 30 days and has no rule for type 2; this desk's own store says 5
    // and 3, the other desk's 1 and 1.
    ASSERT_FALSE(
        m::SaveSiteSettings({{QStringLiteral("Label1KeepVisitsDays"), QStringLiteral("30")},
                             {QStringLiteral("CompanyName"), QStringLiteral("Not shared")}})
            .isError());
    // Written after the site values so that the two sources disagree. On the file the local 5 and
    // 3 must win; on a server the site's 30, and no rule for type 2.
    writeLocal({{QStringLiteral("Label1KeepVisitsDays"), QStringLiteral("5")},
                {QStringLiteral("Label2KeepVisitsDays"), QStringLiteral("3")}});
    // Label index 0 is the type the Label1 keys govern, and index 1 the Label2 type. Each of these
    // visits ends on the day it starts.
    const qint64 month = visit(0, QStringLiteral("Forty Days"), daysAgo(now, 40), daysAgo(now, 40));
    const qint64 tenDays = visit(0, QStringLiteral("Ten Days"), daysAgo(now, 10), daysAgo(now, 10));
    const qint64 twoDays = visit(0, QStringLiteral("Two Days"), daysAgo(now, 2), daysAgo(now, 2));
    const qint64 otherType = visit(1, QStringLiteral("Type Two"), daysAgo(now, 9), daysAgo(now, 9));

    m::RetentionRules rules;
    ASSERT_FALSE(m::LoadRetentionRules(&rules).isError());
    // On the file the desk's own settings, as always; on a server the site's, its default where
    // it has none.
    EXPECT_EQ(rules[0].keepVisitsDays, TestsOnServer() ? 30 : 5);
    // Zero stands for no rule, so type 2 visits are kept for ever on a server.
    EXPECT_EQ(rules[1].keepVisitsDays, TestsOnServer() ? 0 : 3);
    m::PurgeCounts here;
    // On a server, 30 days removes only the 40-day visit, so here.visits is 1. On the file, 5 days
    // removes the 40- and 10-day visits and 3 days the 9-day type 2 visit, 3 in all.
    ASSERT_FALSE(m::PurgeExpired(rules, now, &here).isError());

    // Stands for the other desk's local store. A server ignores it; on the file its 1 day catches
    // the remaining two-day visit.
    writeLocal({{QStringLiteral("Label1KeepVisitsDays"), QStringLiteral("1")},
                {QStringLiteral("Label2KeepVisitsDays"), QStringLiteral("1")}});
    // Loading inside the other thread makes the rules come through that desk's own connection, not
    // from the set this desk already loaded.
    const auto [there, error] = otherDesk([this] {
        m::RetentionRules theirs;
        m::PurgeCounts counts;
        StationError e = m::LoadRetentionRules(&theirs);
        if (!e.isError())
            e = m::PurgeExpired(theirs, now, &counts);
        return std::pair{counts, e};
    });
    // CompanyName went through SaveSiteSettings too, yet no Settings row holds it on either
    // backend.
    ASSERT_FALSE(error.isError()) << error;
    // Only the site-wide keys go to the server.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Settings WHERE Description = "
                                       "'CompanyName'"))
                  .value(0)
                  .toInt(),
              0);

    if (TestsOnServer()) {
        EXPECT_EQ(here.visits, 1);
        EXPECT_EQ(there.visits, 0);
        EXPECT_EQ(visitIds(), (QList<qint64>{tenDays, twoDays, otherType}));
    } else {
        EXPECT_EQ(here.visits, 3);  // 40 and 10 days by 5, type 2 by 3
        EXPECT_EQ(there.visits, 1); // two days by 1
        EXPECT_EQ(visitIds(), QList<qint64>{});
    }
    // The 40-day visit goes on both backends, and its two pictures with it.
    EXPECT_FALSE(pictures().contains(month));
}

TEST_F(SiteRetentionTest, TheBackupScheduleIsTheSitesOnAServer) {
    ASSERT_FALSE(m::SaveSiteSettings({{QStringLiteral("BackupFolder"), QStringLiteral("/srv/site")},
                                      {QStringLiteral("BackupTime"), QStringLiteral("02:00 AM")}})
                     .isError());
    writeLocal({{QStringLiteral("BackupFolder"), QStringLiteral("/media/desk")},
                {QStringLiteral("BackupTime"), QStringLiteral("10:00 PM")},
                {QStringLiteral("BackupKeep"), QStringLiteral("3")}});
    // Site values apply on a server and local ones on the file. The 12-hour strings are read as
    // times, so "10:00 PM" gives 22:00.
    const m::BackupSchedule schedule = m::LoadBackupSchedule();
    EXPECT_EQ(schedule.folder,
              TestsOnServer() ? QStringLiteral("/srv/site") : QStringLiteral("/media/desk"));
    EXPECT_EQ(schedule.time, TestsOnServer() ? QTime(2, 0) : QTime(22, 0));
    EXPECT_EQ(schedule.keep, TestsOnServer() ? 7 : 3); // the server has none: the default
}

// ---- One desk at a time

TEST_F(SiteRetentionTest, ADeskHoldingThePurgeMakesTheOtherSkipWithoutAnError) {
    visit(0, QStringLiteral("Old"), daysAgo(now, 40), daysAgo(now, 40));
    m::RetentionRules rules;
    // Visits of index 0 are kept 30 days. The second value 0 keeps pictures as long as their
    // visit, as the pictures test's rules show.
    rules[0] = {30, 0};

    std::promise<void> held;
    std::promise<void> release;
    // The inner scope destroys the lock before the connection is released. The purge below
    // therefore meets a lock held by another connection.
    std::thread otherDeskPurging([&] {
        {
            const db::SiteWorkLock lock(db::SiteWork::RetentionPurge);
            EXPECT_TRUE(lock.held());
            held.set_value();
            release.get_future().wait();
        }
        db::ReleaseConnection();
    });
    // Waiting for `held` makes sure the lock is taken before this desk purges. Without the wait,
    // the purge could win the race and the outcome would depend on timing.
    held.get_future().wait();
    // Nonzero start values show that a skipped purge sets the counts to zero rather than leaving
    // them.
    m::PurgeCounts counts{99, 99};
    const StationError error = m::PurgeExpired(rules, now, &counts);
    // Released only after PurgeExpired returns, so the lock is held through the whole attempt.
    // Joining before the assert keeps a fatal failure from destroying a joinable std::thread,
    // which would call std::terminate. On the file the 40-day visit and its two pictures go at
    // once, giving {1, 2}.
    release.set_value();
    otherDeskPurging.join();
    ASSERT_FALSE(error.isError()) << error;
    // A server's other desk has the purge; the file has no other desk and purges.
    EXPECT_EQ(counts, TestsOnServer() ? m::PurgeCounts{} : (m::PurgeCounts{1, 2}));
    EXPECT_EQ(visitIds().size(), TestsOnServer() ? 1 : 0);

    // Once it is done, this desk's next purge does the work.
    ASSERT_FALSE(m::PurgeExpired(rules, now, &counts).isError());
    // On a server this run removes the visit left behind. On the file it finds nothing more to
    // remove.
    EXPECT_EQ(visitIds().size(), 0);
}

// ---- Pictures with their visits

TEST_F(SiteRetentionTest, PicturesGoWithTheirVisitsAndAreCounted) {
    m::RetentionRules rules;
    rules[0] = {30, 0}; // visits 30 days, pictures as long
    rules[1] = {0, 1};  // visits for ever, pictures a day
    // Visits of index 2 last 10 days and their pictures 3, so a visit can keep its row but lose
    // its pictures.
    rules[2] = {10, 3};
    // Ages count from check-out: this visit ended 59 days ago, past 30, so the visit and both its
    // pictures go.
    const qint64 old = visit(0, QStringLiteral("Old"), daysAgo(now, 60), daysAgo(now, 59));
    const qint64 recent = visit(0, QStringLiteral("Recent"), daysAgo(now, 5), daysAgo(now, 5));
    // Checked in 90 days ago but never checked out, so neither the visit nor its pictures are
    // purged.
    const qint64 open = visit(0, QStringLiteral("Open"), daysAgo(now, 90), {});
    // Kept for ever as a visit, but two days pass the one-day picture limit, so both pictures go.
    // scanNew ended a minute ago and keeps both.
    const qint64 scanOld = visit(1, QStringLiteral("Scan Old"), daysAgo(now, 2), daysAgo(now, 2));
    const qint64 scanNew =
        visit(1, QStringLiteral("Scan New"), now.addSecs(-7200), now.addSecs(-60));
    // Five days is under the 10-day visit limit but past the 3-day picture limit, so only its
    // single picture goes.
    const qint64 both = visit(2, QStringLiteral("Both"), daysAgo(now, 5), daysAgo(now, 5), 1);
    // More than one batch of expired visits, every hundredth with a photo (in both batches).
    ASSERT_FALSE(db::RunInTransaction([&] {
                     for (int i = 0; i < m::kPurgeBatch + 20; ++i)
                         visit(0, QStringLiteral("Crowd %1").arg(i), daysAgo(now, 100),
                               daysAgo(now, 100), i % 100 == 0 ? 1 : 0);
                     return StationError{};
                 }).isError());

    m::PurgeCounts counts;
    const StationError error = m::PurgeExpired(rules, now, &counts);
    ASSERT_FALSE(error.isError()) << error;
    // The old visit plus every crowd visit. Recent, open, both type-index-1 visits and "both"
    // stay.
    EXPECT_EQ(counts.visits, 1 + m::kPurgeBatch + 20);
    // The old visit's two and the crowd's six; an ID scan and a photo past a day, one picture past
    // three days.
    EXPECT_EQ(counts.pictures, 2 + 6 + 2 + 1);
    EXPECT_EQ(visitIds(), (QList<qint64>{recent, open, scanOld, scanNew, both}));
    const QHash<qint64, QStringList> left = pictures();
    EXPECT_EQ(QSet<qint64>(left.keyBegin(), left.keyEnd()), (QSet<qint64>{recent, open, scanNew}));
    EXPECT_EQ(left.value(scanNew).size(), 2);
    EXPECT_FALSE(left.contains(old));

    ASSERT_FALSE(m::PurgeExpired(rules, now, &counts).isError());
    // With nothing left to expire, a second run sets every count back to zero.
    EXPECT_EQ(counts, m::PurgeCounts{});
}

// ---- Erasure

TEST_F(SiteRetentionTest, ErasureRemovesThePersonsVisitsCardsAndPicturesAndNothingElse) {
    const qint64 first = visit(0, QStringLiteral("Person 1"), daysAgo(now, 3), daysAgo(now, 3));
    const qint64 second = visit(1, QStringLiteral("Person 1"), daysAgo(now, 2), {}, 1);
    // A name that begins with the erased person's name. It shows that erasure touches only the
    // rows it is given.
    const qint64 twelve = visit(0, QStringLiteral("Person 12"), daysAgo(now, 3), daysAgo(now, 3));
    for (const char* last : {"1", "12"})
        ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (FirstName, LastName, "
                                               "LabelTypeID, RFCardID) VALUES ('Person', ?, 0, ?)"),
                                {QString::fromLatin1(last),
                                 QStringLiteral("card-%1").arg(QLatin1String(last))})
                         .isError());

    // "Person 1" finds "Person 12" too; the erasure is asked for the exact person's rows alone.
    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(QStringLiteral("Person 1"), {}, &found).isError());
    ASSERT_EQ(found.visits.size(), 3);
    ASSERT_EQ(found.cards.size(), 2);
    // Keeping the exact name leaves `first` and `second`, and only the card whose LastName is "1".
    found.visits.removeIf(
        [](const m::PersonVisit& v) { return v.name != QLatin1String("Person 1"); });
    found.cards.removeIf([](const m::PersonCard& c) { return c.lastName != QLatin1String("1"); });

    m::EraseCounts erased;
    const StationError error = m::ErasePerson(found, &erased);
    ASSERT_FALSE(error.isError()) << error;
    EXPECT_EQ(erased.visits, 2);
    EXPECT_EQ(erased.cards, 1);
    // Two pictures from `first` and one from `second`.
    EXPECT_EQ(erased.pictures, 3);

    EXPECT_EQ(visitIds(), QList<qint64>{twelve});
    const QHash<qint64, QStringList> left = pictures();
    EXPECT_FALSE(left.contains(first) || left.contains(second));
    EXPECT_EQ(left.value(twelve).size(), 2);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT LastName FROM PredefinedList")),
              QVariantList{QStringLiteral("12")});
    if (TestsOnServer()) {
        // The dead rows were vacuumed out of every table they were in.
        QVariantList vacuumed = rawColumn(QStringLiteral(
            "SELECT relname FROM pg_stat_user_tables WHERE last_vacuum IS NOT NULL ORDER BY 1"));
        // Postgres folds unquoted table names to lower case, and ORDER BY 1 sorts them. The list
        // includes expectedvisits and visithosts, which this test never filled.
        EXPECT_EQ(vacuumed,
                  (QVariantList{QStringLiteral("expectedvisits"), QStringLiteral("labels"),
                                QStringLiteral("predefinedlist"), QStringLiteral("visithosts"),
                                QStringLiteral("visitpictures")}));
    }
}

// ---- Clear All Data and the Default Settings dialog

class SiteSettingsWindowTest : public SiteRetentionTest {
protected:
    // Each test opens its own window. load() reads the settings before show(), and a load error is
    // reported without stopping the test.
    std::unique_ptr<DefaultsWindow> openWindow() {
        auto window = std::make_unique<DefaultsWindow>();
        const StationError error = window->load();
        EXPECT_FALSE(error.isError()) << error;
        window->show();
        return window;
    }

    // Scripted answers go in messageAnswers, and what the window asked is read back from messages.
    test::ScriptedPrompter prompter;
};

TEST_F(SiteSettingsWindowTest, ClearAllDataNamesTheServerAndTakesEveryDesksVisitsAndPictures) {
    // Two pictures, one and none: three visits and three pictures in all for the clear to remove.
    visit(0, QStringLiteral("Ann"), daysAgo(now, 2), daysAgo(now, 2));
    visit(1, QStringLiteral("Bob"), daysAgo(now, 1), {}, 1);
    visit(2, QStringLiteral("Cy"), daysAgo(now, 1), {}, 0);
    auto window = openWindow();
    // Answering No must leave all three visits in place, which is checked after the prompt.
    prompter.messageAnswers = {AnswerNo};
    QTest::mouseClick(child<QPushButton>(*window, "cmdClearData"), Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 1);
    const QString question = prompter.messages.at(0).text;
    if (TestsOnServer()) {
        EXPECT_TRUE(question.contains(db::CurrentServer().describe())) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("the 3 visits of all desks are deleted")))
            << question.toStdString();
        // This desk is connected; the test's own connection is no desk.
        EXPECT_TRUE(question.endsWith(
            QStringLiteral("Desks connected now: %1.").arg(QSysInfo::machineHostName())))
            << question.toStdString();
    } else {
        EXPECT_EQ(question, QStringLiteral("Are you sure you want to clear out your database?"));
    }
    EXPECT_EQ(visitIds().size(), 3);

    m::ClearCounts cleared;
    // Called directly, without a prompt, to check what ClearAllData removes and counts.
    ASSERT_FALSE(m::ClearAllData(&cleared).isError());
    EXPECT_EQ(cleared.visits, 3);
    EXPECT_EQ(cleared.pictures, 3);
    EXPECT_TRUE(visitIds().isEmpty());
    EXPECT_TRUE(pictures().isEmpty());
}

TEST_F(SiteSettingsWindowTest, TheDialogShowsAndSavesTheSitesRetentionAndSchedule) {
    ASSERT_FALSE(
        m::SaveSiteSettings({{QStringLiteral("Label2KeepVisitsDays"), QStringLiteral("90")},
                             {QStringLiteral("BackupTime"), QStringLiteral("02:00 AM")}})
            .isError());
    // The local values differ from the site's, so each expectation shows which source the dialog
    // read.
    writeLocal({{QStringLiteral("Label2KeepVisitsDays"), QStringLiteral("7")},
                {QStringLiteral("Label3KeepPicturesDays"), QStringLiteral("4")},
                {QStringLiteral("BackupTime"), QStringLiteral("10:00 AM")}});
    auto window = openWindow();
    // Both groups are on the station's page.
    child<QTabWidget>(*window, "tabSettings")
        ->setCurrentWidget(child<QWidget>(*window, "pgStation"));
    for (const char* note : {"lblRetentionSiteWide", "lblBackupSiteWide"})
        EXPECT_EQ(child<QLabel>(*window, note)->isVisibleTo(window.get()), TestsOnServer()) << note;
    EXPECT_EQ(child<QComboBox>(*window, "cboBackupTime")->currentText(),
              TestsOnServer() ? QStringLiteral("02:00 AM") : QStringLiteral("10:00 AM"));
    auto* visits = child<QSpinBox>(*window, "txtKeepVisitsDays");
    // labelButton(1) selects the type the Label2 keys govern, and the spin box shows that type's
    // days.
    QTest::mouseClick(window->labelButton(1), Qt::LeftButton);
    EXPECT_EQ(visits->value(), TestsOnServer() ? 90 : 7);
    // Edited before switching to another type. The saved 120 below shows that switching keeps the
    // edit.
    visits->setValue(120);
    QTest::mouseClick(window->labelButton(2), Qt::LeftButton);
    // On a server the site has no Label3KeepPicturesDays, so the box shows 0; on the file it shows
    // the local 4.
    EXPECT_EQ(child<QSpinBox>(*window, "txtKeepPicturesDays")->value(), TestsOnServer() ? 0 : 4);
    QTest::mouseClick(child<QPushButton>(*window, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // Read back as 120 on both backends.
    EXPECT_EQ(GetSetting(QStringLiteral("Label2KeepVisitsDays")), QStringLiteral("120"));
    const QVariantList sharedRows =
        rawColumn(QStringLiteral("SELECT COUNT(*) FROM Settings WHERE Description LIKE 'Label%' OR "
                                 "Description LIKE 'Backup%'"));
    if (!TestsOnServer()) {
        EXPECT_EQ(sharedRows.value(0).toInt(), 0); // the file desk keeps them in its own store
        return;
    }
    // Saving on a server wrote the dialog's values to the site, including a pictures 0 and the
    // default BackupKeep 7 that the site never held.
    for (const auto& [key, value] :
         {std::pair{"Label2KeepVisitsDays", "120"}, std::pair{"Label3KeepPicturesDays", "0"},
          std::pair{"BackupTime", "02:00 AM"}, std::pair{"BackupKeep", "7"}}) {
        QString stored;
        ASSERT_FALSE(db::ReadSiteSetting(QLatin1String(key), {}, &stored).isError());
        EXPECT_EQ(stored, QLatin1String(value)) << key;
    }
    // Another desk now purges by it.
    m::RetentionRules rules;
    // Loaded through another connection, the rules can only come from the site's rows, so 120
    // proves the save reached the server.
    ASSERT_FALSE(otherDesk([&rules] { return m::LoadRetentionRules(&rules); }).isError());
    EXPECT_EQ(rules[1].keepVisitsDays, 120);
}

} // namespace
} // namespace zelkora
