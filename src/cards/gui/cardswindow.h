#pragma once

#include "cards/cardregistry.h"
#include "util/error.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelkora {

// The RFID card window frmManageRFIDCards. Browse mode lists the registered cards in
// `cboFilterSelection` and shows the chosen one, read-only, with Delete; new-card mode takes a
// new card's badge type, number and names and saves them with `SaveRFIDCardOk`. The card list
// and the checks are CardListModel's and SaveRFIDCard's; this window keeps the modes.
// Enter in a field of a new card moves on to the next empty field (a card reader ends the number
// with Enter) and saves only once every field is filled; otherwise Save is its button alone.
class CardsWindow final : public QDialog {
    Q_OBJECT
public:
    // Design heights of the two modes, in twips, and the width of both.
    static constexpr int kBrowseHeight = 3380;
    static constexpr int kNewCardHeight = 2300;
    static constexpr int kWidth = 9045;

    explicit CardsWindow(QWidget* parent = nullptr);

    // The load step: type titles from the settings, the card list, then browse mode when there
    // are cards and new-card mode otherwise. Failures are shown; the window still opens.
    void load();

    bool newCardMode() const { return m_newCard; }
    bool changed() const { return m_changed; }
    // The design height of the mode shown, in twips.
    int modeHeight() const { return m_newCard ? kNewCardHeight : kBrowseHeight; }
    const CardListModel& cards() const { return m_list; }

    // Checks and stores the typed card; true when it was inserted. Failures are told.
    bool SaveRFIDCardOk();

    void reject() override;
    void done(int result) override;

public Q_SLOTS:
    void saveOrNew();
    void deleteCard();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterInField(QWidget* field);
    void enterBrowseMode(bool selectNewest);
    void enterNewCardMode();
    void SetRecordset(bool selectNewest);
    void showCard(int row);
    void clearFields();
    void lockFields(bool locked);
    void placeForMode();
    void focusField(CardField field);
    CardEntry entry() const;

    CardListModel m_list;
    QLabel* lblBadgeType;
    QComboBox* cboBadgeType;
    QLabel* lblRfCardID;
    QLineEdit* txtRFCardID;
    QLabel* lblLastName;
    QLineEdit* txtLastName;
    QLabel* lblFirstName;
    QLineEdit* txtFIrstName;
    QGroupBox* fraLocateRec;
    QComboBox* cboFilterSelection;
    QPushButton* cmdSaveNew;
    QPushButton* cmdDelete;
    QPushButton* cmdCancel;
    QLabel* pctFooter;

    int m_chosenType = -1;
    bool m_newCard = false;
    bool m_changed = false;
    bool m_tracking = true;
    QWidget* m_lastField = nullptr;
};

// Opens frmManageRFIDCards modally over `owner` (Utilities > RFID Card Management, behind the
// password) and returns once it has closed.
StationError OpenManageRFIDCards(QWidget* owner);

} // namespace zelkora
