/*
 * Gives card-swipe tests a database with a PredefinedList table and a fixed clock, plus helpers
 * that write and read rows directly. registerCard inserts a card owner, openVisit adds a visit
 * through the qAddLabel procedure, and column and visitCount read Labels back. SetUp runs the base
 * setup before creating the table, and TearDown drops the clock before the base teardown.
 */
#pragma once

#include "cards/cardswipe.h"
#include "db/dbtestsupport.h"
#include "db/sqldialect.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"

#include <memory>

namespace zelkora::test {

// A station at schema version 1 (with PredefinedList) and a fixed clock.
class CardSwipeTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        clock = std::make_unique<FixedClock>(at("2024-03-05 08:30:00"));
    }
    void TearDown() override {
        clock.reset();
        DatabaseTest::TearDown();
    }

    void registerCard(const QString& card, const QString& first, const QString& last,
                      const QVariant& labelType) {
        // Values bind by position, so the list is ordered labelType, last, first, card to match
        // the INSERT columns, not this method's parameter order.
        const StationError error = db::RunSQL(
            QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, FirstName, "
                           "RFCardID) VALUES (?, ?, ?, ?)"),
            {labelType, last, first, card});
        ASSERT_FALSE(error.isError()) << error;
    }

    // A visit opened directly through qAddLabel, carrying `card` in Field4 (null when empty).
    qlonglong openVisit(const QString& card, const char* logIn, int typeId = 0) {
        db::ExecResult added;
        // Ten empty strings: index 3 is Field4, so only the card is set and every other field
        // stays empty.
        QVariantList fields(10, QString());
        fields[3] = card;
        const StationError error =
            db::RunSP(QStringLiteral("qAddLabel"),
                      addLabelParameters(typeId, QStringLiteral("Visitor"),
                                         QStringLiteral("Someone"), at(logIn), fields),
                      &added);
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a helper that returns a
        // value.
        EXPECT_FALSE(error.isError()) << error;
        return added.returnedId.toLongLong();
    }

    // The stored text of one column of visit `id`.
    QVariant column(qlonglong id, const char* name) {
        // The column name is joined into the SQL text because a name cannot be bound as a
        // parameter; only the id is bound.
        return rawColumn(QStringLiteral("SELECT ") + QLatin1String(name) +
                             QStringLiteral(" FROM Labels WHERE ID = ?"),
                         {id})
            .value(0);
    }
    int visitCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    }

    std::unique_ptr<FixedClock> clock;
};

} // namespace zelkora::test
