#include "app/gui/evacuationkey.h"

#include "app/gui/rollcallwindow.h"
#include "checkout/autologout.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "printing/changeprinter.h"
#include "printing/gui/reportpreview.h"
#include "reports/evacuation/evacuationlist.h"
#include "reports/evacuation/rollcallserver.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSysInfo>
#include <QWidget>
#include <optional>

namespace zelkora {

EvacuationKeyFilter::EvacuationKeyFilter(QObject* owner)
    : QObject(owner) {
    setObjectName(QStringLiteral("evacuationKeyFilter"));
}

EvacuationKeyFilter* EvacuationKeyFilter::install(QObject* owner) {
    auto* filter = new EvacuationKeyFilter(owner);
    QCoreApplication::instance()->installEventFilter(filter);
    return filter;
}

bool EvacuationKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // The window system's window sees the key before its focus widget: only the widget counts,
    // so one press is one list.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != kKey || key->modifiers() != Qt::NoModifier)
        return false;
    if (!key->isAutoRepeat())
        Q_EMIT requested();
    return true;
}

namespace {

QString failureText(const QString& what, const StationError& error) {
    return what + QStringLiteral("\n\n") + error.description;
}

// The automatic logout first, so nobody its rules would close is listed as simply on site;
// then the site's roll call is started or joined. Nothing when any step fails: the list is then
// taken without a roll call, since an evacuation list must never wait on one.
std::optional<RollCallStart> BeginRollCall(const QString& desk) {
    if (const StationError e = RunAutoLogout(); e.isError())
        WriteLog(QStringLiteral("Roll call: the automatic logout failed: ") + e.description);
    QList<qint64> closed;
    if (const StationError e = FindAutoClosedToday(&closed); e.isError())
        WriteLog(QStringLiteral("Roll call: the automatically closed visits cannot be read: ") +
                 e.description);
    RollCallStart start;
    if (const StationError e = StartOrJoinRollCall(desk, false, closed, &start); e.isError()) {
        WriteLog(QStringLiteral("Roll call not started: ") + e.description);
        return std::nullopt;
    }
    return start;
}

} // namespace

void RunEvacuationList(QWidget* owner) {
    EvacuationSettings settings;
    if (const StationError e = LoadEvacuationSettings(&settings); e.isError()) {
        WriteLog(QStringLiteral("Evacuation list failed: ") + e.description);
        ShowMessage(failureText(QStringLiteral("The evacuation list could not be taken."), e),
                    MsgOk | MsgCritical, {}, true);
        return;
    }

    RollCallServerSettings server;
    if (const StationError e = LoadRollCallServerSettings(settings.titles, &server); e.isError())
        WriteLog(QStringLiteral("Roll call settings: ") + e.description);
    const QString desk = QSysInfo::machineHostName();

    // Reading, saving and handing the list to the printer run on a worker thread: a slow print
    // server must not freeze the station's windows.
    struct Outcome {
        StationError taken;
        StationError printed;
        EvacuationTaken list;
        std::optional<RollCall> rollCall;
    };
    auto run = RunWithProgress({}, [settings, server, desk](JobControl&) {
        Outcome done;
        std::optional<RollCallStart> start = BeginRollCall(desk);
        if (start) {
            done.rollCall = start->rollCall;
            done.list.settings = settings;
            done.list.list = RollCallAsList(start->rollCall, settings.stationName, settings.titles);
            done.list.list.rollCallLink =
                RollCallLink(server.linkHost, server.options.port,
                             !server.options.certificateFile.isEmpty(), start->rollCall.token);
            done.taken = SaveEvacuationList(&done.list);
        } else {
            // Without a roll call the list is still taken as it always was.
            done.taken = TakeEvacuationList(settings, &done.list);
        }
        if (!done.taken.isError()) {
            EvacuationReport report(done.list.list);
            done.printed = PrintEvacuationList(report, settings.reportPrinter);
        }
        return done;
    });
    Outcome outcome = std::move(run.result).value_or(Outcome{});
    if (run.failure.isError())
        outcome.taken = run.failure;
    if (outcome.taken.isError()) {
        ShowMessage(
            failureText(QStringLiteral("The evacuation list could not be taken."), outcome.taken),
            MsgOk | MsgCritical, {}, true);
        return;
    }
    if (outcome.printed.isError()) {
        WriteLog(QStringLiteral("Evacuation list not printed: ") + outcome.printed.description);
        ShowMessage(failureText(QStringLiteral("The evacuation list could not be printed; it is "
                                               "saved as %1.")
                                    .arg(QDir::toNativeSeparators(outcome.list.pdfPath)),
                                outcome.printed),
                    MsgOk | MsgExclamation, {}, true);
    }
    EvacuationReport report(outcome.list.list);
    printing::PrinterSettings printer;
    printer.deviceName = settings.reportPrinter;
    if (const StationError e =
            printing::PreviewReport(report, printer, owner, EvacuationReport::caption());
        e.isError() && e.number != printing::kErrCancelled)
        ShowMessage(failureText(QStringLiteral("The evacuation list cannot be shown."), e),
                    MsgOk | MsgCritical, {}, true);
    if (outcome.rollCall)
        ShowRollCallWindow(*outcome.rollCall, owner);
}

} // namespace zelkora
