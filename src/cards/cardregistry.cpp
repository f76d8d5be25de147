/*
 * Lists the registered RFID cards for the card window, checks and stores a new card, deletes a
 * card by its PredListID and words the window's messages. CardListModel::SetRecordset refills the
 * list from PredefinedList, and the rows it holds are what card() and data() read. SaveRFIDCard
 * runs ValidateCard first and touches the database only for a complete entry. It then looks for
 * the card number and inserts the card in one transaction, and its outcome kind tells the window
 * which cardtext message to show.
 */
#include "cards/cardregistry.h"

#include "db/accessdatabase.h"
#include "foundation/badgecode.h"

namespace zelkora {

namespace {

// Windows line breaks; two in a row leave an empty line between the parts of a message.
const QString kCrLf = QStringLiteral("\r\n");
// The message in ValidateCard spells out 10 characters, so it must change with this value.
constexpr int kShortestCardId = 10;

} // namespace

int CardListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, so an item never reports children.
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
    // card() answers nullptr for a row outside the list, so a stale index yields an empty QVariant
    // instead of a read past the end.
    const RfidCard* c = index.isValid() ? card(index.row()) : nullptr;
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(c->lastName + QLatin1Char(' ') + c->firstName);
    case Qt::UserRole:
        // The window reads this ID to know which card a picked entry is, for example when it
        // deletes it.
        return c->predListId;
    default:
        return {};
    }
}

const RfidCard* CardListModel::card(int row) const {
    return row >= 0 && row < m_cards.size() ? &m_cards.at(row) : nullptr;
}

StationError CardListModel::SetRecordset(int* newestRow) {
    db::RecordSet rows;
    // The columns compare without regard to letter case; the ID keeps equal names in the order
    // they were registered.
    const StationError error = db::RunSQLReturnRS(
        QStringLiteral("SELECT PredListID,FirstName,LastName,LabelTypeID,RFCardID "
                       "FROM PredefinedList ORDER BY LastName,FirstName,PredListID"),
        &rows);
    // The reset comes after the query, so views keep their old rows while the statement runs. On a
    // failed query the list is still cleared and stays empty.
    beginResetModel();
    m_cards.clear();
    int newest = -1;
    if (!error.isError()) {
        for (int row = 0; row < rows.rowCount(); ++row) {
            RfidCard c;
            c.predListId = rows.value(row, 0).toLongLong();
            c.firstName = rows.value(row, 1).toString();
            c.lastName = rows.value(row, 2).toString();
            bool ok = false;
            // A null or non-numeric LabelTypeID becomes -1, the same value CardEntry uses for no
            // type.
            c.labelTypeId = rows.value(row, 3).toInt(&ok);
            if (!ok)
                c.labelTypeId = -1;
            c.cardId = rows.value(row, 4).toString();
            // Rows arrive in name order, so the newest card is searched for, not taken from the
            // end. For PredListIDs 5, 9 and 3 in that order, newest ends as row 1.
            if (newest < 0 || c.predListId > m_cards.at(newest).predListId)
                newest = static_cast<int>(m_cards.size());
            m_cards.append(c);
        }
    }
    endResetModel();
    if (newestRow)
        *newestRow = newest;
    return error;
}

std::optional<CardProblem> ValidateCard(const CardEntry& entry) {
    // The order of the checks decides which field gets focus. Only the first failure is reported.
    if (entry.chosenType == -1)
        return CardProblem{QStringLiteral("A Badge Type was not selected."), CardField::BadgeType};
    if (entry.cardId.isEmpty())
        return CardProblem{QStringLiteral("The ID of the RFID Card was not entered."),
                           CardField::CardId};
    // Counts UTF-16 code units, so a 9-character number stops here.
    if (entry.cardId.size() < kShortestCardId)
        return CardProblem{QStringLiteral("The ID of the RFID Card is incomplete. It must be 10 "
                                          "characters length"),
                           CardField::CardId};
    // The badge barcode's prefix: a card number beginning with it would be read as a badge.
    if (entry.cardId.startsWith(kBadgeCodePrefix))
        return CardProblem{QStringLiteral("The ID of the RFID Card cannot begin with ") +
                               kBadgeCodePrefix +
                               QStringLiteral(", which marks a scanned visitor badge."),
                           CardField::CardId};
    if (entry.lastName.isEmpty())
        return CardProblem{QStringLiteral("The Person's Last Name was not entered."),
                           CardField::LastName};
    if (entry.firstName.isEmpty())
        return CardProblem{QStringLiteral("The Person's First Name was not entered."),
                           CardField::FirstName};
    return std::nullopt;
}

SaveCardOutcome SaveRFIDCard(const CardEntry& entry) {
    SaveCardOutcome outcome;
    if (const std::optional<CardProblem> problem = ValidateCard(entry)) {
        outcome.kind = SaveCardOutcome::Kind::Invalid;
        outcome.problem = *problem;
        return outcome;
    }
    // The look-up and the insert in one transaction: another station cannot register the same
    // number in between.
    bool duplicate = false;
    // `duplicate` is captured by reference and read only after the transaction has ended.
    outcome.error = db::RunInTransaction([&]() -> StationError {
        db::RecordSet existing;
        StationError error = db::RunSQLReturnRS(
            QStringLiteral("SELECT PredListID FROM PredefinedList WHERE RFCardID=?"), &existing,
            {entry.cardId});
        if (error.isError())
            return error;
        // Any matching row counts, whatever its name or type.
        duplicate = !existing.isEmpty();
        // Returning no error ends the transaction without the insert. The duplicate is reported
        // through the flag, not as a failure.
        if (duplicate)
            return {};
        return db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                                         "FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                          {entry.chosenType, entry.lastName, entry.firstName, entry.cardId});
    });
    // A database error wins over the duplicate flag. With neither, the default kind Inserted
    // stands.
    if (outcome.error.isError())
        outcome.kind = SaveCardOutcome::Kind::Failed;
    else if (duplicate)
        outcome.kind = SaveCardOutcome::Kind::Duplicate;
    return outcome;
}

StationError DeleteRFIDCard(qlonglong predListId) {
    return db::RunSQL(QStringLiteral("DELETE FROM PredefinedList WHERE PredListID=?"),
                      {predListId});
}

namespace cardtext {

QString missingData(const CardProblem& problem) {
    return problem.text + kCrLf + kCrLf + QStringLiteral("Please complete the respective field.");
}

QString duplicate() {
    return QStringLiteral("The entered Card ID is already assigned.") + kCrLf + kCrLf +
           QStringLiteral("Please varify the data and try it again.");
}

QString saveError(const StationError& error) {
    return QStringLiteral("An error was fired when saving the current record:") + kCrLf + kCrLf +
           QString::number(error.number) + QStringLiteral("  ") + error.description;
}

QString deleteQuestion(const RfidCard& card) {
    return QStringLiteral("You are about to delete the RFID Card for ") + card.firstName +
           QLatin1Char(' ') + card.lastName + kCrLf + kCrLf + QStringLiteral("Delete?");
}

QString deleteError(const StationError& error) {
    return QStringLiteral("An error was fired when trying to delete the current record:") + kCrLf +
           QString::number(error.number) + QStringLiteral("  ") + error.description;
}

QString listError(const StationError& error) {
    return QStringLiteral("An error was fired by 'SetRecordset' subprocedure:") + kCrLf +
           QString::number(error.number) + QStringLiteral(" - ") + error.description;
}

QString unsavedQuestion() {
    return QStringLiteral("The current data has not been saved.") + kCrLf + kCrLf +
           QStringLiteral("Do you want to save the new record?");
}

} // namespace cardtext

} // namespace zelkora
