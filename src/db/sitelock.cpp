/*
 * Implements the site-wide work lock and the site settings a server keeps. On PostgreSQL,
 * SiteWorkLock takes a session advisory lock keyed by kSiteWorkLockSpace and the work's number,
 * without waiting, and its destructor releases it. On any other engine it counts as held without
 * asking. Site settings are rows of the Settings table looked up by Description and written as an
 * update-or-insert in one transaction.
 */
#include "db/sitelock.h"

#include "db/accessdatabase.h"
#include "db/pgengine.h"
#include "foundation/log.h"

namespace zelkora::db {

SiteWorkLock::SiteWorkLock(SiteWork work)
    : m_work(work) {
    // A file engine has no other desk to exclude, so the lock is held without a query.
    if (CurrentEngine() != Engine::Postgres) {
        m_held = true;
        return;
    }
    m_onServer = true;
    RecordSet answer;
    // The two-key, non-blocking form answers true or false at once instead of waiting.
    m_error = RunSQLReturnRS(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), &answer,
                             {kSiteWorkLockSpace, static_cast<int>(work)});
    // A false answer with no error means another session holds the lock. An error also leaves the
    // lock not held, with m_error set.
    m_held = !m_error.isError() && answer.value(0, 0).toLongLong() != 0;
}

SiteWorkLock::~SiteWorkLock() {
    // Nothing to release: the lock was refused, or it was never taken on a server.
    if (!m_held || !m_onServer)
        return;
    RecordSet answer;
    // A connection lost meanwhile took the lock with it.
    if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), &answer,
                                        {kSiteWorkLockSpace, static_cast<int>(m_work)});
        e.isError())
        WriteLog(QStringLiteral("The site lock %1 was not released: %2")
                     .arg(static_cast<int>(m_work))
                     .arg(e.description));
}

bool SiteSettingsInDatabase() {
    return CurrentEngine() == Engine::Postgres;
}

StationError ReadSiteSetting(const QString& key, const QString& fallback, QString* value) {
    RecordSet rows;
    // When duplicate rows exist, the one with the lowest SettingID wins. No row, or a null Value,
    // yields `fallback`.
    if (StationError e = RunSQLReturnRS(QStringLiteral("SELECT Value FROM Settings WHERE "
                                                       "Description = ? ORDER BY SettingID "
                                                       "LIMIT 1"),
                                        &rows, {key});
        e.isError())
        return e;
    *value = rows.isEmpty() || rows.value(0, 0).isNull() ? fallback : rows.value(0, 0).toString();
    return {};
}

StationError WriteSiteSetting(const QString& key, const QString& value) {
    return RunInTransaction([&]() -> StationError {
        ExecResult done;
        // The update changes every row with this Description, including any duplicates.
        if (StationError e = RunSQL(QStringLiteral("UPDATE Settings SET Value = ? WHERE "
                                                   "Description = ?"),
                                    {value, key}, &done);
            e.isError())
            return e;
        // Rows were updated, so no insert is needed. Otherwise the key is new and gets one row.
        if (done.rowsAffected > 0)
            return {};
        return RunSQL(QStringLiteral("INSERT INTO Settings (Description, Value) VALUES (?, ?)"),
                      {key, value});
    });
}

} // namespace zelkora::db
