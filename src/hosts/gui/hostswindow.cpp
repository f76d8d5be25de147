/*
 * Builds the modal host dialog and drives it. reload fetches every host from the database into
 * m_all, and refilter narrows that to m_shown using the search text and the inactive check box.
 * The table mirrors m_shown row for row, so current() can map the selected row back to a host.
 * Each button handler adds, edits, toggles, imports or syncs through the db and hosts layers,
 * shows any error in a message box, and then calls reload so the table shows what is stored.
 * OpenHosts must call reload before exec, because the constructor leaves the list empty.
 */
#include "hosts/gui/hostswindow.h"

#include "checkin/labeldatasettings.h"
#include "devices/prompter.h"
#include "foundation/message.h"
#include "hosts/hostcsv.h"
#include "hosts/hostmatcher.h"
#include "hosts/ldapsync.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/gui/jobprogress.h"
#include "windowkit/windowparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// Caption of the window and of every message box the window raises.
const QString kTitle = QStringLiteral("Hosts");

// "2 added, 1 updated; skipped: line 4: no last name; ...": what an import or a sync did.
QString reportText(int added, int updated, int deactivated, const QList<hosts::SkippedRow>& skipped,
                   const QString& place) {
    // For example, added 2, updated 1, deactivated -1 and no skipped rows gives "2 added, 1
    // updated."; any negative deactivated count leaves out the "made inactive" part, which is how
    // the import asks for it to be omitted.
    QString text = QStringLiteral("%1 added, %2 updated").arg(added).arg(updated);
    if (deactivated >= 0)
        text += QStringLiteral(", %1 made inactive").arg(deactivated);
    text += QLatin1Char('.');
    if (skipped.isEmpty())
        return text;
    text += QStringLiteral("\n\n%1 skipped:").arg(skipped.size());
    // Only the first 20 skipped rows are listed; with 25 skipped, rows 1 to 20 appear and then
    // "... and 5 more.".
    const qsizetype shown = std::min<qsizetype>(skipped.size(), 20);
    for (qsizetype i = 0; i < shown; ++i)
        text += QStringLiteral("\n%1 %2: %3")
                    .arg(place)
                    .arg(skipped.at(i).line)
                    .arg(skipped.at(i).reason);
    if (shown < skipped.size())
        text += QStringLiteral("\n... and %1 more.").arg(skipped.size() - shown);
    return text;
}

// The returned callback holds `control` by reference, so it may only be called while the job that
// owns `control` is running. It forwards each progress step and returns false once the user has
// cancelled, which ImportHostsCsv turns into kErrCancelled.
hosts::HostProgress progressOf(JobControl& control) {
    return [&control](qint64 done, qint64 total) {
        control.progress(done, total);
        return !control.cancelled();
    };
}

// addRow reparents the new edit to the form's widget, which then deletes it; maxLength caps typing
// in UTF-16 units.
QLineEdit* addLine(QFormLayout* form, const QString& caption, const QString& value, int maxLength) {
    auto* edit = new QLineEdit(value);
    edit->setMaxLength(maxLength);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

HostsWindow::HostsWindow(QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmHosts"));
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeInstruction(
        this, QStringLiteral("Hosts: the people visitors come to see. Search the list, add or edit "
                             "a host, import a file or read the staff directory; Close when "
                             "done.")));
    auto* searchRow = new QHBoxLayout;
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("Search by name or department"));
    txtSearch->setClearButtonEnabled(true);
    chkShowInactive = new QCheckBox(QStringLiteral("Show inactive"), this);
    chkShowInactive->setObjectName(QStringLiteral("chkShowInactive"));
    searchRow->addWidget(txtSearch, 1);
    searchRow->addWidget(chkShowInactive);
    layout->addLayout(searchRow);

    // Seven columns; their order must match the cells list built in refilter.
    lstHosts = new QTableWidget(0, 7, this);
    lstHosts->setObjectName(QStringLiteral("lstHosts"));
    lstHosts->setHorizontalHeaderLabels({QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                         QStringLiteral("Department"), QStringLiteral("E-Mail"),
                                         QStringLiteral("Phone"), QStringLiteral("Active"),
                                         QStringLiteral("Source")});
    // Single-row, read-only selection: changes go only through the Edit form, and current() relies
    // on there being at most one current row.
    lstHosts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstHosts->setSelectionMode(QAbstractItemView::SingleSelection);
    lstHosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstHosts->horizontalHeader()->setStretchLastSection(true);
    lstHosts->verticalHeader()->hide();
    layout->addWidget(lstHosts, 1);

    auto* buttons = new QGridLayout;
    // Creates a named push button, wires its click to a member slot and places it in the grid; the
    // button is returned so cmdActive can be kept.
    const auto button = [this, buttons](const char* name, const QString& text, int row, int column,
                                        void (HostsWindow::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b, row, column);
        return b;
    };
    button("cmdAdd", QStringLiteral("&Add..."), 0, 0, &HostsWindow::addClicked);
    button("cmdEdit", QStringLiteral("&Edit..."), 0, 1, &HostsWindow::editClicked);
    // Kept as a member because its caption switches between Activate and Deactivate with the
    // selection.
    cmdActive =
        button("cmdActive", QStringLiteral("&Deactivate"), 0, 2, &HostsWindow::activeClicked);
    button("cmdImport", QStringLiteral("&Import File..."), 1, 0, &HostsWindow::importClicked);
    button("cmdSync", QStringLiteral("S&ync from Directory"), 1, 1, &HostsWindow::syncClicked);
    button("cmdDirectory", QStringLiteral("Directory &Settings..."), 1, 2,
           &HostsWindow::directoryClicked);
    button("cmdEntryForm", QStringLiteral("Entry &Form..."), 2, 0, &HostsWindow::entryFormClicked);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Close only accepts the dialog; there is nothing to save then, since every action stores its
    // change at once.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close, 2, 2);
    layout->addLayout(buttons);

    // Typing and toggling re-filter the hosts already loaded, without another database read.
    connect(txtSearch, &QLineEdit::textChanged, this, &HostsWindow::refilter);
    connect(chkShowInactive, &QCheckBox::toggled, this, &HostsWindow::refilter);
    // With no selection, or an active host selected, the button reads Deactivate; it reads
    // Activate only for a selected inactive host.
    connect(lstHosts, &QTableWidget::itemSelectionChanged, this, [this] {
        const db::Host* host = current();
        cmdActive->setText(host && !host->active ? QStringLiteral("&Activate")
                                                 : QStringLiteral("&Deactivate"));
    });
    // A double-click on any cell acts as Edit on that row.
    connect(lstHosts, &QTableWidget::cellDoubleClicked, this, [this] { editClicked(); });
    ResizeWithinScreen(this, QSize(820, 520));
}

// Loads into a local list first, so a failed read leaves m_all and the table as they were.
StationError HostsWindow::reload() {
    QList<db::Host> all;
    if (StationError e = db::ListHosts(false, &all); e.isError())
        return e;
    m_all = std::move(all);
    refilter();
    return {};
}

void HostsWindow::refilter() {
    // The search finds hosts as the entry form's type-ahead does, inactive ones too when shown.
    QList<db::Host> candidates;
    // Inactive hosts are left out unless the box is checked. The copies are marked active before
    // matching, while the real flag stays in m_all; that is why the matches are looked up there
    // again by id below.
    for (db::Host host : std::as_const(m_all)) {
        if (!host.active && !chkShowInactive->isChecked())
            continue;
        host.active = true;
        candidates << host;
    }
    const QList<db::Host> found =
        hosts::HostMatcher(candidates).match(txtSearch->text(), static_cast<int>(m_all.size()));
    m_shown.clear();
    // Maps each match back to its stored host, keeping the matcher's order and restoring the true
    // active flag. The cost is matches times hosts: with 500 hosts that is up to 250,000 id
    // comparisons per keystroke.
    for (const db::Host& match : found) {
        for (const db::Host& host : std::as_const(m_all)) {
            if (host.id == match.id)
                m_shown << host;
        }
    }
    // setRowCount drops surplus rows, and setItem replaces an old item; the table owns and deletes
    // the items it replaces.
    lstHosts->setRowCount(static_cast<int>(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const db::Host& h = m_shown.at(row);
        const QStringList cells{h.lastName,
                                h.firstName,
                                h.department,
                                h.eMail,
                                h.phone,
                                h.active ? QStringLiteral("Yes") : QStringLiteral("No"),
                                h.source == QLatin1String(db::kHostSourceLdap)
                                    ? QStringLiteral("Directory")
                                    : QStringLiteral("Local")};
        // The Source cell reads Directory only for the LDAP source; any other source value reads
        // Local.
        for (int column = 0; column < cells.size(); ++column)
            lstHosts->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    lstHosts->resizeColumnsToContents();
}

const db::Host* HostsWindow::current() const {
    // Table rows are filled in m_shown order, so the row index is the list index. The pointer
    // points into m_shown and becomes invalid at the next refilter or reload, so callers copy what
    // they need first.
    const int row = lstHosts->currentRow();
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

// The form lives on the stack and owns its widgets. OK with invalid text shows the problem and
// reopens the form with the typed values still in place. `*host` changes only on a valid OK;
// Cancel or closing returns false and leaves it untouched.
bool HostsWindow::editHost(db::Host* host) {
    QDialog form(this);
    form.setObjectName(QStringLiteral("frmHost"));
    // A zero id, as in the default host that addClicked passes, gives the Add title.
    form.setWindowTitle(host->id ? QStringLiteral("Edit Host") : QStringLiteral("Add Host"));
    auto* fields = new QFormLayout(&form);
    fields->addRow(MakeInstruction(&form, QStringLiteral("Type the host's name and how to reach "
                                                         "them, then OK; Cancel keeps the list "
                                                         "as it was.")));
    QLineEdit* last =
        addLine(fields, QStringLiteral("Last name:"), host->lastName, db::kHostNameSize);
    QLineEdit* first =
        addLine(fields, QStringLiteral("First name:"), host->firstName, db::kHostNameSize);
    QLineEdit* department =
        addLine(fields, QStringLiteral("Department:"), host->department, db::kHostNameSize);
    QLineEdit* eMail = addLine(fields, QStringLiteral("E-mail:"), host->eMail, db::kHostEMailSize);
    // The phone uses the name size, the same limit HostTextProblem checks it against.
    QLineEdit* phone = addLine(fields, QStringLiteral("Phone:"), host->phone, db::kHostNameSize);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    connect(box, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    fields->addRow(box);
    while (form.exec() == QDialog::Accepted) {
        db::Host edited = *host;
        edited.lastName = last->text().trimmed();
        edited.firstName = first->text().trimmed();
        edited.department = department->text().trimmed();
        edited.eMail = eMail->text().trimmed();
        edited.phone = phone->text().trimmed();
        // The same check the file import uses. Because maxLength counts UTF-16 units and
        // HostTextProblem counts code points, text typed here cannot exceed a length; an empty
        // last name is what this usually catches.
        if (const QString problem = hosts::HostTextProblem(edited); !problem.isEmpty()) {
            ShowMessage(QStringLiteral("The host cannot be stored: %1.").arg(problem),
                        MsgOk | MsgExclamation, kTitle, true);
            continue;
        }
        *host = edited;
        return true;
    }
    return false;
}

void HostsWindow::addClicked() {
    db::Host host;
    if (!editHost(&host))
        return;
    // The new id is not used further: the reload below re-reads every host.
    qint32 id = 0;
    if (StationError e = db::AddHost(host, &id); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
    // Reloads even after a failed add, so the table always shows the stored state.
    if (StationError e = reload(); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::editClicked() {
    const db::Host* selected = current();
    if (!selected)
        return;
    // Copied because `selected` points into m_shown, which the reload after the update replaces.
    db::Host host = *selected;
    // Directory hosts need a confirmation, because a later sync overwrites local edits to them.
    if (host.source == QLatin1String(db::kHostSourceLdap) &&
        ShowMessage(QStringLiteral("This host is kept by the staff directory: the next sync "
                                   "puts the directory's values back. Edit anyway?"),
                    MsgYesNo | MsgQuestion, kTitle, true) != AnswerYes)
        return;
    if (!editHost(&host))
        return;
    if (StationError e = db::UpdateHost(host); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
    if (StationError e = reload(); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::activeClicked() {
    const db::Host* selected = current();
    if (!selected)
        return;
    // Uses `selected` before the reload below invalidates it; the stored flag is flipped to the
    // opposite of the one shown.
    if (StationError e = db::SetHostActive(selected->id, !selected->active); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
    if (StationError e = reload(); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::importClicked() {
    FileDialogRequest request;
    request.title = QStringLiteral("Import Hosts");
    request.filters = {{QStringLiteral("Host files (*.csv;*.txt)"), QStringLiteral("*.csv;*.txt")},
                       {QStringLiteral("All files (*.*)"), QStringLiteral("*")}};
    request.mustExist = true;
    request.owned = true;
    // The file choice goes through the current Prompter. With no prompter, a dismissed dialog or
    // an empty path, nothing is imported and the list is not reloaded.
    Prompter* prompter = Prompter::current();
    const std::optional<FileDialogAnswer> chosen =
        prompter ? prompter->openFile(request) : std::nullopt;
    if (!chosen || chosen->path.isEmpty())
        return;
    // `report` and `path` are captured by reference by the job; `report` is read only after
    // OutcomeOf has given the job's outcome.
    hosts::CsvImportReport report;
    const QString path = chosen->path;
    auto run =
        RunWithProgress({.owner = this,
                         .threshold = 200,
                         .label = [](qint64) { return QStringLiteral("Importing the hosts..."); }},
                        [&](JobControl& control) {
                            return hosts::ImportHostsCsv(path, &report, progressOf(control));
                        });
    const StationError error = OutcomeOf(run);
    // A cancel shows up either as the run's own flag or as the kErrCancelled that ImportHostsCsv
    // returns when the progress callback says stop. Its database work sits in one RunInTransaction
    // call that returns that error.
    if (run.cancelled || error.number == kErrCancelled)
        ShowMessage(QStringLiteral("The import was cancelled; nothing was stored."),
                    MsgOk | MsgInformation, kTitle, true);
    else if (error.isError())
        ShowMessage(error.description, MsgOk | MsgExclamation, kTitle, true);
    else
        ShowMessage(QStringLiteral("The host file was read as %1.\n").arg(report.encoding) +
                        reportText(report.added, report.updated, -1, report.skipped,
                                   QStringLiteral("line")),
                    MsgOk | MsgInformation, kTitle, true);
    // Reloads whatever the outcome, since an import may have stored rows before failing late.
    if (StationError e = reload(); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::syncClicked() {
    const hosts::LdapSettings settings = hosts::ReadLdapSettings();
    // Without a usable configuration the settings form opens instead; the sync does not start
    // afterwards, even if the user saves settings.
    if (!settings.configured()) {
        directoryClicked();
        return;
    }
    hosts::LdapSyncReport report;
    auto run = RunWithProgress(
        {.owner = this,
         .threshold = -1,
         .label = [](qint64) { return QStringLiteral("Reading the staff directory..."); }},
        [&](JobControl& control) {
            return hosts::SyncHostsFromLdap(settings, &report, progressOf(control));
        });
    const StationError error = OutcomeOf(run);
    if (run.cancelled || error.number == kErrCancelled)
        ShowMessage(QStringLiteral("The sync was cancelled; nothing was changed."),
                    MsgOk | MsgInformation, kTitle, true);
    else if (error.isError())
        ShowMessage(error.description, MsgOk | MsgExclamation, kTitle, true);
    else
        ShowMessage(reportText(report.added, report.updated, report.deactivated, report.skipped,
                               QStringLiteral("entry")),
                    MsgOk | MsgInformation, kTitle, true);
    if (StationError e = reload(); e.isError())
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::directoryClicked() {
    // The stored settings prefill every field. Cancel returns before anything is read back, so the
    // settings stay as they were.
    hosts::LdapSettings s = hosts::ReadLdapSettings();
    QDialog form(this);
    form.setObjectName(QStringLiteral("frmHostDirectory"));
    form.setWindowTitle(QStringLiteral("Staff Directory"));
    auto* fields = new QFormLayout(&form);
    fields->addRow(MakeInstruction(
        &form, QStringLiteral("Where the staff directory is and how to read it, then OK; Cancel "
                              "keeps the settings as they were.")));
    QLineEdit* uri = addLine(fields, QStringLiteral("Server URI:"), s.uri, 500);
    // The placeholder is only a hint: an empty field is saved as an empty URI.
    uri->setPlaceholderText(QStringLiteral("ldaps://directory.example.com"));
    auto* startTls = new QCheckBox(QStringLiteral("Use StartTLS (ldap:// only)"), &form);
    startTls->setObjectName(QStringLiteral("chkStartTls"));
    startTls->setChecked(s.startTls);
    fields->addRow(QString(), startTls);
    QLineEdit* caFile = addLine(fields, QStringLiteral("CA file:"), s.caFile, 500);
    caFile->setPlaceholderText(QStringLiteral("The system's certificate authorities"));
    QLineEdit* base = addLine(fields, QStringLiteral("Base DN:"), s.baseDn, 500);
    QLineEdit* filter = addLine(fields, QStringLiteral("Filter:"), s.filter, 500);
    QLineEdit* bindDn = addLine(fields, QStringLiteral("Bind DN:"), s.bindDn, 500);
    QLineEdit* password = addLine(fields, QStringLiteral("Password:"), s.password, 500);
    password->setEchoMode(QLineEdit::Password);
    QLineEdit* last = addLine(fields, QStringLiteral("Last name attribute:"), s.lastName, 100);
    QLineEdit* first = addLine(fields, QStringLiteral("First name attribute:"), s.firstName, 100);
    QLineEdit* eMail = addLine(fields, QStringLiteral("E-mail attribute:"), s.eMail, 100);
    QLineEdit* phone = addLine(fields, QStringLiteral("Phone attribute:"), s.phone, 100);
    QLineEdit* department =
        addLine(fields, QStringLiteral("Department attribute:"), s.department, 100);
    // Gives each field a fixed object name in one place.
    for (const auto& [edit, name] : {std::pair{uri, "txtLdapUri"},
                                     {caFile, "txtLdapCaFile"},
                                     {base, "txtLdapBaseDn"},
                                     {filter, "txtLdapFilter"},
                                     {bindDn, "txtLdapBindDn"},
                                     {password, "txtLdapPassword"},
                                     {last, "txtLdapLastName"},
                                     {first, "txtLdapFirstName"},
                                     {eMail, "txtLdapEMail"},
                                     {phone, "txtLdapPhone"},
                                     {department, "txtLdapDepartment"}})
        edit->setObjectName(QLatin1String(name));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    connect(box, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    fields->addRow(box);
    if (form.exec() != QDialog::Accepted)
        return;
    s.uri = uri->text().trimmed();
    s.startTls = startTls->isChecked();
    s.caFile = caFile->text().trimmed();
    s.baseDn = base->text().trimmed();
    s.filter = filter->text().trimmed();
    s.bindDn = bindDn->text().trimmed();
    // The password alone is not trimmed, so leading or trailing spaces stay part of it.
    s.password = password->text();
    s.lastName = last->text().trimmed();
    s.firstName = first->text().trimmed();
    s.eMail = eMail->text().trimmed();
    s.phone = phone->text().trimmed();
    s.department = department->text().trimmed();
    QString why;
    // A failed save is reported with the reason SaveLdapSettings gives; the host list is not
    // touched.
    if (!hosts::SaveLdapSettings(s, &why))
        ShowMessage(QStringLiteral("The directory settings were not saved: %1").arg(why),
                    MsgOk | MsgExclamation, kTitle, true);
}

void HostsWindow::entryFormClicked() {
    cVRAXSettings settings;
    // The label types' titles and current host bindings are read first; if that fails, no form is
    // shown.
    if (StationError e = settings.LoadValues(); e.isError()) {
        ShowMessage(e.description, MsgOk | MsgExclamation, kTitle, true);
        return;
    }
    QDialog form(this);
    form.setObjectName(QStringLiteral("frmHostQuestions"));
    form.setWindowTitle(QStringLiteral("Hosts in the Entry Form"));
    auto* column = new QVBoxLayout(&form);
    column->addWidget(MakeInstruction(
        &form, QStringLiteral("Choose, per label type, which entry form question names the host, "
                              "then OK; Cancel keeps them as they were.")));
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Label type")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Host question")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Names not in the list")), 0, 2);
    QList<QComboBox*> questions;
    QList<QCheckBox*> freeTexts;
    // Grid rows are numbered from 1 because row 0 holds the headings, while ReadLabelDataSettings
    // takes a zero-based label type, hence `n - 1`.
    for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n) {
        const LabelDataSettings type = ReadLabelDataSettings(settings, n - 1);
        auto* question = new QComboBox(&form);
        question->setObjectName(QStringLiteral("cmbHostQuestion%1").arg(n));
        // Each combo offers None and the label type's first two questions.
        question->addItems({QStringLiteral("None"), QStringLiteral("1: ") + type.questions[0].Title,
                            QStringLiteral("2: ") + type.questions[1].Title});
        // The host question index is shifted by one to skip None: -1 selects None, and 0 selects
        // "1: ...".
        question->setCurrentIndex(type.hostQuestion + 1);
        auto* freeText = new QCheckBox(QStringLiteral("Allowed"), &form);
        freeText->setObjectName(QStringLiteral("chkHostFreeText%1").arg(n));
        freeText->setChecked(type.hostFreeText);
        // A label type without a title is shown as "Label n".
        const QString title = type.Title.isEmpty() ? QStringLiteral("Label %1").arg(n) : type.Title;
        grid->addWidget(new QLabel(title), n, 0);
        grid->addWidget(question, n, 1);
        grid->addWidget(freeText, n, 2);
        questions << question;
        freeTexts << freeText;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    connect(box, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    // The button box spans all three columns below the last label type.
    grid->addWidget(box, cVRAXSettings::kLabelTypeCount + 1, 0, 1, 3);
    if (form.exec() != QDialog::Accepted)
        return;
    // Every label type contributes two pairs, the combo index under HostQuestionKey(n) and "1" or
    // "0" under HostFreeTextKey(n); all are saved in one SaveSettings call.
    QList<std::pair<QString, QString>> values;
    for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n) {
        values.append({HostQuestionKey(n), QString::number(questions.at(n - 1)->currentIndex())});
        values.append({HostFreeTextKey(n), freeTexts.at(n - 1)->isChecked() ? QStringLiteral("1")
                                                                            : QStringLiteral("0")});
    }
    QString why;
    if (!SaveSettings(values, &why))
        ShowMessage(QStringLiteral("The entry form settings were not saved: %1").arg(why),
                    MsgOk | MsgExclamation, kTitle, true);
}

// The window is loaded before it is shown; if the hosts cannot be read, the error is returned and
// no window appears.
StationError OpenHosts(QWidget* owner) {
    HostsWindow window(owner);
    if (StationError e = window.reload(); e.isError())
        return e;
    window.exec();
    return {};
}

} // namespace zelkora
