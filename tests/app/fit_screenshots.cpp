// Renders the home screen and an entry form with the long settings texts of a real site at
// 1024 x 768 and 1920 x 1080, each with the station-wide scale of its screen, to
// home-long-<size>.png, entry-long-<size>.png and defaults-long-<size>.png in the folder given, in
// a throwaway station and settings folder. Default Settings is rendered for the size of the
// screen the program runs on (QT_QPA_PLATFORM=offscreen:configfile=build/tests/screen-<size>.json).
#include "app/gui/mainwindow.h"
#include "checkin/gui/labeldatawindow.h"
#include "db/schema.h"
#include "foundation/stationfolder.h"
#include "settings/gui/defaultswindow.h"
#include "settings/vraxsettings.h"
#include "windowkit/uiscale.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

using namespace zelkora;

namespace {

class NoWindows final : public WindowOpener {
public:
    bool canOpen(StationWindow) const override { return true; }
    StationError open(StationWindow, QWidget*, int) override { return {}; }
};

bool renderHome(QSize pixels, const QString& path) {
    NoWindows opener;
    MainWindow::Dependencies deps;
    deps.opener = &opener;
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    deps.screen = [pixels] {
        return home::ScreenMetrics{pixels.width() * 15.0, pixels.height() * 15.0, 15, 15};
    };
    MainWindow window(std::move(deps));
    window.Load();
    // Grabbed unshown: shown, it would go full screen on the render platform's own screen.
    QApplication::processEvents();
    return window.grab().save(path);
}

bool renderEntry(const QString& path) {
    LabelDataWindow window(nullptr, CheckInServices{});
    if (window.InitLabelData(0).isError())
        return false;
    window.show();
    window.findChild<QComboBox*>(QStringLiteral("cmbName"))
        ->setEditText(QStringLiteral("Maximiliane Vandersloot"));
    QApplication::processEvents();
    return window.grab().save(path);
}

bool renderDefaults(const QString& path) {
    DefaultsWindow window;
    if (window.load().isError())
        return false;
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(path);
    // Each further page of its own, named after the page's object name.
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("tabSettings"));
    for (int i = 1; pages && i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        QString named = path;
        named.replace(QStringLiteral(".png"), QLatin1Char('-') +
                                                  pages->widget(i)->objectName().mid(2).toLower() +
                                                  QStringLiteral(".png"));
        ok = window.grab().save(named) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: fit_screenshots <folder>\n";
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QTemporaryDir home;
    qputenv("ZELKORA_HOME", (home.path() + QStringLiteral("/station/")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QString error;
    if (ProvisionStationFolder(&error, db::CreateDeliveredDatabase) == ProvisionResult::Failed) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }

    cVRAXSettings s;
    if (s.LoadValues().isError())
        return 1;
    s.setWelcomeLine1(QStringLiteral("Welcome to"));
    s.setWelcomeLine2(
        QStringLiteral("Brakkenhol Industrial Manufacturing & Logistics International GmbH"));
    s.setLabel1Title(QStringLiteral("Contractors and Maintenance Personnel"));
    s.setLabel1Description(QStringLiteral("Works on site, safety briefing required"));
    s.setLabel1NameLabelPrefix(QStringLiteral("Contractor's or Maintenance Technician's"));
    s.setLabel1Info1Title(QStringLiteral("Company you are working for today"));
    s.setLabel1Info2Title(QStringLiteral("Work order or purchase order number"));
    s.setLabel1WebCamMode(0);
    s.setLabel2Title(QStringLiteral("Visitor"));
    s.setLabel2Description(QStringLiteral("Meetings, interviews and every other guest"));
    s.setLabel3Title(QStringLiteral("Delivery"));
    s.setLabel5Title(QStringLiteral("Interview Candidates and Job Applicants"));
    s.setLabel6Title(QStringLiteral("Event Guest"));
    s.setLabel6Description(QStringLiteral("Seminars"));
    if (s.SaveValues().isError())
        return 1;

    const struct {
        QSize pixels;
        const char* name;
    } screens[] = {{{1024, 768}, "1024x768"}, {{1920, 1080}, "1920x1080"}};
    bool ok = true;
    for (const auto& screen : screens) {
        ApplyUiScale(&app, ScreenUiScale(screen.pixels));
        const QString size = QLatin1String(screen.name) + QStringLiteral(".png");
        ok = renderHome(screen.pixels, out + QStringLiteral("home-long-") + size) && ok;
        ok = renderEntry(out + QStringLiteral("entry-long-") + size) && ok;
        // Default Settings sizes itself to the screen it is on: rendered for that one only.
        if (QGuiApplication::primaryScreen()->geometry().size() == screen.pixels)
            ok = renderDefaults(out + QStringLiteral("defaults-long-") + size) && ok;
    }
    return ok ? 0 : 1;
}
