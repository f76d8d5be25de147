/*
 * Tests the visit writes against the Labels table, writing through db::AddVisit and db::CloseVisit
 * and reading back with plain SQL. AddVisit must put each text member of a NewVisit in its own
 * column and return the new row's ID. Empty texts and a negative type are stored as NULL.
 * Over-long texts fail with kErrValueTooLong and store nothing, unless cutLongNames lets the name
 * and badge name be cut to 50 characters. CloseVisit sets only the LogOutTime of one open visit.
 * kTextColumns drives both distinctVisit and expectStored, so filling a visit and checking its row
 * walk the same member-to-column pairs.
 */
#include "db/dberror.h"
#include "db/visitwrites.h"
#include "dbtestsupport.h"
#include "util/errorcodes.h"

namespace zelkora::test {
namespace {

using db::RecordSet;

// Each text member of a new visit and the Labels column it belongs in.
struct TextColumn {
    // A pointer to member, so that one loop can read or write any text member of a visit.
    QString db::NewVisit::*member;
    const char* column;
};

// Only members listed here are filled by distinctVisit and compared by expectStored or the NULL
// check.
const std::vector<TextColumn> kTextColumns{
    {&db::NewVisit::badgeName, "BadgeName"},    {&db::NewVisit::name, "Name"},
    {&db::NewVisit::info1, "Field1"},           {&db::NewVisit::info2, "Field2"},
    {&db::NewVisit::field3, "Fiedl3"},          {&db::NewVisit::cardNumber, "Field4"},
    {&db::NewVisit::field5, "Field5"},          {&db::NewVisit::field6, "Field6"},
    {&db::NewVisit::field7, "Field7"},          {&db::NewVisit::field8, "Field8"},
    {&db::NewVisit::info1AtCheckout, "Field9"}, {&db::NewVisit::info2AtCheckout, "Field10"},
};

class VisitWritesTest : public DatabaseTest {
protected:
    // A visit whose every text names its own member and `tag`, so that no two columns could
    // receive the same value.
    static db::NewVisit distinctVisit(const QString& tag, qint32 typeId, const char* logIn) {
        db::NewVisit visit;
        visit.typeId = typeId;
        visit.logInTime = at(logIn);
        for (const TextColumn& text : kTextColumns)
            visit.*text.member = tag + QLatin1Char('-') + QLatin1String(text.column);
        return visit;
    }

    // An ID with no row gives an empty set, and a query error is only a non-fatal failure, so
    // callers check rowCount themselves.
    RecordSet row(qint32 id) {
        RecordSet rows;
        const StationError e =
            db::RunSQLReturnRS(QStringLiteral("SELECT * FROM Labels WHERE ID = ?"), &rows, {id});
        EXPECT_FALSE(e.isError()) << e;
        return rows;
    }

    // Every column of visit `id` matches `visit`, with `logOut` (null: still open).
    void expectStored(qint32 id, const db::NewVisit& visit, const QVariant& logOut = {}) {
        const RecordSet stored = row(id);
        ASSERT_EQ(stored.rowCount(), 1) << "ID " << id;
        EXPECT_EQ(stored.value(0, QStringLiteral("TypeID")).toInt(), visit.typeId);
        // LogInTime is compared as text down to the second, so 09:15:30 must come back with its
        // seconds intact.
        EXPECT_EQ(stored.value(0, QStringLiteral("LogInTime")).toString(),
                  visit.logInTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        for (const TextColumn& text : kTextColumns)
            EXPECT_EQ(stored.value(0, QLatin1String(text.column)).toString(), visit.*text.member)
                << text.column;
        const QVariant out = stored.value(0, QStringLiteral("LogOutTime"));
        // A default QVariant is null, which here means the visit must still be open.
        if (logOut.isNull()) {
            EXPECT_TRUE(out.isNull()) << out.toString().toStdString();
        } else {
            EXPECT_EQ(out.toString(), logOut.toString());
        }
    }
};

TEST_F(VisitWritesTest, EveryMemberLandsInItsOwnColumnOfTheRowWhoseIdComesBack) {
    const db::NewVisit first = distinctVisit(QStringLiteral("a"), 3, "2024-03-01 09:15:30");
    const db::NewVisit second = distinctVisit(QStringLiteral("b"), 6, "2024-03-02 14:05:07");
    // The two visits differ in tag, type and log-in time, so distinct IDs and rows show that each
    // call returns its own row.
    const db::AddedVisit added1 = db::AddVisit(first);
    ASSERT_FALSE(added1.error.isError()) << added1.error;
    const db::AddedVisit added2 = db::AddVisit(second);
    ASSERT_FALSE(added2.error.isError()) << added2.error;
    EXPECT_NE(added1.id, added2.id);

    expectStored(added1.id, first);
    expectStored(added2.id, second);
}

TEST_F(VisitWritesTest, EmptyTextsAndANegativeLabelTypeAreStoredAsNull) {
    db::NewVisit visit;
    visit.typeId = -1;
    visit.name = QStringLiteral("Cy");
    // An empty string, not a null QString: the loop below still expects cardNumber (Field4) to
    // come back NULL.
    visit.cardNumber = QStringLiteral("");
    visit.logInTime = at("2024-03-01 09:00:00");
    const db::AddedVisit added = db::AddVisit(visit);
    ASSERT_FALSE(added.error.isError()) << added.error;

    const RecordSet stored = row(added.id);
    ASSERT_EQ(stored.rowCount(), 1);
    // The -1 type ID must be stored as NULL, not as -1.
    EXPECT_TRUE(stored.value(0, QStringLiteral("TypeID")).isNull());
    EXPECT_EQ(stored.value(0, QStringLiteral("Name")).toString(), QStringLiteral("Cy"));
    for (const TextColumn& text : kTextColumns) {
        if (text.member != &db::NewVisit::name) {
            EXPECT_TRUE(stored.value(0, QLatin1String(text.column)).isNull()) << text.column;
        }
    }
}

TEST_F(VisitWritesTest, LongTextsFailUnlessNamesMayBeCut) {
    QString emoji50; // fifty characters as the database counts them, a hundred UTF-16 units
    for (int i = 0; i < 50; ++i)
        emoji50 += QString::fromUcs4(U"\U0001F600");
    // Fifty 'n' followed by 'X' makes 51 characters, one over the 50 that left(50) keeps.
    const QString long51 = QString(50, QLatin1Char('n')) + QLatin1Char('X');
    struct Case {
        const char* what;
        QString db::NewVisit::*member;
        QString value;
        bool cutLongNames;
        const char* failingParameter; // nullptr: stored
        QString stored;
    };
    // The first four cases fail: the name and badge name only when cutting is off, while Field2
    // and the card number fail even when it is on. The other four are stored.
    const std::vector<Case> cases{
        {"name kept whole", &db::NewVisit::name, long51, false, "@Name", {}},
        {"badge name kept whole", &db::NewVisit::badgeName, long51, false, "@BadgeName", {}},
        {"answer", &db::NewVisit::info2, long51, true, "@Field2", {}},
        {"card number is never cut", &db::NewVisit::cardNumber, long51, true, "@Field4", {}},
        {"name cut", &db::NewVisit::name, long51, true, nullptr, long51.left(50)},
        {"badge name cut", &db::NewVisit::badgeName, long51, true, nullptr, long51.left(50)},
        {"cut by characters, not UTF-16 units", &db::NewVisit::name,
         emoji50 + QStringLiteral("tail"), true, nullptr, emoji50},
        {"fifty characters fit uncut", &db::NewVisit::name, emoji50, false, nullptr, emoji50},
    };
    // Counting rows before and after each failing add shows that a refused visit inserts nothing.
    const auto count = [this] {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    };
    for (const Case& c : cases) {
        db::NewVisit visit;
        visit.name = QStringLiteral("Someone");
        visit.logInTime = at("2024-03-01 09:00:00");
        visit.*c.member = c.value;
        visit.cutLongNames = c.cutLongNames;
        const int before = count();
        const db::AddedVisit added = db::AddVisit(visit);
        if (c.failingParameter) {
            EXPECT_EQ(added.error.number, db::kErrValueTooLong) << c.what;
            EXPECT_TRUE(added.error.description.contains(QLatin1String(c.failingParameter)))
                << c.what << ": " << added.error;
            EXPECT_EQ(added.id, 0) << c.what;
            EXPECT_EQ(count(), before) << c.what;
            continue;
        }
        ASSERT_FALSE(added.error.isError()) << c.what << ": " << added.error;
        const RecordSet stored = row(added.id);
        ASSERT_EQ(stored.rowCount(), 1) << c.what;
        // Only name and badge name cases get this far, because every other case fails.
        const char* column = c.member == &db::NewVisit::name ? "Name" : "BadgeName";
        EXPECT_EQ(stored.value(0, QLatin1String(column)).toString(), c.stored) << c.what;
    }
}

TEST_F(VisitWritesTest, CloseVisitSetsOnlyTheLogOutTimeOfThatVisit) {
    const db::NewVisit closing = distinctVisit(QStringLiteral("c"), 1, "2024-03-01 08:00:00");
    const db::NewVisit staying = distinctVisit(QStringLiteral("s"), 2, "2024-03-01 08:30:00");
    const db::AddedVisit closed = db::AddVisit(closing);
    const db::AddedVisit open = db::AddVisit(staying);
    ASSERT_FALSE(closed.error.isError()) << closed.error;
    ASSERT_FALSE(open.error.isError()) << open.error;

    // The expected LogOutTime string below is the stored text form of this time.
    StationError e = db::CloseVisit(closed.id, at("2024-03-01 17:45:09"));
    ASSERT_FALSE(e.isError()) << e;
    expectStored(closed.id, closing, QStringLiteral("2024-03-01 17:45:09"));
    expectStored(open.id, staying);

    // A visit closed already (by another desk, say) keeps its time, and the closer is told; so is
    // the closer of an ID no visit has.
    for (const qint32 id : {closed.id, open.id + 100}) {
        e = db::CloseVisit(id, at("2024-03-01 18:00:00"));
        EXPECT_EQ(e.number, kErrVisitClosed) << id;
    }
    // The refused closes must have left both rows as they were.
    expectStored(closed.id, closing, QStringLiteral("2024-03-01 17:45:09"));
    expectStored(open.id, staying);
}

} // namespace
} // namespace zelkora::test
