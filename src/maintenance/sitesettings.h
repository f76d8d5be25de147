#pragma once

#include "settings/vraxsettings.h"
#include "util/error.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelkora::maintenance {

// Settings that hold for every desk of a site: how long each label type's visits and pictures
// are kept (Label<N>KeepVisitsDays, Label<N>KeepPicturesDays) and the scheduled backup's folder,
// time and number kept (BackupFolder, BackupTime, BackupKeep). On a server they are rows of the
// server's Settings table (db::SiteSettingsInDatabase()), so one desk's short retention can no
// longer delete the visits the others keep; the site's value wins over a desk's own, and a key
// the server has none of reads as the setting's default. On the station's own file they stay in
// the desk's settings store and nothing here changes them.

// The store keys of the site-wide settings.
const QStringList& SiteSettingKeys();
bool IsSiteSetting(const QString& key);

// On a server, replaces the value of every site-wide key in `values` (stored text by store key)
// with the site's; keys of `values` that are not site-wide stay. On the file, nothing changes.
StationError OverlaySiteSettings(QHash<QString, QString>* values);
// The same for the label types' retention settings of a loaded settings object.
StationError OverlaySiteSettings(cVRAXSettings* settings);

// On a server, writes the site-wide keys among `values` to the server in one transaction; other
// keys are left out. On the file, nothing is written.
StationError SaveSiteSettings(const QHash<QString, QString>& values);

// The stored text this desk works by for `key`: the site's for a site-wide key on a server,
// else the settings store's (with the setting's default). A server that cannot be read is logged
// and the store's value used meanwhile.
QString DeskSetting(const QString& key);

} // namespace zelkora::maintenance
