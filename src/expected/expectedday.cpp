/*
 * Derives an expected visit's status from the wall clock, and builds the day view, a report per
 * day and host, and that report's CSV export. Times are compared as naive wall-clock readings
 * wrapped as UTC, so no zone conversion shifts them. StatusAt is where a still-expected visit
 * turns into a no-show, and both readers call it.
 */
#include "expected/expectedday.h"

#include <QMap>

namespace zelkora::expected {

QDateTime WindowEnd(const db::ExpectedVisit& visit) {
    if (visit.to.isValid())
        return QDateTime(visit.day, visit.to, Qt::UTC);
    // With no end time the visit is awaited until the midnight that starts the next day: a visit
    // on the 5th ends at 00:00 on the 6th.
    return QDateTime(visit.day.addDays(1), QTime(0, 0), Qt::UTC);
}

db::ExpectedStatus StatusAt(const db::ExpectedVisit& visit, const QDateTime& now) {
    if (visit.status != db::ExpectedStatus::Expected)
        return visit.status;
    // Compared as wall-clock readings: both sides are naive local times.
    const QDateTime wall(now.date(), now.time(), Qt::UTC);
    // The end is exclusive: at exactly 10:00, a window ending at 10:00 is already a no-show.
    return wall >= WindowEnd(visit) ? db::ExpectedStatus::NoShow : db::ExpectedStatus::Expected;
}

StationError ReadAwaitedToday(const QDateTime& now, QList<db::ExpectedVisit>* visits) {
    visits->clear();
    QList<db::ExpectedVisit> day;
    if (StationError e = db::ReadExpectedVisits(now.date(), now.date(), &day); e.isError())
        return e;
    for (db::ExpectedVisit& visit : day) {
        // Only visits stored as Expected enter the view; those stored as NoShow, Arrived or
        // Cancelled are left out.
        if (visit.status != db::ExpectedStatus::Expected)
            continue;
        visit.status = StatusAt(visit, now);
        visits->append(visit);
    }
    return {};
}

StationError ReadExpectedReport(const QDate& from, const QDate& to, const QDateTime& now,
                                QList<ExpectedReportLine>* lines) {
    lines->clear();
    QList<db::ExpectedVisit> visits;
    if (StationError e = db::ReadExpectedVisits(from, to, &visits); e.isError())
        return e;
    // Keyed by day and the host's name folded to one case, so "ann lee" and "Ann Lee" are one.
    QMap<std::pair<QDate, QString>, ExpectedReportLine> byKey;
    for (const db::ExpectedVisit& visit : visits) {
        // QMap orders lines by date, then by folded name; visits naming no host share one line per
        // day under the empty name.
        ExpectedReportLine& line = byKey[{visit.day, visit.hostName.toCaseFolded()}];
        line.day = visit.day;
        // The first visit seen supplies the spelling shown for the host.
        if (line.host.isEmpty())
            line.host = visit.hostName;
        switch (StatusAt(visit, now)) {
        case db::ExpectedStatus::Cancelled:
            ++line.cancelled;
            // continue skips the expected count. Example: one arrived, one cancelled and one
            // overdue visit give expected 2, arrived 1, no-shows 1, cancelled 1.
            continue;
        case db::ExpectedStatus::Arrived:
            ++line.arrived;
            break;
        case db::ExpectedStatus::NoShow:
            ++line.noShows;
            break;
        case db::ExpectedStatus::Expected:
            break;
        }
        ++line.expected;
    }
    *lines = byKey.values();
    return {};
}

namespace {

QString csvField(QString text) {
    // A spreadsheet would run a cell that starts like a formula; the export is read, not run.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    // Quotes are doubled inside a quoted field: the text a"b becomes "a""b".
    return QLatin1Char('"') + text.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

QString ExpectedReportCsv(const QList<ExpectedReportLine>& lines) {
    // Each row, the header included, ends in CR LF.
    QString csv = QStringLiteral("Date,Host,Expected,Arrived,No-shows,Cancelled\r\n");
    for (const ExpectedReportLine& line : lines) {
        csv += line.day.toString(Qt::ISODate) + QLatin1Char(',') + csvField(line.host) +
               QStringLiteral(",%1,%2,%3,%4\r\n")
                   .arg(line.expected)
                   .arg(line.arrived)
                   .arg(line.noShows)
                   .arg(line.cancelled);
    }
    return csv;
}

} // namespace zelkora::expected
