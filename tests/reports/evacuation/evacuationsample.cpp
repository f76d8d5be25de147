// Renders the first page of an evacuation list of a made-up morning, for the documentation:
// zelkora-evacuation-sample <folder> writes evacuation-list.pdf and evacuation-list.png there.
#include "printing/reportprint.h"
#include "reports/evacuation/evacuationlist.h"
#include "support/pdftext.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

using namespace zelkora;

namespace {

// One row of the sample list: a label type index that picks the group and its title, the person's
// name, the two answer columns and whether a card is held.
struct Sample {
    int group;
    const char* name;
    int arrival; // minutes after 07:30
    const char* info1;
    const char* info2;
    bool card;
};

// Rows must stay ordered by group, because main opens a new group only when a row's group differs
// from the last group's; a type repeated further down would get a second heading. Type 4 has no
// rows and so no heading.
const Sample kSamples[] = {
    {0, "Margaret Holloway", 2, "Hartwell Logistics", "Meeting with J. Ortiz", false},
    {0, "Kenji Watanabe", 78, "Sato Engineering", "Site survey", false},
    {0, "Hannah Kowalski", 110, "City Inspection Office", "Fire safety review", false},
    {1, "Daniel Okafor", 9, "Brightline Electrical", "Panel upgrade, B wing", true},
    {1, "Olivia Brennan", 85, "Apex HVAC", "Roof units", true},
    {2, "Rafael Duarte", 123, "Office Supply Co.", "Toner restock", false},
    {3, "Samuel Adeyemi", 52, "", "", true},
    {5, "Aisha Rahman", 139, "Lab Technician", "Panel: R. Patel", false},
    {6, "Lucy Tran", 162, "Alumni tour", "Main hall", false},
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);

    // Indexed by the rows' group numbers 0 to 6 through EvacuationTypeTitle, so each sample group
    // gets one of these seven titles.
    const QStringList titles{QStringLiteral("Visitor"),  QStringLiteral("Contractor"),
                             QStringLiteral("Vendor"),   QStringLiteral("Employee"),
                             QStringLiteral("Delivery"), QStringLiteral("Interview"),
                             QStringLiteral("Guest")};
    const QDateTime start(QDate(2026, 3, 4), QTime(7, 30));
    EvacuationList list;
    list.stationName = QStringLiteral("Northwind Academy");
    // The list is taken 175 minutes 12 seconds after the start, at 10:25:12, so it follows the
    // last arrival (162 minutes, 10:12:20).
    list.takenAt = start.addSecs(60 * 175 + 12);
    for (const Sample& s : kSamples) {
        if (list.groups.isEmpty() || list.groups.last().typeId != s.group)
            list.groups.append({s.group, EvacuationTypeTitle(titles, s.group), {}});
        // Every visit gets ID 0 and arrives 20 seconds past its minute; for example an arrival of
        // 78 gives 08:48:20. The trailing braces leave the last member default.
        list.groups.last().visits.append({0,
                                          QString::fromUtf8(s.name),
                                          start.addSecs(60 * s.arrival + 20),
                                          QString::fromUtf8(s.info1),
                                          QString::fromUtf8(s.info2),
                                          s.card,
                                          {}});
    }
    EvacuationReport report(list);
    const QString pdf = folder + QStringLiteral("/evacuation-list.pdf");
    // An error from saving the PDF is printed with its description and ends the program with 1
    // before any PNG is made.
    if (const StationError e = printing::SaveReportAsPdf(report, {}, pdf, report.caption());
        e.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description));
        return 1;
    }
    // The exit code is 0 only if the PDF's first page could be turned into the PNG.
    return test::PdfPageToPng(pdf, folder + QStringLiteral("/evacuation-list.png"), 110) ? 0 : 1;
}
