#pragma once

#include "util/error.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <optional>

namespace zelkora {

// One registered RFID card: a row of PredefinedList.
struct RfidCard {
    qlonglong predListId = 0;
    QString firstName;
    QString lastName;
    int labelTypeId = -1; // label index 0 to 6 of the button the card checks in under
    QString cardId;
};

// The registered cards as the card window lists them (`cboFilterSelection`): one entry per card,
// "LastName FirstName", sorted by last name, then first name (letter case aside, as the columns
// compare). The entry's Qt::UserRole value is the card's PredListID.
class CardListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // SetRecordset: reads every card afresh. `newestRow`, when given, receives the row of the
    // card added last (the highest PredListID), -1 without cards. On failure the list is empty.
    StationError SetRecordset(int* newestRow = nullptr);

    // The card of `row`, or nullptr outside the list.
    const RfidCard* card(int row) const;

private:
    QList<RfidCard> m_cards;
};

// What a person typed for a new card; the texts exactly as typed (no trimming).
struct CardEntry {
    int chosenType = -1; // label index picked in `cboBadgeType`, -1 for none
    QString cardId;
    QString lastName;
    QString firstName;
};

// The input a check failed on, to be focused.
enum class CardField { BadgeType, CardId, LastName, FirstName };

struct CardProblem {
    QString text; // what is missing
    CardField focus = CardField::BadgeType;
};

// The checks of a new card in their order: a badge type, a card number of at least 10
// characters, a last name, a first name. The first failure, or none.
std::optional<CardProblem> ValidateCard(const CardEntry& entry);

// What SaveRFIDCard did.
struct SaveCardOutcome {
    enum class Kind { Inserted, Invalid, Duplicate, Failed };
    Kind kind = Kind::Inserted;
    CardProblem problem; // Invalid
    StationError error;  // Failed
};

// Checks the entry, refuses a card number already registered and inserts the card. Every text
// travels as a bound value, so names with apostrophes are stored as typed.
SaveCardOutcome SaveRFIDCard(const CardEntry& entry);

// Deletes the card with that PredListID.
StationError DeleteRFIDCard(qlonglong predListId);

// The card window's message texts.
namespace cardtext {
QString missingData(const CardProblem& problem);
QString duplicate();
QString saveError(const StationError& error);
QString deleteQuestion(const RfidCard& card);
QString deleteError(const StationError& error);
QString listError(const StationError& error);
QString unsavedQuestion();
} // namespace cardtext

} // namespace zelkora
