#pragma once

#include "util/error.h"

#include <QString>

namespace zelkora::db {

// Work that one desk of a site does for all of them, one desk at a time.
enum class SiteWork {
    ScheduledBackup = 1,
    RetentionPurge = 2,
};

// Holds the site-wide lock of one kind of work on the calling thread's connection, for the life
// of the object. On a server it is an advisory lock of the session: another desk trying the same
// work meanwhile is refused at once, and a desk that dies releases it with its connection. On
// the station's own file there is no other desk: the lock is always granted.
class SiteWorkLock {
public:
    explicit SiteWorkLock(SiteWork work);
    ~SiteWorkLock();
    SiteWorkLock(const SiteWorkLock&) = delete;
    SiteWorkLock& operator=(const SiteWorkLock&) = delete;

    // True when this desk holds the lock.
    bool held() const { return m_held; }
    // Why it is not held: another desk has it (no error) or the server could not be asked.
    const StationError& error() const { return m_error; }

private:
    SiteWork m_work;
    bool m_held = false;
    bool m_onServer = false;
    StationError m_error;
};

// Settings that hold for the whole site on a server: rows of the server's Settings table, so
// that every desk reads and writes the same value. Only for engines where SiteSettingsInDatabase()
// is true; the file desk keeps them in its settings store.
bool SiteSettingsInDatabase();
// The value of the site setting `key`, or `fallback` when the server has none.
StationError ReadSiteSetting(const QString& key, const QString& fallback, QString* value);
// Sets the site setting `key` to `value` (one transaction; replaces an earlier value).
StationError WriteSiteSetting(const QString& key, const QString& value);

} // namespace zelkora::db
