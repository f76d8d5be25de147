#pragma once

#include "settings/vraxsettings.h"
#include "util/error.h"

#include <QDateTime>
#include <array>
#include <functional>

namespace zelkora::maintenance {

// How long one label type's data is kept, from its settings KeepVisitsDays and KeepPicturesDays:
// days after the visit closed, 0 for ever.
struct RetentionRule {
    int keepVisitsDays = 0;
    int keepPicturesDays = 0;
};
// By label index 0 to 6 (the visits' TypeID).
using RetentionRules = std::array<RetentionRule, cVRAXSettings::kLabelTypeCount>;

// The rules of the label types in `settings`.
RetentionRules RetentionRulesOf(const cVRAXSettings& settings);
// The rules of the settings store, on a server the site's (sitesettings.h); a store or server
// that cannot be read gives its error and no rules (nothing is purged then).
StationError LoadRetentionRules(RetentionRules* rules);

// What one purge removed.
struct PurgeCounts {
    int visits = 0;   // visits deleted with their pictures
    int pictures = 0; // pictures removed, of deleted visits and of kept ones
    bool operator==(const PurgeCounts&) const = default;
};

// Visits per transaction of the purge.
inline constexpr int kPurgeBatch = 500;

// The purge of data older than the rules allow, at `now`: for each label type with a limit, its
// closed visits that began and ended more than that many days ago are deleted, kPurgeBatch
// per transaction, with their pictures (on a server in the same transaction, by the key; on the
// file once the transaction committed); then the photos and ID scans of closed visits past their
// type's picture limit are removed and the visits kept. An open visit is never touched, however
// old. The counts go to the log per label type and are returned in `counts` (what was done before
// a failure included). `cancelled`, when given, is asked between batches. Runs on the calling
// thread's connection. One desk of a site purges at a time (db::SiteWorkLock): while another
// holds the purge, this one logs that and returns with nothing purged and no error.
StationError PurgeExpired(const RetentionRules& rules, const QDateTime& now,
                          PurgeCounts* counts = nullptr,
                          const std::function<bool()>& cancelled = {});

} // namespace zelkora::maintenance
