#pragma once

#include "checkin/label/fitfieldfont.h"
#include "checkin/label/labelfields.h"
#include "checkin/label/reportinfo.h"
#include "printing/ppdaccess.h"
#include "printing/report.h"

#include <QImage>
#include <QPageLayout>
#include <QPointF>

namespace zelkora {

namespace label {

// Where the badge design lands on the page: a page point is `offset` + design point * `scale`.
struct BadgePlacement {
    double scale = 1;
    QPointF offset;
};

// The part of the landscape page the design uses, in points, as it is laid out on the
// "30256 Shipping" label.
QRectF BadgeDesignBox();

// The part of the landscape page of `paper` the badge may mark: the printable rectangle with
// the wider margin of each pair kept at both ends, since the turn the driver gives a landscape
// page is not known here.
QRectF LandscapePrintableRect(const printing::PaperArea& paper);

// The design scaled with its proportions kept and centred into the printable part of `paper`.
BadgePlacement PlaceBadge(const printing::PaperArea& paper);

// The smallest scale at which the badge stays readable: below it the paper is too small.
constexpr double kMinimumBadgeScale = 0.8;

} // namespace label

// rptSecurityLabel: the visitor's badge, one landscape page per copy on the "30256 Shipping"
// label (2.32 x 4 in). Every copy is laid out from the design geometry, so all copies are alike.
class rptSecurityLabel final : public printing::Report {
public:
    rptSecurityLabel() = default;
    explicit rptSecurityLabel(clsReportInfo info);

    // The report's caption, "Security Label".
    static QString caption();
    // The orientation the report-start event gives the printer: 2, landscape.
    static constexpr int kOrientation = 2;
    // The label's page: 2.32 x 4 in, landscape, no margins.
    static QPageLayout labelPageLayout();

    // The paper the badge prints on: the page becomes that paper, landscape, and the design is
    // fitted into its printable part. Without it the design is drawn as laid out on the
    // "30256 Shipping" label.
    void setPaper(const printing::PaperArea& paper);

    // rptInfo: the record the label prints.
    void setRptInfo(clsReportInfo info) { m_info = std::move(info); }
    const clsReportInfo& rptInfo() const { return m_info; }

    // The fixed logo strip; by default the station folder's "artwork/LabelLogo.png", else the
    // installed one, else nothing is drawn there.
    void setLogo(QImage logo);
    // Where the fitting's log lines go instead of WriteLog (for tests).
    void setLogSink(label::FontFitter::LogSink sink) { m_logSink = std::move(sink); }

    QPageLayout pageLayout() const override;
    StationError start(QPaintDevice& device) override;
    bool paintPage(int index, QPainter& painter, StationError* error) override;
    std::optional<int> pageCount() const override { return copies(); }

    // The detail format event for copy `index`: advances the copy counter, lays the copy out
    // from the design and fits its fonts with `measurer`. `moreCopies` tells whether the
    // engine lays the record out again after this one.
    StationError formatDetail(int index, label::TextMeasurer& measurer,
                              label::SecurityLabelFields* fields, bool* moreCopies);

    // The copy counter: copies formatted so far in this run, 0 again after the last one.
    int copyCounter() const { return m_copyCounter; }
    // Copies the record asks for: BadgeCount, at least one.
    int copies() const;

    // Draws laid-out fields on `painter` at its device's resolution.
    void paintFields(const label::SecurityLabelFields& fields, QPainter& painter) const;

private:
    clsReportInfo m_info;
    QImage m_logo;
    bool m_logoSet = false;
    int m_copyCounter = 0;
    label::FontFitter::LogSink m_logSink;
    std::optional<printing::PaperArea> m_paper;
    label::BadgePlacement m_placement;
};

} // namespace zelkora
