// The Default Settings dialog's groups for the data over its life: the scheduled backup among
// the global settings, and how long the shown label type's visits and pictures are kept. On a
// server both hold for the whole site: they are read from and saved to the server.
#include "commondialog/commondialog.h"
#include "db/sitelock.h"
#include "foundation/message.h"
#include "maintenance/scheduledbackup.h"
#include "maintenance/sitesettings.h"
#include "settings/gui/defaultswindow.h"
#include "settings/settingdescriptors.h"
#include "windowkit/windowparts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace zelkora {

namespace {

// A number box for the descriptor of `key` in `table`, with its range.
template <std::size_t N>
QSpinBox* numberBox(QWidget* parent, const SettingDescriptor (&table)[N], std::string_view key) {
    // Walks the whole table and applies every descriptor whose key matches, so the last match
    // wins. With no match, the box gets no objectName and keeps QSpinBox's default range of 0 to
    // 99.
    auto* box = new QSpinBox(parent);
    for (const SettingDescriptor& d : table) {
        if (d.key != key)
            continue;
        // The descriptor's control name becomes the objectName, which is how the dialog finds the
        // model's control for this box.
        box->setObjectName(
            QString::fromLatin1(d.control.data(), static_cast<qsizetype>(d.control.size())));
        box->setRange(d.minimum, d.maximum);
    }
    box->setMinimumHeight(kDenseTouchHeight - 6);
    return box;
}

// The note a group of site-wide settings shows while the station works on a server.
QLabel* siteWideNote(QGroupBox* group, const char* name) {
    // The note's accessible name repeats the group's title before its text, for example "Keep
    // Data: On the server, these settings hold for every desk.", so a screen reader tells which
    // group it belongs to.
    auto* note =
        new QLabel(QStringLiteral("On the server, these settings hold for every desk."), group);
    note->setObjectName(QLatin1String(name));
    note->setWordWrap(true);
    note->setAccessibleName(group->title() + QStringLiteral(": ") + note->text());
    note->setVisible(false); // shown by the dialog's load on a server
    return note;
}

// Lays out one captioned field: the caption goes right-aligned in column 0 and the field in column
// 1. The caption is tied to the field as its buddy, and the field gets its own accessible name.
void addRow(QGridLayout* grid, int row, const QString& caption, QWidget* field,
            const QString& accessible) {
    // The caption gets the field's parent, so both belong to the same group box.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, row, 1);
    field->setAccessibleName(accessible);
}

} // namespace

// Rows: 0 is the folder, 1 the "Choose..." button under it in the field column, 2 the daily time,
// 3 how many backups to keep, 4 the status and 5 the site-wide note. The last two span both
// columns. The status label is kept in m_backupStatus so showBackupStatus can refill it later.
QGroupBox* DefaultsWindow::buildBackupGroup() {
    auto* group = new QGroupBox(QStringLiteral("Scheduled Backup"), this);
    group->setObjectName(QStringLiteral("fraScheduledBackup"));
    group->setAccessibleName(group->title());
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);

    auto* folder = new QLineEdit(group);
    folder->setObjectName(QStringLiteral("txtBackupFolder"));
    folder->setPlaceholderText(QStringLiteral("(none: no scheduled backups)"));
    folder->setMinimumHeight(kDenseTouchHeight - 6);
    addRow(grid, 0, QStringLiteral("Folder:"), folder, QStringLiteral("Scheduled Backup: Folder"));
    QPushButton* choose = MakeTouchButton(group, "cmdBackupFolder", QStringLiteral("Choose..."), {},
                                          kDenseTouchHeight);
    choose->setAccessibleName(QStringLiteral("Choose... the backup folder"));
    // In a dialog, an auto-default button is clicked by Enter while it has focus. So Enter on
    // "Choose..." opens the picker rather than pressing the dialog's default button.
    choose->setAutoDefault(true);
    grid->addWidget(choose, 1, 1);
    connect(choose, &QPushButton::clicked, this, &DefaultsWindow::chooseBackupFolder);

    auto* time = new QComboBox(group);
    time->setObjectName(QStringLiteral("cboBackupTime"));
    time->setMaxVisibleItems(16);
    time->setMinimumHeight(kDenseTouchHeight - 6);
    addRow(grid, 2, QStringLiteral("Daily at:"), time,
           QStringLiteral("Scheduled Backup: Daily at"));

    // The range comes from the "BackupKeep" entry of the scheduled-backup table, not from the
    // per-label-type table.
    QSpinBox* keep = numberBox(group, settingtable::kScheduledBackup, "BackupKeep");
    keep->setSuffix(QStringLiteral(" backups"));
    addRow(grid, 3, QStringLiteral("Keep:"), keep, QStringLiteral("Scheduled Backup: Keep"));

    m_backupStatus = new QLabel(group);
    m_backupStatus->setObjectName(QStringLiteral("lblBackupStatus"));
    m_backupStatus->setWordWrap(true);
    m_backupStatus->setAccessibleName(QStringLiteral("Scheduled Backup: Status"));
    grid->addWidget(m_backupStatus, 4, 0, 1, 2);
    grid->addWidget(siteWideNote(group, "lblBackupSiteWide"), 5, 0, 1, 2);
    return group;
}

QGroupBox* DefaultsWindow::buildRetentionGroup() {
    auto* group = new QGroupBox(QStringLiteral("Keep Data"), this);
    group->setObjectName(QStringLiteral("fraRetention"));
    group->setAccessibleName(group->title());
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    // A spin box shows its special value text instead of a number while it sits at its minimum. So
    // the descriptor's minimum for each field reads as "For ever" for visits and "As long as the
    // visit" for pictures.
    const QString forEver = QStringLiteral("For ever");

    // Both boxes come from the per-label-type table, so their values are those of the label type
    // currently shown.
    QSpinBox* visits = numberBox(group, settingtable::kLabelField, "KeepVisitsDays");
    visits->setSpecialValueText(forEver);
    visits->setSuffix(QStringLiteral(" days"));
    visits->setToolTip(QStringLiteral("Visits of this type are deleted with their pictures this "
                                      "many days after they closed."));
    addRow(grid, 0, QStringLiteral("Visits:"), visits, QStringLiteral("Keep Data: Visits"));

    QSpinBox* pictures = numberBox(group, settingtable::kLabelField, "KeepPicturesDays");
    pictures->setSpecialValueText(QStringLiteral("As long as the visit"));
    pictures->setSuffix(QStringLiteral(" days"));
    pictures->setToolTip(QStringLiteral("Photos and ID scans of this type's visits are deleted "
                                        "this many days after the visit closed; the visit stays."));
    addRow(grid, 1, QStringLiteral("Photos and ID scans:"), pictures,
           QStringLiteral("Keep Data: Photos and ID scans"));
    grid->addWidget(siteWideNote(group, "lblRetentionSiteWide"), 2, 0, 1, 2);
    return group;
}

// Needs both groups built first, because it finds the notes and groups by objectName and silently
// skips any it cannot find. On a server whose site values can be read, those values are laid over
// the model's, so the dialog shows the site's values rather than this desk's.
void DefaultsWindow::loadSiteSettings() {
    m_siteSettings = db::SiteSettingsInDatabase() ? SiteSettings::OnServer : SiteSettings::OwnStore;
    if (m_siteSettings == SiteSettings::OnServer) {
        QHash<QString, QString> site;
        if (const StationError error = maintenance::OverlaySiteSettings(&site); error.isError()) {
            // Saved as they are, this desk's values would replace the site's for every desk.
            m_siteSettings = SiteSettings::Unreadable;
            ShowFailure(QStringLiteral("The settings every desk shares cannot be read from the "
                                       "server; Scheduled Backup and Keep Data cannot be changed "
                                       "until it answers."),
                        error);
        } else {
            m_model.overlayStored(site);
        }
    }
    // Also true when the server could not be read: the note still says the settings are site-wide,
    // while the groups below are disabled.
    const bool onServer = m_siteSettings != SiteSettings::OwnStore;
    for (const char* name : {"lblBackupSiteWide", "lblRetentionSiteWide"}) {
        if (auto* note = findChild<QLabel*>(QLatin1String(name)))
            note->setVisible(onServer);
    }
    for (const char* name : {"fraScheduledBackup", "fraRetention"}) {
        if (auto* group = findChild<QGroupBox*>(QLatin1String(name)))
            group->setEnabled(m_siteSettings != SiteSettings::Unreadable);
    }
}

// With the station's own store, the settings are not written here, and neither are they when the
// server could not be read. Only the keys listed by SiteSettingKeys are taken from the model and
// sent to the server.
StationError DefaultsWindow::saveSiteSettings() const {
    if (m_siteSettings != SiteSettings::OnServer)
        return {};
    return maintenance::SaveSiteSettings(m_model.storedValues(maintenance::SiteSettingKeys()));
}

// An empty result from the picker leaves the folder box as it was.
void DefaultsWindow::chooseBackupFolder() {
    const QString folder =
        BrowseForFolder(true, QStringLiteral("Select the folder for the scheduled backups."));
    if (folder.isEmpty())
        return;
    if (auto* line = findChild<QLineEdit*>(QStringLiteral("txtBackupFolder")))
        line->setText(folder); // the model takes it from the box
}

// The status line is refreshed on every call. The message box appears only when asked for and a
// failure text is present, so calling with false just updates the label.
void DefaultsWindow::showBackupStatus(bool tellFailure) {
    if (m_backupStatus)
        m_backupStatus->setText(maintenance::ScheduledBackupStatus());
    const QString failure = maintenance::ScheduledBackupFailure();
    if (tellFailure && !failure.isEmpty())
        ShowMessage(QStringLiteral("The last scheduled backup failed:\r\n\r\n") + failure +
                        QStringLiteral("\r\n\r\nCheck the backup folder; the station tries again "
                                       "at the next scheduled time and at its next start."),
                    MsgOk | MsgExclamation, QStringLiteral("Scheduled Backup"), true);
}

} // namespace zelkora
