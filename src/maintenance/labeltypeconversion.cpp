/*
 * Converts the label types once. It rewrites the qLabelSummaryReport select, loads the label-type
 * settings, and copies titles from the qButtons rows and descriptions from the "Description"
 * settings into them. It then saves them and stamps Conversion1Date last. Each step returns at its
 * first error, so the date is written only after the settings were saved.
 */
#include "maintenance/labeltypeconversion.h"

#include "db/accessdatabase.h"
#include "db/dberror.h"
#include "db/sqldialect.h"
#include "devices/clock.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/dates.h"

namespace zelkora {

namespace {

// Wraps a data-layer error so it is raised under the routine name "CheckDatabaseVersion".
StationError ownError(long number, const QString& description, const QString& text) {
    return db::Raised(db::LayerError(number, description), QStringLiteral("CheckDatabaseVersion"),
                      text);
}

} // namespace

StationError ConvertLabelTypes() {
    StationError error = db::ModifyQuery(QStringLiteral("qLabelSummaryReport"),
                                         db::Dialect().labelSummaryReportSelect());
    if (error.isError())
        return error;

    cVRAXSettings settings;
    error = settings.LoadValues();
    if (error.isError())
        return error;

    db::UpdatableRecordSet buttons;
    error = db::RunSPReturnRWRS(QStringLiteral("qButtons"), {}, &buttons);
    if (error.isError())
        return error;
    const int field = buttons.indexOf(QStringLiteral("LabelTypes.Description"));
    // Rows after the seventh have no button; they are read and ignored.
    for (int row = 0; row < buttons.rowCount() && row < cVRAXSettings::kLabelTypeCount; ++row)
        settings.setLabelTitle(row + 1, buttons.value(row, field).toString());

    // Descriptions 1 to 6 come from Description1 to Description6; the seventh comes from
    // DescriptionOther.
    for (int n = 1; n <= 6; ++n)
        settings.setLabelDescription(n, GetSetting(QStringLiteral("Description%1").arg(n)));
    settings.setLabelDescription(7, GetSetting(QStringLiteral("DescriptionOther")));

    error = settings.SaveValues();
    if (error.isError())
        return error;

    QString why;
    // SaveSetting sets why only on failure, and that text becomes the error's description.
    if (!SaveSetting(QStringLiteral("Conversion1Date"), generalDate(Clock::current().now()), &why))
        return ownError(db::kErrDataLayer, why, QStringLiteral("Conversion1Date"));
    return {};
}

} // namespace zelkora
