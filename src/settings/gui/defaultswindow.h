#pragma once

#include "settings/defaultsmodel.h"
#include "util/error.h"

#include <QDialog>
#include <QHash>
#include <array>
#include <functional>

class QGroupBox;
class QTabWidget;
class QLabel;
class QPushButton;

namespace zelkora {

// Where the Default Settings dialog finds the printers and the scanner flag; empty members take
// the station's own (the CUPS destinations, the printing layer's twin-roll test, the scanner
// found at start-up).
struct DefaultsWindowServices {
    std::function<DefaultsEnvironment()> environment;
};

// The Default Settings dialog frmDefaults: the global settings, the settings of one label type
// at a time chosen with the seven `btnLabel` buttons, and the data-maintenance buttons. Every
// decision is DefaultsEditModel's or the maintenance routines'; this window shows the model's
// controls, hands it what a person does and tells the outcomes. Only "OK" writes the settings;
// "Cancel", Escape and closing otherwise discard the edits.
class DefaultsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit DefaultsWindow(DefaultsWindowServices services = {}, QWidget* parent = nullptr);

    // The opening step: captions, position, footer, then the settings. A settings store that
    // cannot be read is returned and the window should not be shown.
    StationError load();

    const DefaultsEditModel& model() const { return m_model; }
    QPushButton* labelButton(int index) const;

    void done(int result) override;

public Q_SLOTS:
    void switchLabelType(int index);
    void saveSettings();
    void backupData();
    void clearAllData();
    void importNames();
    void sortNames(bool byLastName);
    // "Choose..." of the scheduled backup: the folder picker for the backup folder.
    void chooseBackupFolder();

private:
    void buildControls();
    // Shows every control as the model has it.
    void showModel();
    void wireControl(QWidget* control);
    void tellNeedLogoutTime();
    // The groups of the data's life (defaultswindow_lifecycle.cpp): the scheduled backup among
    // the global settings, how long the shown label type's data is kept.
    QGroupBox* buildBackupGroup();
    QGroupBox* buildRetentionGroup();
    // Shows the last scheduled backup and tells a failure it left.
    void showBackupStatus(bool tellFailure);
    // On a server, shows the site's values of the site-wide settings (maintenance/sitesettings.h)
    // and notes that they hold for every desk; a server that cannot be read is told and the two
    // groups are disabled. Saves them back to the server.
    void loadSiteSettings();
    StationError saveSiteSettings() const;

    DefaultsWindowServices m_services;
    DefaultsEditModel m_model;
    QHash<QString, QWidget*> m_controls; // the model's controls by objectName
    std::array<QPushButton*, DefaultsEditModel::kTypeCount> m_labelButtons{};
    QWidget* m_content = nullptr;  // everything but the footer, in a scroll area
    QTabWidget* m_pages = nullptr; // the settings' pages
    QLabel* m_footer = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_backupStatus = nullptr;
    class DatabaseGroup* m_database = nullptr;
    class NotificationsGroup* m_notifications = nullptr;
    // Where the site-wide settings were read from when the dialog opened.
    enum class SiteSettings { OwnStore, OnServer, Unreadable };
    SiteSettings m_siteSettings = SiteSettings::OwnStore;
    bool m_showing = false;
};

// The station's own environment: the CUPS destinations, the printing layer's twin-roll test, the
// scanner found at start-up.
DefaultsEnvironment StationDefaultsEnvironment();

// Opens frmDefaults modally over `owner` (Utilities > Default Settings, behind the password) and
// returns once it has closed; a dialog whose settings cannot be read returns the error unshown.
StationError OpenDefaults(QWidget* owner);

} // namespace zelkora
