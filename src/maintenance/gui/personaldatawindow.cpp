/*
 * Builds the Personal Data dialog: it finds one person's visits, cards and expected visits by name
 * or card number, shows them as tickable rows, and exports or erases the ticked ones. find runs
 * maintenance::FindPerson under a wait cursor and keeps the result in m_found. showFound rebuilds
 * the list from m_found, and each row stores its kind and its index into the matching vector of
 * m_found. Ticks flow back into m_found through ticked or tickEvery, and showTicks recomputes the
 * summary and the enabled buttons from m_found.picked(). Export and erase act only on picked(),
 * and erase searches again afterwards.
 */
#include "maintenance/gui/personaldatawindow.h"

#include "commondialog/commondialog.h"
#include "db/engine.h"
#include "devices/clock.h"
#include "devices/prompter.h"
#include "foundation/message.h"
#include "maintenance/datamaintenance.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"
#include "windowkit/uiscale.h"
#include "windowkit/windowparts.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

namespace zelkora {

namespace {

namespace m = maintenance;

const QString kTitle = QStringLiteral("Personal Data");
// The second button of Yes/No, No, is the default: Enter never confirms an erasure.
constexpr int kNoIsDefault = 256;

// Which row of the search a list row shows: a visit, a card or an expected visit, by its index
// there.
constexpr int kRowRole = Qt::UserRole;
// The row's kind is stored beside its index, so ticked knows which vector of m_found the index
// points into.
constexpr int kKindRole = Qt::UserRole + 1;
enum RowKind { kVisitRow, kCardRow, kExpectedRow };

// Column order of every row's cells; kColumns comes last and is the column count, 8.
enum Column { kWhat, kId, kName, kFoundBy, kCheckedIn, kCheckedOut, kCard, kPictures, kColumns };

// Adds one top-level row whose first column carries the tick box, the index into m_found and the
// row kind. cells needs an entry for every column up to kFoundBy, because the accessible text
// reads them with at(); the callers here pass all eight.
QTreeWidgetItem* makeRow(QTreeWidget* list, const QStringList& cells, bool ticked, int row,
                         RowKind kind) {
    auto* item = new QTreeWidgetItem(list, cells);
    // Not editable but checkable, so a tick is the only change the user can make to a row.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(kWhat, ticked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(kWhat, QSize(0, kTouchHeight));
    item->setData(kWhat, kRowRole, row);
    item->setData(kWhat, kKindRole, static_cast<int>(kind));
    // What a screen reader says of the row: its kind, ID, name and why it was found.
    item->setData(kWhat, Qt::AccessibleTextRole,
                  QStringLiteral("%1 %2, %3, %4")
                      .arg(cells.at(kWhat), cells.at(kId), cells.at(kName), cells.at(kFoundBy)));
    return item;
}

} // namespace

// Builds the search fields, the list, the summary and the buttons. It ends with showFound on the
// still empty m_found, so the window opens with an empty list and a prompt to search.
PersonalDataWindow::PersonalDataWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmPersonalData"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    setModal(true);

    auto* search = new QGridLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_card = new QLineEdit(this);
    m_card->setObjectName(QStringLiteral("txtCard"));
    m_card->setAccessibleName(QStringLiteral("Card number"));
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setObjectName(QStringLiteral("lblName"));
    nameLabel->setBuddy(m_name);
    auto* cardLabel = new QLabel(QStringLiteral("Card number:"), this);
    cardLabel->setObjectName(QStringLiteral("lblCard"));
    cardLabel->setBuddy(m_card);
    QPushButton* findButton =
        MakeTouchButton(this, "cmdFind", QStringLiteral("Find"), {}, kDenseTouchHeight);
    search->addWidget(nameLabel, 0, 0);
    search->addWidget(m_name, 0, 1);
    search->addWidget(cardLabel, 1, 0);
    search->addWidget(m_card, 1, 1);
    search->addWidget(findButton, 0, 2, 2, 1);
    search->setColumnStretch(1, 1);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstFound"));
    m_list->setAccessibleName(QStringLiteral("Visits and cards found; ticked rows are exported "
                                             "or erased"));
    m_list->setColumnCount(kColumns);
    m_list->setHeaderLabels({QStringLiteral("Row"), QStringLiteral("ID"), QStringLiteral("Name"),
                             QStringLiteral("Found by"), QStringLiteral("Checked in"),
                             QStringLiteral("Checked out"), QStringLiteral("Card number"),
                             QStringLiteral("Pictures")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Single selection only: a row's tick, not its selection, decides what is exported or erased.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblFound"));
    m_summary->setAccessibleName(QStringLiteral("Found"));
    m_summary->setWordWrap(true);

    m_tickAll =
        MakeTouchButton(this, "cmdTickAll", QStringLiteral("Tick all"), {}, kDenseTouchHeight);
    m_tickNone =
        MakeTouchButton(this, "cmdTickNone", QStringLiteral("Tick none"), {}, kDenseTouchHeight);
    m_export =
        MakeTouchButton(this, "cmdExport", QStringLiteral("Export..."), {}, kDenseTouchHeight);
    m_erase = MakeTouchButton(this, "cmdErase", QStringLiteral("Erase..."), {}, kDenseTouchHeight);
    QPushButton* close =
        MakeTouchButton(this, "cmdClose", QStringLiteral("Close"), {}, kDenseTouchHeight);
    // Enter searches from the fields and ticks a row in the list; no button takes it, so it
    // never starts an export or an erasure.
    for (QPushButton* button : {findButton, m_tickAll, m_tickNone, m_export, m_erase, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_tickAll);
    buttons->addWidget(m_tickNone);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_erase);
    buttons->addWidget(close);

    // The instruction stands inside the window: a kiosk may show no title.
    auto* instruction = new QLabel(
        QStringLiteral("Personal Data: find one person's visits and card by name or card number, "
                       "tick the rows, then export them into a folder or erase them."),
        this);
    instruction->setObjectName(QStringLiteral("lblInstruction"));
    instruction->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addLayout(search);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, &PersonalDataWindow::find);
    connect(m_name, &QLineEdit::returnPressed, this, &PersonalDataWindow::find);
    connect(m_card, &QLineEdit::returnPressed, this, &PersonalDataWindow::find);
    // A tick change emits itemChanged and ticked copies it into m_found. showFound and tickEvery
    // block this signal while they set boxes themselves.
    connect(m_list, &QTreeWidget::itemChanged, this, &PersonalDataWindow::ticked);
    // Activating a row flips its tick, and the change then reaches ticked through itemChanged like
    // a click on the box.
    connect(m_list, &QTreeWidget::itemActivated, this, [](QTreeWidgetItem* item) {
        item->setCheckState(kWhat,
                            item->checkState(kWhat) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(m_tickAll, &QPushButton::clicked, this, &PersonalDataWindow::tickAll);
    connect(m_tickNone, &QPushButton::clicked, this, &PersonalDataWindow::tickNone);
    connect(m_export, &QPushButton::clicked, this, &PersonalDataWindow::exportRecords);
    connect(m_erase, &QPushButton::clicked, this, &PersonalDataWindow::eraseRecords);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(QSize(960, 560) * CurrentUiScale());
    showFound();
}

// When the search fails the message is shown and m_found and the list keep the previous result.
void PersonalDataWindow::find() {
    const QString name = m_name->text();
    const QString card = m_card->text();
    m::PersonRecords found;
    if (const StationError error = RunUnderWaitCursor(
            [name, card, &found](JobControl&) { return m::FindPerson(name, card, &found); });
        error.isError()) {
        ShowFailure(QStringLiteral("The visits could not be searched."), error, kTitle);
        return;
    }
    // The new result replaces m_found whole, so the ticks of an earlier search are gone; the boxes
    // start from the ticked flags the search returned.
    m_found = found;
    showFound();
}

// The blocker keeps clear() and the new rows' check states from reaching ticked while m_found is
// the source. Rows are appended as visits, then cards, then expected visits, and each index counts
// within its own kind: after five visits, the first card still stores row 0 with kCardRow.
void PersonalDataWindow::showFound() {
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int row = 0; row < m_found.visits.size(); ++row) {
        const m::PersonVisit& v = m_found.visits.at(row);
        makeRow(m_list,
                {QStringLiteral("Visit"), QString::number(v.id), v.name, m::MatchCaption(v.match),
                 v.logIn, v.logOut, v.card, QString::number(v.pictures.size())},
                v.ticked, row, kVisitRow);
    }
    for (int row = 0; row < m_found.cards.size(); ++row) {
        const m::PersonCard& c = m_found.cards.at(row);
        makeRow(m_list,
                {QStringLiteral("Card"), QString::number(c.id),
                 QStringList{c.firstName, c.lastName}.join(QLatin1Char(' ')).trimmed(),
                 m::MatchCaption(c.match), QString(), QString(), c.card, QString()},
                c.ticked, row, kCardRow);
    }
    for (int row = 0; row < m_found.expected.size(); ++row) {
        const m::PersonExpected& e = m_found.expected.at(row);
        const db::ExpectedVisit& v = e.visit;
        // An expected visit with an email address shows it after the name in angle brackets.
        const QString name = v.email.isEmpty()
                                 ? v.fullName()
                                 : v.fullName() + QStringLiteral(" <") + v.email + QLatin1Char('>');
        // Its planned day (and arrival window) where a visit shows its check-in.
        QString planned = v.day.toString(Qt::ISODate);
        // A valid arrival time is appended as HH:mm after the ISO day, for example " 09:30";
        // without one only the day is shown.
        if (v.from.isValid())
            planned += QLatin1Char(' ') + v.from.toString(QStringLiteral("HH:mm"));
        makeRow(m_list,
                {QStringLiteral("Expected visit"), QString::number(v.id), name,
                 m::MatchCaption(e.match), planned, QString(), QString(), QString()},
                e.ticked, row, kExpectedRow);
    }
    for (int column = 0; column < kColumns; ++column)
        m_list->resizeColumnToContents(column);
    // The first row is made current so the list has an item ready for keyboard activation.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    showTicks();
}

// searched comes from the name and card that m_found holds. While both are empty, as at opening,
// the summary asks for a search instead of giving counts.
void PersonalDataWindow::showTicks() {
    const bool searched = !m_found.name.isEmpty() || !m_found.card.isEmpty();
    const m::PersonRecords picked = m_found.picked();
    QString summary =
        searched ? QStringLiteral("Found %1 visits and %2 cards. Ticked to export or erase: %3.")
                       .arg(m_found.visits.size())
                       .arg(m_found.cards.size())
                       .arg(m::CountsText(picked.counts()))
                 : QStringLiteral("Type a name or a card number and press Find.");
    // When the search was cut off, the note gives kPersonVisitLimit as the number shown.
    if (m_found.truncated)
        summary += QStringLiteral(" Only the first %1 visits are shown: search for more of the "
                                  "name.")
                       .arg(m::kPersonVisitLimit);
    m_summary->setText(summary);
    // Tick all and Tick none need rows to work on; Export and Erase need at least one ticked row.
    m_tickAll->setEnabled(!m_found.isEmpty());
    m_tickNone->setEnabled(!m_found.isEmpty());
    m_export->setEnabled(!picked.isEmpty());
    m_erase->setEnabled(!picked.isEmpty());
}

// Only a change in the tick column matters. The stored kind chooses the vector, and the index is
// checked against that vector's size before use. Any kind other than card or expected is treated
// as a visit.
void PersonalDataWindow::ticked(QTreeWidgetItem* item, int column) {
    if (column != kWhat)
        return;
    const int row = item->data(kWhat, kRowRole).toInt();
    const bool on = item->checkState(kWhat) == Qt::Checked;
    switch (item->data(kWhat, kKindRole).toInt()) {
    case kCardRow:
        if (row >= 0 && row < m_found.cards.size())
            m_found.cards[row].ticked = on;
        break;
    case kExpectedRow:
        if (row >= 0 && row < m_found.expected.size())
            m_found.expected[row].ticked = on;
        break;
    default:
        if (row >= 0 && row < m_found.visits.size())
            m_found.visits[row].ticked = on;
        break;
    }
    showTicks();
}

// Sets every box with itemChanged blocked, so ticked does not run once per row. It then sets the
// flags in m_found directly and refreshes the summary once.
void PersonalDataWindow::tickEvery(bool on) {
    {
        const QSignalBlocker quiet(m_list);
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            m_list->topLevelItem(row)->setCheckState(kWhat, on ? Qt::Checked : Qt::Unchecked);
    }
    for (m::PersonVisit& v : m_found.visits)
        v.ticked = on;
    for (m::PersonCard& c : m_found.cards)
        c.ticked = on;
    for (m::PersonExpected& e : m_found.expected)
        e.ticked = on;
    showTicks();
}

void PersonalDataWindow::tickAll() {
    tickEvery(true);
}

void PersonalDataWindow::tickNone() {
    tickEvery(false);
}

void PersonalDataWindow::exportRecords() {
    // The ticked rows alone: the others found may be other people's.
    const m::PersonRecords records = m_found.picked();
    if (records.isEmpty())
        return;
    // An empty folder from BrowseForFolder means the choice was cancelled, and nothing is
    // exported.
    const QString folder =
        BrowseForFolder(true, QStringLiteral("Select the folder to export the data into."));
    if (folder.isEmpty())
        return;
    QString exported;
    // The time is read once, before the job, and passed to ExportPerson.
    const QDateTime now = Clock::current().now();
    if (const StationError error =
            RunUnderWaitCursor([&records, folder, now, &exported](JobControl&) {
                return m::ExportPerson(records, folder, now, &exported);
            });
        error.isError()) {
        ShowFailure(QStringLiteral("The data could not be exported."), error, kTitle);
        return;
    }
    // The folder reported is the one ExportPerson wrote into, as given in exported, rather than
    // the folder chosen.
    ShowMessage(QStringLiteral("The data is exported into %1 (visits.txt, cards.txt and the "
                               "pictures). It is readable only by this station's user; hand it "
                               "over safely.")
                    .arg(QDir::toNativeSeparators(exported)),
                MsgOk | MsgInformation, kTitle, true);
}

// Erases only the ticked rows, after a Yes/No question with No as the default and then a typed
// confirmation. Refusing either one returns with nothing erased.
void PersonalDataWindow::eraseRecords() {
    const m::PersonRecords records = m_found.picked();
    if (records.isEmpty())
        return;
    // On a server the erasure reaches every desk, and the server keeps copies for a while.
    QString where =
        db::CurrentEngine() == db::Engine::Postgres
            ? QStringLiteral("They are removed from the database on the server %1 for every desk, "
                             "with their pictures; the server's log and standbys keep them until "
                             "they are recycled, and backups made before until they are rotated "
                             "out.")
                  .arg(db::CurrentServer().describe())
            : QStringLiteral("They are removed from the database and the photos folder for good; "
                             "backups made before keep them until they are rotated out.");
    // Copies of replaced data that a restore kept are named by file name in the question, because
    // the erasure removes them as well.
    const QStringList kept = m::KeptRestoreCopies();
    if (!kept.isEmpty()) {
        QStringList names;
        for (const QString& path : kept)
            names << QFileInfo(path).fileName();
        where += QStringLiteral(" A restore kept the data it replaced in the station folder (%1); "
                                "it may hold this person's data too and is removed as well, so "
                                "erase only once the restored data is confirmed good.")
                     .arg(names.join(QStringLiteral(", ")));
    }
    // No name in the question: without a display it goes into the log.
    if (ShowMessage(QStringLiteral("Erase %1? ").arg(m::CountsText(records.counts())) + where +
                        QStringLiteral(" Rows not ticked stay."),
                    MsgYesNo | MsgQuestion | kNoIsDefault,
                    QLatin1String(maintenance::kConfirmationRequired), true) != AnswerYes)
        return;
    // Without a prompter the answer is nullopt, which IsEraseConfirmation rejects, so nothing is
    // erased unless the word is typed.
    Prompter* prompter = Prompter::current();
    const std::optional<QString> typed =
        prompter ? prompter->input(QStringLiteral("Please type in the word \"erase\" in the box "
                                                  "below to confirm that you want to erase this "
                                                  "person's data."),
                                   QLatin1String(maintenance::kConfirmationRequired), QString())
                 : std::nullopt;
    if (!maintenance::IsEraseConfirmation(typed))
        return;
    m::EraseCounts counts;
    const StationError error = RunUnderWaitCursor(
        [&records, &counts](JobControl&) { return m::ErasePerson(records, &counts); });
    // The failure message says "completely" because part of the data may already be gone; the
    // search below runs in both cases.
    if (error.isError()) {
        ShowFailure(QStringLiteral("The data could not be erased completely."), error, kTitle);
    } else {
        // The kept-copies sentence is added only when some were removed; for example, keptCopies
        // of 2 appends "(2)".
        ShowMessage(QStringLiteral("Erased: %1.").arg(m::CountsText(counts)) +
                        (counts.keptCopies > 0
                             ? QStringLiteral(" The copies a restore kept of replaced data are "
                                              "removed too (%1).")
                                   .arg(counts.keptCopies)
                             : QString()),
                    MsgOk | MsgInformation, kTitle, true);
    }
    // Searching again with the same fields shows what is left and clears the ticks, so the erased
    // rows cannot be picked a second time.
    find(); // what is left
}

// Returns no error in every case; the window reports its own outcomes.
StationError OpenPersonalData(QWidget* owner) {
    PersonalDataWindow window(owner);
    window.exec();
    return {};
}

} // namespace zelkora
