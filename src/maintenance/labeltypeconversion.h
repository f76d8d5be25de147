#pragma once

#include "util/error.h"

namespace zelkora {

// The one-time conversion of the label types kept in the database (table LabelTypes through the
// view qButtons, and the "Description" settings) into the label-type settings, and the report
// view's select brought up to date; marked done by the setting "Conversion1Date", which
// start-up checks before calling this. A database that cannot be opened fails with
// db::kErrCannotOpen.
StationError ConvertLabelTypes();

} // namespace zelkora
