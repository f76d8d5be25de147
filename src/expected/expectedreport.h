#pragma once

#include "expected/expectedday.h"
#include "printing/report.h"

#include <QList>
#include <QString>

namespace zelkora::expected {

// The expected visitors report as a printed design: a title, the days it covers and one line
// per day and host with the expected, arrived, no-show and cancelled counts, and their totals.
class ExpectedVisitorsReport final : public printing::Report {
public:
    ExpectedVisitorsReport(QString companyName, QString period, QList<ExpectedReportLine> lines);

    static QString caption() { return QStringLiteral("Expected Visitors Report"); }
    // Lines on a page below its heading.
    static constexpr int kLinesPerPage = 40;

    QPageLayout pageLayout() const override;
    StationError start(QPaintDevice& device) override;
    bool paintPage(int index, QPainter& painter, StationError* error) override;
    std::optional<int> pageCount() const override;

private:
    QString m_company;
    QString m_period;
    QList<ExpectedReportLine> m_lines;
};

} // namespace zelkora::expected
