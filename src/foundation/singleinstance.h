#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace zelkora {

// One running copy per user and station folder: a lock file named after the station folder's
// path in the per-user runtime folder ($XDG_RUNTIME_DIR), used only when it is a folder of this
// user that no one else may write. Otherwise the lock is kept in the station folder itself (made
// with mode 0700 if new), named after the host so that desks sharing the folder do not meet;
// never under a predictable name in a shared folder, where another user could plant one. The
// lock is held for the object's lifetime; a lock left by a crashed copy is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& stationPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock. False when another copy runs (error() empty) or
    // the lock cannot be placed (error() names the file or folder and the cause).
    bool acquire();

    QString lockPath() const;
    QString error() const { return m_error; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_error;
};

} // namespace zelkora
