#pragma once

#include "db/hosts.h"
#include "util/error.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QTableWidget;
class QPushButton;

namespace zelkora {

// The host directory window "frmHosts": lists the hosts, searches them as the entry form does,
// adds and edits them, makes them inactive (never deletes them), imports a host file, syncs from
// the staff directory, and binds a question of each label type to the directory. Import and
// sync run on a worker with progress; their report says what was skipped and why.
class HostsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit HostsWindow(QWidget* owner);

    // Reads the hosts again; a database failure is returned.
    StationError reload();

    // The hosts listed now, in their order (for tests and support).
    const QList<db::Host>& shown() const { return m_shown; }

private:
    void refilter();
    void addClicked();
    void editClicked();
    void activeClicked();
    void importClicked();
    void syncClicked();
    void directoryClicked();
    void entryFormClicked();
    const db::Host* current() const;
    // Edits `host` in a small form; false when cancelled.
    bool editHost(db::Host* host);

    QList<db::Host> m_all;
    QList<db::Host> m_shown;
    QLineEdit* txtSearch;
    QCheckBox* chkShowInactive;
    QTableWidget* lstHosts;
    QPushButton* cmdActive;
};

// Opens the window modally over `owner`; a failure to read the hosts is returned.
StationError OpenHosts(QWidget* owner);

} // namespace zelkora
