/*
 * Lays out and paints the printed record of one roll call, and saves it as a PDF before the roll
 * call's people are dropped from the database. The constructor does all the layout up front: it
 * splits the people into missing and accounted, builds a flat list of heading and person lines,
 * and cuts that list into pages by line height. paintPage then only replays one stored page
 * through reportdrawing::paintLinePage, with this class's header, line and footer painters. All
 * positions are in design units that Scale maps onto the device, on a page kDesignWidth wide.
 */
#include "reports/evacuation/rollcallreport.h"

#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "printing/reportprint.h"
#include "reports/summary/reportdrawing.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace zelkora {

namespace {

using reportdrawing::drawField;
using reportdrawing::font;
using reportdrawing::Scale;

constexpr double kDesignWidth = 10620;
constexpr double kHeaderHeight = 1700;
constexpr double kLineHeight = 300;
constexpr double kHeadingHeight = 480;
constexpr double kFooterTop = reportdrawing::kPageHeight - 360;

const QColor kInk(0x1a, 0x1a, 0x1a);
const QColor kRule(0x8a, 0x8f, 0x98);
const QColor kBand(0xe8, 0xec, 0xf2);

// Kind 0 is Line::Heading, the first enumerator; every other line is a person row.
double heightOf(int kind) {
    return kind == 0 ? kHeadingHeight : kLineHeight;
}

} // namespace

// Whole minutes, rounded down, and never below zero, so a `to` before `from` reads "under a
// minute". For example, 09:31 to 10:36 is 65 minutes: 65 / 60 gives "1 h", and 65 % 60 padded to
// two digits gives "05 min".
QString RollCallDuration(const QDateTime& from, const QDateTime& to) {
    const qint64 minutes = std::max<qint64>(0, from.secsTo(to) / 60);
    if (minutes == 0)
        return QStringLiteral("under a minute");
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

RollCallReport::RollCallReport(RollCall rollCall, QString stationName, QStringList titles)
    : m_rollCall(std::move(rollCall))
    , m_stationName(std::move(stationName))
    , m_titles(std::move(titles)) {
    QList<Line> lines;
    QList<int> missing;
    QList<int> accounted;
    // Each person goes into exactly one of the two lists, by index; the missing keep the roll
    // call's own order.
    for (int i = 0; i < m_rollCall.people.size(); ++i)
        (m_rollCall.people.at(i).accounted() ? accounted : missing).append(i);
    // Accounted people are listed in the order they were marked, earliest first; std::sort is not
    // stable, so people marked at the same moment may come in any order.
    std::sort(accounted.begin(), accounted.end(), [this](int a, int b) {
        return m_rollCall.people.at(a).markedAt < m_rollCall.people.at(b).markedAt;
    });
    // Both headings are always added, even when their list is empty, so there is always at least
    // one page.
    lines.append(
        {Line::Heading, -1, QStringLiteral("Still missing at the end: %1").arg(missing.size())});
    for (int i : missing)
        lines.append({Line::Person, i});
    lines.append({Line::Heading, -1, QStringLiteral("Accounted for: %1").arg(accounted.size())});
    for (int i : accounted)
        lines.append({Line::Person, i});

    // Starts with one empty page, so the first line always has a page to go onto.
    m_pages = {QList<Line>{}};
    double top = kHeaderHeight;
    for (const Line& line : lines) {
        const double needed = heightOf(line.kind);
        // A line that would reach into the footer starts a new page, unless the current page is
        // still empty. That guarantees each page holds at least one line and the loop cannot keep
        // opening empty pages.
        if (top + needed > kFooterTop && !m_pages.last().isEmpty()) {
            m_pages.append(QList<Line>{});
            top = kHeaderHeight;
        }
        m_pages.last().append(line);
        top += needed;
    }
}

QString RollCallReport::caption() {
    return QStringLiteral("Roll Call Report");
}

QPageLayout RollCallReport::pageLayout() const {
    return reportdrawing::letterPageLayout();
}

StationError RollCallReport::start(QPaintDevice& device) {
    Q_UNUSED(device);
    reportdrawing::installFontSubstitutes();
    return {};
}

std::optional<int> RollCallReport::pageCount() const {
    return static_cast<int>(m_pages.size());
}

bool RollCallReport::paintPage(int index, QPainter& painter, StationError* error) {
    Q_UNUSED(error);
    // Returns false for any index outside the pages built in the constructor; this painter never
    // reports an error.
    if (index < 0 || index >= m_pages.size())
        return false;
    reportdrawing::paintLinePage(
        painter, m_pages.at(index), kHeaderHeight, [&] { paintHeader(painter); },
        [&](const Line& line) { paintLine(painter, line); },
        [&](const Line& line) { return heightOf(line.kind); },
        [&] { paintFooter(painter, index); });
    return true;
}

void RollCallReport::paintHeader(QPainter& painter) const {
    const Scale s(*painter.device());
    painter.setPen(kInk);
    // Top band of the header: the caption at 0–480, the station at 480–840, the start and end at
    // 860, the counts at 1130, and the rule at 1580, just above kHeaderHeight.
    drawField(painter, s, 0, 0, 6000, 480, caption(), font(16, true));
    if (m_rollCall.drill)
        drawField(painter, s, 6000, 0, kDesignWidth - 6000, 480,
                  QStringLiteral("DRILL (practice run)"), font(14, true),
                  Qt::AlignRight | Qt::AlignTop);
    drawField(painter, s, 0, 480, 6600, 360, m_stationName, font(12, true));
    const qint64 total = m_rollCall.people.size();
    const qint64 accounted = m_rollCall.accountedCount();
    drawField(painter, s, 0, 860, kDesignWidth, 270,
              QStringLiteral("Started: %1 by %2    Ended: %3 by %4")
                  .arg(generalDate(m_rollCall.startedAt), m_rollCall.startedBy,
                       generalDate(m_rollCall.endedAt), m_rollCall.endedBy),
              font(9));
    drawField(painter, s, 0, 1130, kDesignWidth, 300,
              QStringLiteral("%1 people: %2 accounted for, %3 missing")
                  .arg(total)
                  .arg(accounted)
                  .arg(total - accounted),
              font(11, true));
    QPen rule(kInk);
    // Scales the rule to 15 design units but keeps it at least one device pixel wide, so it still
    // shows at low resolution.
    rule.setWidthF(std::max(1.0, 15 * s.y));
    painter.setPen(rule);
    reportdrawing::hline(painter, s, kHeaderHeight - 120, 0, kDesignWidth);
}

void RollCallReport::paintLine(QPainter& painter, const Line& line) const {
    const Scale s(*painter.device());
    painter.setPen(kInk);
    if (line.kind == Line::Heading) {
        // A heading gets a shaded band inside its kHeadingHeight, inset by 60 units, with its text
        // drawn on top.
        painter.fillRect(s.rect(0, 60, kDesignWidth, 360), kBand);
        drawField(painter, s, 60, 120, kDesignWidth - 120, 300, line.text, font(11, true));
        return;
    }
    const RollCallPerson& p = m_rollCall.people.at(line.person);
    const QFont detail = font(9);
    QString group = EvacuationTypeTitle(m_titles, p.typeId);
    if (p.section == RollCallSection::AutoClosed)
        group += QStringLiteral(" (signed out automatically)");
    drawField(painter, s, 60, 30, 2700, 255, p.name, font(9, true));
    drawField(painter, s, 2800, 30, 2900, 255, group, detail);
    // A missing person's time is the whole roll call, from its start to its end; an accounted
    // person's time runs from the start to their mark.
    const QString what = p.accounted()
                             ? QStringLiteral("by %1 at %2, after %3")
                                   .arg(p.markedBy, generalDate(p.markedAt),
                                        RollCallDuration(m_rollCall.startedAt, p.markedAt))
                             : QStringLiteral("missing for %1")
                                   .arg(RollCallDuration(m_rollCall.startedAt, m_rollCall.endedAt));
    drawField(painter, s, 5800, 30, kDesignWidth - 5800, 255, what, detail);
    QPen rule(kRule);
    rule.setWidthF(std::max(1.0, 5 * s.y));
    painter.setPen(rule);
    // A thin rule just above the bottom of the row's kLineHeight separates one person from the
    // next.
    reportdrawing::hline(painter, s, kLineHeight - 5, 0, kDesignWidth);
}

void RollCallReport::paintFooter(QPainter& painter, int index) const {
    const Scale s(*painter.device());
    painter.setPen(kInk);
    drawField(painter, s, 60, kFooterTop + 90, 4770, 255,
              QStringLiteral("Page %1 of %2").arg(index + 1).arg(m_pages.size()), font(8));
    drawField(painter, s, 5535, kFooterTop + 90, kDesignWidth - 5535, 255,
              caption() + (m_rollCall.drill ? QStringLiteral(" (drill)") : QString()), font(8),
              Qt::AlignRight | Qt::AlignTop);
}

// The order matters here: the people are only forgotten after the PDF has been written, so any
// failure before then leaves them in the database for another try. `path` is set before printing,
// so it names the intended file even when printing fails.
StationError SaveRollCallReport(qint64 id, const QString& stationName, const QStringList& titles,
                                QString* path) {
    RollCall rollCall;
    if (StationError e = LoadRollCall(id, &rollCall); e.isError())
        return e;
    const QString folder = EvacuationFolder();
    if (QString why; !MakePrivateFolders(folder, &why))
        return {kErrFileAccess,
                QStringLiteral("The folder %1 cannot be created (%2).")
                    .arg(QDir::toNativeSeparators(folder), why),
                RollCallReport::caption()};
    *path = DatedPdfPath(folder, QStringLiteral("rollcall-"), rollCall.startedAt);
    RollCallReport report(rollCall, stationName, titles);
    if (StationError e = printing::SaveReportAsPdf(report, printing::PrinterSettings{}, *path,
                                                   RollCallReport::caption());
        e.isError())
        return e;
    WriteLog(QStringLiteral("Roll call report saved: ") + QDir::toNativeSeparators(*path));
    // Once the report holds them, the names leave the database.
    return ForgetRollCallPeople(id);
}

} // namespace zelkora
