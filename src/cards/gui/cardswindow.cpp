/*
 * Builds and runs a modal dialog that registers RFID cards. It switches between a browse mode,
 * which shows the card picked in the list read-only, and a new-card mode, which takes a badge
 * type, a card number and two names. The constructor lays out the widgets and wires their signals.
 * load() then fills the badge types and the list model and picks a mode. Edits are counted through
 * m_tracking and m_changed: code that fills the fields turns tracking off, so its own changes
 * never count as user edits.
 */
#include "cards/gui/cardswindow.h"

#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "settings/vraxsettings.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"
#include "windowkit/textfit.h"
#include "windowkit/windowparts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace zelkora {

namespace {

// Resource number that load() hands to SetResourcePicture for the footer picture.
constexpr int kFooterBitmap = 101;

// Sets the object name, the accessible name and the dense touch minimum height, then returns the
// same pointer so the call can wrap a new-expression.
template <typename W>
W* named(W* widget, const char* name, const QString& accessible) {
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleName(accessible);
    widget->setMinimumHeight(kDenseTouchHeight);
    return widget;
}

// Every button gets one dense touch height and a 110-pixel minimum width, so the button column
// keeps an even width.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    QPushButton* button = MakeTouchButton(parent, name, caption, {}, kDenseTouchHeight);
    button->setAutoDefault(true); // Enter presses the focused button
    button->setMinimumWidth(110);
    return button;
}

// setBuddy ties the label to its field, so a mnemonic in the caption moves the focus to that
// field.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// maxLength caps what can be typed; for example the card ID stops at 15 characters.
QLineEdit* makeLine(QWidget* parent, const char* name, const QString& accessible, int maxLength) {
    auto* edit = named(new QLineEdit(parent), name, accessible);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// m_list is a member rather than a heap object, so the filter combo's model lives exactly as long
// as the dialog.
CardsWindow::CardsWindow(QWidget* parent)
    : QDialog(parent)
    , m_list(this) {
    setObjectName(QStringLiteral("frmManageRFIDCards"));
    setWindowTitle(QStringLiteral("RF ID Card Registration"));
    setModal(true);

    cboBadgeType = named(new QComboBox(this), "cboBadgeType", QStringLiteral("Badge Type"));
    txtRFCardID = makeLine(this, "txtRFCardID", QStringLiteral("Card ID"), 15);
    txtLastName = makeLine(this, "txtLastName", QStringLiteral("Last Name"), 30);
    txtFIrstName = makeLine(this, "txtFIrstName", QStringLiteral("First Name"), 30);
    lblBadgeType = makeLabel(this, "lblBadgeType", QStringLiteral("Badge Type:"), cboBadgeType);
    lblRfCardID = makeLabel(this, "lblRfCardID", QStringLiteral("Card ID:"), txtRFCardID);
    lblLastName = makeLabel(this, "lblLastName", QStringLiteral("Last Name:"), txtLastName);
    lblFirstName = makeLabel(this, "lblFirstName", QStringLiteral("First Name:"), txtFIrstName);
    fraLocateRec = new QGroupBox(QStringLiteral("Locate Record"), this);
    fraLocateRec->setObjectName(QStringLiteral("fraLocateRec"));
    fraLocateRec->setAccessibleName(QStringLiteral("Locate Record"));
    cboFilterSelection =
        named(new QComboBox(fraLocateRec), "cboFilterSelection", QStringLiteral("Locate Record"));
    // The combo's rows are the model's rows, so a combo index can be passed straight to
    // m_list.card() in showCard and deleteCard.
    cboFilterSelection->setModel(&m_list);
    // A long title or name in a list must not squeeze the fields beside it.
    KeepComboWidth(cboBadgeType, 16);
    KeepComboWidth(cboFilterSelection, 24);
    KeepUsableWidth(txtRFCardID, 15);
    KeepUsableWidth(txtLastName, 16);
    KeepUsableWidth(txtFIrstName, 16);
    cmdSaveNew = makeButton(this, "cmdSaveNew", QStringLiteral("New"));
    cmdDelete = makeButton(this, "cmdDelete", QStringLiteral("Delete"));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("Cancel"));
    pctFooter =
        MakeFooterPicture(this, "pctFooter", QStringLiteral("Footer"), FooterStyle::Picture);

    // Two label and field pairs per row; the stretch on columns 1 and 3 gives extra width to the
    // fields, not to the labels.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->addWidget(lblBadgeType, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(cboBadgeType, 0, 1);
    fields->addWidget(lblRfCardID, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(txtRFCardID, 0, 3);
    fields->addWidget(lblLastName, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(txtLastName, 1, 1);
    fields->addWidget(lblFirstName, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(txtFIrstName, 1, 3);
    auto* locate = new QVBoxLayout(fraLocateRec);
    locate->addWidget(cboFilterSelection);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(fraLocateRec);
    left->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdSaveNew);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(buttons);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(10, 10, 10, 6);
    window->addLayout(body, 1);
    window->addWidget(pctFooter);
    window->setSizeConstraint(QLayout::SetMinimumSize);

    setTabOrder(cboBadgeType, txtRFCardID);
    setTabOrder(txtRFCardID, txtLastName);
    setTabOrder(txtLastName, txtFIrstName);
    setTabOrder(txtFIrstName, cboFilterSelection);
    setTabOrder(cboFilterSelection, cmdSaveNew);
    setTabOrder(cmdSaveNew, cmdDelete);
    setTabOrder(cmdDelete, cmdCancel);

    // A text change counts as an edit only while m_tracking is set; showCard and clearFields clear
    // it while they fill the fields.
    for (QLineEdit* edit : {txtRFCardID, txtLastName, txtFIrstName}) {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (m_tracking)
                m_changed = true;
        });
    }
    // m_chosenType holds the user's badge choice, which entry() saves. Picking the index already
    // held sets no change. While tracking is off nothing is copied, so a type shown by showCard
    // never reaches m_chosenType.
    connect(cboBadgeType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_tracking)
            return;
        if (index != m_chosenType)
            m_changed = true;
        m_chosenType = index;
    });
    // Picking a listed card shows it, and a row of -1 only disables Delete. SetRecordset blocks
    // this signal while it reloads.
    connect(cboFilterSelection, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!m_tracking)
            return;
        if (row < 0)
            cmdDelete->setEnabled(false);
        else
            showCard(row);
    });
    // Only the four entry fields are watched, not the filter combo or the buttons.
    for (QWidget* field : {static_cast<QWidget*>(cboBadgeType), static_cast<QWidget*>(txtRFCardID),
                           static_cast<QWidget*>(txtLastName), static_cast<QWidget*>(txtFIrstName)})
        field->installEventFilter(this);
    connect(cmdSaveNew, &QPushButton::clicked, this, &CardsWindow::saveOrNew);
    connect(cmdDelete, &QPushButton::clicked, this, &CardsWindow::deleteCard);
    connect(cmdCancel, &QPushButton::clicked, this, &CardsWindow::cancel);
}

bool CardsWindow::eventFilter(QObject* watched, QEvent* event) {
    // The field that took the focus is kept so that saveOrNew can put the focus back after a
    // failed save.
    if (event->type() == QEvent::FocusIn)
        m_lastField = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && m_newCard) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Masking off KeypadModifier lets the keypad Enter count too; Enter held with Shift, Ctrl
        // or another modifier is passed on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            enterInField(qobject_cast<QWidget*>(watched));
            return true; // never the dialog's default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A card reader types the number followed by Enter, so Enter in a field only moves on to the next
// field still empty; once every field holds something, Enter is the same as pressing Save.
void CardsWindow::enterInField(QWidget* field) {
    const std::array<QWidget*, 4> order = {cboBadgeType, txtRFCardID, txtLastName, txtFIrstName};
    const auto empty = [this](QWidget* widget) {
        // The badge combo is empty while nothing is chosen (index -1); the three other entries are
        // line edits.
        if (widget == cboBadgeType)
            return cboBadgeType->currentIndex() < 0;
        return static_cast<QLineEdit*>(widget)->text().isEmpty();
    };
    const auto at = std::find(order.begin(), order.end(), field);
    // The search starts after the field where Enter was pressed and wraps around. For example,
    // Enter in txtLastName (index 2) checks txtFIrstName, then cboBadgeType, txtRFCardID and
    // txtLastName itself. A widget outside the array starts the search at cboBadgeType.
    const std::size_t start = at == order.end() ? 0 : std::size_t(at - order.begin()) + 1;
    for (std::size_t step = 0; step < order.size(); ++step) {
        QWidget* next = order[(start + step) % order.size()];
        if (empty(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // click() emits clicked, so this runs saveOrNew just as a real press would.
    cmdSaveNew->click();
}

// Must run after construction and before exec(); OpenManageRFIDCards calls it in that order.
void CardsWindow::load() {
    LoadCaptions(this);
    SetResourcePicture(pctFooter, kFooterBitmap);
    // Tracking is turned on before the list loads, because SetRecordset fills the fields through
    // showCard only while it is set.
    m_tracking = true;
    cVRAXSettings settings;
    // A settings read failure is only logged, and loading goes on.
    if (const StationError error = settings.LoadValues(); error.isError())
        WriteLog(QStringLiteral("Card window: the settings could not be read: ") +
                 error.description);
    {
        // The combo's signals are blocked while it is refilled, so clearing it and adding items
        // never reach the index handler.
        const QSignalBlocker blocker(cboBadgeType);
        cboBadgeType->clear();
        // Item n carries data n-1, so the combo index equals the label type id that showCard
        // selects; type id 0 is the first title.
        for (int n = 1; n <= cVRAXSettings::kLabelTypeCount; ++n)
            cboBadgeType->addItem(settings.LabelTitle(n), n - 1);
        cboBadgeType->setCurrentIndex(-1);
    }
    m_chosenType = -1;
    m_changed = false;
    SetRecordset(false);
    if (m_list.rowCount() > 0)
        enterBrowseMode(false);
    else
        enterNewCardMode();
}

// Reloads m_list, then selects the newest card when asked and when the model reports one,
// otherwise the first row; an empty list clears the fields.
void CardsWindow::SetRecordset(bool selectNewest) {
    int newest = -1;
    StationError error;
    {
        // The reset to -1 happens with signals blocked, so the handler neither disables Delete nor
        // shows a card in the middle of the reload.
        const QSignalBlocker blocker(cboFilterSelection);
        error = m_list.SetRecordset(&newest);
        cboFilterSelection->setCurrentIndex(-1);
    }
    // On a load error the message is shown and the selection stays at -1; the fields keep what
    // they held.
    if (error.isError()) {
        ShowMessage(cardtext::listError(error), MsgOk, {}, true);
        return;
    }
    if (m_list.rowCount() == 0) {
        clearFields();
        return;
    }
    // With selectNewest true and newest 4, row 4 is chosen; if the model left newest at -1, row 0
    // is chosen.
    const int row = selectNewest && newest >= 0 ? newest : 0;
    {
        const QSignalBlocker blocker(cboFilterSelection);
        cboFilterSelection->setCurrentIndex(row);
    }
    // The row was selected with signals blocked, so the card is shown here, and only while
    // tracking is on.
    if (m_tracking)
        showCard(row);
}

void CardsWindow::showCard(int row) {
    const RfidCard* card = m_list.card(row);
    // A row the model has no card for changes nothing.
    if (!card)
        return;
    m_tracking = false;
    // A stored type id outside the loaded titles, such as 7 when only 5 titles exist, shows no
    // type.
    cboBadgeType->setCurrentIndex(
        card->labelTypeId >= 0 && card->labelTypeId < cboBadgeType->count() ? card->labelTypeId
                                                                            : -1);
    txtRFCardID->setText(card->cardId);
    txtLastName->setText(card->lastName);
    txtFIrstName->setText(card->firstName);
    cmdDelete->setEnabled(true);
    m_tracking = true;
}

void CardsWindow::clearFields() {
    m_tracking = false;
    txtRFCardID->clear();
    txtLastName->clear();
    txtFIrstName->clear();
    // m_chosenType is reset by hand because the index handler is silent while tracking is off.
    cboBadgeType->setCurrentIndex(-1);
    m_chosenType = -1;
    m_tracking = true;
    cmdDelete->setEnabled(false);
}

// Locking gives browse mode: the entries are read-only, the badge combo is disabled and the button
// reads New. Unlocking gives new-card mode. Either way m_changed is reset and m_newCard is set to
// match.
void CardsWindow::lockFields(bool locked) {
    for (QLineEdit* edit : {txtRFCardID, txtLastName, txtFIrstName})
        edit->setReadOnly(locked);
    cboBadgeType->setEnabled(!locked);
    m_changed = false;
    m_newCard = !locked;
    cmdSaveNew->setText(locked ? QStringLiteral("New") : QStringLiteral("Save"));
    cmdSaveNew->setAccessibleName(cmdSaveNew->text());
}

void CardsWindow::placeForMode() {
    fraLocateRec->setVisible(!m_newCard);
    // Activating the layout after the group is shown or hidden updates the sizes before
    // PlaceWindow uses the height from modeHeight().
    if (layout())
        layout()->activate();
    PlaceWindow(this, kWidth, modeHeight());
}

void CardsWindow::enterBrowseMode(bool selectNewest) {
    // m_newCard is set before placeForMode because the group's visibility and modeHeight() read
    // it; lockFields would only set it afterwards.
    m_newCard = false;
    placeForMode();
    lockFields(true);
    SetRecordset(selectNewest);
    setWindowTitle(QStringLiteral("RFID Card Management"));
}

void CardsWindow::enterNewCardMode() {
    m_newCard = true;
    placeForMode();
    // The fields are cleared with tracking off and lockFields then resets m_changed, so a new card
    // starts unchanged.
    clearFields();
    lockFields(false);
    // This runs with tracking on, so the filter handler sees row -1 and disables Delete.
    cboFilterSelection->setCurrentIndex(-1);
    // load() runs before the dialog is shown, so at that point the combo is hidden and this focus
    // call is skipped.
    if (cboBadgeType->isVisible())
        cboBadgeType->setFocus();
    setWindowTitle(QStringLiteral("New RFID Card"));
}

CardEntry CardsWindow::entry() const {
    // The badge type comes from m_chosenType, not from the combo, so a type that showCard only
    // displayed is never part of the entry.
    return {m_chosenType, txtRFCardID->text(), txtLastName->text(), txtFIrstName->text()};
}

void CardsWindow::focusField(CardField field) {
    // Any CardField other than the first three selects the first-name field.
    QWidget* target = field == CardField::BadgeType  ? static_cast<QWidget*>(cboBadgeType)
                      : field == CardField::CardId   ? static_cast<QWidget*>(txtRFCardID)
                      : field == CardField::LastName ? static_cast<QWidget*>(txtLastName)
                                                     : static_cast<QWidget*>(txtFIrstName);
    target->setFocus();
    // m_lastField is updated here too, so the focus restore in saveOrNew lands on this field.
    m_lastField = target;
}

bool CardsWindow::SaveRFIDCardOk() {
    const SaveCardOutcome outcome = SaveRFIDCard(entry());
    // Only Inserted returns true. Each other outcome is shown as a message, and Invalid and
    // Duplicate also move the focus to the field to correct.
    switch (outcome.kind) {
    case SaveCardOutcome::Kind::Inserted:
        return true;
    case SaveCardOutcome::Kind::Invalid:
        ShowMessage(cardtext::missingData(outcome.problem), MsgOk | MsgExclamation,
                    QStringLiteral("Missing Data"), true);
        focusField(outcome.problem.focus);
        return false;
    case SaveCardOutcome::Kind::Duplicate:
        ShowMessage(cardtext::duplicate(), MsgOk | MsgExclamation, QStringLiteral("Data Error"),
                    true);
        focusField(CardField::CardId);
        return false;
    case SaveCardOutcome::Kind::Failed:
        ShowMessage(cardtext::saveError(outcome.error), MsgOk, {}, true);
        return false;
    }
    return false;
}

void CardsWindow::saveOrNew() {
    // In browse mode the button reads New and only switches mode. In new-card mode it saves and,
    // on success, goes back to browse mode with the newest card selected.
    if (!m_newCard) {
        enterNewCardMode();
        return;
    }
    if (!SaveRFIDCardOk()) {
        if (m_lastField)
            m_lastField->setFocus();
        return;
    }
    enterBrowseMode(true);
    lockFields(true);
    // Delete is enabled only when the reloaded list has rows.
    cmdDelete->setEnabled(m_list.rowCount() > 0);
}

void CardsWindow::deleteCard() {
    // The selected row is looked up; when card() gives no card, nothing happens.
    const RfidCard* card = m_list.card(cboFilterSelection->currentIndex());
    if (!card)
        return;
    if (ShowMessage(cardtext::deleteQuestion(*card), MsgYesNo | MsgExclamation,
                    QStringLiteral("Confirmation"), true) != AnswerYes)
        return;
    // The row is deleted by the card's predListId.
    if (const StationError error = DeleteRFIDCard(card->predListId); error.isError()) {
        ShowMessage(cardtext::deleteError(error), MsgOk, {}, true);
        return;
    }
    // The reload selects the first row again, or clears the fields when the list is now empty.
    SetRecordset(false);
}

void CardsWindow::cancel() {
    // Cancel leaves new-card mode for browse mode; only in browse mode does it close the window.
    if (m_newCard)
        enterBrowseMode(false);
    else
        close();
}

void CardsWindow::reject() {
    // When there are unsaved edits, Cancel keeps the window open, Yes closes it only after a
    // successful save, and No discards the edits.
    if (m_changed) {
        const int answer = ShowMessage(cardtext::unsavedQuestion(), MsgYesNoCancel | MsgExclamation,
                                       QStringLiteral("Confirmation"), true);
        if (answer == AnswerCancel)
            return;
        if (answer == AnswerYes && !SaveRFIDCardOk())
            return;
    }
    QDialog::reject();
}

void CardsWindow::done(int result) {
    // Every way the dialog ends passes through done(), so the window position is stored on each
    // close.
    StoreFormPosition(this);
    QDialog::done(result);
}

// Always returns no error, because failures inside the window are shown there.
StationError OpenManageRFIDCards(QWidget* owner) {
    CardsWindow window(owner);
    window.load();
    window.exec();
    return {};
}

} // namespace zelkora
