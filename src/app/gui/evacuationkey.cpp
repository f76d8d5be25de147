#include "app/gui/evacuationkey.h"

#include "foundation/log.h"
#include "foundation/message.h"
#include "printing/changeprinter.h"
#include "printing/reportpreview.h"
#include "reports/evacuation/evacuationlist.h"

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
    EvacuationTaken taken;
    if (const StationError e = TakeEvacuationList(&taken); e.isError()) {
        ShowMessage(failureText(QStringLiteral("The evacuation list could not be taken."), e),
                    MsgOk | MsgCritical, {}, true);
        return;
    }
    EvacuationReport report(taken.list);
    if (const StationError e = PrintEvacuationList(report, taken.settings.reportPrinter);
        e.isError()) {
        WriteLog(QStringLiteral("Evacuation list not printed: ") + e.description);
        ShowMessage(failureText(QStringLiteral("The evacuation list could not be printed; it is "
                                               "saved as %1.")
                                    .arg(QDir::toNativeSeparators(taken.pdfPath)),
                                e),
                    MsgOk | MsgExclamation, {}, true);
    }
    printing::PrinterSettings printer;
    printer.deviceName = taken.settings.reportPrinter;
    if (const StationError e =
            printing::PreviewReport(report, printer, owner, EvacuationReport::caption());
        e.isError() && e.number != printing::kErrCancelled)
        ShowMessage(failureText(QStringLiteral("The evacuation list cannot be shown."), e),
                    MsgOk | MsgCritical, {}, true);
}

} // namespace zelkora
