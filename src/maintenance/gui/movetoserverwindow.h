#pragma once

#include "db/engine.h"
#include "db/migration.h"
#include "util/error.h"

#include <QDialog>
#include <functional>

class QLabel;
class QTableWidget;
class QPushButton;

namespace zelkora {

// Utilities > Move to Server, behind the administrator password: shows the station's own SQLite
// file with its visits and cards and the server the Database settings name, and on Move (after a
// question) copies the file to that server on a worker, with a progress dialog whose Cancel rolls
// the copy back. The per-table rows and checksums of both sides are shown afterwards; on success
// the station goes on with the server at once. The work is db::MigrateToServer; this window asks
// and tells.
class MoveToServerWindow final : public QDialog {
    Q_OBJECT
public:
    explicit MoveToServerWindow(QWidget* parent = nullptr);

    // Called on the worker with each progress report before the window hears of it, so that a
    // test can act at a known point of the copy.
    void setProgressObserver(std::function<void(const db::MigrationProgress&)> observer) {
        m_observer = std::move(observer);
    }

    // Whether the last Move put the station on the server.
    bool moved() const { return m_moved; }

public Q_SLOTS:
    void move();

private:
    void loadFile();
    void showReport(const db::MigrationReport& report);

    QLabel* m_file = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_server = nullptr;
    QTableWidget* m_report = nullptr;
    QPushButton* m_move = nullptr;
    QString m_path;
    db::ServerConfig m_target;
    db::StationFileCounts m_fileCounts;
    bool m_fileReadable = false;
    bool m_moved = false;
    std::function<void(const db::MigrationProgress&)> m_observer;
};

// Opens the window modally over `owner` and returns once it has closed.
StationError OpenMoveToServer(QWidget* owner);

} // namespace zelkora
