/*
 * Gathers report criteria from the controls into a ReportCriteria, validates it and hands the
 * built query to one of three actions: the viewer service for View, a progress job that counts and
 * writes rows for Export, and the picture cache plus the openFolder service for Photos. The
 * constructor builds the widgets and layouts and fills empty services with the product's defaults.
 * load() must run before exec(): it fills the label types, dates, order choices and footer, places
 * the window and runs the automatic logout. OpenReports ties the two together and does not show a
 * window whose load failed. Each action shows its own failures, and the window stays open with its
 * entries.
 */
#include "reports/criteria/gui/reportswindow.h"

#include "checkout/autologout.h"
#include "commondialog/commondialog.h"
#include "db/visitpictures.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "reports/criteria/reportexport.h"
#include "settings/vraxsettings.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"
#include "viewers/pictureviewer.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"
#include "windowkit/windowparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// Design size of the client area, in twips.
constexpr int kScaleWidth = 5895;
// Passed with kScaleWidth to PlaceWindow when the window loads.
constexpr int kScaleHeight = 3930;
// Height of the header pixmap and the minimum height of the label that shows it, so the picture
// always fits the band.
constexpr int kHeaderHeight = 48;
// Resource number handed to SetResourcePicture for the footer in load().
constexpr int kFooterBitmap = 103;

// Separates the completion message from the exported file's path.
const QString kCrLf = QStringLiteral("\r\n");

// The header band: the window's subject on the station's blue.
QPixmap headerPicture(int width, const QFont& base) {
    // As wide as the window and drawn again on every resize, so the left-to-right gradient always
    // spans the whole band; the subject is inset 16 pixels on each side and centred vertically.
    QPixmap pixmap(width, kHeaderHeight);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    gradient.setColorAt(1, QColor(0x3a, 0x7c, 0xb8));
    painter.fillRect(pixmap.rect(), gradient);
    QFont font = base;
    font.setPointSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Visit Reports"));
    return pixmap;
}

// autoDefault is off so a focused button does not take over Enter; only cmdViewReport is the
// default button.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& accessible) {
    QPushButton* button = MakeTouchButton(parent, name, caption, accessible);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Members are initialised in their declaration order, with m_services first; every widget is
// parented to the dialog, which owns and deletes them.
ReportsWindow::ReportsWindow(ReportsWindowServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , pctHeader(new QLabel(this))
    , chkByDates(new QCheckBox(QStringLiteral("By Date"), this))
    , txtStartDate(new QLineEdit(this))
    , lblTo(new QLabel(QStringLiteral("to"), this))
    , txtEndDate(new QLineEdit(this))
    , btnToday(makeButton(this, "btnToday", QStringLiteral("< Today"),
                          QStringLiteral("Today: set both dates to today")))
    , chkByName(new QCheckBox(QStringLiteral("By Name"), this))
    , txtName(new QLineEdit(this))
    , chkByType(new QCheckBox(QStringLiteral("By Type"), this))
    , cmbTypes(new QComboBox(this))
    , lblOrderBy(new QLabel(QStringLiteral("Order By:"), this))
    , cmbOrderBy(new QComboBox(this))
    , cmdViewReport(makeButton(this, "cmdViewReport", QStringLiteral("View Report"),
                               QStringLiteral("View Report")))
    , cmdExportReport(makeButton(this, "cmdExportReport", QStringLiteral("Export Report"),
                                 QStringLiteral("Export Report to a folder")))
    , cmdPhotos(makeButton(this, "cmdPhotos", QStringLiteral("Photos"),
                           QStringLiteral("Show the photos")))
    , cmdCancel(makeButton(this, "cmdCancel", QStringLiteral("Cancel"),
                           QStringLiteral("Cancel: close the report window")))
    , pctFooter(MakeFooterPicture(this, "pctFooter", QStringLiteral("Footer"), FooterStyle::Picture,
                                  Qt::AlignCenter)) {
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Reports"));
    setModal(true);
    // Empty services are filled here so the slots can call them without checking.
    if (!m_services.viewReport)
        m_services.viewReport = ViewLabelSummary;
    if (!m_services.openFolder)
        m_services.openFolder = [this](const QString& folder) {
            // Inside the station: a kiosk has no file manager to hand the folder to.
            return viewers::ShowPictures(this, folder, QStringLiteral("Photos"));
        };

    // Gives each widget an object name and the name read out by accessibility tools.
    const auto name = [](QWidget* widget, const char* object, const QString& accessible) {
        widget->setObjectName(QLatin1String(object));
        widget->setAccessibleName(accessible);
    };
    name(pctHeader, "pctHeader", QStringLiteral("Reports header"));
    name(chkByDates, "chkByDates", QStringLiteral("By Date"));
    name(txtStartDate, "txtStartDate", QStringLiteral("Start date"));
    name(lblTo, "lblTo", QStringLiteral("to"));
    name(txtEndDate, "txtEndDate", QStringLiteral("End date"));
    name(chkByName, "chkByName", QStringLiteral("By Name"));
    name(txtName, "txtName", QStringLiteral("Part of the name"));
    name(chkByType, "chkByType", QStringLiteral("By Type"));
    name(cmbTypes, "cmbTypes", QStringLiteral("Label type"));
    name(lblOrderBy, "lblOrderBy", QStringLiteral("Order By:"));
    name(cmbOrderBy, "cmbOrderBy", QStringLiteral("Order By"));

    // Check boxes get the full touch height; the fields get 4 less.
    for (QCheckBox* box : {chkByDates, chkByName, chkByType})
        box->setMinimumHeight(kTouchHeight);
    for (QWidget* field : {static_cast<QWidget*>(txtStartDate), static_cast<QWidget*>(txtEndDate),
                           static_cast<QWidget*>(txtName), static_cast<QWidget*>(cmbTypes),
                           static_cast<QWidget*>(cmbOrderBy)})
        field->setMinimumHeight(kTouchHeight - 4);
    // Dates are limited to 20 characters, and the name and typed type to 50.
    txtStartDate->setMaxLength(20);
    txtEndDate->setMaxLength(20);
    txtName->setMaxLength(50);
    // The type list is editable, so a type can be typed that is not listed; NoInsert keeps it out
    // of the list, yet criteria() still reads it through currentText().
    cmbTypes->setEditable(true);
    cmbTypes->setInsertPolicy(QComboBox::NoInsert);
    cmbTypes->lineEdit()->setMaxLength(50);
    lblOrderBy->setBuddy(cmbOrderBy);
    lblTo->setAlignment(Qt::AlignCenter);
    // By Date starts checked, so the default yesterday-to-today criteria pass the
    // at-least-one-criterion rule.
    chkByDates->setChecked(true);
    cmdViewReport->setDefault(true);
    pctHeader->setMinimumHeight(kHeaderHeight);
    // The pixmap is shown at its own size, since resizeEvent redraws it at the window's width.
    pctHeader->setScaledContents(false);

    // Columns 1 and 3 hold the two date fields and share the spare width; the name and type fields
    // span columns 1 to 4, the order list columns 1 and 2.
    auto* criteria = new QGridLayout;
    criteria->setHorizontalSpacing(8);
    criteria->setVerticalSpacing(6);
    criteria->setColumnStretch(1, 1);
    criteria->setColumnStretch(3, 1);
    criteria->addWidget(chkByDates, 0, 0);
    criteria->addWidget(txtStartDate, 0, 1);
    criteria->addWidget(lblTo, 0, 2);
    criteria->addWidget(txtEndDate, 0, 3);
    criteria->addWidget(btnToday, 0, 4);
    criteria->addWidget(chkByName, 1, 0);
    criteria->addWidget(txtName, 1, 1, 1, 4);
    criteria->addWidget(chkByType, 2, 0);
    criteria->addWidget(cmbTypes, 2, 1, 1, 4);
    criteria->addWidget(lblOrderBy, 3, 0, Qt::AlignRight);
    criteria->addWidget(cmbOrderBy, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(cmdViewReport);
    buttons->addWidget(cmdExportReport);
    buttons->addWidget(cmdPhotos);
    // The stretch pushes Cancel to the right edge, away from the three actions.
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 8);
    body->setSpacing(12);
    body->addLayout(criteria);
    body->addLayout(buttons);

    // No outer margins, so header and footer run edge to edge; the body takes any extra height.
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(pctHeader);
    window->addLayout(body, 1);
    window->addWidget(pctFooter);

    // Tab order follows the grid row by row, then the buttons from left to right.
    setTabOrder(chkByDates, txtStartDate);
    setTabOrder(txtStartDate, txtEndDate);
    setTabOrder(txtEndDate, btnToday);
    setTabOrder(btnToday, chkByName);
    setTabOrder(chkByName, txtName);
    setTabOrder(txtName, chkByType);
    setTabOrder(chkByType, cmbTypes);
    setTabOrder(cmbTypes, cmbOrderBy);
    setTabOrder(cmbOrderBy, cmdViewReport);
    setTabOrder(cmdViewReport, cmdExportReport);
    setTabOrder(cmdExportReport, cmdPhotos);
    setTabOrder(cmdPhotos, cmdCancel);

    // Typing a name or choosing a type checks its box; activated fires only on a user choice, so
    // load() setting the current type leaves By Type unchecked.
    connect(txtName, &QLineEdit::textChanged, this, [this] { chkByName->setChecked(true); });
    connect(cmbTypes, &QComboBox::activated, this, [this] { chkByType->setChecked(true); });
    connect(btnToday, &QPushButton::clicked, this, &ReportsWindow::setToday);
    connect(cmdViewReport, &QPushButton::clicked, this, &ReportsWindow::viewReport);
    connect(cmdExportReport, &QPushButton::clicked, this, &ReportsWindow::exportReport);
    connect(cmdPhotos, &QPushButton::clicked, this, &ReportsWindow::showPhotos);
    // Cancel rejects, and done() stores the position on that path too.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A settings failure returns before the types, dates or order are filled; only the captions have
// been loaded by then.
StationError ReportsWindow::load() {
    LoadCaptions(this);
    WriteLog(QStringLiteral("About to LoadLabelTypes."));
    cVRAXSettings settings;
    if (const StationError error = settings.LoadValues(); error.isError())
        return error;
    cmbTypes->clear();
    for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n)
        cmbTypes->addItem(settings.LabelTitle(n));
    // Skipped when the settings give no types.
    if (cmbTypes->count() > 0)
        cmbTypes->setCurrentIndex(0);
    chkByType->setChecked(false);

    // Dates come from Clock::current(), not the system clock; the start is yesterday and the end
    // today, in the format ReadReportDate reads back.
    const QDate today = Clock::current().now().date();
    txtStartDate->setText(reports::ReportDateText(today.addDays(-1)));
    txtEndDate->setText(reports::ReportDateText(today));

    WriteLog(QStringLiteral("About to GetFormPosition."));
    // The window is placed after its controls are filled.
    PlaceWindow(this, kScaleWidth, kScaleHeight);

    // Index 0 is the first entry of ReportOrderChoices, the check-in date order.
    cmbOrderBy->clear();
    cmbOrderBy->addItems(reports::ReportOrderChoices());
    cmbOrderBy->setCurrentIndex(0);

    WriteLog(QStringLiteral("About to LoadFooter."));
    SetResourcePicture(pctFooter, kFooterBitmap);

    // The report must see overdue visits already closed; a failure does not keep the window shut.
    if (const StationError error = RunUnderWaitCursor([](JobControl&) { return RunAutoLogout(); });
        error.isError())
        showError(QStringLiteral("Overdue visits could not be closed."), error);
    chkByDates->setFocus();
    return {};
}

// The date text is copied raw; ValidateCriteria and BuildReportQuery parse it later.
reports::ReportCriteria ReportsWindow::criteria() const {
    reports::ReportCriteria c;
    c.byDates = chkByDates->isChecked();
    c.startDate = txtStartDate->text();
    c.endDate = txtEndDate->text();
    c.byName = chkByName->isChecked();
    c.name = txtName->text();
    c.byType = chkByType->isChecked();
    c.type = cmbTypes->currentText();
    c.orderBy = cmbOrderBy->currentText();
    return c;
}

// An empty message from ValidateCriteria means the criteria are valid.
bool ReportsWindow::validate() {
    const QString message = reports::ValidateCriteria(criteria());
    if (message.isEmpty())
        return true;
    ShowMessage(message, MsgOk | MsgInformation, QLatin1String(reports::kValidationTitle), true);
    return false;
}

// Shows `what`, then the error's number and description on lines of their own.
void ReportsWindow::showError(const QString& what, const StationError& error) {
    ShowMessage(what + QStringLiteral("\nError : ") + QString::number(error.number) +
                    QStringLiteral("\nDescription : ") + error.description,
                MsgOk | MsgExclamation, {}, true);
}

// The settings are read again on each View, so a changed company name or report printer applies at
// once; a settings failure stops before the viewer runs.
void ReportsWindow::viewReport() {
    if (!validate())
        return;
    ReportViewRequest request;
    request.query = reports::BuildReportQuery(criteria());
    request.progressThreshold = m_services.progressThreshold;
    WriteLog(QStringLiteral("About to RunSQLReturnRS with SQL of ") + request.query.sql +
             QLatin1Char('.'));
    cVRAXSettings settings;
    if (const StationError error = settings.LoadValues(); error.isError()) {
        showError(QStringLiteral("The settings could not be read."), error);
        return;
    }
    request.companyName = settings.CompanyName();
    request.reportPrinter = settings.ReportPrinter();
    if (const StationError error = m_services.viewReport(this, request); error.isError())
        showError(QStringLiteral("The report could not be shown."), error);
}

// The folder is chosen before any query is built; an empty result means no folder was picked, and
// nothing is exported.
void ReportsWindow::exportReport() {
    if (!validate())
        return;
    const QString folder = BrowseForFolder(true, QStringLiteral("Select a folder to export to."));
    if (folder.isEmpty()) {
        ShowMessage(QStringLiteral("No folder specified to export to."), MsgOk | MsgInformation, {},
                    true);
        return;
    }
    const reports::ReportQuery query =
        reports::BuildReportQuery(criteria(), reports::ExportColumns());
    WriteLog(QStringLiteral("About to RunSQLReturnRS with SQL of ") + query.sql + QLatin1Char('.'));

    // The rows are counted and written off the UI thread; the file is put in place here, and
    // only when no Cancel came before the job delivered.
    reports::ExportFile file(folder);
    // The job reports 0 of `total` before writing, so the threshold can decide on the progress
    // display; the write callback returns false after a Cancel, which stops the write.
    auto run = RunWithProgress(
        {.owner = this,
         .threshold = m_services.progressThreshold,
         .label = [](qint64 rows) { return QStringLiteral("Exporting %1 visits...").arg(rows); }},
        [&file, query](JobControl& control) {
            reports::ExportOutcome counted;
            qint64 total = 0;
            // A failed count returns at once with its error, and no rows are written.
            counted.error = reports::CountReportRows(query, &total);
            if (counted.error.isError())
                return counted;
            control.progress(0, total);
            return file.write(query, total, [&control](qint64 rows, qint64 all) {
                control.progress(rows, all);
                return !control.cancelled();
            });
        });
    // Without a result the default outcome is used. A failure of the run replaces the outcome's
    // error; a Cancel with no error becomes a cancelled outcome that keeps the path.
    reports::ExportOutcome outcome = std::move(run.result).value_or(reports::ExportOutcome{});
    if (run.failure.isError())
        outcome.error = run.failure;
    else if (run.cancelled && !outcome.error.isError())
        outcome = {{}, true, 0, outcome.path};
    // commit runs on every path, including errors and Cancel, so the file can decide whether to
    // put the data in place.
    outcome = file.commit(std::move(outcome));
    if (outcome.error.isError()) {
        showError(QStringLiteral("The report data could not be exported."), outcome.error);
        return;
    }
    if (outcome.cancelled) {
        ShowMessage(QStringLiteral("The export was cancelled. No file was written."),
                    MsgOk | MsgInformation, {}, true);
        return;
    }
    ShowMessage(QStringLiteral("Your report data has been exported to this location: ") + kCrLf +
                    kCrLf + outcome.path,
                MsgOk | MsgInformation, QStringLiteral("Export Complete"), true);
}

// The cache refresh runs under the wait cursor; its error description is shown to the user as it
// stands.
void ReportsWindow::showPhotos() {
    // On a server the site's pictures are in the database: they are written out into the
    // station's picture cache first, as files a file manager can show.
    QString photos;
    if (const StationError error =
            RunUnderWaitCursor([&photos](JobControl&) { return db::RefreshPictureCache(&photos); });
        error.isError()) {
        ShowMessage(QStringLiteral("The photos cannot be shown: ") + error.description,
                    MsgOk | MsgExclamation, QStringLiteral("Unable to read Photos Directory"),
                    true);
        return;
    }
    // The folder is checked for existence and for at least one file or subfolder before it is
    // opened.
    photos.chop(1); // the folder's own name, without its "/"
    // An empty folder has nothing to show either: the station always creates it.
    const bool any =
        IsFolder(photos) &&
        !QDir(photos).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    if (!any) {
        ShowMessage(QStringLiteral("There are no photos to show."), MsgOk | MsgInformation,
                    QStringLiteral("Unable to read Photos Directory"), true);
        return;
    }
    // The result of openFolder is not checked.
    m_services.openFolder(photos);
}

// Both fields get the same date, taken from the same clock as load().
void ReportsWindow::setToday() {
    const QString today = reports::ReportDateText(Clock::current().now().date());
    txtStartDate->setText(today);
    txtEndDate->setText(today);
}

// The base class runs first, so width() is already the new width when the header is redrawn.
void ReportsWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    pctHeader->setPixmap(headerPicture(width(), font()));
}

// Stores the position on every way of closing, before the dialog closes.
void ReportsWindow::done(int result) {
    StoreFormPosition(this);
    QDialog::done(result);
}

// Empty services take the defaults; a load error comes back without exec(), and the dialog's
// result is not passed on.
StationError OpenReports(QWidget* owner) {
    ReportsWindow window({}, owner);
    if (const StationError error = window.load(); error.isError())
        return error;
    window.exec();
    return {};
}

} // namespace zelkora
