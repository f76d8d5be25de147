// Renders the sample badges shown in the documentation, through the same report and PDF
// writer a check-in uses: `zelkora-badge-samples <folder>`.
#include "checkin/label/securitylabel.h"
#include "labeltest.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using zelkora::clsReportInfo;

// Renders a fixed set of sample badges into PDFs and PNGs in the folder given on the command line.
// Each Sample holds an output file stem, a report record, and whether it carries the shared photo.
// record fills the fields every sample has, and main adds the per-sample lines and flags. The loop
// then sets the photo path on flagged samples, paints each through rptSecurityLabel and
// RenderReportPdf, and converts the PDF with pdftoppm. It exits with 2 on wrong usage, 1 if any
// sample failed to render and 0 otherwise.
struct Sample {
    const char* file;
    clsReportInfo info;
    bool photo = false;
};

// Fields not set here keep their default values; callers set the printed lines and flags
// afterwards.
clsReportInfo record(const char* company, const char* name, const char* title, qint32 id,
                     QDateTime when) {
    clsReportInfo info;
    info.CompanyName = QString::fromUtf8(company);
    info.PersonsName = QString::fromUtf8(name);
    info.BadgeName = QString::fromUtf8(title);
    info.BadgeID = id;
    info.PrintDate = when;
    return info;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is built, since the platform plugin is chosen then; the badges
    // render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelkora-badge-samples <folder>\n");
        return 2;
    }
    // Ends with a slash so that file stems can be appended directly.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(out);

    // The fitting writes its settings back: keep them away from the user's own store.
    QTemporaryDir scratch;
    // QTemporaryDir removes the folder when main returns, taking both redirected stores with it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    qputenv("ZELKORA_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/station")));

    const QString photo = scratch.path() + QStringLiteral("/photo.jpg");
    zelkora::test::SamplePortrait({600, 720}, QColor(0x7d, 0x9c, 0xb8), QColor(0x2d, 0x4a, 0x6e))
        .save(photo, "JPEG", 92);

    const QDate day(2024, 3, 14);
    std::vector<Sample> samples;

    Sample visitor{"badge-visitor",
                   record("Northwind Engineering", "Maria Lindqvist", "VISITOR", 1042,
                          QDateTime(day, QTime(9, 5))),
                   true};
    visitor.info.PrintedInfo1 = QStringLiteral("Host: Daniel Okafor");
    visitor.info.PrintedInfo2 = QStringLiteral("Escort required beyond lobby");
    samples.push_back(visitor);

    // A nameless badge: empty name and ID 0.
    samples.push_back(
        {"badge-nameless",
         record("Northwind Engineering", "", "CONTRACTOR", 0, QDateTime(day, QTime(7, 40))),
         false});

    Sample upper{"badge-uppercase",
                 record("Northwind Engineering", "Jean-Luc Moreau", "Delivery", 1043,
                        QDateTime(day, QTime(14, 27))),
                 false};
    upper.info.ForceUppercase = true;
    upper.info.PrintedInfo1 = QStringLiteral("Loading dock 3");
    samples.push_back(upper);

    Sample longTitle{"badge-long-title",
                     record("Northwind Engineering", "Priya Raghunathan",
                            "Visiting Researcher, Advanced Materials Laboratory", 1044,
                            QDateTime(day, QTime(16, 52))),
                     true};
    longTitle.info.PrintedInfo1 = QStringLiteral("Building C, level 2");
    samples.push_back(longTitle);

    // The visitor's badge of a label type that prints the barcode for check-out by scanning.
    Sample barcode = visitor;
    // The copy keeps the visitor's lines and photo flag; ImagePath is still empty here and is set
    // in the loop like the others.
    barcode.file = "badge-barcode";
    barcode.info.PrintBarcode = true;
    samples.push_back(barcode);

    int failures = 0;
    for (Sample& sample : samples) {
        if (sample.photo)
            sample.info.ImagePath = photo;
        zelkora::rptSecurityLabel report(sample.info);
        const QString pdf = out + QString::fromLatin1(sample.file) + QStringLiteral(".pdf");
        const zelkora::StationError error = zelkora::test::RenderReportPdf(report, pdf);
        if (error.isError()) {
            std::fprintf(stderr, "%s: %s\n", sample.file, qPrintable(error.description));
            ++failures;
            // A failed render skips the PNG, and the remaining samples still render.
            continue;
        }
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("200"),
                           QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                           out + QString::fromLatin1(sample.file)});
    }
    return failures == 0 ? 0 : 1;
}
