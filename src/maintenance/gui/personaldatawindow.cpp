#include "maintenance/gui/personaldatawindow.h"

#include "commondialog/commondialog.h"
#include "db/engine.h"
#include "devices/clock.h"
#include "devices/prompter.h"
#include "foundation/message.h"
#include "maintenance/datamaintenance.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"
#include "windowkit/windowparts.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <mutex>

namespace zelkora {

namespace {

namespace m = maintenance;

const QString kTitle = QStringLiteral("Personal Data");

QString summaryOf(const m::PersonRecords& found) {
    return QStringLiteral("%1 visits, %2 registered cards, %3 pictures%4")
        .arg(found.visits.size())
        .arg(found.cards.size())
        .arg(found.pictureCount())
        .arg(found.truncated ? QStringLiteral(" (only the first %1 visits are shown: search "
                                              "for more of the name)")
                                   .arg(m::kPersonVisitLimit)
                             : QString());
}

} // namespace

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
    nameLabel->setBuddy(m_name);
    auto* cardLabel = new QLabel(QStringLiteral("Card number:"), this);
    cardLabel->setBuddy(m_card);
    QPushButton* findButton =
        MakeTouchButton(this, "cmdFind", QStringLiteral("Find"), {}, kDenseTouchHeight);
    findButton->setDefault(true);
    search->addWidget(nameLabel, 0, 0);
    search->addWidget(m_name, 0, 1);
    search->addWidget(cardLabel, 1, 0);
    search->addWidget(m_card, 1, 1);
    search->addWidget(findButton, 0, 2, 2, 1);
    search->setColumnStretch(1, 1);

    m_visits = new QTableWidget(0, 7, this);
    m_visits->setObjectName(QStringLiteral("grdVisits"));
    m_visits->setAccessibleName(QStringLiteral("Visits found"));
    m_visits->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Badge title"),
         QStringLiteral("Checked in"), QStringLiteral("Checked out"), QStringLiteral("Card"),
         QStringLiteral("Pictures")});
    m_visits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_visits->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_visits->horizontalHeader()->setStretchLastSection(true);
    m_visits->verticalHeader()->hide();

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblFound"));
    m_summary->setAccessibleName(QStringLiteral("Found"));
    m_summary->setWordWrap(true);

    m_export =
        MakeTouchButton(this, "cmdExport", QStringLiteral("Export..."), {}, kDenseTouchHeight);
    m_erase = MakeTouchButton(this, "cmdErase", QStringLiteral("Erase..."), {}, kDenseTouchHeight);
    QPushButton* close =
        MakeTouchButton(this, "cmdClose", QStringLiteral("Close"), {}, kDenseTouchHeight);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_export);
    buttons->addWidget(m_erase);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_visits, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, &PersonalDataWindow::find);
    connect(m_export, &QPushButton::clicked, this, &PersonalDataWindow::exportRecords);
    connect(m_erase, &QPushButton::clicked, this, &PersonalDataWindow::eraseRecords);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 520);
    showFound();
}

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
    m_found = found;
    showFound();
}

void PersonalDataWindow::showFound() {
    m_visits->setRowCount(0);
    m_visits->setRowCount(static_cast<int>(m_found.visits.size()));
    for (int row = 0; row < m_found.visits.size(); ++row) {
        const m::PersonVisit& v = m_found.visits.at(row);
        const QStringList cells{QString::number(v.id),
                                v.name,
                                v.badgeName,
                                v.logIn,
                                v.logOut,
                                v.card,
                                QString::number(v.pictures.size())};
        for (int column = 0; column < cells.size(); ++column)
            m_visits->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    const bool any = !m_found.isEmpty();
    m_summary->setText(m_found.name.isEmpty() && m_found.card.isEmpty()
                           ? QStringLiteral("Type a name or a card number and press Find.")
                           : summaryOf(m_found));
    m_export->setEnabled(any);
    m_erase->setEnabled(any);
}

void PersonalDataWindow::exportRecords() {
    if (m_found.isEmpty())
        return;
    const QString folder =
        BrowseForFolder(true, QStringLiteral("Select the folder to export the data into."));
    if (folder.isEmpty())
        return;
    QString exported;
    const m::PersonRecords records = m_found;
    const QDateTime now = Clock::current().now();
    if (const StationError error =
            RunUnderWaitCursor([&records, folder, now, &exported](JobControl&) {
                return m::ExportPerson(records, folder, now, &exported);
            });
        error.isError()) {
        ShowFailure(QStringLiteral("The data could not be exported."), error, kTitle);
        return;
    }
    ShowMessage(QStringLiteral("The data is exported into %1 (visits.txt, cards.txt and the "
                               "pictures). It is readable only by this station's user; hand it "
                               "over safely.")
                    .arg(QDir::toNativeSeparators(exported)),
                MsgOk | MsgInformation, kTitle, true);
}

void PersonalDataWindow::eraseRecords() {
    if (m_found.isEmpty())
        return;
    const QString what = summaryOf(m_found);
    // On a server the erasure reaches every desk, and the server keeps copies for a while.
    const QString where =
        db::CurrentEngine() == db::Engine::Postgres
            ? QStringLiteral("They are removed from the database on the server %1 for every desk, "
                             "with their pictures; the server's log and standbys keep them until "
                             "they are recycled, and backups made before until they are rotated "
                             "out.")
                  .arg(db::CurrentServer().describe())
            : QStringLiteral("They are removed from the database and the photos folder for good; "
                             "backups made before keep them until they are rotated out.");
    if (ShowMessage(QStringLiteral("Erase %1 found for \"%2\"? ")
                            .arg(what, m_found.name.isEmpty() ? m_found.card : m_found.name) +
                        where,
                    MsgYesNo | MsgQuestion, QLatin1String(maintenance::kConfirmationRequired),
                    true) != AnswerYes)
        return;
    Prompter* prompter = Prompter::current();
    const std::optional<QString> typed =
        prompter ? prompter->input(QStringLiteral("Please type in the word \"erase\" in the box "
                                                  "below to confirm that you want to erase this "
                                                  "person's data."),
                                   QLatin1String(maintenance::kConfirmationRequired), QString())
                 : std::nullopt;
    if (!maintenance::IsEraseConfirmation(typed))
        return;
    const m::PersonRecords records = m_found;
    m::EraseCounts counts;
    const StationError error = RunUnderWaitCursor(
        [&records, &counts](JobControl&) { return m::ErasePerson(records, &counts); });
    if (error.isError()) {
        ShowFailure(QStringLiteral("The data could not be erased completely."), error, kTitle);
    } else {
        ShowMessage(QStringLiteral("Erased: %1 visits, %2 registered cards and %3 pictures.")
                        .arg(counts.visits)
                        .arg(counts.cards)
                        .arg(counts.pictures),
                    MsgOk | MsgInformation, kTitle, true);
    }
    find(); // what is left
}

StationError OpenPersonalData(QWidget* owner) {
    PersonalDataWindow window(owner);
    window.exec();
    return {};
}

} // namespace zelkora
