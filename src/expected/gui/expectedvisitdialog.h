#pragma once

#include "db/expectedvisits.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace zelkora {

// One expected visit entered or changed by the desk: day and window (or the whole day), names,
// company, e-mail, label type, host, the two answers and notes. OK refuses a visit without a
// last name, with a window that ends before it begins or with an address that is no address.
class ExpectedVisitDialog final : public QDialog {
    Q_OBJECT
public:
    // `titles`: the seven label types' titles, in order.
    ExpectedVisitDialog(const db::ExpectedVisit& visit, const QStringList& titles,
                        QWidget* parent = nullptr);

    // The visit as entered; id, code and status as given.
    db::ExpectedVisit visit() const;
    // Why OK refuses what is entered now; empty when it accepts.
    QString refusal() const;

    void accept() override;

private:
    db::ExpectedVisit m_visit;
    QDateEdit* m_day;
    QCheckBox* m_wholeDay;
    QTimeEdit* m_from;
    QTimeEdit* m_to;
    QLineEdit* m_lastName;
    QLineEdit* m_firstName;
    QLineEdit* m_company;
    QLineEdit* m_email;
    QComboBox* m_labelType;
    QLineEdit* m_host;
    QLineEdit* m_hostEMail;
    QLineEdit* m_answer1;
    QLineEdit* m_answer2;
    QLineEdit* m_notes;
};

} // namespace zelkora
