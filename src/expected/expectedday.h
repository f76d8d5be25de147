#pragma once

#include "db/expectedvisits.h"
#include "util/error.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace zelkora::expected {

// When an expected visit stops being awaited: the end of its window, or the end of its day
// when it has none (wall-clock time).
QDateTime WindowEnd(const db::ExpectedVisit& visit);

// The visit's status at `now`: a visit still expected once its window has ended is a no-show.
db::ExpectedStatus StatusAt(const db::ExpectedVisit& visit, const QDateTime& now);

// The day's view: the visits of `now`'s day that have not arrived and are not cancelled, each
// with its status at `now` (Expected or NoShow), by window and name.
StationError ReadAwaitedToday(const QDateTime& now, QList<db::ExpectedVisit>* visits);

// One line of the expected visitors report: a day and a host.
struct ExpectedReportLine {
    QDate day;
    QString host;     // the host's name; empty when the visit named none
    int expected = 0; // visits planned, the cancelled ones not counted
    int arrived = 0;
    int noShows = 0;
    int cancelled = 0;
    bool operator==(const ExpectedReportLine&) const = default;
};

// The report of the days `from` to `to` at `now`, by day and host (hosts in alphabetical order,
// letter case ignored). A visit still awaited counts as expected only.
StationError ReadExpectedReport(const QDate& from, const QDate& to, const QDateTime& now,
                                QList<ExpectedReportLine>* lines);

// The report as CSV text (header row, one line each), for its export.
QString ExpectedReportCsv(const QList<ExpectedReportLine>& lines);

} // namespace zelkora::expected
