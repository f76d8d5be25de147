/*
 * Walks a person through a three-step first-day set-up: the company's name and welcome lines, one
 * printer, and the label types' titles. It edits the same DefaultsEditModel that Default Settings
 * uses and saves it once, at the end. The stacked widget's page index is the current step, and it
 * also indexes kSteps and the per-step skip flags, so the pages must be added in step order. Back,
 * Skip and Next move between pages; Skip and Next set or clear the step's skip flag. Finish, or
 * Skip on the last step, calls store, which copies only the unskipped steps into the model and
 * saves it. Any failure stays in the window as a problem line.
 */
#include "settings/gui/firstdaywindow.h"

#include "foundation/log.h"
#include "windowkit/windowparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelkora {

namespace {

struct StepText {
    const char* heading;
    const char* instruction;
};

// What each step asks, shown inside the window above its fields.
constexpr StepText kSteps[FirstDayWindow::kStepCount] = {
    {"Step 1 of 3: Your company",
     "Type your company's name as reports and badges show it, and the two welcome lines the home "
     "screen shows above the buttons (the second line is usually the company's name)."},
    {"Step 2 of 3: The printer",
     "Choose the printer for badges and reports. Every label type that has no printer yet prints "
     "its badges there; Default Settings can give a label type a printer of its own later."},
    {"Step 3 of 3: The label types",
     "Type the title of each kind of visitor the home screen offers as a button, for example "
     "Visitor, Contractor or Delivery. Default Settings holds everything else about each type."},
};

// The object names given here are the model's control names (txtSchoolName, txtWelcomeLine1, ...),
// matching what load reads and store writes.
QLineEdit* makeLine(QWidget* parent, const QString& name, const QString& accessible) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setAccessibleName(accessible);
    line->setMinimumHeight(kTouchHeight);
    return line;
}

} // namespace

FirstDayWindow::FirstDayWindow(DefaultsWindowServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("frmFirstDay"));
    setWindowTitle(QStringLiteral("First Day"));
    setAccessibleName(QStringLiteral("First day set-up"));
    setModal(true);
    // An empty environment falls back to the station's own printers and scanner.
    if (!m_services.environment)
        m_services.environment = StationDefaultsEnvironment;

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblStep"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    m_heading->setFont(headingFont);
    m_instruction = new QLabel(this);
    m_instruction->setObjectName(QStringLiteral("lblInstruction"));
    m_instruction->setWordWrap(true);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setWordWrap(true);
    // Plain text, so an error description is shown exactly as written, even if it holds markup.
    m_problem->setTextFormat(Qt::PlainText);

    m_pages = new QStackedWidget(this);
    auto* company = new QWidget(m_pages);
    auto* companyForm = new QFormLayout(company);
    m_company = makeLine(company, QStringLiteral("txtSchoolName"), QStringLiteral("Company name"));
    m_welcome1 =
        makeLine(company, QStringLiteral("txtWelcomeLine1"), QStringLiteral("Welcome line 1"));
    m_welcome2 =
        makeLine(company, QStringLiteral("txtWelcomeLine2"), QStringLiteral("Welcome line 2"));
    companyForm->addRow(QStringLiteral("Company Name:"), m_company);
    companyForm->addRow(QStringLiteral("Welcome Line 1:"), m_welcome1);
    companyForm->addRow(QStringLiteral("Welcome Line 2:"), m_welcome2);
    m_pages->addWidget(company);

    auto* printer = new QWidget(m_pages);
    auto* printerForm = new QFormLayout(printer);
    m_printer = new QComboBox(printer);
    m_printer->setObjectName(QStringLiteral("cmbPrinter"));
    m_printer->setAccessibleName(QStringLiteral("Printer for badges and reports"));
    m_printer->setMinimumHeight(kTouchHeight);
    // The placeholder shows while no printer is chosen (index -1), which is also the case when the
    // list is empty.
    m_printer->setPlaceholderText(DefaultsEditModel::kNoPrinterSelected);
    printerForm->addRow(QStringLiteral("Printer:"), m_printer);
    m_noPrinter = new QLabel(
        QStringLiteral("No printer is installed yet. Skip this step and choose the printer in "
                       "Default Settings once its queue is set up."),
        printer);
    m_noPrinter->setObjectName(QStringLiteral("lblNoPrinter"));
    m_noPrinter->setWordWrap(true);
    printerForm->addRow(m_noPrinter);
    m_pages->addWidget(printer);

    auto* types = new QWidget(m_pages);
    auto* typesGrid = new QGridLayout(types);
    // One row per label type. Row i holds type i+1, named txtTitle1, txtTitle2 and so on.
    for (int i = 0; i < DefaultsEditModel::kTypeCount; ++i) {
        const QString number = QString::number(i + 1);
        QLineEdit* title = makeLine(types, QStringLiteral("txtTitle") + number,
                                    QStringLiteral("Title of label type ") + number);
        m_titles.at(static_cast<std::size_t>(i)) = title;
        typesGrid->addWidget(new QLabel(QStringLiteral("Label Type ") + number + u':', types), i,
                             0);
        typesGrid->addWidget(title, i, 1);
    }
    m_pages->addWidget(types);

    m_back = MakeTouchButton(this, "cmdBack", QStringLiteral("< Back"));
    m_skip = MakeTouchButton(this, "cmdSkip", QStringLiteral("Skip"),
                             QStringLiteral("Skip this step, leaving its settings as they are"));
    m_next = MakeTouchButton(this, "cmdNext", QStringLiteral("Next >"));
    QPushButton* cancel = MakeTouchButton(this, "cmdCancel", QStringLiteral("Cancel"),
                                          QStringLiteral("Cancel: store nothing"));
    // With auto-default off on every button and Next made the default, Enter always presses Next
    // (or Finish), whichever button has focus.
    for (QPushButton* button : {m_back, m_skip, m_next, cancel}) {
        button->setMinimumWidth(kTouchButtonWidth);
        button->setAutoDefault(false);
    }
    m_next->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_next);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(16, 16, 16, 12);
    window->setSpacing(12);
    window->addWidget(m_heading);
    window->addWidget(m_instruction);
    window->addWidget(m_pages, 1);
    window->addWidget(m_problem);
    window->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &FirstDayWindow::back);
    connect(m_skip, &QPushButton::clicked, this, &FirstDayWindow::skip);
    connect(m_next, &QPushButton::clicked, this, &FirstDayWindow::next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called here so the window has a heading before load runs; load shows the first step again.
    showStep(CompanyStep);
}

// Builds a fresh model from the environment on each call, so any edits from an earlier load are
// dropped. The model must be opened before any control is read. The printer list and choice come
// from the report printer control. Titles are read with one-based type numbers, and all skip flags
// are cleared.
StationError FirstDayWindow::load() {
    m_model = DefaultsEditModel(m_services.environment());
    if (const StationError error = m_model.open(); error.isError())
        return error;
    m_company->setText(m_model.control(QStringLiteral("txtSchoolName")).text);
    m_welcome1->setText(m_model.control(QStringLiteral("txtWelcomeLine1")).text);
    m_welcome2->setText(m_model.control(QStringLiteral("txtWelcomeLine2")).text);
    const ControlState& report = m_model.control(QStringLiteral("cmbReportPrinter"));
    m_printer->clear();
    m_printer->addItems(report.items);
    m_printer->setCurrentIndex(report.index);
    m_noPrinter->setVisible(report.items.isEmpty());
    for (int i = 0; i < DefaultsEditModel::kTypeCount; ++i)
        m_titles.at(static_cast<std::size_t>(i))->setText(m_model.settings().LabelTitle(i + 1));
    m_skipped.fill(false);
    showStep(CompanyStep);
    return {};
}

int FirstDayWindow::step() const {
    return m_pages->currentIndex();
}

// Focus goes to the first widget after the page in the focus chain, which is the first field
// created on that page. On the company page that is the company name box; on the label-type page,
// the first title.
void FirstDayWindow::showStep(int step) {
    m_pages->setCurrentIndex(step);
    const StepText& text = kSteps[step];
    m_heading->setText(QLatin1String(text.heading));
    m_instruction->setText(QLatin1String(text.instruction));
    m_back->setEnabled(step > CompanyStep);
    m_next->setText(step == LabelTypesStep ? QStringLiteral("Finish") : QStringLiteral("Next >"));
    m_problem->clear();
    if (QWidget* first = m_pages->currentWidget()->nextInFocusChain())
        first->setFocus();
}

void FirstDayWindow::back() {
    if (step() > CompanyStep)
        showStep(step() - 1);
}

// Skipping the last step ends the guide like Finish but leaves the titles untouched. For example,
// Skip on step 2 means store leaves every printer as it was.
void FirstDayWindow::skip() {
    m_skipped.at(static_cast<std::size_t>(step())) = true;
    if (step() == LabelTypesStep) {
        if (store())
            accept();
        return;
    }
    showStep(step() + 1);
}

// Clears the flag, so a step skipped earlier and then revisited with Back counts again once Next
// is pressed.
void FirstDayWindow::next() {
    m_skipped.at(static_cast<std::size_t>(step())) = false;
    if (step() < LabelTypesStep) {
        showStep(step() + 1);
        return;
    }
    if (store())
        accept();
}

// Returns false and leaves the dialog open when the model refuses a label type or the save fails;
// the reason is shown in the problem line. The edits already handed to the model stay in it.
bool FirstDayWindow::store() {
    if (!skipped(CompanyStep)) {
        m_model.setText(QStringLiteral("txtSchoolName"), m_company->text().trimmed());
        m_model.setText(QStringLiteral("txtWelcomeLine1"), m_welcome1->text().trimmed());
        m_model.setText(QStringLiteral("txtWelcomeLine2"), m_welcome2->text().trimmed());
    }
    const QString labelPrinter = QStringLiteral("cmbLabelPrinter");
    // -1 when the step was skipped, and also when no printer is chosen, for example when none is
    // installed. In both cases no printer is touched.
    const int chosenPrinter = skipped(PrinterStep) ? -1 : m_printer->currentIndex();
    if (chosenPrinter >= 0)
        m_model.choose(QStringLiteral("cmbReportPrinter"), chosenPrinter);
    // The model edits one label type at a time, as Default Settings shows them.
    for (int i = 0; i < DefaultsEditModel::kTypeCount; ++i) {
        // The model may refuse to leave the type it is on when that type lacks a logout time.
        // currentType() then still names the refused type, and that is the number reported.
        if (!m_model.switchLabelType(i)) {
            m_problem->setText(QStringLiteral("Label type %1: ").arg(m_model.currentType() + 1) +
                               DefaultsEditModel::kNeedLogoutTime +
                               QStringLiteral(" Choose it in Default Settings, or Skip."));
            return false;
        }
        // The chosen printer becomes a type's label printer only when the type has none yet, as
        // step 2's text promises. A type with its own printer keeps it.
        if (chosenPrinter >= 0 && m_model.control(labelPrinter).index < 0)
            m_model.choose(labelPrinter, chosenPrinter);
        // "txtTitle" is the shown type's title control, so each pass writes the title of the type
        // just switched to.
        if (!skipped(LabelTypesStep))
            m_model.setText(QStringLiteral("txtTitle"),
                            m_titles.at(static_cast<std::size_t>(i))->text().trimmed());
    }
    const DefaultsEditModel::SaveOutcome outcome = m_model.save();
    if (outcome.error.isError()) {
        m_problem->setText(QStringLiteral("The settings were not saved: ") +
                           outcome.error.description);
        return false;
    }
    // A save the model's check rejects is told with the same logout-time text, naming the type the
    // model is on after the loop.
    if (!outcome.checkPassed) {
        m_problem->setText(QStringLiteral("Label type %1: ").arg(m_model.currentType() + 1) +
                           DefaultsEditModel::kNeedLogoutTime +
                           QStringLiteral(" Choose it in Default Settings, or Skip."));
        return false;
    }
    WriteLog(QStringLiteral("First day settings saved."));
    return true;
}

// Runs modally only after a successful load. The dialog's result is not returned, so Finish and
// Cancel both return no error.
StationError RunFirstDayGuide(QWidget* owner, DefaultsWindowServices services) {
    FirstDayWindow window(std::move(services), owner);
    if (const StationError error = window.load(); error.isError())
        return error;
    window.exec();
    return {};
}

} // namespace zelkora
