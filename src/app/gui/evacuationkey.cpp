#include "app/gui/evacuationkey.h"

#include "foundation/log.h"
#include "foundation/message.h"
#include "printing/changeprinter.h"
#include "printing/gui/reportpreview.h"
#include "reports/evacuation/evacuationlist.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>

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

} // namespace

void RunEvacuationList(QWidget* owner) {
    EvacuationSettings settings;
    if (const StationError e = LoadEvacuationSettings(&settings); e.isError()) {
        WriteLog(QStringLiteral("Evacuation list failed: ") + e.description);
        ShowMessage(failureText(QStringLiteral("The evacuation list could not be taken."), e),
                    MsgOk | MsgCritical, {}, true);
        return;
    }

    // Reading, saving and handing the list to the printer run on a worker thread: a slow print
    // server must not freeze the station's windows.
    struct Outcome {
        StationError taken;
        StationError printed;
        EvacuationTaken list;
    };
    auto run = RunWithProgress({}, [settings](JobControl&) {
        Outcome done;
        done.taken = TakeEvacuationList(settings, &done.list);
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
}

} // namespace zelkora
