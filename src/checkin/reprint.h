#pragma once

// Reprint of a lost badge: the badge of a stored, still open visit, built and printed as its
// Check In built and printed it (same ID, name, check-in time, answers, photo and barcode).

#include "checkin/checkincommit.h"
#include "checkin/label/reportinfo.h"
#include "checkin/labeldatasettings.h"

namespace zelkora {

// The badge record of the open visit `visitId` with its label type's current settings; the photo
// of a web-cam label type is written out through the picture store (the photos folder on a file
// desk, the picture cache on a server). Error kErrVisitClosed for a visit that is checked out or
// does not exist.
StationError StoredVisitBadge(qint32 visitId, LabelDataSettings* settings, clsReportInfo* info);

// Prints one copy of the badge of the open visit `visitId` on its label type's printer (or its
// fallback), as Check In does. `result` tells the printer problem that stopped it.
StationError ReprintBadge(qint32 visitId, BadgePrinter* printer, const PaperSelector& paper,
                          const printing::HealthReader& health, BadgePrintResult* result);

} // namespace zelkora
