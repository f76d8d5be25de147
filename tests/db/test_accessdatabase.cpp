/*
 * Drives the database layer through its public db:: calls against a station database that the
 * DatabaseTest fixture prepares: stored queries such as qAddLabel and qLogOut, plain SQL, LIKE
 * escaping, length and type checks, error sources, updatable result sets, the sliced forward
 * reader, view replacement, transactions and write scopes. Each test acts through the layer and
 * then checks what was stored through rawColumn, rawExec or raw. The tests also use these to play
 * another program that changes or locks rows. Worker threads each use a connection of their own
 * and release it before ending. BrokenDatabaseTest runs on SQLite only and puts missing, foreign,
 * read-only or replaced files at databasePath.
 */
#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/sqldialect.h"
#include "dbtestsupport.h"
#include "util/product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <future>
#include <thread>
#include <unistd.h>

namespace zelkora::test {
namespace {

using db::ExecResult;
using db::RecordSet;
using db::UpdatableRecordSet;

// Empty subclass, so every test below gets DatabaseTest's prepared database and its helpers
// (addLabelParameters, logOutParameters, at, rawColumn, rawExec) under this suite name.
class AccessDatabaseTest : public DatabaseTest {};

// Two adds in a row must get consecutive ids: the second returnedId is the first plus one, and
// qGetLastLabelID must hand back that same id. The stored row is then read back by column name to
// check that TypeID, Name, LogInTime and the extra fields land where expected.
TEST_F(AccessDatabaseTest, AddLabelHandsBackItsIdAndStoresEveryColumnInOrder) {
    ExecResult first;
    ASSERT_FALSE(db::RunSP(QStringLiteral("qAddLabel"),
                           addLabelParameters(2, QStringLiteral("Vendor"), QStringLiteral("Ann"),
                                              at("2024-03-01 09:15:00")),
                           &first)
                     .isError());
    ExecResult second;
    // Ten extra field values, where the fourth is 'card' rather than 'f4'; a value shifted by one
    // column would show up in Field4.
    const QVariantList fields{QStringLiteral("f1"),   QStringLiteral("f2"), QStringLiteral("f3"),
                              QStringLiteral("card"), QStringLiteral("f5"), QStringLiteral("f6"),
                              QStringLiteral("f7"),   QStringLiteral("f8"), QStringLiteral("f9"),
                              QStringLiteral("f10")};
    const StationError e =
        db::RunSP(QStringLiteral("qAddLabel"),
                  addLabelParameters(6, QStringLiteral("Guest"), QStringLiteral("Bob"),
                                     at("2024-03-01 10:00:00"), fields),
                  &second);
    ASSERT_FALSE(e.isError()) << e;
    EXPECT_EQ(second.returnedId.toLongLong(), first.returnedId.toLongLong() + 1);

    RecordSet last;
    ASSERT_FALSE(db::RunSPReturnRS(QStringLiteral("qGetLastLabelID"), {}, &last).isError());
    ASSERT_EQ(last.rowCount(), 1);
    EXPECT_EQ(last.value(0, 0).toLongLong(), second.returnedId.toLongLong());

    RecordSet row;
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT * FROM Labels WHERE ID = ?"), &row,
                                    {second.returnedId})
                     .isError());
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, QStringLiteral("TypeID")).toInt(), 6);
    EXPECT_EQ(row.value(0, QStringLiteral("Name")).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(row.value(0, QStringLiteral("LogInTime")).toString(),
              QStringLiteral("2024-03-01 10:00:00"));
    // The add passes no log-out time, so the column stays NULL until qLogOut fills it.
    EXPECT_TRUE(row.value(0, QStringLiteral("LogOutTime")).isNull());
    EXPECT_EQ(row.value(0, QStringLiteral("Fiedl3")).toString(), QStringLiteral("f3"));
    EXPECT_EQ(row.value(0, QStringLiteral("Field4")).toString(), QStringLiteral("card"));
    EXPECT_EQ(row.value(0, QStringLiteral("Field10")).toString(), QStringLiteral("f10"));
}

// A negative TypeID, a null QString and an empty "" literal must all reach the table as NULL,
// while a non-empty text such as 'x' is kept.
TEST_F(AccessDatabaseTest, EmptyTextsAndNegativeNumbersAreStoredAsNull) {
    ExecResult added;
    ASSERT_FALSE(
        db::RunSP(QStringLiteral("qAddLabel"),
                  addLabelParameters(
                      -1, QString(), QStringLiteral("Cy"), at("2024-03-01 09:00:00"),
                      {QStringLiteral("x"), QString(), QString(), QString(), QStringLiteral("")}),
                  &added)
            .isError());
    const QString id = added.returnedId.toString();
    // Each CASE yields '1' for NULL and '0' otherwise, in the order TypeID, BadgeName, Field1,
    // Field5. The input is TypeID -1, a null badge name, Field1 'x' and Field5 "", which gives
    // '1','1','0','1', so the expected text is 1101.
    const QVariantList nulls = rawColumn(
        QStringLiteral("SELECT CASE WHEN TypeID IS NULL THEN '1' ELSE '0' END || CASE WHEN "
                       "BadgeName IS NULL THEN '1' ELSE '0' END || CASE WHEN Field1 IS NULL THEN "
                       "'1' ELSE '0' END || CASE WHEN Field5 IS NULL THEN '1' ELSE '0' END FROM "
                       "Labels WHERE ID = ?"),
        {added.returnedId});
    ASSERT_EQ(nulls.size(), 1);
    EXPECT_EQ(nulls.at(0).toString(), QStringLiteral("1101"));
}

TEST_F(AccessDatabaseTest, NamesWithQuotesAndWildcardsRoundTripAndMatchLiterally) {
    // 'axb' is a decoy: a search for '_' that treated the underscore as a one-character wildcard
    // would also return it.
    const QStringList names{
        QStringLiteral("O'Brien"),     QStringLiteral("100% Sure"),
        QStringLiteral("a_b"),         QStringLiteral("axb"),
        QStringLiteral("Back\\slash"), QStringLiteral("\"; DROP TABLE Labels; --")};
    for (const QString& name : names) {
        const StationError e = db::RunSP(
            QStringLiteral("qAddLabel"),
            addLabelParameters(0, QStringLiteral("Visitor"), name, at("2024-03-01 09:00:00")));
        ASSERT_FALSE(e.isError()) << e;
    }
    struct Case {
        QString search;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("'"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("%"), {QStringLiteral("100% Sure")}},
        {QStringLiteral("_"), {QStringLiteral("a_b")}},
        {QStringLiteral("\\"), {QStringLiteral("Back\\slash")}},
        {QStringLiteral("o'b"), {QStringLiteral("O'Brien")}}, // letter case ignored, as before
        {QStringLiteral("DROP"), {QStringLiteral("\"; DROP TABLE Labels; --")}},
    };
    // The dialect's escape clause follows the placeholder, and LikePattern turns the search text
    // into a pattern in which %, _, quotes and backslash stand for themselves. Each case must
    // therefore return just the one name that contains its text.
    const QString sql = QStringLiteral("SELECT Name FROM Labels WHERE Name LIKE ?") +
                        db::Dialect().likeEscape() + QStringLiteral(" ORDER BY ID");
    for (const Case& c : cases) {
        RecordSet rows;
        ASSERT_FALSE(db::RunSQLReturnRS(sql, &rows, {db::LikePattern(c.search)}).isError());
        QStringList found;
        for (int r = 0; r < rows.rowCount(); ++r)
            found << rows.value(r, 0).toString();
        EXPECT_EQ(found, c.expected) << c.search.toStdString();
    }
}

TEST_F(AccessDatabaseTest, TooLongTextIsRefusedByNameAndNothingIsWritten) {
    // One character past the fifty that Name takes. qAddLabel's refusal must name its @Name
    // parameter, while a plain INSERT below is refused by the column itself.
    const QString tooLong(51, QLatin1Char('x'));
    StationError e = db::RunSP(
        QStringLiteral("qAddLabel"),
        addLabelParameters(0, QStringLiteral("Visitor"), tooLong, at("2024-03-01 09:00:00")));
    EXPECT_EQ(e.number, db::kErrValueTooLong);
    EXPECT_TRUE(e.description.contains(QStringLiteral("@Name"))) << e;

    // Statements of other callers meet the column's own limit.
    e = db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES (?)"), {tooLong});
    EXPECT_EQ(e.number, db::kErrValueTooLong);
    EXPECT_TRUE(e.description.contains(QStringLiteral("Name"))) << e;
    // Stored times have the form seen above, '2024-03-01 10:00:00', so a date written as
    // 03/01/2024 is refused as a type mismatch instead of being stored as text.
    e = db::RunSQL(QStringLiteral("INSERT INTO Labels (LogInTime) VALUES (?)"),
                   {QStringLiteral("03/01/2024")});
    EXPECT_EQ(e.number, db::kErrTypeMismatch) << e;
    // Neither refused INSERT and not the refused qAddLabel left a row behind.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 0);

    // Fifty characters, even outside Latin-1, fit.
    QString fifty;
    // Each emoji is one code point but two UTF-16 units in QString, so these fifty make 100
    // QString units. They must still count as fifty characters and fit.
    for (int i = 0; i < 50; ++i)
        fifty += QString::fromUcs4(U"\U0001F600");
    e = db::RunSP(
        QStringLiteral("qAddLabel"),
        addLabelParameters(0, QStringLiteral("Visitor"), fifty, at("2024-03-01 09:00:00")));
    EXPECT_FALSE(e.isError()) << e;
}

TEST_F(AccessDatabaseTest, ErrorCarriesNumberDescriptionAndComposedSource) {
    // Every error source ends with this tail, made of the host name and the program version in
    // brackets.
    const QString tail = QStringLiteral(" [on ") + QSysInfo::machineHostName() +
                         QStringLiteral(" version ") + QLatin1String(kProgramVersion) +
                         QLatin1Char(']');
    StationError e = db::RunSQL(QStringLiteral("UPDATE NoSuchTable SET x = 1"));
    EXPECT_EQ(e.number, db::kErrNoTable);
    // For plain SQL the source starts with the engine's name, then the layer tag and the call with
    // its statement text. For the stored query below it starts with 'zelkora' and shows only the
    // query's name.
    EXPECT_EQ(e.source, db::Dialect().engineName() +
                            QStringLiteral("<br>[DAL--Database]  RunSQL(UPDATE NoSuchTable SET "
                                           "x = 1, ...)") +
                            tail);

    e = db::RunSP(QStringLiteral("qLogOut"), logOutParameters(QStringLiteral("not a date"), 1));
    EXPECT_EQ(e.number, db::kErrTypeMismatch);
    EXPECT_EQ(e.source, QStringLiteral("zelkora<br>[DAL--Database]  RunSP(qLogOut, ...)") + tail);

    // qLogOut takes two parameters, a time and an id, as logOutParameters builds them. Calling it
    // with none is refused with a message giving the expected count.
    e = db::RunSP(QStringLiteral("qLogOut"), {});
    EXPECT_TRUE(e.isError());
    EXPECT_TRUE(e.description.contains(QStringLiteral("2 parameters"))) << e;
}

TEST_F(AccessDatabaseTest, LogOutAndMinutesCountMinuteBoundaries) {
    struct Case {
        const char* in;
        const char* out; // nullptr: still open
        QVariant minutes;
    };
    // Minutes counts minute boundaries crossed, not elapsed seconds. 10:00:59 to 10:01:00 is one
    // second yet 1 minute, 10:00:00 to 10:00:59 is 0, and 23:30:00 to 00:15:10 the next day
    // crosses 45 boundaries. A visit never logged out must give NULL rather than 0.
    const std::vector<Case> cases{
        {"2024-03-01 10:00:59", "2024-03-01 10:01:00", 1},
        {"2024-03-01 10:00:00", "2024-03-01 10:00:59", 0},
        {"2024-03-01 23:30:00", "2024-03-02 00:15:10", 45},
        {"2024-03-01 08:00:00", nullptr, QVariant()},
    };
    for (const Case& c : cases) {
        ExecResult added;
        ASSERT_FALSE(db::RunSP(QStringLiteral("qAddLabel"),
                               addLabelParameters(0, QStringLiteral("Visitor"),
                                                  QString::fromLatin1(c.in), at(c.in)),
                               &added)
                         .isError());
        if (c.out) {
            ExecResult done;
            ASSERT_FALSE(db::RunSP(QStringLiteral("qLogOut"),
                                   logOutParameters(at(c.out), added.returnedId), &done)
                             .isError());
            // qLogOut must close exactly one row, the one just added.
            EXPECT_EQ(done.rowsAffected, 1);
        }
    }
    RecordSet report;
    // The report is filtered from the start of that day and sorted by LogInTime, which is not the
    // order of the cases list. Rows are therefore matched back to their case by the LogInTime
    // text.
    ASSERT_FALSE(db::RunSQLReturnRS(QStringLiteral("SELECT * FROM qLabelSummaryReport WHERE 1=1 "
                                                   "AND LogInTime >= ? ORDER BY LogInTime"),
                                    &report, {at("2024-03-01 00:00:00")})
                     .isError());
    ASSERT_EQ(report.rowCount(), static_cast<int>(cases.size()));
    for (int r = 0; r < report.rowCount(); ++r) {
        const QString in = report.value(r, QStringLiteral("LogInTime")).toString();
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&](const Case& k) { return in == QLatin1String(k.in); });
        ASSERT_NE(c, cases.end());
        const QVariant minutes = report.value(r, QStringLiteral("Minutes"));
        // An open visit must give a null value, not 0, so nullness is compared before the number.
        EXPECT_EQ(minutes.isNull(), c->minutes.isNull()) << c->in;
        if (!c->minutes.isNull()) {
            EXPECT_EQ(minutes.toInt(), c->minutes.toInt()) << c->in;
        }
    }
}

TEST_F(AccessDatabaseTest, UpdatableResultWritesChangedRowsAndRefusesChangedRows) {
    for (const char* name : {"Ann", "Bob"}) {
        ASSERT_FALSE(
            db::RunSP(QStringLiteral("qAddLabel"),
                      addLabelParameters(0, QStringLiteral("Visitor"), QString::fromLatin1(name),
                                         at("2024-03-01 09:00:00")))
                .isError());
    }
    UpdatableRecordSet rows;
    // Name is read under the alias Person, so writing Person back must reach the Name column.
    ASSERT_FALSE(db::RunSQLReturnRWRS(QStringLiteral("SELECT ID, Name AS Person, LogOutTime "
                                                     "FROM Labels ORDER BY ID"),
                                      &rows)
                     .isError());
    ASSERT_EQ(rows.rowCount(), 2);
    ASSERT_TRUE(rows.setValue(0, QStringLiteral("Person"), QStringLiteral("Anne")));
    ASSERT_TRUE(
        rows.setValue(1, QStringLiteral("LogOutTime"), QStringLiteral("2024-03-01 10:00:00")));
    StationError e = rows.UpdateBatch();
    ASSERT_FALSE(e.isError()) << e;
    // A successful UpdateBatch clears the modified state, so the next batch carries only later
    // changes.
    EXPECT_FALSE(rows.isModified());
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Name FROM Labels ORDER BY ID")),
              (QVariantList{QStringLiteral("Anne"), QStringLiteral("Bob")}));

    // Another program changes the row in between: the batch fails whole.
    ASSERT_TRUE(rows.setValue(0, QStringLiteral("Person"), QStringLiteral("Annie")));
    ASSERT_TRUE(rows.setValue(1, QStringLiteral("Person"), QStringLiteral("Bobby")));
    rawExec(QStringLiteral("UPDATE Labels SET Name = 'Robert' WHERE Name = 'Bob'"));
    // Both rows were changed here, but only row 1 was changed underneath. The whole batch must
    // fail: row 0 stays 'Anne' instead of becoming 'Annie', and row 1 keeps the other program's
    // 'Robert'.
    e = rows.UpdateBatch();
    EXPECT_EQ(e.number, db::kErrWriteConflict) << e;
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT Name FROM Labels ORDER BY ID")),
              (QVariantList{QStringLiteral("Anne"), QStringLiteral("Robert")}));

    // A computed field has nowhere to go.
    UpdatableRecordSet counted;
    ASSERT_FALSE(
        db::RunSQLReturnRWRS(QStringLiteral("SELECT ID, upper(Name) AS Loud FROM Labels"), &counted)
            .isError());
    counted.setValue(0, 1, QStringLiteral("X"));
    EXPECT_TRUE(counted.UpdateBatch().isError());
}

namespace {

// Inserts rows named n0 up to n(count-1) in one RunInTransaction and returns the first insert
// error from the lambda. The ASSERT sits in a void helper, so on failure it ends only this helper,
// not the calling test.
void addVisits(int count) {
    ASSERT_FALSE(db::RunInTransaction([count] {
                     for (int i = 0; i < count; ++i) {
                         const StationError e =
                             db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES (?)"),
                                        {QStringLiteral("n%1").arg(i)});
                         if (e.isError())
                             return e;
                     }
                     return StationError{};
                 }).isError());
}

} // namespace

TEST_F(AccessDatabaseTest, ForwardReaderHandsEveryRowInSlicesAndCanBeStoppedAndNested) {
    addVisits(1050);

    // Every row once, in order, a slice at a time, while the handler runs queries of its own.
    QList<int> sizes;
    QStringList names;
    qlonglong previous = 0;
    bool ordered = true;
    // Slices of 100 over 1050 rows give ten full slices and a last one of 50, eleven in all. The
    // handler returns the result of its own COUNT query as its go-on flag, so a failing nested
    // query or a wrong count would stop the read early and break the size checks.
    ASSERT_FALSE(
        db::RunSQLForEach(QStringLiteral("SELECT ID, Name FROM Labels ORDER BY ID"), {}, 100,
                          [&](const RecordSet& slice) {
                              sizes << slice.rowCount();
                              for (int r = 0; r < slice.rowCount(); ++r) {
                                  const qlonglong id = slice.value(r, 0).toLongLong();
                                  // Ids must rise strictly across slice boundaries as well, which
                                  // shows that no row is repeated or reordered between slices.
                                  ordered = ordered && id > previous;
                                  previous = id;
                                  names << slice.value(r, 1).toString();
                              }
                              RecordSet count;
                              return !db::RunSQLReturnRS(
                                          QStringLiteral("SELECT COUNT(*) FROM Labels"), &count)
                                          .isError() &&
                                     count.value(0, 0).toInt() == 1050;
                          })
            .isError());
    EXPECT_EQ(sizes.size(), 11);
    EXPECT_EQ(sizes.last(), 50);
    EXPECT_TRUE(ordered);
    ASSERT_EQ(names.size(), 1050);
    EXPECT_EQ(names.first(), QStringLiteral("n0"));
    EXPECT_EQ(names.last(), QStringLiteral("n1049"));

    // Stopped after two slices, inside a transaction that then writes: the read is released.
    int slices = 0;
    // The handler stops the read by returning false after its second slice. The DELETE that
    // follows in the same transaction must still succeed, and the full read afterwards must count
    // 1049 rows.
    ASSERT_FALSE(db::RunInTransaction([&] {
                     if (StationError e = db::RunSQLForEach(
                             QStringLiteral("SELECT ID FROM Labels WHERE Name LIKE ?"),
                             {QStringLiteral("n%")}, 100,
                             [&](const RecordSet&) { return ++slices < 2; });
                         e.isError())
                         return e;
                     return db::RunSQL(QStringLiteral("DELETE FROM Labels WHERE Name = ?"),
                                       {QStringLiteral("n0")});
                 }).isError());
    EXPECT_EQ(slices, 2);
    int rows = 0;
    // Slices of 1000 over 1049 rows; only the total is checked.
    ASSERT_FALSE(db::RunSQLForEach(QStringLiteral("SELECT ID FROM Labels"), {}, 1000,
                                   [&](const RecordSet& slice) {
                                       rows += slice.rowCount();
                                       return true;
                                   })
                     .isError());
    EXPECT_EQ(rows, 1049);
}

TEST_F(AccessDatabaseTest, ForwardReaderStoppedEarlyReleasesTheFile) {
    ZELKORA_SQLITE_ONLY("a WAL checkpoint after the read");
    addVisits(300);
    int slices = 0;
    ASSERT_FALSE(
        db::RunSQLForEach(QStringLiteral("SELECT ID FROM Labels"), {}, 100, [&](const RecordSet&) {
            return ++slices < 2;
        }).isError());
    EXPECT_EQ(slices, 2);
    // No read of ours is left open: another program can checkpoint the whole log.
    QSqlQuery checkpoint(raw());
    ASSERT_TRUE(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    ASSERT_TRUE(checkpoint.next());
    // In the result row of wal_checkpoint, the first column is 1 when the checkpoint was blocked
    // by a reader and 0 when it completed.
    EXPECT_EQ(checkpoint.value(0).toInt(), 0) << "checkpoint was blocked";
}

TEST_F(AccessDatabaseTest, ModifyQueryReplacesAViewOnly) {
    // The new view's one column is named 'LabelTypes.Description', quoted, and the check below
    // reads it back under that name.
    ASSERT_FALSE(db::ModifyQuery(QStringLiteral("qButtons"),
                                 QStringLiteral("SELECT 'Only' AS \"LabelTypes.Description\";"))
                     .isError());
    RecordSet rows;
    ASSERT_FALSE(db::RunSPReturnRS(QStringLiteral("qButtons"), {}, &rows).isError());
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("LabelTypes.Description")).toString(),
              QStringLiteral("Only"));

    // An unknown name and qAddLabel, which this test treats as no view, must both give
    // kErrItemNotFound and leave things unchanged.
    EXPECT_EQ(db::ModifyQuery(QStringLiteral("qNothing"), QStringLiteral("SELECT 1")).number,
              db::kErrItemNotFound);
    EXPECT_EQ(db::ModifyQuery(QStringLiteral("qAddLabel"), QStringLiteral("SELECT 1")).number,
              db::kErrItemNotFound);
    // A broken definition leaves the old one in place.
    EXPECT_TRUE(
        db::ModifyQuery(QStringLiteral("qButtons"), QStringLiteral("SELECT FROM")).isError());
    // The view still returns its single 'Only' row, so the failed replacement left the earlier
    // definition working.
    ASSERT_FALSE(db::RunSPReturnRS(QStringLiteral("qButtons"), {}, &rows).isError());
    EXPECT_EQ(rows.rowCount(), 1);
}

TEST_F(AccessDatabaseTest, FailedTransactionLeavesNothingBehind) {
    // The first insert succeeds and the second, 60 characters long, is refused. The transaction
    // returns that error, and the count below shows that the first row was undone as well.
    const StationError e = db::RunInTransaction([] {
        StationError step = db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES ('a')"));
        if (!step.isError())
            step = db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES (?)"),
                              {QString(60, QLatin1Char('z'))});
        return step;
    });
    EXPECT_EQ(e.number, db::kErrValueTooLong);
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt(), 0);
}

TEST_F(AccessDatabaseTest, InsertsFromTwoConnectionsEachGetTheirOwnId) {
    constexpr int kPerThread = 150;
    // Each worker adds kPerThread rows under its own name on its own thread, and keeps the first
    // error and stops if an add fails.
    auto worker = [this](const QString& who, QList<qlonglong>* ids, StationError* failure) {
        for (int i = 0; i < kPerThread; ++i) {
            ExecResult added;
            const StationError e = db::RunSP(
                QStringLiteral("qAddLabel"),
                addLabelParameters(0, QStringLiteral("Visitor"), who, at("2024-03-01 09:00:00")),
                &added);
            if (e.isError()) {
                *failure = e;
                break;
            }
            ids->append(added.returnedId.toLongLong());
        }
        // Called on the worker's own thread before it ends, so the connection that thread used is
        // given back.
        db::ReleaseConnection();
    };
    QList<qlonglong> idsA, idsB;
    StationError failA, failB;
    std::thread a(worker, QStringLiteral("A"), &idsA, &failA);
    std::thread b(worker, QStringLiteral("B"), &idsB, &failB);
    a.join();
    b.join();
    ASSERT_FALSE(failA.isError()) << failA;
    ASSERT_FALSE(failB.isError()) << failB;
    ASSERT_EQ(idsA.size(), kPerThread);
    ASSERT_EQ(idsB.size(), kPerThread);
    // Every id a thread received must hold that thread's name. Had both threads been handed the
    // same id, one of the lookups would show the other name.
    for (const auto& [who, ids] :
         {std::pair{QStringLiteral("A"), idsA}, std::pair{QStringLiteral("B"), idsB}}) {
        for (qlonglong id : ids) {
            EXPECT_EQ(rawColumn(QStringLiteral("SELECT Name FROM Labels WHERE ID = ?"), {id}),
                      QVariantList{who})
                << id;
        }
    }
}

// A swipe's transaction keeps to its card: on a server, one of another card or one that only adds
// rows runs beside it, while one of the same card (in any letter case) and one that may touch
// anything wait for it. On the file every write transaction waits for the other.
TEST_F(AccessDatabaseTest, WriteScopesDecideWhichTransactionsWaitForEachOther) {
    // holding tells the main thread that the holder's transaction is open. release, shared so that
    // the holder's lambda can wait on it, lets that transaction end.
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    StationError held;
    std::thread holder([&] {
        held = db::RunInTransaction(
            [&] {
                holding.set_value();
                released.wait();
                return StationError{};
            },
            db::WriteScope::ofCard(QStringLiteral("ab12")));
        db::ReleaseConnection();
    });
    holding.get_future().wait();
    // A short busy timeout, so each case that must wait fails with busy instead of blocking until
    // the holder lets go.
    db::SetBusyTimeout(100);

    const bool server = TestsOnServer();
    const struct {
        const char* what;
        db::WriteScope scope;
        bool waits;
    } cases[] = {
        {"another card", db::WriteScope::ofCard(QStringLiteral("CD34")), !server},
        {"new rows only", db::WriteScope::newRows(), !server},
        {"the same card in capitals", db::WriteScope::ofCard(QStringLiteral("AB12")), true},
        {"anything", db::WriteScope::everything(), true},
    };
    for (const auto& c : cases) {
        const StationError e = db::RunInTransaction(
            [] { return db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES ('x')")); },
            c.scope);
        // Waiting shows up as a busy error, because the holder does not finish before the timeout;
        // a case that runs beside it succeeds. Card 'AB12' must wait on 'ab12', because letter
        // case is ignored.
        EXPECT_EQ(e.isError(), c.waits) << c.what << ": " << e;
        if (c.waits) {
            EXPECT_EQ(e.number & 0xff, 5) << c.what << ": " << e; // busy
        }
    }
    // Only now does the holder's transaction return, and it must end without error.
    release.set_value();
    holder.join();
    EXPECT_FALSE(held.isError()) << held;
}

TEST_F(AccessDatabaseTest, LockedDatabaseFailsClearlyAfterTheBusyTimeout) {
    db::SetBusyTimeout(50);
    // The raw connection takes an exclusive hold and keeps it until the ROLLBACK below: a table
    // lock on the server, an exclusive transaction on the file.
    ASSERT_TRUE(rawExec(TestsOnServer()
                            ? QStringLiteral("BEGIN; LOCK TABLE Labels IN EXCLUSIVE MODE")
                            : QStringLiteral("BEGIN EXCLUSIVE")));
    StationError e =
        db::RunSP(QStringLiteral("qAddLabel"),
                  addLabelParameters(0, QStringLiteral("Visitor"), QStringLiteral("Ann"),
                                     at("2024-03-01 09:00:00")));
    EXPECT_EQ(e.number & 0xff, 5) << e; // SQLITE_BUSY
    EXPECT_TRUE(e.description.contains(QStringLiteral("locked"))) << e;
    // Reading goes on beside the other program's write.
    RecordSet rows;
    EXPECT_FALSE(db::RunSPReturnRS(QStringLiteral("LabelTypes"), {}, &rows).isError());
    rawExec(QStringLiteral("ROLLBACK"));
    // After the rollback the same add goes through on the same layer connection.
    e = db::RunSP(QStringLiteral("qAddLabel"),
                  addLabelParameters(0, QStringLiteral("Visitor"), QStringLiteral("Ann"),
                                     at("2024-03-01 09:00:00")));
    EXPECT_FALSE(e.isError()) << e;
}

// Files that are no usable database: a clear error, and the file is left as it was.
class BrokenDatabaseTest : public EmptyStationTest {
protected:
    void SetUp() override {
        EmptyStationTest::SetUp();
        // Every test in this suite works on the file at databasePath, so on a server the set-up
        // skips them all.
        ZELKORA_SQLITE_ONLY("a missing, broken, read-only or replaced database file");
    }
};

TEST_F(BrokenDatabaseTest, MissingFileIsAnErrorAndIsNeverCreated) {
    // EmptyStationTest gives a station folder with no database file. The call must fail with
    // kErrCannotOpen naming the path, and must not create a file there.
    const StationError e = db::RunSQL(QStringLiteral("SELECT 1"));
    EXPECT_EQ(e.number, db::kErrCannotOpen);
    EXPECT_TRUE(e.description.contains(databasePath())) << e;
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

TEST_F(BrokenDatabaseTest, FilesThatAreNoDatabaseAreNamedSo) {
    // A text file a few kilobytes long and a zero-byte file must both be reported as not a
    // database. The file's bytes must be unchanged afterwards, and no -wal file may appear beside
    // it.
    const std::vector<QByteArray> contents{
        QByteArray("This is a text file, not a database.\r\n").repeated(200),
        QByteArray(),
    };
    for (const QByteArray& bytes : contents) {
        writeFile(databasePath(), bytes);
        RecordSet rows;
        const StationError e = db::RunSQLReturnRS(QStringLiteral("SELECT * FROM Labels"), &rows);
        EXPECT_EQ(e.number, db::kErrNotADatabase) << e;
        EXPECT_TRUE(e.description.contains(QStringLiteral("not a database"))) << e;
        EXPECT_EQ(readFile(databasePath()), bytes);
        EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal")));
    }
}

TEST_F(BrokenDatabaseTest, ReadOnlyDatabaseIsNamedSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files";
    QStringList created;
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
    // Only the owner may read; the layer's next write must report the file as read-only.
    QFile::setPermissions(databasePath(), QFileDevice::ReadOwner);
    const StationError e = db::RunSQL(QStringLiteral("DELETE FROM Labels"));
    EXPECT_TRUE(e.description.contains(QStringLiteral("read-only"))) << e;
}

TEST_F(BrokenDatabaseTest, ReplacedFileIsReopened) {
    QStringList created;
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
    ASSERT_FALSE(db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES ('old')")).isError());
    // With the file and both its side files gone, the connection's next call must give
    // kErrCannotOpen. After a fresh database is created, the layer reaches it and finds it empty,
    // so the 'old' row was not kept.
    QFile::remove(databasePath());
    QFile::remove(databasePath() + QStringLiteral("-wal"));
    QFile::remove(databasePath() + QStringLiteral("-shm"));
    EXPECT_EQ(db::RunSQL(QStringLiteral("SELECT 1")).number, db::kErrCannotOpen);
    ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
    RecordSet rows;
    ASSERT_FALSE(
        db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
    EXPECT_EQ(rows.value(0, 0).toInt(), 0);
}

// The file at the database path changes hands without the layer being told: the next call must
// see it, whichever way it happened.
TEST_F(BrokenDatabaseTest, FileChangedUnderAnOpenConnectionIsNoticedAtTheNextCall) {
    struct Case {
        const char* name;
        bool replaced; // a fresh database takes the path; else the path is left empty
    };
    const std::vector<Case> cases{{"moved away", false}, {"renamed over", true}};
    const QString spare = stationDir() + QStringLiteral("spare/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a released connection and a freshly created database, so the
        // second case inherits nothing from the first.
        db::ReleaseConnection();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
        QStringList created;
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, nullptr));
        ASSERT_FALSE(
            db::RunSQL(QStringLiteral("INSERT INTO Labels (Name) VALUES ('old')")).isError());
        if (c.replaced) {
            // What another program must do first: a file that still has a log of its own must
            // not be swapped under SQLite.
            ASSERT_FALSE(db::RunSQL(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).isError());
            QDir(spare).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(spare));
            ASSERT_TRUE(db::CreateDeliveredDatabase(spare, &created, nullptr));
            // QFile::rename never replaces a file; a restore may.
            const QByteArray from = QFile::encodeName(spare + QStringLiteral("orvsecuritybe.mdb"));
            // ::rename replaces the target in one step, so the path now names a different, empty
            // database. The layer must read from that one and not from the file it had open.
            ASSERT_EQ(::rename(from.constData(), QFile::encodeName(databasePath()).constData()), 0);
            RecordSet rows;
            ASSERT_FALSE(
                db::RunSQLReturnRS(QStringLiteral("SELECT COUNT(*) FROM Labels"), &rows).isError());
            EXPECT_EQ(rows.value(0, 0).toInt(), 0);
        } else {
            // Here the path is left empty: the next call must give kErrCannotOpen rather than keep
            // using the moved file.
            ASSERT_TRUE(QFile::rename(databasePath(), databasePath() + QStringLiteral(".moved")));
            EXPECT_EQ(db::RunSQL(QStringLiteral("SELECT 1")).number, db::kErrCannotOpen);
            QFile::remove(databasePath() + QStringLiteral(".moved"));
        }
    }
}

} // namespace
} // namespace zelkora::test
