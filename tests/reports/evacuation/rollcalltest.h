/*
 * Provides the gtest fixture the roll-call tests build on. SetUp fixes the station clock, creates
 * the log file so file logging starts, and saves the company name and seven label titles as
 * settings, also keeping the titles in m_titles. A test then inserts visits with addVisits, starts
 * or joins a roll call with start and finds people in the result with personNamed. TearDown resets
 * the log and the clock before the database base class tears down.
 */
#pragma once

#include "db/dbtestsupport.h"
#include "foundation/log.h"
#include "reports/evacuation/rollcall.h"
#include "settings/settingsstore.h"
#include "support/fixedclock.h"

#include <QSqlQuery>
#include <optional>

// Placed in Qt's namespace so argument-dependent lookup finds it and gtest prints QString values
// as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zelkora::test {

// A site on a database with a few visits and the seven label types' titles, at 09:31:20 on
// 13 December 2026 by the station's clock.
class RollCallTest : public DatabaseTest {
public:
    struct Visit {
        int type;
        QString name;
        const char* logIn;
        const char* logOut = nullptr; // null: still on site
    };

protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        m_clock.emplace(at("2026-12-13 09:31:20"));
        writeFile(LogFilePath(), {}); // the marker that switches file logging on
        ASSERT_TRUE(StartLog());
        ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Brightwater Labs")));
        const char* titles[] = {"Visitor",   "Contractor", "Delivery", "Vendor",
                                "Interview", "Guest",      "Staff"};
        // Setting keys count from 1 (Label1Title to Label7Title) while m_titles counts from 0, so
        // m_titles.at(type) is the title of label type ID type.
        for (int n = 1; n <= 7; ++n) {
            ASSERT_TRUE(
                SaveSetting(QStringLiteral("Label%1Title").arg(n), QLatin1String(titles[n - 1])));
            m_titles << QLatin1String(titles[n - 1]);
        }
    }
    void TearDown() override {
        ResetLog();
        m_clock.reset();
        DatabaseTest::TearDown();
    }

    // Adds the visits; returns their IDs in order.
    QList<qint64> addVisits(const QList<Visit>& visits) {
        QList<qint64> ids;
        // A new query per visit; each ID is read back as the table's largest ID right after its
        // insert, so the returned IDs follow the input order.
        for (const Visit& v : visits) {
            QSqlQuery insert(raw());
            EXPECT_TRUE(insert.prepare(
                QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, "
                               "LogOutTime) VALUES (?, 'Badge', ?, ?, ?)")));
            insert.bindValue(0, v.type);
            insert.bindValue(1, v.name);
            insert.bindValue(2, QString::fromLatin1(v.logIn));
            insert.bindValue(3, v.logOut ? QVariant(QString::fromLatin1(v.logOut)) : QVariant());
            EXPECT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
            ids << rawColumn(QStringLiteral("SELECT MAX(ID) FROM Labels")).value(0).toLongLong();
        }
        closeRaw();
        return ids;
    }

    // A failed start is only an expectation, so the test goes on with whatever rollCall the call
    // left behind; joined is written only when the caller asks for it.
    RollCall start(const QList<qint64>& autoClosed = {}, bool* joined = nullptr) {
        RollCallStart started;
        const StationError error =
            StartOrJoinRollCall(QStringLiteral("desk-1"), false, autoClosed, &started);
        EXPECT_FALSE(error.isError()) << error;
        if (joined)
            *joined = started.joined;
        return started.rollCall;
    }

    // Returns a pointer into rollCall.people, valid only while that RollCall lives; the first
    // person with the name wins and null means nobody has it.
    static const RollCallPerson* personNamed(const RollCall& rollCall, const QString& name) {
        for (const RollCallPerson& p : rollCall.people)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    std::optional<FixedClock> m_clock;
    QStringList m_titles;
};

} // namespace zelkora::test
