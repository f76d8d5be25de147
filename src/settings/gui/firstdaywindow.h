#pragma once

#include "settings/defaultsmodel.h"
#include "settings/gui/defaultswindow.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zelkora {

// The first day's guide "frmFirstDay": after the first administrator set the station's own
// password, three steps through what every site changes before the first visitor: the company's
// name and the home screen's welcome lines, the printer, and the label types' titles. It edits
// the same settings model as Default Settings, so each value means what it means there. Each
// step says inside the window what to do (a kiosk may show no titles); Skip leaves a step's
// settings as they were, Cancel stores nothing, Finish stores what the steps hold.
class FirstDayWindow final : public QDialog {
    Q_OBJECT
public:
    enum Step { CompanyStep, PrinterStep, LabelTypesStep, kStepCount };

    explicit FirstDayWindow(DefaultsWindowServices services = {}, QWidget* parent = nullptr);

    // Reads the settings into the steps; an unreadable store is returned and the window should
    // not be shown.
    StationError load();

    int step() const;
    // Whether the person skipped `step` (its settings stay as they were).
    bool skipped(int step) const { return m_skipped.at(static_cast<std::size_t>(step)); }

public Q_SLOTS:
    void next();
    void back();
    void skip();

private:
    void showStep(int step);
    // Copies what the steps not skipped hold into the model and saves it; false when the save
    // was refused (the reason is shown in the window).
    bool store();

    DefaultsWindowServices m_services;
    DefaultsEditModel m_model;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_instruction = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_next = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_welcome1 = nullptr;
    QLineEdit* m_welcome2 = nullptr;
    QComboBox* m_printer = nullptr;
    QLabel* m_noPrinter = nullptr;
    std::array<QLineEdit*, DefaultsEditModel::kTypeCount> m_titles{};
    std::array<bool, kStepCount> m_skipped{};
};

// Shows the guide modally over `owner`; an unreadable settings store is returned unshown.
StationError RunFirstDayGuide(QWidget* owner, DefaultsWindowServices services = {});

} // namespace zelkora
