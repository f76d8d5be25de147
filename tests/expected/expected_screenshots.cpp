// Renders an invitation, the expected visitors window with its day's view, and the entry window
// an arrival's scan opens, to PNG files in the folder given, in a throwaway station.
#include "checkin/gui/labeldatawindow.h"
#include "db/accessdatabase.h"
#include "db/expectedvisits.h"
#include "db/schema.h"
#include "expected/gui/arrivalflow.h"
#include "expected/gui/expectedvisitorswindow.h"
#include "expected/invitation.h"
#include "expected/visitcodes.h"
#include "settings/vraxsettings.h"
#include "support/fixedclock.h"
#include "support/screenshotstation.h"
#include "support/synthetic.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

using namespace zelkora;

namespace {

// The one day every planned visit uses and the fixed clock is set to, so the views always show the
// same day.
const QDate kToday(2026, 12, 14);

db::ExpectedVisit plan(const char* first, const char* last, const char* company, QTime from,
                       QTime to, const char* host) {
    db::ExpectedVisit visit;
    visit.day = kToday;
    visit.from = from;
    visit.to = to;
    visit.firstName = QLatin1String(first);
    visit.lastName = QLatin1String(last);
    visit.company = QLatin1String(company);
    visit.email =
        QStringLiteral("%1.%2@example.com")
            .arg(QString::fromLatin1(first).toLower(), QString::fromLatin1(last).toLower());
    visit.hostName = QLatin1String(host);
    visit.answer1 = QStringLiteral("Contract review");
    visit.code = expected::NewVisitCode();
    visit.created = QDateTime(kToday.addDays(-1), QTime(16, 0));
    db::AddExpectedVisit(&visit).isError();
    return visit;
}

// The invitation as a mail reader shows it: its headers, then the HTML part with the QR image.
bool renderInvitation(const db::ExpectedVisit& visit, const QString& path) {
    // Builds the invitation with a two-line site address. If building fails, the picture is not
    // drawn and the caller counts the failure.
    expected::Invitation invitation;
    if (expected::BuildInvitation(visit,
                                  QStringLiteral("Harbour House, 12 Quay Street\nReception on the "
                                                 "ground floor; visitor parking at gate 2."),
                                  &invitation)
            .isError())
        return false;
    // 560 px of text plus a 20 px margin on each side makes the 600 px image below.
    QTextDocument document;
    document.setTextWidth(560);
    // Registered under the cid: URL, so the invitation HTML's inline image reference draws the QR
    // code.
    document.addResource(
        QTextDocument::ImageResource,
        QUrl(QStringLiteral("cid:") + QLatin1String(expected::kInvitationImageName)),
        QImage::fromData(invitation.qrPng));
    // To and Subject are HTML-escaped so that their text cannot break the header markup above the
    // invitation itself.
    document.setHtml(QStringLiteral("<p style=\"color:#555\"><b>To:</b> %1<br><b>Subject:</b> "
                                    "%2</p><hr>")
                         .arg(invitation.to.toHtmlEscaped(), invitation.subject.toHtmlEscaped()) +
                     invitation.html);
    // The height follows the laid-out text, plus 20 px of margin above and below.
    QImage image(600, static_cast<int>(document.size().height()) + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(20, 20);
    document.drawContents(&painter);
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    int code = 0;
    // Gives the output folder, or no folder and an exit code in code, which main then returns.
    const std::optional<QString> folder =
        test::StartScreenshotStation(argc, argv, "expected_screenshots", home, &code);
    if (!folder)
        return code;
    const QString out = *folder;
    // 11:30 falls inside Sam's 11:00 to 12:30 visit and after Jo's, so today's view shows visits
    // both past and current.
    test::FixedClock clock(QDateTime(kToday, QTime(11, 30)));

    cVRAXSettings s;
    if (s.LoadValues().isError())
        return 1;
    s.setCompanyName(QStringLiteral("Harbour Freight Systems"));
    s.setLabel1Title(QStringLiteral("VISITOR"));
    s.setLabel1PreloadList(QStringLiteral("Alex Morgan\r\nJamie Lee"));
    s.setLabel1Info1Title(QStringLiteral("Purpose"));
    s.setLabel2Title(QStringLiteral("CONTRACTOR"));
    if (s.SaveValues().isError())
        return 1;

    const db::ExpectedVisit sam =
        plan("Sam", "Okafor", "Brightwater Ltd", QTime(11, 0), QTime(12, 30), "Ann Lee");
    plan("Jo", "Brandt", "Supplier GmbH", QTime(9, 0), QTime(10, 0), "Bo Chen");
    plan("Mia", "Novak", "Novak Design", QTime(14, 0), QTime(15, 0), "Ann Lee");
    plan("Lee", "Park", "", QTime(), QTime(), "Reception");
    // Planned for today and then moved a day on, so it stays out of today's list but is still
    // stored.
    db::ExpectedVisit tomorrow =
        plan("Ravi", "Shah", "Shah & Co", QTime(10, 0), QTime(11, 0), "Bo Chen");
    tomorrow.day = kToday.addDays(1);
    db::UpdateExpectedVisit(tomorrow).isError();

    // Each save is written before && ok, so a failed picture does not stop the later ones from
    // being saved.
    bool ok = renderInvitation(sam, out + QStringLiteral("expected-invitation.png"));

    ExpectedVisitorsWindow window;
    ok = !window.refresh().isError() && ok;
    window.show();
    QApplication::processEvents();
    ok = window.grab().save(out + QStringLiteral("expected-visitors.png")) && ok;
    // The second tab, grabbed as the not-arrived view.
    window.findChild<QTabWidget*>(QStringLiteral("tabExpected"))->setCurrentIndex(1);
    QApplication::processEvents();
    ok = window.grab().save(out + QStringLiteral("expected-not-arrived.png")) && ok;
    window.close();

    // The entry window as the scan of Sam's code opens it, before Check In.
    CheckInServices services;
    // Synthetic camera and scanner, so the entry window opens with no hardware attached.
    services.camera = [] { return std::make_unique<test::SyntheticFrameSource>(); };
    services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
    LabelDataWindow entry(nullptr, services);
    if (entry.InitLabelData(0).isError())
        return 1;
    EntryPrefill prefill = PrefillFor(sam);
    // Keeps the filled window open before Check In so it can be grabbed; otherwise the prefill
    // would check the visitor in straight away.
    prefill.commitAtOnce = false;
    entry.applyPrefill(prefill);
    entry.show();
    QApplication::processEvents();
    ok = entry.grab().save(out + QStringLiteral("expected-arrival.png")) && ok;
    // Released before exit so that no database connection outlives the throwaway station.
    db::ReleaseConnection();
    return ok ? 0 : 1;
}
