// Renders the check-out window with a few open visits and the time capture dialog to
// checkout.png and timecapture.png in the folder given, in a throwaway station and settings
// folder.
#include "checkout/gui/logoutwindow.h"
#include "checkout/gui/timecapturewindow.h"
#include "db/accessdatabase.h"
#include "db/schema.h"
#include "devices/clock.h"
#include "settings/vraxsettings.h"
#include "support/screenshotstation.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

using namespace zelkora;

namespace {

// Adds one open visit through qAddLabel. Of the ten field parameters, only Field9 and Field10
// carry info1 and info2; the rest are empty. A database error returns false, which makes main exit
// with 1.
bool addVisit(int typeId, const QString& badge, const QString& name, const QDateTime& logIn,
              const QString& info1, const QString& info2) {
    db::Parameters p{{QStringLiteral("@TypeID"), db::ParamInteger, 4, typeId},
                     {QStringLiteral("@BadgeName"), db::ParamVarChar, 50, badge},
                     {QStringLiteral("@Name"), db::ParamVarChar, 50, name},
                     {QStringLiteral("@LogInTime"), db::ParamTimeStamp, 8, logIn}};
    for (int i = 1; i <= 10; ++i) {
        const QString value = i == 9 ? info1 : i == 10 ? info2 : QString();
        p.append({QStringLiteral("@Field%1").arg(i), db::ParamVarChar, 50, value});
    }
    return !db::RunSP(QStringLiteral("qAddLabel"), p).isError();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    int code = 0;
    // Returns the output folder, or nothing, with the exit code left in `code`.
    const std::optional<QString> folder =
        test::StartScreenshotStation(argc, argv, "checkout_screenshots", home, &code);
    if (!folder)
        return code;
    const QString out = *folder;

    // The setting is loaded, changed and saved before any visit is added or the window is built.
    cVRAXSettings s;
    if (s.LoadValues().isError())
        return 1;
    s.setLabel2IncludeCheckinAndCheckout(true);
    if (s.SaveValues().isError())
        return 1;

    // Check-in times count back from this one clock reading; for example, the first visit began
    // 185 minutes before it.
    const QDateTime now = Clock::current().now();
    const struct {
        int type;
        const char* badge;
        const char* name;
        int minutesAgo;
        const char* info1;
        const char* info2;
    } visits[] = {
        {0, "VISITOR", "Alex Morgan", 185, "Dr. Patel", "Northwind Electric"},
        {0, "VISITOR", "Jamie Lee", 95, "Front office", ""},
        {2, "VOLUNTEER", "Sam O'Connor", 62, "Library", "Room 12"},
        {3, "SUBSTITUTE", "Priya Raman", 41, "Grade 4", ""},
        {0, "VISITOR", "Chris Delgado", 12, "Nurse", "Parent"},
        {4, "VENDOR", "Blue Ridge HVAC", 5, "Boiler room", "WO-20417"},
    };
    for (const auto& v : visits) {
        if (!addVisit(v.type, QLatin1String(v.badge), QLatin1String(v.name),
                      now.addSecs(-60 * v.minutesAgo), QLatin1String(v.info1),
                      QLatin1String(v.info2)))
            return 1;
    }

    LogOutServices services;
    // Both services are stubs that answer at once: time capture returns 0, and printing returns an
    // empty StationError.
    services.captureTime = [](QWidget*, qint16) { return qint16{0}; };
    services.print = [](QWidget*, const CheckoutPrintJob&) { return StationError{}; };
    LogOutWindow window(nullptr, services);
    window.load();
    window.show();
    // Pending events are processed before grab so that the window is laid out and painted.
    QApplication::processEvents();
    const bool list = window.grab().save(out + QStringLiteral("checkout.png"));

    TimeCaptureWindow capture;
    // 95 elapsed minutes, the same as Jamie Lee's visit.
    capture.InitForm(95);
    capture.show();
    QApplication::processEvents();
    const bool dialog = capture.grab().save(out + QStringLiteral("timecapture.png"));
    // The connection is released before main returns, while the temporary home is still in scope.
    db::ReleaseConnection();
    // Exits 0 only when both pictures were saved.
    return list && dialog ? 0 : 1;
}
