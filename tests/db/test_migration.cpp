// A station's SQLite database moved to the server: rows and pictures with their IDs, counts and
// checksums, sequences past the copied IDs, and a second run refused.
#include "db/engine.h"
#include "db/expectedvisits.h"
#include "db/migration.h"
#include "dbtestsupport.h"

#include <QFile>
#include <future>
#include <optional>

namespace zelkora {
namespace {

class MigrationTest : public test::StationFileBesideServerTest {
protected:
    void SetUp() override {
        StationFileBesideServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The station as it was: its own file, with visits, cards and a gap in the IDs.
        for (int i = 0; i < 25; ++i)
            ASSERT_FALSE(
                db::RunSP(QStringLiteral("qAddLabel"),
                          addLabelParameters(i % 7, QStringLiteral("Visitor"),
                                             QStringLiteral("Person %1").arg(i),
                                             at("2024-03-01 09:00:00"), {QStringLiteral("O'Neil")}))
                    .isError());
        ASSERT_FALSE(db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE ID = 25")).isError());
        ASSERT_FALSE(
            db::RunSP(QStringLiteral("qLogOut"), logOutParameters(at("2024-03-01 10:00:00"), 3))
                .isError());
        ASSERT_FALSE(
            db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, "
                                      "LastName, FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                       {2, QStringLiteral("Lovelace"), QStringLiteral("Ada"),
                        QStringLiteral("0001112223")})
                .isError());
        // A visitor it expects, whose code is out in an invitation.
        ASSERT_FALSE(
            db::RunSQL(QStringLiteral("INSERT INTO ExpectedVisits (ID, Day, LastName, LabelType, "
                                      "Status, Code, Created) VALUES (7, '2024-03-02', "
                                      "'Noether', 0, 'expected', 'ZVMOVED', '2024-03-01 "
                                      "08:00:00')"))
                .isError());
        // Its pictures, and what else lies in the folder: a link to a file elsewhere, a folder,
        // and files named for no visit of the file (25 was deleted, 99 never was).
        const QString photos = stationDir() + QStringLiteral("photos/");
        for (const char* name : {"1_Person 0.jpg", "1_Person 0_ID.jpg", "2_Person 1.jpg",
                                 "25_Person 24.jpg", "99_Nobody.jpg", "notes.txt"})
            writeFile(photos + QLatin1String(name), QByteArray("picture ") + name);
        writeFile(root() + QStringLiteral("/secret.jpg"), "not the station's");
        ASSERT_TRUE(QFile::link(root() + QStringLiteral("/secret.jpg"),
                                photos + QStringLiteral("3_Person 2.jpg")));
        ASSERT_TRUE(QDir().mkpath(photos + QStringLiteral("4_Person 3.jpg")));
        db::ReleaseConnection();
    }
};

TEST_F(MigrationTest, CopiesEveryRowWithItsIdVerifiesItAndRefusesASecondRun) {
    QList<db::MigrationProgress> progress;
    db::MigrationControl control;
    control.progress = [&progress](const db::MigrationProgress& p) { progress << p; };
    const db::MigrationReport report = db::MigrateToServer(databasePath(), m_server, control);
    ASSERT_FALSE(report.error.isError()) << report.error << report.lines.join(u'\n').toStdString();
    // A line for each table (the host directory's two and the expected visits among them), the
    // pictures and the end.
    ASSERT_EQ(report.lines.size(), 9);
    for (const QString& line : report.lines)
        EXPECT_FALSE(line.contains(QStringLiteral("DIFFERENT"))) << line.toStdString();
    EXPECT_TRUE(report.lines.at(4).startsWith(QStringLiteral("Labels: 24 rows")))
        << report.lines.at(4).toStdString();
    // The pictures are compared like a table; what was left out is counted.
    ASSERT_EQ(report.checks.size(), 8);
    EXPECT_EQ(report.checks.last().table, QStringLiteral("VisitPictures"));
    EXPECT_EQ(report.checks.last().fileRows, 3);
    EXPECT_TRUE(report.checks.last().same());
    EXPECT_EQ(report.skippedLinks, 2);
    EXPECT_EQ(report.skippedForeign, 3);
    EXPECT_EQ(report.lines.last(),
              QStringLiteral("Left out of the pictures: 2 links or other entries that are no "
                             "file, 3 files named for no visit of the file"));

    // Every table copied, then read back: each row counted twice, the last report at the end.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().done, progress.last().total);
    EXPECT_EQ(progress.last().table, QStringLiteral("VisitPictures"));
    QStringList tables;
    for (int i = 0; i < progress.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(progress.at(i).done, progress.at(i - 1).done);
        }
        if (tables.isEmpty() || tables.last() != progress.at(i).table)
            tables << progress.at(i).table;
    }
    EXPECT_EQ(tables.join(u' '),
              QStringLiteral("LabelTypes Settings PredefinedList Hosts Labels VisitHosts "
                             "ExpectedVisits VisitPictures LabelTypes Settings PredefinedList "
                             "Hosts Labels VisitHosts ExpectedVisits VisitPictures"));

    // The server is in force: the rows are there with their IDs.
    EXPECT_EQ(db::CurrentEngine(), db::Engine::Postgres);
    db::RecordSet rows;
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT ID, LogOutTime, Field1 FROM Labels "
                                                   "WHERE ID IN (3, 24) ORDER BY ID"),
                                    &rows)
                     .isError());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("2024-03-01 10:00:00"));
    EXPECT_EQ(rows.value(1, 2).toString(), QStringLiteral("O'Neil"));
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT VisitID, FileName, Picture FROM "
                                                   "VisitPictures ORDER BY VisitID, FileName"),
                                    &rows)
                     .isError());
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("1_Person 0.jpg"));
    EXPECT_EQ(rows.value(2, 0).toInt(), 2);
    EXPECT_EQ(rows.value(2, 2).toByteArray(), QByteArray("picture 2_Person 1.jpg"));
    // The next visit's ID comes after the copied ones (25 was used before it was deleted).
    db::ExecResult added;
    ASSERT_FALSE(db::RunSP(QStringLiteral("qAddLabel"),
                           addLabelParameters(0, QStringLiteral("Visitor"), QStringLiteral("New"),
                                              at("2024-03-02 09:00:00")),
                           &added)
                     .isError());
    EXPECT_GE(added.returnedId.toInt(), 25);
    // The expected visit with its ID and code; the next one numbered after it.
    std::optional<db::ExpectedVisit> moved;
    ASSERT_FALSE(db::FindExpectedByCode(QStringLiteral("ZVMOVED"), &moved).isError());
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->id, 7);
    EXPECT_EQ(moved->lastName, QStringLiteral("Noether"));
    db::ExpectedVisit next;
    next.day = QDate(2024, 3, 3);
    next.lastName = QStringLiteral("Germain");
    next.code = QStringLiteral("ZVNEXT");
    ASSERT_FALSE(db::AddExpectedVisit(&next).isError());
    EXPECT_GT(next.id, 7);
    EXPECT_EQ(db::GetDBSetting(QStringLiteral("DBVersion"), {}).value.toString(),
              QStringLiteral("1"));

    // Twice: refused, nothing changed.
    const db::MigrationReport again = db::MigrateToServer(databasePath(), m_server);
    EXPECT_TRUE(again.refused);
    EXPECT_TRUE(again.error.isError());
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
    EXPECT_EQ(rows.value(0, 0).toInt(), 25);
}

// Cancelled anywhere in the copy or its comparison: the server keeps no row of it, the station
// stays on its file, and a later move goes through as if none had been tried.
TEST_F(MigrationTest, ACancelledMoveLeavesTheServerAsItWas) {
    using When = std::function<bool(const db::MigrationProgress&)>;
    const std::pair<const char*, When> cases[] = {
        {"before the first row", [](const db::MigrationProgress&) { return true; }},
        {"when the visits are copied",
         [](const db::MigrationProgress& p) { return p.table == QLatin1String("Labels"); }},
        {"when the visits are compared",
         [](const db::MigrationProgress& p) {
             return p.table == QLatin1String("Labels") && p.done > p.total / 2;
         }},
        {"when the pictures are compared",
         [](const db::MigrationProgress& p) {
             return p.table == QLatin1String("VisitPictures") && p.comparing;
         }},
    };
    for (const auto& [name, when] : cases) {
        SCOPED_TRACE(name);
        db::MigrationControl control;
        bool stop = false;
        control.progress = [&stop, when = when](const db::MigrationProgress& p) {
            stop = stop || when(p);
        };
        control.cancelled = [&stop] { return stop; };
        const db::MigrationReport report = db::MigrateToServer(databasePath(), m_server, control);
        EXPECT_TRUE(report.cancelled);
        EXPECT_TRUE(report.error.isError());
        EXPECT_FALSE(report.refused);
        EXPECT_EQ(db::CurrentEngine(), db::Engine::Sqlite);

        db::UseServer(m_server);
        db::RecordSet rows;
        ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT (SELECT COUNT(*) FROM Labels), "
                                                       "(SELECT COUNT(*) FROM PredefinedList), "
                                                       "(SELECT COUNT(*) FROM VisitPictures)"),
                                        &rows)
                         .isError());
        EXPECT_EQ(rows.value(0, 0).toInt(), 0);
        EXPECT_EQ(rows.value(0, 1).toInt(), 0);
        EXPECT_EQ(rows.value(0, 2).toInt(), 0);
        db::ReleaseConnection();
        db::UseEmbedded();
    }
    const db::MigrationReport report = db::MigrateToServer(databasePath(), m_server);
    EXPECT_FALSE(report.error.isError()) << report.error;
}

// While the move runs, the rest of the station (the card reader, the logout timer) gets a clear
// refusal instead of reading the half-copied server or writing where a cancel would lose it.
TEST_F(MigrationTest, OtherThreadsAreRefusedWhileTheMoveRunsAndCarryOnAfterIt) {
    const auto countVisitsElsewhere = [] {
        return std::async(std::launch::async,
                          [] {
                              db::RecordSet rows;
                              const StationError e = db::RunSQLReturnRS(
                                  QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows);
                              return std::make_pair(e, e.isError() ? -1 : rows.value(0, 0).toInt());
                          })
            .get();
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "moved");
        std::optional<std::pair<StationError, int>> during;
        db::MigrationControl control;
        control.progress = [&](const db::MigrationProgress& p) {
            if (!during && p.table == QLatin1String("Labels") && p.tableDone > 0)
                during = countVisitsElsewhere();
        };
        control.cancelled = [&] { return cancel && during.has_value(); };
        const db::MigrationReport report = db::MigrateToServer(databasePath(), m_server, control);
        EXPECT_EQ(report.cancelled, cancel) << report.error;

        ASSERT_TRUE(during.has_value());
        EXPECT_EQ(during->first.number, db::kErrDataMoving) << during->first;
        EXPECT_EQ(during->first.description,
                  QStringLiteral("The station's data is being moved to the server. Try again "
                                 "when the move has finished."));
        // Afterwards they use what is in force: the file after a cancel, the server after a move.
        const auto after = countVisitsElsewhere();
        ASSERT_FALSE(after.first.isError()) << after.first;
        EXPECT_EQ(after.second, 24);
        EXPECT_EQ(db::CurrentEngine(), cancel ? db::Engine::Sqlite : db::Engine::Postgres);
    }
}

// A refusal or an unreachable server changes nothing: what another desk stored on the server
// stays, and the station stays on its file.
TEST_F(MigrationTest, ARefusedMoveLeavesTheStationOnItsFile) {
    db::UseServer(m_server);
    QString why;
    ASSERT_TRUE(db::CreateDeliveredDatabase(QString(), nullptr, &why)) << why.toStdString();
    ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    db::ReleaseConnection();
    db::UseEmbedded();

    db::ServerConfig nowhere = m_server;
    nowhere.host = QStringLiteral("127.0.0.1");
    nowhere.port = 1; // nothing listens there
    const QString visit =
        QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime) VALUES (0, "
                       "'Visitor', 'Elsewhere', '2024-03-01 08:00:00')");
    const QString card = QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                        "FirstName, RFCardID) VALUES (1, 'Hopper', 'Grace', '42')");
    const QString host = QStringLiteral("INSERT INTO Hosts (LastName, Source) VALUES ('Lamarr', "
                                        "'ldap')");
    const QString expected =
        QStringLiteral("INSERT INTO ExpectedVisits (Day, LastName, LabelType, Status, Code) "
                       "VALUES ('2024-03-02', 'Noether', 0, 'expected', 'ZVONSERVER')");
    const struct {
        const char* name;
        QString onServer; // what another desk stored there
        db::ServerConfig server;
        bool refused;
        const char* reason;
    } cases[] = {
        {"server with visits", visit, m_server, true, "holds visits"},
        {"server with cards only", card, m_server, true, "holds registered cards"},
        {"server with hosts only", host, m_server, true, "holds hosts"},
        {"server with expected visits only", expected, m_server, true, "holds expected visits"},
        {"unreachable", QString(), nowhere, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::UseServer(m_server);
        for (const QString& sql :
             {QStringLiteral("DELETE FROM Labels"), QStringLiteral("DELETE FROM PredefinedList"),
              QStringLiteral("DELETE FROM Hosts"), QStringLiteral("DELETE FROM ExpectedVisits"),
              c.onServer}) {
            if (!sql.isEmpty()) {
                ASSERT_FALSE(db::RunSQL(sql).isError()) << sql.toStdString();
            }
        }
        db::ReleaseConnection();
        db::UseEmbedded();

        const db::MigrationReport report = db::MigrateToServer(databasePath(), c.server);
        EXPECT_TRUE(report.error.isError());
        EXPECT_EQ(report.refused, c.refused) << report.error;
        EXPECT_TRUE(report.error.description.contains(QLatin1String(c.reason))) << report.error;
        EXPECT_EQ(db::CurrentEngine(), db::Engine::Sqlite);
        db::RecordSet rows;
        ASSERT_FALSE(
            db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
        EXPECT_EQ(rows.value(0, 0).toInt(), 24); // the station's own file

        db::UseServer(m_server);
        ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT (SELECT COUNT(*) FROM Labels) + "
                                                       "(SELECT COUNT(*) FROM PredefinedList) + "
                                                       "(SELECT COUNT(*) FROM Hosts) + "
                                                       "(SELECT COUNT(*) FROM ExpectedVisits)"),
                                        &rows)
                         .isError());
        EXPECT_EQ(rows.value(0, 0).toInt(), c.onServer.isEmpty() ? 0 : 1);
        db::ReleaseConnection();
        db::UseEmbedded();
    }
}

} // namespace
} // namespace zelkora
