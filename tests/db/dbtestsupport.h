#pragma once

#include "db/accessdatabase.h"
#include "db/engine.h"
#include "db/schema.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <gtest/gtest.h>

namespace zelkora {

inline std::ostream& operator<<(std::ostream& out, const StationError& e) {
    return out << e.number << " " << e.description.toStdString() << " / " << e.source.toStdString();
}

} // namespace zelkora

namespace zelkora::test {

// A station folder with no database in it yet: for a missing file, one that is no database, or
// one the test builds itself. The data layer's connection to whatever the test left there is
// closed at the end.
class EmptyStationTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(stationDir()));
    }
    void TearDown() override {
        db::ReleaseConnection();
        StationTest::TearDown();
    }

    QString databasePath() const { return stationDir() + QStringLiteral("orvsecuritybe.mdb"); }
};

// A station whose folder holds a freshly delivered database.
class DatabaseTest : public EmptyStationTest {
protected:
    void SetUp() override {
        EmptyStationTest::SetUp();
        QStringList created;
        QString error;
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), &created, &error))
            << error.toStdString();
    }
    void TearDown() override {
        db::SetBusyTimeout(5000);
        closeRaw();
        EmptyStationTest::TearDown();
    }

    // A connection of the test's own, beside the layer's, as another program would have.
    QSqlDatabase raw() {
        if (!QSqlDatabase::contains(QStringLiteral("test-raw"))) {
            if (TestsOnServer()) {
                // The server's own driver, as another program would use it.
                const db::ServerConfig server = db::CurrentServer();
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-raw"));
                db.setHostName(server.host);
                db.setPort(server.port);
                db.setUserName(server.user);
                db.setDatabaseName(server.database);
                EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            } else {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("test-raw"));
                db.setDatabaseName(databasePath());
                EXPECT_TRUE(db.open());
            }
        }
        return QSqlDatabase::database(QStringLiteral("test-raw"));
    }
    void closeRaw() {
        if (QSqlDatabase::contains(QStringLiteral("test-raw"))) {
            QSqlDatabase::database(QStringLiteral("test-raw")).close();
            QSqlDatabase::removeDatabase(QStringLiteral("test-raw"));
        }
    }
    // The first column of every row of `sql`, read through the test's own connection.
    QVariantList rawColumn(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(raw());
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QVariantList column;
        while (query.next())
            column << query.value(0);
        return column;
    }
    // Drops a table, and on the server the views that read it.
    bool dropTable(const QString& table) {
        return rawExec(QStringLiteral("DROP TABLE ") + table +
                       (TestsOnServer() ? QStringLiteral(" CASCADE") : QString()));
    }
    bool rawExec(const QString& sql) {
        QSqlQuery query(raw());
        const bool ok = query.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }

    // The fourteen parameters of qAddLabel.
    static db::Parameters addLabelParameters(const QVariant& typeId, const QVariant& badgeName,
                                             const QVariant& name, const QVariant& logInTime,
                                             const QVariantList& fields = {}) {
        db::Parameters p{{QStringLiteral("@TypeID"), db::ParamInteger, 4, typeId},
                         {QStringLiteral("@BadgeName"), db::ParamVarChar, 50, badgeName},
                         {QStringLiteral("@Name"), db::ParamVarChar, 50, name},
                         {QStringLiteral("@LogInTime"), db::ParamTimeStamp, 8, logInTime}};
        for (int i = 1; i <= 10; ++i)
            p.append({QStringLiteral("@Field%1").arg(i), db::ParamVarChar, 50,
                      fields.value(i - 1, QString())});
        return p;
    }
    // qAddLabel's parameters for a visit of `name` checked in on 1 March 2024 at nine.
    static db::Parameters addLabelParametersFor(const QString& name) {
        return addLabelParameters(0, QStringLiteral("Visitor"), name, at("2024-03-01 09:00:00"));
    }
    static db::Parameters logOutParameters(const QVariant& when, const QVariant& id) {
        return {{QStringLiteral("@LogOutTime"), db::ParamTime, 8, when},
                {QStringLiteral("@ID"), db::ParamInteger, 4, id}};
    }
    static QDateTime at(const char* text) {
        return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
};

// A station on its own delivered SQLite file beside the test's server, whose database stays
// empty: for moving a station to the server. Server runs only; the server is in force again at
// the end. Subclasses fill the file after this SetUp unless it skipped.
class StationFileBesideServerTest : public DatabaseTest {
protected:
    void SetUp() override {
        if (!TestsOnServer())
            GTEST_SKIP() << "PostgreSQL only: the station's file goes to the server";
        EmptyStationTest::SetUp(); // no schema on the server
        m_server = db::CurrentServer();
        db::UseEmbedded();
        QString why;
        ASSERT_TRUE(db::CreateDeliveredDatabase(stationDir(), nullptr, &why)) << why.toStdString();
        ASSERT_EQ(db::CheckDatabaseVersion().outcome, db::DbOutcome::Ok);
    }
    void TearDown() override {
        db::ReleaseConnection();
        if (m_server.isServer())
            db::UseServer(m_server);
        DatabaseTest::TearDown();
    }

    db::ServerConfig m_server;
};

} // namespace zelkora::test
