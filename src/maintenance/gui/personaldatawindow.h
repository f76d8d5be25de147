#pragma once

#include "maintenance/personaldata.h"
#include "util/error.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelkora {

// frmPersonalData, behind the administrator password (Utilities > Personal Data): finds one
// person's visits by name and card number with their registered cards and pictures, lists each
// visit and card as a row with a tick (ticked: the rows FindPerson takes for the person's), and
// exports or erases the ticked rows, erasing after a question that counts them and a typed
// confirmation. The work is maintenance::FindPerson, ExportPerson and ErasePerson; this window
// asks and tells.
class PersonalDataWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PersonalDataWindow(QWidget* parent = nullptr);

    const maintenance::PersonRecords& found() const { return m_found; }

public Q_SLOTS:
    void find();
    void exportRecords();
    void eraseRecords();
    void tickAll();
    void tickNone();

private:
    void showFound();
    void showTicks();
    void tickEvery(bool ticked);
    void ticked(QTreeWidgetItem* item, int column);

    QLineEdit* m_name = nullptr;
    QLineEdit* m_card = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_erase = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_tickNone = nullptr;
    maintenance::PersonRecords m_found;
};

// Opens frmPersonalData modally over `owner` and returns once it has closed.
StationError OpenPersonalData(QWidget* owner);

} // namespace zelkora
