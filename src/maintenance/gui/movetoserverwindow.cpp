/*
 * Builds the Move to Server dialog. On opening it reads the station's database path and the
 * configured server, then counts the file's visits and cards under a wait cursor. Move is enabled
 * only when the file could be read and a server is set. Move asks a yes/no question, then runs
 * maintenance::MoveStationToServer through RunWithProgress. Each table's progress goes to an
 * optional observer and to the progress dialog, and the dialog's Cancel is passed back in. The
 * returned report fills the comparison table, and showReport then tells of a cancel, a failure or
 * a success; only success sets moved() and disables Move.
 */
#include "maintenance/gui/movetoserverwindow.h"

#include "db/accessdatabase.h"
#include "db/databasesettings.h"
#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "maintenance/movetoserver.h"
#include "util/gui/jobprogress.h"
#include "windowkit/uiscale.h"
#include "windowkit/windowparts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelkora {

namespace {

const QString kTitle = QStringLiteral("Move to Server");

// Builds a word-wrapped value label whose text the mouse can select but not edit, so a path or
// server name can be copied out. The object name lets it be looked up by name, and the accessible
// name is what a screen reader announces.
QLabel* valueLabel(QWidget* parent, const char* name, const QString& accessible) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(accessible);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Progress line for the current table. For example, table Visits with tableDone 40 and tableRows
// 120 gives "Copying Visits: 40 of 120 rows". While comparing, the same numbers read "Comparing
// Visits on the server: 40 of 120 rows".
QString progressText(const db::MigrationProgress& p) {
    return (p.comparing ? QStringLiteral("Comparing %1 on the server: %2 of %3 rows")
                        : QStringLiteral("Copying %1: %2 of %3 rows"))
        .arg(p.table)
        .arg(p.tableDone)
        .arg(p.tableRows);
}

} // namespace

// Lays out the file and server boxes, the explanatory text, the five-column report table and the
// buttons. It then calls loadFile at once, so the window opens with the counts shown and Move
// already enabled or disabled.
MoveToServerWindow::MoveToServerWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmMoveToServer"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    setModal(true);

    auto* fileBox = new QGroupBox(QStringLiteral("This station's database file"), this);
    auto* fileForm = new QFormLayout(fileBox);
    m_file = valueLabel(fileBox, "lblFile", QStringLiteral("Database file"));
    m_counts = valueLabel(fileBox, "lblCounts", QStringLiteral("What the file holds"));
    fileForm->addRow(QStringLiteral("File:"), m_file);
    fileForm->addRow(QStringLiteral("Holds:"), m_counts);

    auto* serverBox = new QGroupBox(QStringLiteral("Server"), this);
    auto* serverForm = new QFormLayout(serverBox);
    m_server = valueLabel(serverBox, "lblServer", QStringLiteral("Server"));
    serverForm->addRow(QStringLiteral("Copy to:"), m_server);

    auto* about = new QLabel(
        QStringLiteral("Move copies the visits, cards, label types and settings with their IDs "
                       "and compares both sides, table by table. The station then works on the "
                       "server; the file stays as it is. Cancel leaves the server as it was. A "
                       "server that already holds visits or cards is refused."),
        this);
    about->setObjectName(QStringLiteral("lblAbout"));
    about->setWordWrap(true);

    // Starts with no rows; showReport adds one row per table check after a Move.
    m_report = new QTableWidget(0, 5, this);
    m_report->setObjectName(QStringLiteral("grdReport"));
    m_report->setAccessibleName(QStringLiteral("Both sides compared"));
    m_report->setHorizontalHeaderLabels(
        {QStringLiteral("Table"), QStringLiteral("Rows in the file"),
         QStringLiteral("Rows on the server"), QStringLiteral("Checksum in the file"),
         QStringLiteral("Checksum on the server")});
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_report->horizontalHeader()->setStretchLastSection(true);
    m_report->verticalHeader()->hide();
    auto* reportLabel =
        new QLabel(QStringLiteral("After Move, both sides compared, table by table:"), this);
    reportLabel->setBuddy(m_report);

    // Move is the default button until a successful move, when showReport hands the default and
    // the focus to Close.
    m_move = MakeTouchButton(this, "cmdMove", QStringLiteral("Move"), {}, kDenseTouchHeight);
    m_move->setDefault(true);
    QPushButton* close =
        MakeTouchButton(this, "cmdClose", QStringLiteral("Close"), {}, kDenseTouchHeight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_move);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileBox);
    layout->addWidget(serverBox);
    layout->addWidget(about);
    layout->addSpacing(8);
    layout->addWidget(reportLabel);
    layout->addWidget(m_report, 1);
    layout->addLayout(buttons);

    connect(m_move, &QPushButton::clicked, this, &MoveToServerWindow::move);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_report, m_move);
    setTabOrder(m_move, close);
    // The base size is multiplied by the UI scale factor; for example, 900×520 becomes 1350×780 at
    // a scale of 1.5.
    resize(QSize(900, 520) * CurrentUiScale());
    loadFile();
}

// Stores the database path and server settings in members that move() uses later. loadFile runs
// only from the constructor, so settings changed while the window is open are not picked up until
// it is reopened.
void MoveToServerWindow::loadFile() {
    m_path = db::GetDatabasePath();
    m_target = db::DatabaseSettings();
    m_file->setText(QDir::toNativeSeparators(m_path));

    StationError error;
    db::StationFileCounts counts;
    {
        // The path is copied into the job rather than read from the member. counts is filled by
        // the job and read only once RunUnderWaitCursor has returned its error.
        const QString path = m_path;
        error = RunUnderWaitCursor(
            [path, &counts](JobControl&) { return db::CountStationFile(path, &counts); });
    }
    // A failed count disables Move and shows the error's description in place of the counts.
    // m_fileCounts keeps the counts for the question that move() asks.
    m_fileReadable = !error.isError();
    m_fileCounts = counts;
    m_counts->setText(m_fileReadable ? QStringLiteral("%1 visits (%2 of them open), %3 cards")
                                           .arg(counts.visits)
                                           .arg(counts.openVisits)
                                           .arg(counts.cards)
                                     : QStringLiteral("Cannot be read: ") + error.description);

    m_server->setText(m_target.isServer()
                          ? QStringLiteral("%1, user %2").arg(m_target.describe(), m_target.user)
                          : QStringLiteral("No server is set: set the server under Default "
                                           "Settings, Database."));
    // Move needs both a readable file and a server target; with no server set it stays disabled
    // and the label above tells where to set one.
    m_move->setEnabled(m_fileReadable && m_target.isServer());
}

// Returns silently when the state found by loadFile rules out a move, because the slot is public
// and can be called without the button. Answering No to the question also returns with nothing
// logged or changed.
void MoveToServerWindow::move() {
    if (!m_fileReadable || !m_target.isServer())
        return;
    if (ShowMessage(QStringLiteral("Move this station's %1 visits and %2 cards to the server %3? "
                                   "The station works on the server from then on.")
                        .arg(m_fileCounts.visits)
                        .arg(m_fileCounts.cards)
                        .arg(m_target.describe()),
                    MsgYesNo | MsgQuestion, kTitle, true) != AnswerYes)
        return;

    // Logged before the run starts, so the log shows the attempt even when the move then fails.
    WriteLog(QStringLiteral("About to move the database to the server ") + m_target.describe());
    // The progress dialog's label is fixed text and ignores its count argument; the per-table
    // wording arrives through control.progress below.
    auto run = RunWithProgress(
        {.owner = this,
         .threshold = -1,
         .label =
             [](qint64) {
                 return QStringLiteral("Moving the station's database to the server...");
             }},
        [path = m_path, server = m_target, observer = m_observer](JobControl& control) {
            db::MigrationControl migration;
            // The dialog is told which table the move is at.
            migration.progress = [&control, &observer](const db::MigrationProgress& p) {
                if (observer)
                    observer(p);
                // p.done of p.total drives the overall progress bar; the text names the current
                // table.
                control.progress(p.done, p.total, progressText(p));
            };
            // The migration polls this to notice the progress dialog's Cancel.
            migration.cancelled = [&control] { return control.cancelled(); };
            return maintenance::MoveStationToServer(path, server, migration);
        });
    // run.failure is a failure of the run itself. Errors from the migration come back inside the
    // report, and showReport handles them.
    if (run.failure.isError()) {
        ShowFailure(QStringLiteral("The station's database was not moved."), run.failure, kTitle);
        return;
    }
    // run.result is dereferenced only after a run without failure.
    showReport(*run.result);
}

// Fills the table before looking at the outcome, so the checks made so far stay visible behind a
// cancel or failure message too.
void MoveToServerWindow::showReport(const db::MigrationReport& report) {
    // Setting the count to zero first drops the items of a previous Move before the new rows are
    // sized.
    m_report->setRowCount(0);
    m_report->setRowCount(static_cast<int>(report.checks.size()));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int row = 0; row < report.checks.size(); ++row) {
        const db::MigrationCheck& check = report.checks.at(row);
        const QStringList cells{
            check.table, QString::number(check.fileRows), QString::number(check.serverRows),
            QString::fromLatin1(check.fileChecksum), QString::fromLatin1(check.serverChecksum)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Columns 3 and 4 hold the checksums in a fixed-width font so the two sides line up
            // for comparison; columns 1 and 2, the row counts, are right-aligned.
            if (column >= 3)
                item->setFont(fixed);
            if (column == 1 || column == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_report->setItem(row, column, item);
        }
    }
    // After a cancel, m_moved stays false and Move stays enabled.
    if (report.cancelled) {
        WriteLog(QStringLiteral("The move to the server was cancelled"));
        ShowMessage(QStringLiteral("The move was cancelled. The server was left as it was; the "
                                   "station goes on with its own file."),
                    MsgOk | MsgInformation, kTitle, true);
        return;
    }
    if (report.error.isError()) {
        WriteLog(QStringLiteral("The move to the server failed: ") + report.error.description);
        // refused chooses the wording that blames the server; both wordings say nothing was
        // changed.
        ShowFailure(report.refused ? QStringLiteral("The station's database was not moved: the "
                                                    "server refused it. Nothing was changed.")
                                   : QStringLiteral("The station's database was not moved. "
                                                    "Nothing was changed."),
                    report.error, kTitle);
        return;
    }
    m_moved = true;
    // Done: a second Move would only be refused.
    m_move->setEnabled(false);
    m_move->setDefault(false);
    // Close is found by its object name because the constructor kept no member for it. The default
    // and the focus move to it, so Enter now closes the window.
    if (auto* close = findChild<QPushButton*>(QStringLiteral("cmdClose"))) {
        close->setDefault(true);
        close->setFocus();
    }
    WriteLog(QStringLiteral("The database is on the server ") + m_target.describe());
    QString leftOut;
    // The left-out entries are the skipped links plus the foreign entries; for example, 2 links
    // and 1 stray file give " 3 entries ... were left out.". With none skipped, leftOut stays
    // empty and adds no sentence.
    if (const int skipped = report.skippedLinks + report.skippedForeign; skipped > 0)
        leftOut = QStringLiteral(" %1 entries of the photos folder are no pictures of its visits "
                                 "(links, other files, names of no visit) and were left out.")
                      .arg(skipped);
    // %3 comes before %2 in the text, but arg fills placeholders by their number, so leftOut lands
    // right after "both sides." and the path in the next sentence.
    ShowMessage(QStringLiteral("The station's database is on the server %1 now, and the station "
                               "works with it. Every table and the pictures were compared and "
                               "are the same on both sides.%3 The file %2 stays as it was; keep "
                               "it until the server's first backup.")
                    .arg(m_target.describe(), QDir::toNativeSeparators(m_path), leftOut),
                MsgOk | MsgInformation, kTitle, true);
}

// Returns no error in every case; the window itself reports how the move went.
StationError OpenMoveToServer(QWidget* owner) {
    MoveToServerWindow window(owner);
    window.exec();
    return {};
}

} // namespace zelkora
