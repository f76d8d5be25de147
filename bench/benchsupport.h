#pragma once

// What the benchmark programs share: failing loudly, timing, medians, stored date text, the
// station they run on and the raw SQLite calls that build their fixtures.

#include "db/accessdatabase.h"
#include "db/schema.h"
#include "util/error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace zelkora::bench {

using SteadyClock = std::chrono::steady_clock;

// Ends the benchmark: a figure measured after a failure would mean nothing.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(QCoreApplication::applicationName()), what,
                 qPrintable(detail));
    std::exit(1);
}

inline void check(const StationError& e, const char* what) {
    if (e.isError())
        fail(what, QStringLiteral("%1 %2 / %3").arg(e.number).arg(e.description, e.source));
}

inline double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value `percent` % of the values stay at or under.
inline double percentile(std::vector<double> values, int percent) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// The station's stored date text, "YYYY-MM-DD HH:MM:SS" in local time.
inline std::string dateText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

inline void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        fail(sql, QString::fromUtf8(message));
}

// Binds a text, or null for an empty one, as the data layer stores empty texts.
inline void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    if (text.empty())
        sqlite3_bind_null(s, index);
    else
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Visits written straight into the Labels table of the database at `path`, on a connection of
// its own and in one transaction that commit() ends: each add() is one visit, its label type
// and then the texts of `textColumns` in order.
class VisitFiller {
public:
    VisitFiller(const std::string& path, const std::string& textColumns)
        : m_texts(1 + static_cast<int>(std::count(textColumns.begin(), textColumns.end(), ','))) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("fill open", QString::fromStdString(path));
        exec(m_db, "BEGIN IMMEDIATE");
        std::string sql = "INSERT INTO Labels (TypeID, " + textColumns + ") VALUES (?";
        for (int i = 0; i < m_texts; ++i)
            sql += ", ?";
        sql += ")";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_insert, nullptr) != SQLITE_OK)
            fail("fill prepare", QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    ~VisitFiller() {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    VisitFiller(const VisitFiller&) = delete;
    VisitFiller& operator=(const VisitFiller&) = delete;

    void add(int type, std::initializer_list<std::string> texts) {
        if (static_cast<int>(texts.size()) != m_texts)
            fail("fill: wrong number of texts");
        sqlite3_bind_int(m_insert, 1, type);
        int index = 2;
        for (const std::string& text : texts)
            bindText(m_insert, index++, text);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail("fill visit", QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_reset(m_insert);
    }
    void commit() { exec(m_db, "COMMIT"); }
    sqlite3* db() const { return m_db; }

private:
    int m_texts;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// The options the database benchmarks share: --visits N, --reps N and --keep DIR.
// A benchmark's own options beyond those come in `extra`, their values in `values` by name.
struct RunOptions {
    int visits = 0;
    int reps = 0;
    QString keep; // where to build the station and keep it; empty: a temporary folder
    QHash<QString, QString> values;
};

inline RunOptions parseRunOptions(const QCoreApplication& app, const QString& description,
                                  int defaultVisits, int defaultReps,
                                  const QList<QCommandLineOption>& extra = {}) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption visits(QStringLiteral("visits"),
                                    QStringLiteral("Visits in the database."), QStringLiteral("N"),
                                    QString::number(defaultVisits));
    const QCommandLineOption reps(QStringLiteral("reps"), QStringLiteral("Repetitions."),
                                  QStringLiteral("N"), QString::number(defaultReps));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Build the station in DIR and keep it."),
                                  QStringLiteral("DIR"));
    parser.addOptions({visits, reps, keep});
    parser.addOptions(extra);
    parser.process(app);
    QHash<QString, QString> values;
    for (const QCommandLineOption& option : extra)
        values.insert(option.names().first(), parser.value(option));
    return {std::max(1, parser.value(visits).toInt()), std::max(1, parser.value(reps).toInt()),
            parser.value(keep), values};
}

// The benchmarks that draw need no display: offscreen, unless the caller chose a platform.
inline void drawOffscreenByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A station folder and a settings store of the run's own below `root`, which the station's
// libraries then use; returns the station folder.
inline QString prepareStation(const QString& root) {
    const QString station = root + QStringLiteral("/station/");
    if (!QDir().mkpath(station) || !QDir().mkpath(root + QStringLiteral("/config")))
        fail("cannot create", root);
    qputenv("ZELKORA_HOME", QFile::encodeName(station));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    return station;
}

// The station a database benchmark runs on, built in a temporary folder removed at the end, or in
// `keep` when one is given: its folders, and the delivered database brought up to date as
// start-up does. The data layer's connection is released again, so that the benchmark's own
// fillers write the file alone.
class BenchStation {
public:
    explicit BenchStation(const QString& keep) {
        if (keep.isEmpty())
            m_temporary.emplace();
        m_root = keep.isEmpty() ? m_temporary->path() : keep;
        m_folder = prepareStation(m_root);
        QString why;
        if (!db::CreateDeliveredDatabase(m_folder, nullptr, &why))
            fail("CreateDeliveredDatabase", why);
        const db::VersionCheck version = db::CheckDatabaseVersion();
        if (version.outcome != db::DbOutcome::Ok) {
            check(version.error, "CheckDatabaseVersion");
            fail("CheckDatabaseVersion");
        }
        db::ReleaseConnection();
    }
    BenchStation(const BenchStation&) = delete;
    BenchStation& operator=(const BenchStation&) = delete;

    // The folder that holds the station folder and the settings folder.
    const QString& root() const { return m_root; }
    // The station folder, ending in a slash.
    const QString& folder() const { return m_folder; }

private:
    std::optional<QTemporaryDir> m_temporary;
    QString m_root;
    QString m_folder;
};

} // namespace zelkora::bench
