/*
 * The desk's window for expected visits, with three tabs. The first lists the visits from today to
 * a year ahead and can add, edit, cancel, import or save an invitation. The second lists who has
 * not arrived today. The third previews or exports a report for a chosen date range. refresh reads
 * both lists into m_listed and m_awaited and refills the tables, and every change ends with a
 * refresh. selected() points into m_listed by table row, so that pointer holds only until the next
 * refresh.
 */
#include "expected/gui/expectedvisitorswindow.h"

#include "cards/cardswipe.h"
#include "db/hosts.h"
#include "devices/clock.h"
#include "devices/prompter.h"
#include "expected/expectedday.h"
#include "expected/expectedimport.h"
#include "expected/expectedreport.h"
#include "expected/gui/expectedvisitdialog.h"
#include "expected/invitation.h"
#include "expected/visitcodes.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "printing/gui/reportpreview.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/safefile.h"
#include "util/textfile.h"
#include "windowkit/windowparts.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelkora {

namespace {

constexpr char kTitle[] = "Expected Visitors";
// How far ahead the list looks.
constexpr int kUpcomingDays = 365;
// An import file larger than this is no list of visitors.
constexpr qint64 kLargestImport = 4 * 1024 * 1024;

// With no times, the text is "All day". With only an end, the start shows as midnight: "00:00 -
// 11:00". With only a start, the text after the dash stays empty.
QString windowText(const db::ExpectedVisit& visit) {
    const QLocale locale;
    if (!visit.from.isValid() && !visit.to.isValid())
        return QStringLiteral("All day");
    return locale.toString(visit.from.isValid() ? visit.from : QTime(0, 0), QLocale::ShortFormat) +
           QStringLiteral(" - ") +
           (visit.to.isValid() ? locale.toString(visit.to, QLocale::ShortFormat) : QString());
}

// A value outside the four statuses gets an empty caption.
QString statusCaption(db::ExpectedStatus status) {
    switch (status) {
    case db::ExpectedStatus::Expected:
        return QStringLiteral("Expected");
    case db::ExpectedStatus::Arrived:
        return QStringLiteral("Arrived");
    case db::ExpectedStatus::NoShow:
        return QStringLiteral("No-show");
    case db::ExpectedStatus::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

// A read-only table where the whole row is selected, one row at a time; its rows are filled by
// setRow.
QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// setItem hands each new item to the table and replaces any item already in that cell, so
// refilling a row does not pile items up.
void setRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Writes `bytes` as the whole file `path`: a planted link is replaced, never followed.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why) {
    // A short write counts as failure. `why` gets the error string of the step that failed, and
    // the later steps are not tried.
    ReplacingFile file(path);
    if (!file.open() || file.device().write(bytes) != bytes.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

ExpectedVisitorsWindow::ExpectedVisitorsWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmExpectedVisitors"));
    setWindowTitle(QLatin1String(kTitle));
    // The seven label titles are read once, here. The tables and the dialog index them by label
    // index 0..6, and titles changed in settings show only in a newly opened window.
    for (int i = 0; i < 7; ++i)
        m_titles << LabelTitleFromSettings(i);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabExpected"));

    auto* listPage = new QWidget(m_tabs);
    // The headers must match the order of the cells that fillTables gives setRow for this table.
    m_table =
        makeTable(listPage, "grdExpected",
                  {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Name"),
                   QStringLiteral("Company"), QStringLiteral("Host"), QStringLiteral("Label type"),
                   QStringLiteral("Status"), QStringLiteral("E-mail")});
    auto* listButtons = new QHBoxLayout;
    QPushButton* add = makeButton(listPage, "cmdAdd", QStringLiteral("&Add..."));
    QPushButton* edit = makeButton(listPage, "cmdEdit", QStringLiteral("&Edit..."));
    QPushButton* cancel = makeButton(listPage, "cmdCancelVisit", QStringLiteral("&Cancel Visit"));
    QPushButton* csv = makeButton(listPage, "cmdImportCsv", QStringLiteral("Import C&SV..."));
    QPushButton* ics =
        makeButton(listPage, "cmdImportCalendar", QStringLiteral("Import Ca&lendar..."));
    QPushButton* invite =
        makeButton(listPage, "cmdSaveInvitation", QStringLiteral("Save &Invitation..."));
    for (QPushButton* button : {add, edit, cancel, csv, ics, invite})
        listButtons->addWidget(button);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(m_table);
    listLayout->addLayout(listButtons);
    m_tabs->addTab(listPage, QStringLiteral("Today and Upcoming"));

    auto* dayPage = new QWidget(m_tabs);
    m_day =
        makeTable(dayPage, "grdNotArrived",
                  {QStringLiteral("Time"), QStringLiteral("Name"), QStringLiteral("Company"),
                   QStringLiteral("Host"), QStringLiteral("Label type"), QStringLiteral("Status")});
    auto* dayLayout = new QVBoxLayout(dayPage);
    dayLayout->addWidget(m_day);
    m_tabs->addTab(dayPage, QStringLiteral("Not Arrived Today"));

    auto* reportPage = new QWidget(m_tabs);
    const QDate today = Clock::current().now().date();
    // The report's default range is the last seven days, today included: today minus 6 through
    // today.
    m_reportFrom = new QDateEdit(today.addDays(-6), reportPage);
    m_reportFrom->setObjectName(QStringLiteral("dtpReportFrom"));
    m_reportFrom->setCalendarPopup(true);
    m_reportTo = new QDateEdit(today, reportPage);
    m_reportTo->setObjectName(QStringLiteral("dtpReportTo"));
    m_reportTo->setCalendarPopup(true);
    QPushButton* view = makeButton(reportPage, "cmdViewReport", QStringLiteral("&View Report"));
    QPushButton* exportButton =
        makeButton(reportPage, "cmdExportReport", QStringLiteral("E&xport Report"));
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("From:"), reportPage));
    range->addWidget(m_reportFrom);
    range->addWidget(new QLabel(QStringLiteral("To:"), reportPage));
    range->addWidget(m_reportTo);
    range->addStretch();
    auto* reportButtons = new QHBoxLayout;
    reportButtons->addWidget(view);
    reportButtons->addWidget(exportButton);
    reportButtons->addStretch();
    auto* reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addLayout(range);
    reportLayout->addWidget(new QLabel(QStringLiteral("Expected visitors, arrivals and no-shows "
                                                      "by day and host."),
                                       reportPage));
    reportLayout->addLayout(reportButtons);
    reportLayout->addStretch();
    m_tabs->addTab(reportPage, QStringLiteral("Report"));

    QPushButton* close = makeButton(this, "cmdClose", QStringLiteral("Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeInstruction(
        this, QStringLiteral("Expected Visitors: visits announced in advance. Add, edit or cancel "
                             "a visit, import a list or a calendar, or print the report; Close "
                             "when done.")));
    layout->addWidget(m_tabs);
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(close);
    layout->addLayout(footer);
    ResizeWithinScreen(this, QSize(960, 560));

    connect(add, &QPushButton::clicked, this, &ExpectedVisitorsWindow::addVisit);
    connect(edit, &QPushButton::clicked, this, &ExpectedVisitorsWindow::editVisit);
    // A double-click edits like the Edit button; editVisit takes no row or column, so it works on
    // the current selection.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &ExpectedVisitorsWindow::editVisit);
    connect(cancel, &QPushButton::clicked, this, &ExpectedVisitorsWindow::cancelVisit);
    // chooseImport(false) picks a CSV file; true picks a calendar.
    connect(csv, &QPushButton::clicked, this, [this] { chooseImport(false); });
    connect(ics, &QPushButton::clicked, this, [this] { chooseImport(true); });
    connect(invite, &QPushButton::clicked, this, &ExpectedVisitorsWindow::chooseInvitationFolder);
    connect(view, &QPushButton::clicked, this, &ExpectedVisitorsWindow::viewReport);
    connect(exportButton, &QPushButton::clicked, this, &ExpectedVisitorsWindow::exportReport);
    connect(close, &QPushButton::clicked, this, &ExpectedVisitorsWindow::accept);
}

// Reads the visits from today through 365 days ahead, plus those awaited today. On a read error it
// returns before fillTables, so the tables keep what they showed before.
StationError ExpectedVisitorsWindow::refresh() {
    const QDateTime now = Clock::current().now();
    if (StationError e =
            db::ReadExpectedVisits(now.date(), now.date().addDays(kUpcomingDays), &m_listed);
        e.isError())
        return e;
    if (StationError e = expected::ReadAwaitedToday(now, &m_awaited); e.isError())
        return e;
    fillTables();
    return {};
}

void ExpectedVisitorsWindow::fillTables() {
    const QLocale locale;
    const QDateTime now = Clock::current().now();
    m_table->setRowCount(static_cast<int>(m_listed.size()));
    for (int row = 0; row < m_listed.size(); ++row) {
        const db::ExpectedVisit& v = m_listed.at(row);
        setRow(m_table, row,
               {locale.toString(v.day, QLocale::ShortFormat), windowText(v), v.fullName(),
                v.company, v.hostName, m_titles.value(v.labelIndex),
                statusCaption(expected::StatusAt(v, now)), v.email});
    }
    m_day->setRowCount(static_cast<int>(m_awaited.size()));
    for (int row = 0; row < m_awaited.size(); ++row) {
        const db::ExpectedVisit& v = m_awaited.at(row);
        setRow(m_day, row,
               {windowText(v), v.fullName(), v.company, v.hostName, m_titles.value(v.labelIndex),
                statusCaption(v.status)});
    }
    m_table->resizeColumnsToContents();
    m_day->resizeColumnsToContents();
}

// Counts as a selection only when a row is both current and selected. The pointer is into m_listed
// and is invalid after the next refresh.
const db::ExpectedVisit* ExpectedVisitorsWindow::selected() const {
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_listed.size() || m_table->selectedItems().isEmpty())
        return nullptr;
    return &m_listed.at(row);
}

void ExpectedVisitorsWindow::addVisit() {
    db::ExpectedVisit visit;
    // A new visit starts on today's date.
    visit.day = Clock::current().now().date();
    ExpectedVisitDialog dialog(visit, m_titles, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    visit = dialog.visit();
    // A code is drawn only after OK, so a cancelled dialog uses none. The host is linked before
    // storing, so the stored row carries the link.
    visit.code = expected::NewVisitCode();
    visit.created = Clock::current().now();
    linkDirectoryHost(&visit);
    if (StationError e = db::AddExpectedVisit(&visit); e.isError()) {
        ShowFailure(QStringLiteral("The expected visitor was not added."), e,
                    QLatin1String(kTitle));
        return;
    }
    WriteLog(QStringLiteral("Expected visit %1 added.").arg(visit.id));
    // The invitation is queued only once the visit is stored, after the id that the log line uses
    // has been set.
    invite(visit);
    if (StationError e = refresh(); e.isError())
        ShowFailure(QStringLiteral("The expected visitors could not be read."), e);
}

void ExpectedVisitorsWindow::linkDirectoryHost(db::ExpectedVisit* visit) {
    // A host named by an address the directory knows is that host: the arrival tells them.
    if (visit->hostId.isValid() || visit->hostEMail.isEmpty())
        return;
    // Only an id above zero from an error-free lookup links the host. A lookup error is ignored,
    // and the visit stays unlinked.
    qint32 id = 0;
    if (!db::FindHostByEMail(visit->hostEMail, &id).isError() && id > 0)
        visit->hostId = id;
}

void ExpectedVisitorsWindow::invite(const db::ExpectedVisit& visit) {
    // The visit stays stored when its invitation cannot be queued; the desk can save it instead.
    bool queued = false;
    if (StationError e = expected::QueueInvitation(visit, Clock::current().now(), &queued);
        e.isError()) {
        ShowFailure(QStringLiteral("The invitation to %1 was not queued.").arg(visit.fullName()), e,
                    QLatin1String(kTitle));
        return;
    }
    // An error-free call can still queue nothing; then nothing is logged and no message is shown.
    if (queued)
        WriteLog(QStringLiteral("Invitation of expected visit %1 queued.").arg(visit.id));
}

void ExpectedVisitorsWindow::editVisit() {
    const db::ExpectedVisit* current = selected();
    // Only visits whose stored status is Expected can be edited or cancelled, even if the list's
    // Status column, worked out at the current time, shows something else.
    if (current == nullptr || current->status != db::ExpectedStatus::Expected)
        return;
    ExpectedVisitDialog dialog(*current, m_titles, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's visit keeps its id, which chooses the row to change. The refresh runs even
    // after a failed change, so the list shows what is stored.
    if (StationError e = db::UpdateExpectedVisit(dialog.visit()); e.isError())
        ShowFailure(QStringLiteral("The expected visitor was not changed."), e,
                    QLatin1String(kTitle));
    if (StationError e = refresh(); e.isError())
        ShowFailure(QStringLiteral("The expected visitors could not be read."), e);
}

void ExpectedVisitorsWindow::cancelVisit() {
    const db::ExpectedVisit* current = selected();
    if (current == nullptr || current->status != db::ExpectedStatus::Expected)
        return;
    // Only Yes goes on; any other answer leaves the visit as it is.
    if (ShowMessage(
            QStringLiteral("Cancel the visit of %1 on %2?")
                .arg(current->fullName(), QLocale().toString(current->day, QLocale::ShortFormat)),
            MsgYesNo | MsgQuestion, QLatin1String(kTitle), true) != AnswerYes)
        return;
    if (StationError e = db::CancelExpectedVisit(current->id); e.isError())
        ShowFailure(QStringLiteral("The visit was not cancelled."), e, QLatin1String(kTitle));
    if (StationError e = refresh(); e.isError())
        ShowFailure(QStringLiteral("The expected visitors could not be read."), e);
}

void ExpectedVisitorsWindow::chooseImport(bool calendar) {
    Prompter* prompter = Prompter::current();
    // Without a prompter there is no file dialog, and nothing happens.
    if (prompter == nullptr)
        return;
    FileDialogRequest request;
    request.title = calendar ? QStringLiteral("Import Calendar") : QStringLiteral("Import CSV");
    request.filters = {
        calendar ? std::pair{QStringLiteral("Calendar files (*.ics)"), QStringLiteral("*.ics")}
                 : std::pair{QStringLiteral("CSV files (*.csv)"), QStringLiteral("*.csv")}};
    request.mustExist = true;
    request.owned = true;
    if (const std::optional<FileDialogAnswer> answer = prompter->openFile(request))
        importFile(answer->path, calendar);
}

void ExpectedVisitorsWindow::importFile(const QString& path, bool calendar) {
    // A file from outside: read as bytes of a plain file, never through a link, and only so much.
    const QFileInfo info(path);
    QFile file(path);
    // The size is checked before the file is opened, and the read is also bounded, so at most
    // kLargestImport + 1 bytes are taken.
    if (info.isSymLink() || !info.isFile() || info.size() > kLargestImport ||
        !file.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("The file %1 cannot be imported: it is no readable file of "
                                   "visitors.")
                        .arg(QDir::toNativeSeparators(path)),
                    MsgOk | MsgExclamation, QLatin1String(kTitle), true);
        return;
    }
    const QByteArray bytes = file.read(kLargestImport + 1);
    expected::ImportResult result;
    const StationError parsed =
        calendar
            ? expected::ParseExpectedCalendar(
                  bytes, GetSetting(QLatin1String(expected::kCompanyMailDomainSetting)), 0, &result)
            : expected::ParseExpectedCsv(decodeText(bytes), 0, LabelTitleFromSettings, &result);
    // A refused file adds nothing; the parser's description says why.
    if (parsed.isError()) {
        ShowMessage(parsed.description, MsgOk | MsgExclamation, QLatin1String(kTitle), true);
        return;
    }
    int added = 0;
    // Each visit is stored on its own, and a failed store goes into the skipped list while the
    // rest continue. For example, 10 rows with 2 refused by the parser and 1 failed store report 7
    // added and 3 skipped. Each stored visit gets its own invitation.
    for (db::ExpectedVisit& visit : result.visits) {
        visit.code = expected::NewVisitCode();
        visit.created = Clock::current().now();
        linkDirectoryHost(&visit);
        if (StationError e = db::AddExpectedVisit(&visit); e.isError()) {
            result.skipped
                << QStringLiteral("%1: not stored (%2).").arg(visit.fullName(), e.description);
            continue;
        }
        ++added;
        invite(visit);
    }
    WriteLog(QStringLiteral("Expected visitors imported: %1 added, %2 skipped.")
                 .arg(added)
                 .arg(result.skipped.size()));
    // The skipped lines follow the count, one per line, separated by CRLF.
    QString report = QStringLiteral("%1 expected visitors were added.").arg(added);
    if (!result.skipped.isEmpty())
        report +=
            QStringLiteral("\r\n\r\nSkipped:\r\n") + result.skipped.join(QStringLiteral("\r\n"));
    ShowMessage(report, MsgOk | MsgInformation, QLatin1String(kTitle), true);
    if (StationError e = refresh(); e.isError())
        ShowFailure(QStringLiteral("The expected visitors could not be read."), e);
}

// A visit must be selected before the folder is asked for.
void ExpectedVisitorsWindow::chooseInvitationFolder() {
    const db::ExpectedVisit* current = selected();
    Prompter* prompter = Prompter::current();
    if (current == nullptr || prompter == nullptr)
        return;
    if (const std::optional<QString> folder =
            prompter->browseFolder(QStringLiteral("Save the invitation in the folder:")))
        saveInvitation(*folder);
}

void ExpectedVisitorsWindow::saveInvitation(const QString& folder) {
    // The selection is read again, because the folder dialog came between.
    const db::ExpectedVisit* current = selected();
    if (current == nullptr)
        return;
    expected::Invitation invitation;
    // A visit the invitation cannot be built for gets its reason shown, and no file is written.
    if (StationError e = expected::BuildInvitation(
            *current, GetSetting(QLatin1String(expected::kInvitationAddressSetting)), &invitation);
        e.isError()) {
        ShowMessage(e.description, MsgOk | MsgExclamation, QLatin1String(kTitle), true);
        return;
    }
    // Named by the visit's number: a visitor's name makes no file name.
    const QString base = QDir(folder).filePath(QStringLiteral("invitation-%1").arg(current->id));
    const QByteArray message = expected::InvitationMessage(
        invitation, GetSetting(QLatin1String(expected::kInvitationSenderSetting)));
    QString why;
    // The files are written in the order .eml, .png, .txt, stopping at the first failure; files
    // already written stay in the folder.
    if (!writeWhole(base + QStringLiteral(".eml"), message, &why) ||
        !writeWhole(base + QStringLiteral(".png"), invitation.qrPng, &why) ||
        !writeWhole(base + QStringLiteral(".txt"), invitation.text.toUtf8(), &why)) {
        ShowMessage(QStringLiteral("The invitation was not saved: ") + why, MsgOk | MsgCritical,
                    QLatin1String(kTitle), true);
        return;
    }
    ShowMessage(QStringLiteral("The invitation was saved as %1.eml, with its code as %1.png and "
                               "%1.txt.")
                    .arg(QDir::toNativeSeparators(base)),
                MsgOk | MsgInformation, QLatin1String(kTitle), true);
}

// On failure the error is shown here and false is returned, so callers only need to return.
bool ExpectedVisitorsWindow::readReport(QList<expected::ExpectedReportLine>* lines) {
    if (StationError e = expected::ReadExpectedReport(m_reportFrom->date(), m_reportTo->date(),
                                                      Clock::current().now(), lines);
        e.isError()) {
        ShowFailure(QStringLiteral("The report could not be read."), e);
        return false;
    }
    return true;
}

void ExpectedVisitorsWindow::viewReport() {
    QList<expected::ExpectedReportLine> lines;
    if (!readReport(&lines))
        return;
    // The station settings are loaded on each view, for the company name on the report and the
    // report printer.
    cVRAXSettings station;
    if (StationError e = station.LoadValues(); e.isError()) {
        ShowFailure(QStringLiteral("The settings could not be read."), e);
        return;
    }
    const QLocale locale;
    expected::ExpectedVisitorsReport report(
        station.CompanyName(),
        QStringLiteral("%1 to %2")
            .arg(locale.toString(m_reportFrom->date(), QLocale::ShortFormat),
                 locale.toString(m_reportTo->date(), QLocale::ShortFormat)),
        lines);
    printing::PrinterSettings settings;
    settings.deviceName = station.ReportPrinter();
    if (StationError e = printing::PreviewReport(report, settings, this,
                                                 expected::ExpectedVisitorsReport::caption());
        e.isError())
        ShowFailure(QStringLiteral("The report could not be shown."), e);
}

// The folder is asked for before the report is read, so cancelling reads nothing.
void ExpectedVisitorsWindow::exportReport() {
    Prompter* prompter = Prompter::current();
    if (prompter == nullptr)
        return;
    const std::optional<QString> folder =
        prompter->browseFolder(QStringLiteral("Export the report to the folder:"));
    if (!folder)
        return;
    QList<expected::ExpectedReportLine> lines;
    if (!readReport(&lines))
        return;
    // Named by both range ends as ISO dates (yyyy-MM-dd); exporting the same range to the same
    // folder again replaces the file.
    const QString path = QDir(*folder).filePath(QStringLiteral("expected-visitors-%1-%2.csv")
                                                    .arg(m_reportFrom->date().toString(Qt::ISODate),
                                                         m_reportTo->date().toString(Qt::ISODate)));
    QString why;
    // A UTF-8 byte order mark goes before the CSV text, in the same write.
    if (!writeWhole(path,
                    QByteArray(kUtf8ByteOrderMark) + expected::ExpectedReportCsv(lines).toUtf8(),
                    &why)) {
        ShowMessage(QStringLiteral("The report was not exported: ") + why, MsgOk | MsgCritical,
                    QLatin1String(kTitle), true);
        return;
    }
    ShowMessage(
        QStringLiteral("The report was exported to %1.").arg(QDir::toNativeSeparators(path)),
        MsgOk | MsgInformation, QStringLiteral("Export Complete"), true);
}

// The window is modal and lives only during this call. If the first read fails, the error is
// returned and the window is never shown.
StationError OpenExpectedVisitors(QWidget* owner) {
    ExpectedVisitorsWindow window(owner);
    if (StationError e = window.refresh(); e.isError())
        return e;
    window.exec();
    return {};
}

} // namespace zelkora
