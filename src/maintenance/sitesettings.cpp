/*
 * Makes a fixed set of keys site-wide and decides whether they are read and written on the server
 * or left to the desk's own store. SiteSettingKeys builds the key list once: each label type's two
 * retention fields, then the scheduled-backup settings the dialog edits. Every other function is a
 * no-op, or falls through to the store, unless db::SiteSettingsInDatabase() holds. Reads go
 * through readSite, which gives the server the setting's default as fallback. The hash overlay
 * copies every listed key, while the settings-object overlay parses and clamps only the retention
 * numbers. Saving writes the listed keys in one transaction.
 */
#include "maintenance/sitesettings.h"

#include "db/accessdatabase.h"
#include "db/sitelock.h"
#include "foundation/log.h"
#include "settings/settingdescriptors.h"
#include "settings/settingsstore.h"

#include <algorithm>

namespace zelkora::maintenance {

namespace {

using Field = cVRAXSettings::LabelField;

// The two retention fields of each label type. Both SiteSettingKeys and the settings-object
// overlay walk this array, so a field added here becomes site-wide in both.
constexpr Field kRetentionFields[] = {Field::KeepVisitsDays, Field::KeepPicturesDays};

QString text(std::string_view view) {
    // The length is passed explicitly, so the view need not be null-terminated.
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

// The site's value of `key`, or the setting's default when the server has none.
StationError readSite(const QString& key, QString* value) {
    return db::ReadSiteSetting(key, SettingFallback(key), value);
}

} // namespace

const QStringList& SiteSettingKeys() {
    // Built on the first call by the lambda. Function-local static initialisation runs once even
    // with concurrent first callers. With, say, 3 label types, the list starts with 6 retention
    // keys in label order.
    static const QStringList keys = [] {
        QStringList all;
        for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n) {
            for (Field field : kRetentionFields)
                all << cVRAXSettings::LabelKey(n, field);
        }
        // What the dialog edits of the scheduled backup; its record of the last backup is the
        // desk's own.
        for (const SettingDescriptor& d : settingtable::kScheduledBackup) {
            // Descriptors without a control are left out, so only what the dialog edits becomes
            // site-wide.
            if (!d.control.empty())
                all << text(d.key);
        }
        return all;
    }();
    return keys;
}

bool IsSiteSetting(const QString& key) {
    // A linear search of the cached list.
    return SiteSettingKeys().contains(key);
}

StationError OverlaySiteSettings(QHash<QString, QString>* values) {
    if (!db::SiteSettingsInDatabase())
        return {};
    for (const QString& key : SiteSettingKeys()) {
        QString value;
        // The first failing read returns at once. Keys already inserted stay, so on error `values`
        // may be partly overlaid.
        if (StationError e = readSite(key, &value); e.isError())
            return e;
        values->insert(key, value);
    }
    return {};
}

StationError OverlaySiteSettings(cVRAXSettings* settings) {
    if (!db::SiteSettingsInDatabase())
        return {};
    QHash<QString, QString> site;
    // Reads every site key, backup keys included; only the retention keys are used below.
    if (StationError e = OverlaySiteSettings(&site); e.isError())
        return e;
    for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n) {
        for (Field field : kRetentionFields) {
            const SettingDescriptor& d = settingtable::kLabelField[static_cast<int>(field)];
            // A value written by hand that is no number keeps the data as long as the default.
            const qint16 fallback = settingcodec::parseNumber(text(d.fallback)).value_or(0);
            const qint16 number =
                settingcodec::parseNumber(site.value(cVRAXSettings::LabelKey(n, field)))
                    .value_or(fallback);
            // Clamped into the descriptor's range. If the range were 1 to 365, a site value of 900
            // would become 365 and -5 would become 1. The clamp works in int, and the result is
            // cast back to qint16.
            settings->setLabelNumber(
                n, field, static_cast<qint16>(std::clamp<int>(number, d.minimum, d.maximum)));
        }
    }
    return {};
}

StationError SaveSiteSettings(const QHash<QString, QString>& values) {
    if (!db::SiteSettingsInDatabase())
        return {};
    // The first failing write ends the lambda with its error. Keys absent from `values` are
    // skipped, not cleared on the server.
    return db::RunInTransaction([&]() -> StationError {
        for (const QString& key : SiteSettingKeys()) {
            const auto it = values.constFind(key);
            if (it == values.cend())
                continue;
            if (StationError e = db::WriteSiteSetting(key, *it); e.isError())
                return e;
        }
        return {};
    });
}

QString DeskSetting(const QString& key) {
    // The store's value is read first, even for site keys, so it is at hand as the fallback when
    // the server read fails.
    const QString stored = GetSetting(key, SettingFallback(key));
    if (!db::SiteSettingsInDatabase() || !IsSiteSetting(key))
        return stored;
    QString value;
    if (StationError e = readSite(key, &value); e.isError()) {
        WriteLog(QStringLiteral("The site's setting %1 cannot be read from the server; this "
                                "desk's own is used meanwhile: %2")
                     .arg(key, e.description));
        return stored;
    }
    return value;
}

} // namespace zelkora::maintenance
