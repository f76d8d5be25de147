#pragma once

#include "maintenance/personaldata.h"
#include "util/error.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zelkora {

// frmPersonalData, behind the administrator password (Utilities > Personal Data): finds one
// person's visits by name and card number with their registered cards and pictures, exports them
// into a chosen folder, and erases them after a typed confirmation. The work is
// maintenance::FindPerson, ExportPerson and ErasePerson; this window asks and tells.
class PersonalDataWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PersonalDataWindow(QWidget* parent = nullptr);

    const maintenance::PersonRecords& found() const { return m_found; }

public Q_SLOTS:
    void find();
    void exportRecords();
    void eraseRecords();

private:
    void showFound();

    QLineEdit* m_name = nullptr;
    QLineEdit* m_card = nullptr;
    QTableWidget* m_visits = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_erase = nullptr;
    maintenance::PersonRecords m_found;
};

// Opens frmPersonalData modally over `owner` and returns once it has closed.
StationError OpenPersonalData(QWidget* owner);

} // namespace zelkora
