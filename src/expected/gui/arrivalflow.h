#pragma once

#include "checkin/entryprefill.h"
#include "expected/arrival.h"
#include "util/error.h"

#include <QString>
#include <functional>

class QWidget;

namespace zelkora {

// Opens label type `labelIndex`'s entry window over `owner`, filled from `prefill`, until it
// closes (OpenLabelData with a prefill); a window that cannot be loaded returns its error.
using ArrivalEntry =
    std::function<StationError(QWidget* owner, int labelIndex, const EntryPrefill& prefill)>;

// The arrival of an expected visitor whose code was scanned on the home screen: a code that
// may check in opens its label type's entry window filled with the planned name, answers and
// host (checking in at once when the label type needs nothing more); any other code is told
// why in a message and nothing else happens. Returns what the check found.
expected::ArrivalCheck::Outcome RunExpectedArrival(QWidget* owner, const QString& code,
                                                   const ArrivalEntry& openEntry);

// The entry window's prefill for `visit`.
EntryPrefill PrefillFor(const db::ExpectedVisit& visit);

} // namespace zelkora
