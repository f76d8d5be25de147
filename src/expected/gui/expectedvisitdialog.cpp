/*
 * Edits one expected visit in a two-column form. The constructor copies the visit and fills the
 * widgets from it. visit() reads the widgets back over that copy, so fields the form does not
 * show, such as id, code and status, pass through unchanged. refusal() checks what visit()
 * returns. accept() shows the refusal and keeps the dialog open, so exec() reports Accepted only
 * for input that passed every check.
 */
#include "expected/gui/expectedvisitdialog.h"

#include "expected/expectedimport.h"
#include "foundation/message.h"
#include "windowkit/windowparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// setMaxLength caps typing at the size given by the caller, which is the stored field size for
// names, answers and notes.
QLineEdit* makeLine(QWidget* parent, const char* name, const QString& text, int length) {
    auto* line = new QLineEdit(text, parent);
    line->setObjectName(QLatin1String(name));
    line->setMaxLength(length);
    return line;
}

} // namespace

ExpectedVisitDialog::ExpectedVisitDialog(const db::ExpectedVisit& visit, const QStringList& titles,
                                         QWidget* parent)
    : QDialog(parent)
    , m_visit(visit) {
    setObjectName(QStringLiteral("frmExpectedVisit"));
    // An id above zero means a stored visit; the window passes a fresh visit when adding.
    setWindowTitle(visit.id > 0 ? QStringLiteral("Edit Expected Visitor")
                                : QStringLiteral("Add Expected Visitor"));
    auto* form = new QFormLayout;
    QLabel* instruction = MakeInstruction(
        this, QStringLiteral("Type when the visitor is expected and who they are, then OK; "
                             "Cancel leaves the list as it was."));

    m_day = new QDateEdit(visit.day, this);
    m_day->setObjectName(QStringLiteral("dtpDay"));
    m_day->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date:"), m_day);

    m_wholeDay = new QCheckBox(QStringLiteral("Whole day"), this);
    m_wholeDay->setObjectName(QStringLiteral("chkWholeDay"));
    // A visit without times shows 9:00 and 17:00 as starting values; they are stored only if Whole
    // day is unchecked on OK.
    m_from = new QTimeEdit(visit.from.isValid() ? visit.from : QTime(9, 0), this);
    m_from->setObjectName(QStringLiteral("tmeFrom"));
    m_to = new QTimeEdit(visit.to.isValid() ? visit.to : QTime(17, 0), this);
    m_to->setObjectName(QStringLiteral("tmeTo"));
    // The box is checked only when both times are missing. A visit with just one time shows the
    // box unchecked and the other time at its default. For example, from 10:00 with no end shows
    // 17:00 as the end, and OK stores 17:00.
    m_wholeDay->setChecked(!visit.from.isValid() && !visit.to.isValid());
    auto* hours = new QHBoxLayout;
    hours->addWidget(m_wholeDay);
    hours->addWidget(m_from);
    hours->addWidget(m_to);
    form->addRow(QStringLiteral("Expected:"), hours);
    auto syncWindow = [this](bool whole) {
        m_from->setEnabled(!whole);
        m_to->setEnabled(!whole);
    };
    connect(m_wholeDay, &QCheckBox::toggled, this, syncWindow);
    // setChecked ran before the connection, so its toggle never reached syncWindow; this call
    // enables or disables the times for the starting state.
    syncWindow(m_wholeDay->isChecked());

    m_lastName = makeLine(this, "txtLastName", visit.lastName, db::kExpectedNameSize);
    m_firstName = makeLine(this, "txtFirstName", visit.firstName, db::kExpectedNameSize);
    m_company = makeLine(this, "txtCompany", visit.company, db::kExpectedNameSize);
    m_email = makeLine(this, "txtEMail", visit.email, 254);
    form->addRow(QStringLiteral("Last name:"), m_lastName);
    form->addRow(QStringLiteral("First name:"), m_firstName);
    form->addRow(QStringLiteral("Company:"), m_company);
    form->addRow(QStringLiteral("E-mail:"), m_email);
    // Who comes in one column, what the visit is in the other: a 1024 x 768 screen has room
    // for the rows at their touch height only so.
    QFormLayout* visitor = form;
    // `visitor` keeps the first column; `form` now collects the second, which holds what the visit
    // is.
    form = new QFormLayout;

    m_labelType = new QComboBox(this);
    m_labelType->setObjectName(QStringLiteral("cmbLabelType"));
    // Item i stands for label index i; an empty title is shown as "Label 1" to "Label 7" by
    // position.
    for (int i = 0; i < titles.size(); ++i)
        m_labelType->addItem(titles.at(i).isEmpty() ? QStringLiteral("Label %1").arg(i + 1)
                                                    : titles.at(i));
    m_labelType->setCurrentIndex(visit.labelIndex);
    form->addRow(QStringLiteral("Label type:"), m_labelType);

    m_host = makeLine(this, "txtHost", visit.hostName, 100);
    m_hostEMail = makeLine(this, "txtHostEMail", visit.hostEMail, 254);
    m_answer1 = makeLine(this, "txtAnswer1", visit.answer1, db::kExpectedNameSize);
    m_answer2 = makeLine(this, "txtAnswer2", visit.answer2, db::kExpectedNameSize);
    m_notes = makeLine(this, "txtNotes", visit.notes, db::kExpectedNotesSize);
    form->addRow(QStringLiteral("Host:"), m_host);
    form->addRow(QStringLiteral("Host's e-mail:"), m_hostEMail);
    form->addRow(QStringLiteral("Answer 1:"), m_answer1);
    form->addRow(QStringLiteral("Answer 2:"), m_answer2);
    form->addRow(QStringLiteral("Notes:"), m_notes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExpectedVisitDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExpectedVisitDialog::reject);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    columns->addLayout(visitor, 1);
    columns->addLayout(form, 1);
    auto* window = new QVBoxLayout(this);
    window->addWidget(instruction);
    window->addLayout(columns);
    window->addStretch(1);
    window->addWidget(buttons);
    m_lastName->setFocus();
}

db::ExpectedVisit ExpectedVisitDialog::visit() const {
    // Starts from the given visit so that id, code, status and everything else the form lacks
    // carry over.
    db::ExpectedVisit v = m_visit;
    v.day = m_day->date();
    // A whole-day visit is stored as two invalid times, the same form the constructor reads as
    // whole day.
    const bool whole = m_wholeDay->isChecked();
    v.from = whole ? QTime() : m_from->time();
    v.to = whole ? QTime() : m_to->time();
    v.lastName = m_lastName->text().trimmed();
    v.firstName = m_firstName->text().trimmed();
    v.company = m_company->text().trimmed();
    v.email = m_email->text().trimmed();
    // currentIndex is -1 when the combo has nothing selected, for example with no titles given;
    // that is stored as label index 0.
    v.labelIndex = std::max(0, m_labelType->currentIndex());
    // A host typed by hand is no longer the directory's row it may have been.
    if (m_host->text().trimmed() != m_visit.hostName)
        v.hostId = QVariant();
    v.hostName = m_host->text().trimmed();
    v.hostEMail = m_hostEMail->text().trimmed();
    v.answer1 = m_answer1->text().trimmed();
    v.answer2 = m_answer2->text().trimmed();
    v.notes = m_notes->text().trimmed();
    return v;
}

QString ExpectedVisitDialog::refusal() const {
    // Reads the widgets anew, so the answer follows what is entered at the moment of the call.
    const db::ExpectedVisit v = visit();
    if (v.lastName.isEmpty())
        return QStringLiteral("Please enter the visitor's last name.");
    // Checked only when both times exist, so a whole day passes. Equal times are refused too:
    // 10:00 to 10:00.
    if (v.from.isValid() && v.to.isValid() && v.to <= v.from)
        return QStringLiteral("The visit's window ends before it begins.");
    if (!v.email.isEmpty() && !expected::LooksLikeEMail(v.email))
        return QStringLiteral("\"%1\" is no e-mail address.").arg(v.email);
    if (!v.hostEMail.isEmpty() && !expected::LooksLikeEMail(v.hostEMail))
        return QStringLiteral("\"%1\" is no e-mail address.").arg(v.hostEMail);
    return {};
}

void ExpectedVisitDialog::accept() {
    // On a refusal QDialog::accept is skipped, so the dialog stays open with the input as typed.
    if (const QString why = refusal(); !why.isEmpty()) {
        ShowMessage(why, MsgOk | MsgExclamation, windowTitle(), true);
        return;
    }
    QDialog::accept();
}

} // namespace zelkora
