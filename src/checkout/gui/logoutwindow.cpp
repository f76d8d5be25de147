/*
 * Builds the check-out dialog around a CheckoutListModel shown in a QTableView. load must run
 * before exec: it runs the automatic logout, fixes the period, builds the query in the default
 * sort and fills the grid, in that order. buildQuery and fillGrid are run again by Sort, by a
 * check-out that finds the visit already closed, and by a reprint refused for a closed visit. The
 * time capture, the summary print and the badge reprint come through LogOutServices, and an empty
 * service disables its button. m_query is shared by the grid and the print job, and m_period stays
 * as load set it.
 */
#include "checkout/gui/logoutwindow.h"

#include "checkin/checkinservices.h"
#include "checkin/reprint.h"
#include "checkout/autologout.h"
#include "checkout/checkoutlistmodel.h"
#include "checkout/gui/checkoutflow.h"
#include "checkout/gui/timecapturewindow.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "printing/gui/reportpreview.h"
#include "settings/vraxsettings.h"
#include "util/gui/hourglass.h"
#include "util/gui/jobprogress.h"
#include "windowkit/formplacement.h"
#include "windowkit/windowparts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// Design size of the window, in twips.
constexpr int kScaleWidth = 12105;
constexpr int kScaleHeight = 8805;
constexpr int kButtonWidth = 120;

// Every button in the window goes through here, so all of them share MakeTouchButton's setup plus
// a minimum width of kButtonWidth.
QPushButton* makeButton(const char* name, const QString& caption, const QString& spoken,
                        QWidget* parent) {
    QPushButton* button = MakeTouchButton(parent, name, caption, spoken);
    button->setMinimumWidth(kButtonWidth);
    return button;
}

} // namespace

// The report gets the query's full sql() and values() rather than a page, so it covers every open
// visit even when the grid has loaded only part of them.
rptCheckoutSummary CheckoutSummaryFor(const CheckoutPrintJob& job) {
    // A fresh read of the current query: the report reads its rows itself, page by page.
    return rptCheckoutSummary(job.companyName, job.parameterValues,
                              SummaryQuery{job.query.sql(), job.query.values()});
}

StationError PreviewCheckoutSummary(QWidget* owner, const CheckoutPrintJob& job) {
    rptCheckoutSummary report = CheckoutSummaryFor(job);
    const StationError error =
        printing::PreviewReport(report, job.printer, owner, rptCheckoutSummary::caption());
    // A cancelled print comes back as kErrCancelled and is turned into no error, so no failure
    // message appears.
    if (error.number == SummaryReport::kErrCancelled)
        return {};
    return error;
}

LogOutServices DefaultLogOutServices() {
    LogOutServices services;
    services.captureTime = CaptureTime;
    services.print = PreviewCheckoutSummary;
    // On failure, deskText carries the error's own description for a visit that is already closed,
    // and otherwise the badge failure text built from `result`. reprintClicked shows that text.
    services.reprint = [](qint32 visitId, QString* deskText) {
        const CheckInServices& checkIn = checkInServices();
        BadgePrintResult result;
        const StationError error =
            ReprintBadge(visitId, checkIn.printer.get(), checkIn.paper, checkIn.health, &result);
        if (error.isError())
            *deskText =
                error.number == kErrVisitClosed ? error.description : BadgeFailureText(result);
        return error;
    };
    return services;
}

LogOutWindow::LogOutWindow(QWidget* owner, LogOutServices services)
    : QDialog(owner)
    , m_services(std::move(services))
    , m_model(new CheckoutListModel(this))
    , VSFlexGrid1(new QTableView(this))
    , lblSortBy(new QLabel(QStringLiteral("Sort By:"), this))
    , cmbSortBy(new QComboBox(this))
    , btnSort(makeButton("btnSort", QStringLiteral("Sort"), QStringLiteral("Sort the list"), this))
    , btnPrint(makeButton("btnPrint", QStringLiteral("Print"),
                          QStringLiteral("Print the list of open visits"), this))
    , btnReprint(makeButton("btnReprint", QStringLiteral("Reprint Badge"),
                            QStringLiteral("Print the selected visitor's badge again"), this))
    , cmdLogOut(makeButton("cmdLogOut", QStringLiteral("Check Out"),
                           QStringLiteral("Check Out the selected visit"), this))
    , cmdCancel(makeButton("cmdCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmLogOut"));
    setWindowTitle(QStringLiteral("Check Out"));
    setModal(true);
    QFont font = this->font();
    // Raises the font to at least 10.5 points and keeps any larger system font.
    font.setPointSizeF(std::max(font.pointSizeF(), 10.5));
    setFont(font);

    VSFlexGrid1->setObjectName(QStringLiteral("VSFlexGrid1"));
    VSFlexGrid1->setAccessibleName(QStringLiteral("Open visits"));
    VSFlexGrid1->setModel(m_model);
    VSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    VSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VSFlexGrid1->setAlternatingRowColors(true);
    VSFlexGrid1->setWordWrap(false);
    VSFlexGrid1->setTabKeyNavigation(false);
    // Fixed row heights of kTouchHeight - 8 keep rows a steady touch size however the contents
    // vary.
    VSFlexGrid1->verticalHeader()->setDefaultSectionSize(kTouchHeight - 8);
    VSFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    VSFlexGrid1->horizontalHeader()->setHighlightSections(false);
    VSFlexGrid1->horizontalHeader()->setStretchLastSection(true);
    VSFlexGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    lblSortBy->setObjectName(QStringLiteral("lblSortBy"));
    lblSortBy->setBuddy(cmbSortBy);
    cmbSortBy->setObjectName(QStringLiteral("cmbSortBy"));
    cmbSortBy->setAccessibleName(QStringLiteral("Sort By"));
    cmbSortBy->setMinimumHeight(kTouchHeight);
    cmbSortBy->setMinimumContentsLength(20);
    // The filter lets Enter on the sort list run Sort; see eventFilter.
    cmbSortBy->installEventFilter(this);

    // No default button: Enter on the grid checks out its current row, Enter on a button
    // presses that button, Enter on the sort list sorts.
    for (QPushButton* button : {btnSort, btnPrint, btnReprint, cmdLogOut, cmdCancel})
        button->setDefault(false);
    QFont bold = cmdLogOut->font();
    bold.setBold(true);
    cmdLogOut->setFont(bold);

    auto* top = new QHBoxLayout;
    top->addWidget(lblSortBy);
    top->addWidget(cmbSortBy);
    top->addWidget(btnSort);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnReprint);
    bottom->addStretch(1);
    bottom->addWidget(cmdLogOut);
    bottom->addWidget(cmdCancel);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(14, 12, 14, 12);
    window->setSpacing(10);
    window->addLayout(top);
    window->addWidget(VSFlexGrid1, 1);
    window->addLayout(bottom);

    // Tab starts at the grid and goes to Check Out, then Cancel, then the sort controls, then
    // Print and Reprint Badge.
    setTabOrder(VSFlexGrid1, cmdLogOut);
    setTabOrder(cmdLogOut, cmdCancel);
    setTabOrder(cmdCancel, cmbSortBy);
    setTabOrder(cmbSortBy, btnSort);
    setTabOrder(btnSort, btnPrint);
    setTabOrder(btnPrint, btnReprint);

    connect(btnSort, &QPushButton::clicked, this, &LogOutWindow::sortClicked);
    connect(btnPrint, &QPushButton::clicked, this, &LogOutWindow::printClicked);
    connect(cmdLogOut, &QPushButton::clicked, this, &LogOutWindow::checkOutClicked);
    connect(btnReprint, &QPushButton::clicked, this, &LogOutWindow::reprintClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a row checks it out, and so does Enter (in the event filter: the grid
    // passes Enter on to the window, whose buttons must not take it as well).
    connect(VSFlexGrid1, &QTableView::doubleClicked, this, &LogOutWindow::checkOutClicked);
    VSFlexGrid1->installEventFilter(this);
    connect(m_model, &CheckoutListModel::readFailed, this, &LogOutWindow::showReadFailure);

    // The click handlers check the same services again, so calling them directly with an empty
    // service does nothing.
    btnPrint->setEnabled(static_cast<bool>(m_services.print));
    btnReprint->setEnabled(static_cast<bool>(m_services.reprint));
}

LogOutWindow::~LogOutWindow() = default;

void LogOutWindow::load() {
    LoadCaptions(this);
    PlaceWindow(this, kScaleWidth, kScaleHeight);

    // On a worker: over many visits the closing takes long enough to freeze the windows.
    if (const StationError e = RunUnderWaitCursor([](JobControl&) { return RunAutoLogout(); });
        e.isError()) {
        // The list is still worth showing: at worst it holds overdue visits.
        WriteLog(QStringLiteral("RunAutoLogout failed: ") + e.description);
        // The message is shown but load carries on, and the period and list are still read.
        ShowMessage(CheckoutErrorText(e), MsgOk | MsgCritical, {}, true);
    }
    // The period is taken after the automatic logout, from the clock's current time and
    // LogoutDays. Later sorts and rereads reuse it.
    m_period = CheckoutPeriodAt(Clock::current().now(), LogoutDays());
    buildQuery(DefaultCheckoutSort());
    fillGrid();

    cmbSortBy->clear();
    for (const CheckoutSort& sort : CheckoutSortChoices())
        cmbSortBy->addItem(sort.choice);
    cmbSortBy->setCurrentIndex(0);
    VSFlexGrid1->setFocus();
}

// If the type list cannot be read, an existing query is left untouched, so the new sort is not
// applied. On the first build an empty type list is used instead, which still gives a valid query
// with no rows.
void LogOutWindow::buildQuery(const CheckoutSort& sort) {
    QList<int> types;
    if (StationError e = LoadCheckoutTypeList(&types); e.isError()) {
        ShowMessage(CheckoutErrorText(e), MsgOk | MsgCritical, {}, true);
        if (!m_query.isNull())
            return;    // keeps the list as it is
        types.clear(); // nothing known to list: a valid query without rows
    }
    m_query = CheckoutQuery(m_period, types, sort);
}

// The hourglass is scoped to the read so the cursor is restored before any error message. After an
// error the model is empty, so Check Out is disabled as well.
void LogOutWindow::fillGrid() {
    StationError error;
    {
        cHourglass wait;
        error = m_model->setQuery(m_query);
    }
    if (error.isError()) {
        WriteLog(QStringLiteral("Check-out list failed: ") + error.description);
        ShowMessage(CheckoutErrorText(error), MsgOk | MsgCritical, {}, true);
    }
    VSFlexGrid1->resizeColumnsToContents();
    if (m_model->rowCount() == 0) {
        // Nothing to check out; the window never makes the button available again.
        cmdLogOut->setEnabled(false);
        return;
    }
    // Making the first row current lets Enter check it out straight away.
    VSFlexGrid1->setCurrentIndex(m_model->index(0, 0));
}

// The zero-delay timer shows the message only after the view's scrolling or painting that
// triggered fetchMore has returned.
void LogOutWindow::showReadFailure(const StationError& error) {
    // Reported after the view's own scrolling or painting that asked for the rows.
    QTimer::singleShot(
        0, this, [error] { ShowMessage(CheckoutErrorText(error), MsgOk | MsgCritical, {}, true); });
}

void LogOutWindow::sortClicked() {
    // Text that matches no sort choice leaves the query as it is, but the list is still read
    // again.
    if (const std::optional<CheckoutSort> sort = CheckoutSortFor(cmbSortBy->currentText()))
        buildQuery(*sort);
    fillGrid();
}

void LogOutWindow::printClicked() {
    if (!m_services.print)
        return;
    CheckoutPrintJob job;
    job.query = m_query;
    job.parameterValues = CheckoutParameterText(m_period, cmbSortBy->currentText());
    // Settings are loaded afresh for each print, so the company name and report printer are
    // current.
    cVRAXSettings settings;
    if (StationError e = settings.LoadValues(); e.isError()) {
        ShowMessage(CheckoutErrorText(e), MsgOk | MsgCritical, {}, true);
        return;
    }
    job.companyName = settings.CompanyName();
    job.printer.deviceName = settings.ReportPrinter();
    if (StationError e = m_services.print(this, job); e.isError()) {
        WriteLog(QStringLiteral("Check-out summary failed: ") + e.description);
        ShowMessage(CheckoutErrorText(e), MsgOk | MsgCritical, {}, true);
    }
}

void LogOutWindow::checkOutClicked() {
    // This check also covers Enter and double-click, which bypass the disabled button.
    if (!cmdLogOut->isEnabled())
        return;
    // Only loaded rows can be current, so `row` always falls within the model's rows.
    const int row = VSFlexGrid1->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const CheckOutOutcome outcome = RunCheckOut(
        m_model->value(row, kCheckoutId), m_model->value(row, kCheckoutCheckIn),
        [this](qint16 elapsed) {
            return m_services.captureTime ? m_services.captureTime(this, elapsed) : qint16{0};
        });
    // CheckedOut closes the window, AlreadyClosed rereads the list so the closed visit drops out,
    // and Stayed leaves everything as it was.
    switch (outcome) {
    case CheckOutOutcome::CheckedOut:
        accept();
        break;
    case CheckOutOutcome::AlreadyClosed:
        fillGrid();
        break;
    case CheckOutOutcome::Stayed:
        break;
    }
}

void LogOutWindow::reprintClicked() {
    if (!m_services.reprint)
        return;
    const int row = VSFlexGrid1->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A lost badge is daily business: no password, the visit stays as it is.
    QString deskText;
    const StationError error =
        m_services.reprint(m_model->value(row, kCheckoutId).toInt(), &deskText);
    if (!error.isError())
        return;
    ShowMessage(deskText, MsgOk | MsgCritical, QLatin1String(kPrintFailureTitle), true);
    // A visit closed elsewhere has its row removed by rereading the list.
    if (error.number == kErrVisitClosed)
        fillGrid();
}

// Return and Enter on the grid or the sort list are consumed here, so no dialog button also
// receives them.
bool LogOutWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == cmbSortBy || watched == VSFlexGrid1) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cmbSortBy)
                sortClicked();
            else
                checkOutClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Stores the window position on every way of closing (Check Out, Cancel, Escape) before the base
// class closes it.
void LogOutWindow::done(int result) {
    StoreFormPosition(this);
    QDialog::done(result);
}

StationError OpenLogOut(QWidget* owner) {
    return OpenLogOut(owner, DefaultLogOutServices());
}

// The window lives on the stack for the modal run. Errors are shown inside it, so the result is
// always empty.
StationError OpenLogOut(QWidget* owner, const LogOutServices& services) {
    LogOutWindow window(owner, services);
    window.load();
    window.exec();
    return {};
}

} // namespace zelkora
