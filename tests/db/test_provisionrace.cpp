/*
 * Starts several desks at the same moment on one fresh shared station folder and checks that all
 * of them come up on a single complete database. SetUp writes the delivered files once into a data
 * folder that every desk is pointed at. Each round starts three helper processes with their own
 * config homes, releases them together, then checks four things: the copied files, the photos
 * folder and the provisioned marker; that no lock or build file is left; and, through a separate
 * named SQLite connection, the database itself.
 */
#include "dbtestsupport.h"
#include "foundation/stationfolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace zelkora::test {
namespace {

// Desks starting together on one fresh shared station folder, each with its own settings.
class ProvisionRaceTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        // Written once in SetUp and shared by every round and desk, so all desks copy from the
        // same source.
        dataDir = root() + QStringLiteral("/data/");
        for (const auto& [name, bytes] : delivered)
            writeFile(dataDir + QLatin1String(name), bytes);
    }

    // Name and content pairs, used both to fill the data folder and later to check that each
    // station received byte-identical copies; the subfolder names check that nested paths are
    // created too.
    const std::vector<std::pair<const char*, QByteArray>> delivered = {
        {"orvsecurity.ini", "[Layout]\r\nTop=5\r\n"},
        {"CompLogo.bmp", "BM logo"},
        {"sounds/LoginRFID.wav", "RIFF login"},
        {"sounds/LogoutRFID.wav", "RIFF logout"},
        {"help/index.html", "<p>help</p>"}};
    QString dataDir;
};

TEST_F(ProvisionRaceTest, DesksStartingTogetherAllComeUpOnOneCompleteDatabase) {
    constexpr int kRounds = 4;
    constexpr int kDesks = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round gets its own station path, so no round can find what an earlier one
        // provisioned.
        const QString station = root() + QStringLiteral("/shared%1/station/").arg(round);
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int d = 0; d < kDesks; ++d) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZELKORA_HOME"), station);
            env.insert(QStringLiteral("ZELKORA_DATA_DIR"), dataDir);
            // A separate config home per desk keeps each desk's settings apart while they share
            // one station folder.
            env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       root() + QStringLiteral("/desk%1-%2").arg(round).arg(d));
            auto desk = std::make_unique<QProcess>();
            desk->setProcessEnvironment(env);
            desk->setProcessChannelMode(QProcess::MergedChannels);
            desk->start(QStringLiteral(DB_PROVISION_HELPER), {});
            ASSERT_TRUE(desk->waitForStarted());
            desks.push_back(std::move(desk));
        }
        // All released at once: QProcess writes only when asked to wait for it.
        for (auto& desk : desks)
            desk->write("go\n");
        // All three writes are queued before any wait, so the go lines leave back to back; waiting
        // after each write would let the first desk start well ahead of the others.
        for (auto& desk : desks)
            ASSERT_TRUE(desk->waitForBytesWritten());
        for (auto& desk : desks) {
            // With merged channels, anything a desk prints to stderr also ends up in its output,
            // so the exact ready comparison fails and the text is shown next to the exit code.
            ASSERT_TRUE(desk->waitForFinished(60000));
            const QByteArray output = desk->readAll();
            EXPECT_EQ(desk->exitCode(), 0) << output.toStdString();
            EXPECT_EQ(output, QByteArray("ready\n"));
        }

        for (const auto& [name, bytes] : delivered)
            EXPECT_EQ(readFile(station + QLatin1String(name)), bytes) << name;
        EXPECT_TRUE(QFileInfo(station + QStringLiteral("photos")).isDir());
        EXPECT_TRUE(QFileInfo::exists(station + QLatin1String(kProvisionedMarker)));
        // Nothing of a build or a lock is left beside the database.
        EXPECT_EQ(QDir(station).entryList(
                      {QStringLiteral(".orvsecuritybe*"), QStringLiteral(".provisioning.lock")},
                      QDir::Files | QDir::Hidden),
                  QStringList());

        // A named connection, so it doesn't clash with the default one; it is removed at the end
        // of each round because the next round adds the same name again.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("race"));
        db.setDatabaseName(station + QStringLiteral("orvsecuritybe.mdb"));
        ASSERT_TRUE(db.open());
        {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM LabelTypes")));
            ASSERT_TRUE(query.next());
            // Seven label types: the delivered rows appear once, not once per desk.
            EXPECT_EQ(query.value(0).toInt(), 7);
            ASSERT_TRUE(query.exec(
                QStringLiteral("SELECT COUNT(*) FROM Settings WHERE Description = 'DBVersion'")));
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toInt(), 1) << "the upgrade ran once";
            ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM Labels")));
            // Only the query's success matters here: it shows the Labels table exists.
            EXPECT_TRUE(query.next());
        }
        db.close();
        // The handle is dropped before removeDatabase, and the query sits in the inner block so it
        // is gone first; otherwise the connection would still be in use when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("race"));
    }
}

} // namespace
} // namespace zelkora::test
