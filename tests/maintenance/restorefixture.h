#pragma once

#include "db/dbtestsupport.h"
#include "maintenance/restore.h"

namespace zelkora::test {

// A station whose database has the current schema, and a restore the test prepares in
// m_contents, discarded when the test ends.
class RestoreFixture : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    }
    void TearDown() override {
        if (!m_contents.staged.isEmpty())
            maintenance::DiscardRestore(m_contents);
        DatabaseTest::TearDown();
    }

    // A check-in as a desk stores it; its badge ID.
    static qint64 checkIn(const QString& name) {
        db::ExecResult added;
        EXPECT_FALSE(
            db::RunSP(QStringLiteral("qAddLabel"), addLabelParametersFor(name), &added).isError());
        return added.returnedId.toLongLong();
    }

    maintenance::BackupContents m_contents;
};

} // namespace zelkora::test
