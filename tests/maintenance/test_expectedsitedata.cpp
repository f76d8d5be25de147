// Expected visits as the station's data: backups and restores carry them (an older backup without
// them still restores), and one person's export and erasure take theirs. On both engines.
#include "db/dbtestsupport.h"
#include "db/expectedvisits.h"
#include "foundation/message.h"
#include "maintenance/datamaintenance.h"
#include "maintenance/gui/personaldatawindow.h"
#include "maintenance/personaldata.h"
#include "maintenance/restore.h"
#include "restorefixture.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

namespace zelkora {
namespace {

namespace m = maintenance;

class ExpectedSiteDataTest : public test::RestoreFixture {
protected:
    // Plans a visit of `first` `last` (e-mail `email`) under the code `code`.
    static db::ExpectedVisit plan(const QString& first, const QString& last, const QString& email,
                                  const QString& code) {
        db::ExpectedVisit visit;
        visit.day = QDate(2026, 3, 10);
        visit.from = QTime(9, 0);
        visit.to = QTime(11, 0);
        visit.firstName = first;
        visit.lastName = last;
        visit.email = email;
        visit.hostName = QStringLiteral("Grace Hopper");
        visit.code = code;
        EXPECT_FALSE(db::AddExpectedVisit(&visit).isError());
        return visit;
    }

    // The codes of every expected visit in force, by ID, with their status.
    static QStringList codes() {
        db::RecordSet rows;
        EXPECT_FALSE(
            db::RunSQLReturnRS(
                QStringLiteral("SELECT Code, Status FROM ExpectedVisits ORDER BY ID"), &rows)
                .isError());
        QStringList found;
        for (int r = 0; r < rows.rowCount(); ++r)
            found << rows.value(r, 0).toString() + QLatin1Char(' ') + rows.value(r, 1).toString();
        return found;
    }

    // A backup folder holding a station file of the current schema with one visit and
    // `statements` run on it.
    static void makeBackup(const QString& folder, const QStringList& statements) {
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
                                           "'2024-02-01 09:00:00')")} +
                statements;
            for (const QString& sql : all)
                ASSERT_TRUE(query.exec(sql))
                    << sql.toStdString() << ": " << query.lastError().text().toStdString();
            query.finish();
            backup.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
    }

    StationError restore(const QString& folder) {
        if (StationError e = m::PrepareRestore(folder, &m_contents); e.isError())
            return e;
        if (!test::TestsOnServer())
            closeRaw();
        return m::CommitRestore(m_contents, QDateTime::currentDateTime());
    }
};

// A restore replaces the expected visits with the backup's; a backup made before the station kept
// expected visits restores too, and leaves none.
TEST_F(ExpectedSiteDataTest, ARestoreBringsTheBackupsExpectedVisitsOrNoneFromAnOlderBackup) {
    const struct {
        const char* name;
        QStringList statements;
        QStringList codes;
    } cases[] = {
        {"a backup with an expected visit",
         {QStringLiteral("INSERT INTO ExpectedVisits (ID, Day, LastName, LabelType, Status, Code, "
                         "Created) VALUES (40, '2024-02-02', 'Noether', 0, 'expected', "
                         "'ZVFROMBACKUP', '2024-02-01 08:00:00')")},
         {QStringLiteral("ZVFROMBACKUP expected")}},
        {"an older backup without expected visits",
         {QStringLiteral("DROP TABLE ExpectedVisits")},
         {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan(QStringLiteral("Station"), QStringLiteral("Own"), {},
             QStringLiteral("ZVSTATION%1").arg(n));
        const QString folder = root() + QStringLiteral("/backup%1").arg(++n);
        makeBackup(folder, c.statements);
        const StationError restored = restore(folder);
        ASSERT_FALSE(restored.isError()) << restored;
        m_contents = {};
        EXPECT_EQ(codes(), c.codes);
        // The table is there to plan the next visit, numbered past the restored ones.
        const db::ExpectedVisit next = plan(QStringLiteral("Next"), QStringLiteral("One"), {},
                                            QStringLiteral("ZVNEXT%1").arg(n));
        EXPECT_GT(next.id, c.codes.isEmpty() ? 0 : 40);
        ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM ExpectedVisits")).isError());
    }
}

// The station's own backup (the file, or the server's rows) carries its expected visits with their
// status and code.
TEST_F(ExpectedSiteDataTest, TheStationsBackupBringsItsExpectedVisitsBack) {
    const db::ExpectedVisit kept =
        plan(QStringLiteral("Emmy"), QStringLiteral("Noether"), {}, QStringLiteral("ZVKEPT"));
    const db::ExpectedVisit cancelled =
        plan(QStringLiteral("Sophie"), QStringLiteral("Germain"), {}, QStringLiteral("ZVGONE"));
    ASSERT_FALSE(db::CancelExpectedVisit(cancelled.id).isError());
    const QString folder = root() + QStringLiteral("/backup");
    ASSERT_FALSE(m::BackupData(folder).isError());
    ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM ExpectedVisits")).isError());

    const StationError restored = restore(folder);
    ASSERT_FALSE(restored.isError()) << restored;
    m_contents = {};
    EXPECT_EQ(codes(),
              (QStringList{QStringLiteral("ZVKEPT expected"), QStringLiteral("ZVGONE cancelled")}));
    std::optional<db::ExpectedVisit> found;
    ASSERT_FALSE(db::FindExpectedByCode(QStringLiteral("ZVKEPT"), &found).isError());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, kept.id);
    EXPECT_EQ(found->from, QTime(9, 0));
    EXPECT_EQ(found->hostName, QStringLiteral("Grace Hopper"));
}

// The person's expected visits are found by name (the whole name ticked, a longer one listed
// unticked) or by e-mail address; the export writes the picked ones and the erasure deletes them,
// each only while it still is what was found.
TEST_F(ExpectedSiteDataTest, OnePersonsExpectedVisitsAreFoundExportedAndErased) {
    const QString mail = QStringLiteral("ann@example.org");
    plan(QStringLiteral("Ann"), QStringLiteral("Then"), mail, QStringLiteral("ZVANN"));
    plan(QStringLiteral("Ann"), QStringLiteral("Thenby"), QStringLiteral("thenby@example.org"),
         QStringLiteral("ZVTHENBY"));
    plan(QStringLiteral("Zoe"), QStringLiteral("Other"), QStringLiteral("ANN@example.org"),
         QStringLiteral("ZVZOE"));

    const auto listed = [](const m::PersonRecords& found) {
        QStringList rows;
        for (const m::PersonExpected& e : found.expected)
            rows << e.visit.fullName() + (e.ticked ? QStringLiteral(" ticked") : QString());
        return rows;
    };
    const struct {
        QString search;
        QStringList rows;
    } searches[] = {
        {QStringLiteral("ann then"),
         {QStringLiteral("Ann Then ticked"), QStringLiteral("Ann Thenby")}},
        {mail, {QStringLiteral("Ann Then ticked"), QStringLiteral("Zoe Other ticked")}},
        {QStringLiteral("Nobody"), {}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.search.toStdString());
        m::PersonRecords found;
        ASSERT_FALSE(m::FindPerson(s.search, {}, &found).isError());
        EXPECT_EQ(listed(found), s.rows);
        EXPECT_EQ(found.isEmpty(), s.rows.isEmpty());
    }

    m::PersonRecords found;
    ASSERT_FALSE(m::FindPerson(mail, {}, &found).isError());
    const m::PersonRecords picked = found.picked();
    EXPECT_EQ(m::CountsText(picked.counts()),
              QStringLiteral("0 visits, 0 cards, 2 expected visits and 0 pictures"));
    QString exported;
    ASSERT_FALSE(m::ExportPerson(picked, root() + QStringLiteral("/export"),
                                 QDateTime::currentDateTime(), &exported)
                     .isError());
    const QByteArray text = readFile(exported + QStringLiteral("/expected.txt"));
    EXPECT_TRUE(text.contains("\tThen\tAnn\t\tann@example.org\t1\tGrace Hopper\t")) << text.data();
    EXPECT_TRUE(text.contains("\tOther\tZoe\t")) << text.data();
    EXPECT_TRUE(text.contains("\t2026-03-10\t09:00\t11:00\t")) << text.data();
    EXPECT_FALSE(text.contains("Thenby")); // another person's plan is never handed out
    EXPECT_FALSE(text.contains("ZVANN"));  // the code is the desk's key, not the person's data

    // Zoe's plan was renamed since the search: it is no longer what was found, and stays.
    ASSERT_FALSE(
        db::RunSQL(QStringLiteral("UPDATE ExpectedVisits SET LastName = 'Renamed' WHERE Code = "
                                  "'ZVZOE'"))
            .isError());
    m::EraseCounts erased;
    const StationError error = m::ErasePerson(picked, &erased);
    ASSERT_FALSE(error.isError()) << error;
    EXPECT_EQ(erased.expected, 1);
    EXPECT_EQ(codes(),
              (QStringList{QStringLiteral("ZVTHENBY expected"), QStringLiteral("ZVZOE expected")}));
}

// The Personal Data window lists the expected visits with the visits; an unticked one stays.
TEST_F(ExpectedSiteDataTest, ThePersonalDataWindowErasesTheTickedExpectedVisitsAlone) {
    test::ScriptedPrompter prompter;
    plan(QStringLiteral("Ann"), QStringLiteral("Then"), QStringLiteral("ann@example.org"),
         QStringLiteral("ZVANN"));
    plan(QStringLiteral("Ann"), QStringLiteral("Then"), {}, QStringLiteral("ZVANNAGAIN"));
    plan(QStringLiteral("Ann"), QStringLiteral("Thenby"), {}, QStringLiteral("ZVTHENBY"));

    PersonalDataWindow window;
    window.show();
    auto* name = test::child<QLineEdit>(window, "txtName");
    auto* list = test::child<QTreeWidget>(window, "lstFound");
    auto* erase = test::child<QPushButton>(window, "cmdErase");
    ASSERT_TRUE(name && list && erase);
    name->setText(QStringLiteral("Ann Then"));
    QTest::keyClick(name, Qt::Key_Return);
    QStringList rows;
    for (int n = 0; n < list->topLevelItemCount(); ++n) {
        const QTreeWidgetItem* item = list->topLevelItem(n);
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(item->text(0), item->text(2), item->text(4),
                         item->checkState(0) == Qt::Checked ? QStringLiteral("ticked")
                                                            : QStringLiteral("-"));
    }
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("Expected visit Ann Then <ann@example.org> 2026-03-10 "
                                       "09:00 ticked"),
                        QStringLiteral("Expected visit Ann Then 2026-03-10 09:00 ticked"),
                        QStringLiteral("Expected visit Ann Thenby 2026-03-10 09:00 -"),
                    }));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    prompter.messageAnswers = {AnswerYes};
    prompter.inputAnswers = {QStringLiteral("erase")};
    QTest::mouseClick(erase, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        QStringLiteral("Erase 0 visits, 0 cards, 1 expected visit and 0 pictures? ")))
        << prompter.messages[0].text.toStdString();
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("ZVANNAGAIN expected"),
                                    QStringLiteral("ZVTHENBY expected")}));
}

} // namespace
} // namespace zelkora
