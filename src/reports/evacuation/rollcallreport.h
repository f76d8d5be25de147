#pragma once

#include "printing/report.h"
#include "reports/evacuation/rollcall.h"
#include "util/error.h"

#include <QList>
#include <QPageLayout>
#include <QStringList>
#include <optional>

namespace zelkora {

// The record of an ended roll call on portrait Letter pages: "DRILL" when it was a practice run,
// the station, started and ended (by which desk), the counts; then who stayed missing (and for
// how long: the whole roll call), then who was accounted for, by whom, when and how long after
// the start. The automatically closed visits are marked as such.
class RollCallReport final : public printing::Report {
public:
    RollCallReport(RollCall rollCall, QString stationName, QStringList titles);

    static QString caption();

    QPageLayout pageLayout() const override;
    StationError start(QPaintDevice& device) override;
    bool paintPage(int index, QPainter& painter, StationError* error) override;
    std::optional<int> pageCount() const override;

private:
    struct Line {
        enum Kind { Heading, Person } kind;
        int person = -1;   // index into the roll call's people
        QString text = {}; // a heading's text
    };
    void paintHeader(QPainter& painter) const;
    void paintLine(QPainter& painter, const Line& line) const;
    void paintFooter(QPainter& painter, int index) const;

    RollCall m_rollCall;
    QString m_stationName;
    QStringList m_titles;
    QList<QList<Line>> m_pages;
};

// "1 h 05 min", "12 min", "under a minute": how long from `from` to `to`.
QString RollCallDuration(const QDateTime& from, const QDateTime& to);

// Saves the report of the ended roll call `id` beside the evacuation lists
// ("rollcall-2026-12-13-0931.pdf", by its start) and then drops its people from the database;
// `path` receives the file.
StationError SaveRollCallReport(qint64 id, const QString& stationName, const QStringList& titles,
                                QString* path);

} // namespace zelkora
