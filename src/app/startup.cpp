#include "app/startup.h"

#include "app/gui/debugwindow.h"
#include "app/gui/mainwindow.h"
#include "app/gui/splashwindow.h"
#include "app/gui/welcomewindow.h"
#include "app/serverwait/serverwait.h"
#include "app/serverwaitwindow.h"
#include "cards/cardswipe.h"
#include "cards/gui/cardswindow.h"
#include "cards/gui/cardswipefilter.h"
#include "checkin/gui/badgeprinting.h"
#include "checkin/gui/labeldatawindow.h"
#include "checkin/label/labelfonts.h"
#include "checkout/autologout.h"
#include "checkout/gui/logoutwindow.h"
#include "db/databasesettings.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "devices/gstreamer/gstcamera.h"
#include "devices/sane/saneidscanner.h"
#include "devices/sane/sanesession.h"
#include "devices/sane/sanewatchdog.h"
#include "devices/sound/qtsoundplayer.h"
#include "devices/videoformat/videoformatdialog.h"
#include "expected/gui/arrivalflow.h"
#include "expected/gui/expectedvisitorswindow.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/programstate.h"
#include "foundation/singleinstance.h"
#include "foundation/stationfolder.h"
#include "hosts/gui/hostswindow.h"
#include "maintenance/gui/movetoserverwindow.h"
#include "maintenance/gui/personaldatawindow.h"
#include "maintenance/gui/restorewindow.h"
#include "maintenance/labeltypeconversion.h"
#include "maintenance/lifecyclescheduler.h"
#include "notify/noticesender.h"
#include "reports/criteria/gui/reportswindow.h"
#include "settings/gui/defaultswindow.h"
#include "settings/gui/firstdaywindow.h"
#include "settings/settingsstore.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"
#include "windowkit/idlereturn.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <cstdio>
#include <memory>

namespace zelkora {

namespace {

// The entry window of an expected visitor's arrival, on the program's own devices.
StationError OpenArrivalEntry(QWidget* owner, int labelIndex, const EntryPrefill& prefill) {
    return OpenLabelData(labelIndex, owner, checkInServices(), prefill);
}

// How start-up reports a database error it cannot go on from.
void showDatabaseError(const StationError& error) {
    WriteLog(QStringLiteral("Start-up database error ") + QString::number(error.number) +
             QStringLiteral(": ") + error.description + QStringLiteral(" ") + error.source);
    ShowMessage(db::DatabaseErrorText(error), MsgOk | MsgCritical);
}

// The end of a database that cannot be opened.
void showDatabaseNotFound(const StationError& cause) {
    ShowMessage(db::DatabaseNotFoundText(cause), MsgCritical, {}, true);
    SaveSetting(QStringLiteral("AppPath"), GetAppPath()); // nothing reads it back
}

// Takes the debug window off the log when start-up ends.
struct DebugSinkRemover {
    DebugSinkRemover() = default;
    DebugSinkRemover(const DebugSinkRemover&) = delete;
    DebugSinkRemover& operator=(const DebugSinkRemover&) = delete;
    ~DebugSinkRemover() { DebugListSink::install(nullptr); }
};

// Start-up's database step without its messages: the server's schema when its database has
// none, the one-time label-type conversion, then the schema version.
db::VersionCheck updateDatabase() {
    if (const StationError error = db::ReadyServerSchema(); error.isError()) {
        // A server that is away reads as a database that cannot be opened, as the version's
        // look-up tells it.
        return {error.number == db::kErrServerDown ? db::DbOutcome::NotFound
                                                   : db::DbOutcome::Failed,
                error};
    }
    db::VersionCheck check;
    if (GetSetting(QStringLiteral("Conversion1Date")).isEmpty()) {
        const StationError error = ConvertLabelTypes();
        // A missing database is told the same way whichever step meets it first.
        if (error.number == db::kErrCannotOpen)
            check = {db::DbOutcome::NotFound, error};
        else if (error.isError())
            check = {db::DbOutcome::Failed, error};
    }
    if (check.outcome == db::DbOutcome::Ok)
        check = db::CheckDatabaseVersion();
    return check;
}

// Tells the failure of the database step; true when start-up goes on.
bool tellDatabaseStep(const db::VersionCheck& check) {
    switch (check.outcome) {
    case db::DbOutcome::Ok:
        return true;
    case db::DbOutcome::NotFound:
        showDatabaseNotFound(check.error);
        return false;
    case db::DbOutcome::SettingFailed:
        ShowMessage(db::DatabaseErrorText(check.error), MsgOk, {}, true);
        return false;
    case db::DbOutcome::Failed:
        showDatabaseError(check.error);
        return false;
    }
    return false;
}

// The waiting window over a start whose server is away; true once the server answers.
bool waitWithWindow(const StationError& error, QWidget* splash) {
    if (splash)
        splash->hide();
    ServerWait wait;
    ServerWaitWindow window(wait);
    wait.wait(error);
    return window.exec() == QDialog::Accepted;
}

// The text of a database that could not be made ready after the settings changed.
QString notReadyText(const StationError& error) {
    const db::ServerConfig server = db::CurrentServer();
    const QString where = server.isServer()
                              ? QStringLiteral("the database server ") + server.describe()
                              : QStringLiteral("the database file ") +
                                    QDir::toNativeSeparators(db::GetDatabasePath());
    if (error.number == db::kErrServerDown)
        return QStringLiteral("The Database settings are saved and in force, but %1 cannot be "
                              "reached.\n\n%2\n\nUntil it answers, every action that needs the "
                              "database says so. The station keeps trying and goes on by itself "
                              "once the server is back.")
            .arg(where, error.description);
    return QStringLiteral("The Database settings are saved and in force, but %1 is not ready."
                          "\n\nError : %2\nDescription : %3")
        .arg(where, QString::number(error.number), error.description);
}

// The capture devices of the entry window and the home screen's scanner look-up: the web-cam on
// GStreamer, the ID-card scanner on SANE. Both device searches start now, each on a thread of its
// own, so that neither holds up the start; their log lines tell what they found.
void installCaptureDevices(MainWindowDependencies& dependencies) {
    using namespace capture;
    const gst::CameraSource source = gst::CameraSourceFromEnvironment();
    if (source == gst::CameraSource::TestPicture)
        WriteLog(QStringLiteral("Camera: the test picture, as ZELKORA_CAMERA_SOURCE=test asks"));
    else
        gst::CameraSystem::instance().discover();
    sane::SaneSession::instance().discover();

    // The format chosen in the video-format dialog holds for the rest of the run.
    auto chosen = std::make_shared<std::optional<VideoFormat>>();
    checkInServices().camera = [source, chosen] {
        gst::GstCameraOptions options;
        options.source = source;
        options.format = *chosen;
        return std::make_unique<gst::GstFrameSource>(options);
    };
    checkInServices().videoFormatDialog = [chosen](FrameSource& camera, QWidget* owner) {
        ShowVideoFormatDialog(camera, owner);
        *chosen = camera.format();
    };
    checkInServices().scanner = [] { return std::make_unique<sane::SaneIdScanner>(); };
    dependencies.scanners = [] { return std::make_unique<sane::SaneScannerSources>(); };
}

// The home screen, shown only when its load passed the rights test, and the card
// reader feeding it. Returns when the station closes.
int runHomeScreen(std::unique_ptr<SplashWindow> splash) {
    QtSoundPlayer sound;
    SoundPlayer::install(&sound);

    InstallCheckInPrinting();
    // After a switch to a server that was away: its database made ready once it answers.
    ServerWaitServices recoveryServices;
    recoveryServices.probe = [] { return db::ReadyDatabase(); };
    ServerWait recovery(recoveryServices);
    WindowRegistry registry;
    RegisterStationWindows(registry, &recovery);
    MainWindowDependencies dependencies;
    dependencies.opener = &registry;
    dependencies.printerHealth = printing::ReadPrinterHealth;
    dependencies.firstDayGuide = [](QWidget* owner) {
        if (const StationError error = RunFirstDayGuide(owner); error.isError())
            ShowMessage(QStringLiteral("The first day's settings could not be read: ") +
                            error.description,
                        MsgOk | MsgCritical, {}, true);
    };
    installCaptureDevices(dependencies);
    MainWindow window(std::move(dependencies));
    window.Load();
    if (splash)
        splash->close();
    if (!window.bFormCanBeShown()) {
        // Never shown, so its close asks no password and the process ends with it.
        window.close();
        SoundPlayer::install(nullptr);
        return 1;
    }

    CardSwipeFilter* swipe =
        CardSwipeFilter::install(&window, [&window](int i) { return window.buttonTitle(i); });
    QObject::connect(swipe, &CardSwipeFilter::cardSwiped, &window,
                     [&window](const CardSwipeResult& result) {
                         if (result.outcome == CardSwipeResult::Outcome::VisitCode) {
                             RunExpectedArrival(&window, result.visitCode, OpenArrivalEntry);
                             return;
                         }
                         if (result.outcome == CardSwipeResult::Outcome::DatabaseError) {
                             ShowCardSwipeError(result.error);
                             return;
                         }
                         ShowWelcome(&window, result);
                     });

    QObject::connect(&recovery, &ServerWait::answered, &window, [&window](const StationError& e) {
        if (e.isError())
            ShowMessage(notReadyText(e), MsgOk | MsgCritical, {}, true);
    });

    window.show();
    // Back to the home screen when nobody has used the station for a while.
    IdleReturn idleReturn(&window, {IdleReturnTimeout(), nullptr});
    idleReturn.start();
    // The data over its life while the station runs: the retention purge now and daily, the
    // scheduled backup at its time (or now, when its time passed while the station was off).
    maintenance::LifecycleScheduler lifecycle;
    lifecycle.start();
    // A SANE call that never returns holds the scanner for the rest of the run, and SANE starts
    // afresh only in a new process: once no window is open over the home screen, the station
    // ends with kRestartForScanner and the kiosk session starts it again.
    capture::sane::SaneWatchdog saneWatchdog(
        capture::sane::SaneSession::instance(), [](std::chrono::milliseconds busy) {
            if (QApplication::activeModalWidget() != nullptr)
                return;
            WriteLog(QStringLiteral("Scanner: SANE stuck for %1 s; the station restarts")
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(busy).count()));
            QApplication::exit(kRestartForScanner);
        });
    saneWatchdog.start();
    // Hosts' notices leave from the outbox on a thread of their own: the desk never waits.
    notify::NoticeWorker notices;
    notices.start();
    const int code = QApplication::exec();
    saneWatchdog.stop();
    idleReturn.stop();
    notices.stop();
    lifecycle.stop();
    SoundPlayer::install(nullptr);
    capture::sane::SaneSession::instance().shutDown(std::chrono::seconds(2));
    return code;
}

} // namespace

void RegisterStationWindows(WindowRegistry& registry, ServerWait* recovery) {
    registry.registerWindow(StationWindow::LabelData, [](QWidget* owner, int labelIndex) {
        return OpenLabelData(labelIndex, owner);
    });
    registry.registerWindow(StationWindow::CheckOut,
                            [](QWidget* owner, int) { return OpenLogOut(owner); });
    registry.registerWindow(StationWindow::Reports,
                            [](QWidget* owner, int) { return OpenReports(owner); });
    registry.registerWindow(StationWindow::DefaultSettings, [recovery](QWidget* owner, int) {
        const StationError error = OpenDefaults(owner);
        ApplyDatabaseSettings(recovery);
        return error;
    });
    registry.registerWindow(StationWindow::CardManagement,
                            [](QWidget* owner, int) { return OpenManageRFIDCards(owner); });
    registry.registerWindow(StationWindow::RestoreBackup,
                            [](QWidget* owner, int) { return OpenRestoreBackup(owner); });
    registry.registerWindow(StationWindow::PersonalData,
                            [](QWidget* owner, int) { return OpenPersonalData(owner); });
    registry.registerWindow(StationWindow::MoveToServer,
                            [](QWidget* owner, int) { return OpenMoveToServer(owner); });
    registry.registerWindow(StationWindow::ExpectedVisitors,
                            [](QWidget* owner, int) { return OpenExpectedVisitors(owner); });
    registry.registerWindow(StationWindow::Hosts,
                            [](QWidget* owner, int) { return OpenHosts(owner); });
}

bool BringDatabaseUpToDate() {
    return tellDatabaseStep(updateDatabase());
}

bool PrepareStationDatabase(const ServerWaitStep& waitForServer) {
    for (;;) {
        StationError down;
        if (const db::VersionCheck check = updateDatabase();
            waitForServer && check.error.number == db::kErrServerDown) {
            down = check.error;
        } else if (!tellDatabaseStep(check)) {
            return false;
        } else if (const StationError logout = RunAutoLogout();
                   waitForServer && logout.number == db::kErrServerDown) {
            down = logout; // visits closed so far stay closed; the rest are closed on the next try
        } else if (logout.isError()) {
            showDatabaseError(logout);
            return false;
        } else {
            return true;
        }
        WriteLog(QStringLiteral("Start-up waits for the database server"));
        if (!waitForServer(down)) {
            WriteLog(QStringLiteral("Start-up ended while waiting for the database server"));
            return false;
        }
    }
}

void ApplyDatabaseSettings(ServerWait* recovery) {
    if (!db::DatabaseSettingsChanged())
        return;
    if (recovery)
        recovery->stop();
    // The settings store is read on this thread; the server is reached on a job's.
    const db::ServerConfig config = db::LoadDatabaseSettings();
    WriteLog(QStringLiteral("Database settings changed: now ") +
             (config.isServer() ? QStringLiteral("the server ") + config.describe()
                                : QStringLiteral("the file ") + db::GetDatabasePath()));
    const StationError error = RunUnderWaitCursor([](JobControl&) { return db::ReadyDatabase(); });
    if (!error.isError())
        return;
    WriteLog(QStringLiteral("The new database is not ready: ") + error.description);
    if (recovery && error.number == db::kErrServerDown)
        recovery->wait(error);
    ShowMessage(notReadyText(error), MsgOk | MsgCritical, {}, true);
}

int Main(bool interactive) {
    SingleInstance instance(GetAppPath());
    if (!instance.acquire()) {
        if (!instance.error().isEmpty()) {
            ShowMessage(instance.error(), MsgCritical);
            return 1;
        }
        ShowMessage(QStringLiteral("The application is already running"), MsgExclamation,
                    QStringLiteral("OrvSecurity"));
        return 1;
    }

    programState().webCamAvailable = true;

    // The embedded SQLite file, or the PostgreSQL server the settings name.
    const db::ServerConfig server = db::LoadDatabaseSettings();

    // A server's schema is made in the database step, where a server that is away is waited for.
    QString error;
    if (ProvisionStationFolder(&error, server.isServer()
                                           ? ProvisionStep{}
                                           : ProvisionStep(db::CreateDeliveredDatabase)) ==
        ProvisionResult::Failed) {
        ShowMessage(error, MsgCritical);
        return 1;
    }

    // The fonts the station's designs name, mapped once to the installed look-alikes.
    label::InstallLabelFontSubstitutes();
    if (QFont::substitutes(QStringLiteral("MS Sans Serif")).isEmpty())
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));

    std::unique_ptr<SplashWindow> splash;
    if (interactive) {
        splash = std::make_unique<SplashWindow>();
        splash->show();
        splash->repaint();
        QApplication::processEvents();
    }

    std::unique_ptr<DebugWindow> debugWindow;
    if (interactive) {
        debugWindow = std::make_unique<DebugWindow>();
        DebugListSink::install(debugWindow.get());
    }
    // Whichever way start-up ends, no log line may reach the window once it is gone.
    const DebugSinkRemover sinkRemover;
    if (!StartLog(&error))
        ShowMessage(error, MsgExclamation);
    if (server.isServer())
        WriteLog(QStringLiteral("Database server ") + server.describe());

    // With a display a server that is away is waited for; without one its message ends the start.
    ServerWaitStep waitForServer;
    if (interactive)
        waitForServer = [&splash](const StationError& down) {
            return waitWithWindow(down, splash.get());
        };
    if (!PrepareStationDatabase(waitForServer))
        return 1;

    int code = 0;
    if (interactive) {
        code = runHomeScreen(std::move(splash));
    } else {
        // Without a display the station prepares its folder and database, and says so.
        std::printf("Zelkora: station folder %s is ready and its database is current; no display, "
                    "so no home screen.\n",
                    qPrintable(QDir::toNativeSeparators(GetAppPath())));
        std::fflush(stdout);
    }
    return code;
}

} // namespace zelkora
