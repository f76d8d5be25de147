/*
 * Builds the Default Settings dialog's widgets around a DefaultsEditModel that holds all of their
 * state. buildControls() gives every control the objectName the model uses, then looks up each of
 * the model's names among its children. Changes the person makes reach the model through
 * wireControl(); showModel() writes the model's ControlState back to every widget with m_showing
 * set, so those writes are not sent back. load() sizes and places the window, builds a fresh model
 * from the environment, opens it and shows it; OK saves the model, the site settings, the
 * notifications and the database group in that order. Backup, data clearing and the name list's
 * import and sorting run from here too.
 */
#include "settings/gui/defaultswindow.h"

#include "checkin/label/badgefit.h"
#include "commondialog/commondialog.h"
#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/programstate.h"
#include "maintenance/datamaintenance.h"
#include "printing/changeprinter.h"
#include "printing/labelfamily.h"
#include "settings/gui/databasegroup.h"
#include "settings/gui/notificationsgroup.h"
#include "settings/gui/titlereadability.h"
#include "util/errorcodes.h"
#include "util/gui/hourglass.h"
#include "util/gui/jobprogress.h"
#include "util/job.h"
#include "windowkit/fitbutton.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"
#include "windowkit/windowparts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace zelkora {

namespace {

namespace m = maintenance;

// The sizes handed to GetFormPosition in load().
constexpr int kScaleWidth = 12105;
constexpr int kScaleHeight = 8805;
// The resource number SetResourcePicture shows in the footer.
constexpr int kFooterBitmap = 104;

const QString kCrLf = QStringLiteral("\r\n");

// Multi-line controls hold CR LF between lines in the model, a plain line feed on screen.
QString toModel(const QString& shown) {
    QString text = shown;
    // Example: "Ann\nBob" becomes "Ann\r\nBob".
    return text.replace(QLatin1Char('\n'), kCrLf);
}
// The reverse of toModel(): "Ann\r\nBob" becomes "Ann\nBob"; a lone CR stays.
QString toScreen(const QString& stored) {
    QString text = stored;
    return text.replace(kCrLf, QStringLiteral("\n"));
}

// Strips any number of trailing ':' and '?' from a caption: "Title:" gives "Title", "Allow No
// Name?" gives "Allow No Name".
QString accessibleFrom(const QString& caption) {
    QString name = caption;
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('?')))
        name.chop(1);
    return name;
}

// Sets both names and returns the widget itself, so creation, naming and use fit in one
// expression.
template <typename W>
W* named(W* widget, const char* name, const QString& accessible) {
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleName(accessible);
    return widget;
}

// A touch button at the dense height.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    QPushButton* button = MakeTouchButton(parent, name, caption, {}, kDenseTouchHeight);
    // Enter presses the focused button; in a text box it presses OK.
    button->setAutoDefault(true);
    return button;
}

// The accessible name is the caption itself, prefixed by the group when one is given, e.g.
// "Additional Info 1: Required?"; unlike addField(), the trailing '?' is kept.
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption,
                     const QString& group = {}) {
    auto* box = named(new QCheckBox(caption, parent), name,
                      group.isEmpty() ? caption : group + QStringLiteral(": ") + caption);
    box->setMinimumHeight(kDenseTouchHeight - 8);
    return box;
}

// A caption, the control beside it; the caption is the control's accessible name.
void addField(QGridLayout* grid, int row, const QString& caption, QWidget* field,
              const QString& group = {}, int columnSpan = 1) {
    // The label is parented like the field, so the field must already have a parent; setBuddy
    // makes the label's mnemonic move focus to the field. With the group "Autologout" and caption
    // "Type:", the field's accessible name becomes "Autologout: Type".
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, row, 1, 1, columnSpan);
    const QString name = accessibleFrom(caption);
    field->setAccessibleName(group.isEmpty() ? name : group + QStringLiteral(": ") + name);
    field->setMinimumHeight(kDenseTouchHeight - 6);
}

// A group box whose objectName is `name` and whose accessible name is its caption.
QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption) {
    return named(new QGroupBox(caption, parent), name, caption);
}

QLineEdit* makeLine(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A multi-line box; showModel() and wireControl() convert its line ends between the screen and the
// model.
QPlainTextEdit* makeText(QWidget* parent, const char* name) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setTabChangesFocus(true); // keyboard users leave a multi-line box with Tab
    edit->setMinimumHeight(76);
    return edit;
}

QComboBox* makeCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    // Wide enough to tell the entries apart, never as wide as the longest printer name.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(14);
    return combo;
}

// Copies `base` and changes only the button colour, with black text; kChosenButton, for example,
// gives the button the colour 124, 175, 207.
QPalette buttonPalette(const QPalette& base, DefaultsEditModel::Rgb rgb) {
    QPalette palette = base;
    palette.setColor(QPalette::Button, QColor(rgb.red, rgb.green, rgb.blue));
    palette.setColor(QPalette::ButtonText, Qt::black);
    return palette;
}

// No current Prompter means no answer at all; otherwise the answer is whatever the prompter's
// input gives, starting from an empty default.
std::optional<QString> askText(const QString& prompt, const QString& title) {
    Prompter* prompter = Prompter::current();
    if (!prompter)
        return std::nullopt;
    return prompter->input(prompt, title, QString());
}

} // namespace

// Only builds the widgets; nothing is read until load().
DefaultsWindow::DefaultsWindow(DefaultsWindowServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("frmDefaults"));
    setWindowTitle(QStringLiteral("Default Settings"));
    setAccessibleName(QStringLiteral("Default Settings"));
    setModal(true);
    // A caller that gives no environment gets the station's own printers, paper lists and scanner
    // state.
    if (!m_services.environment)
        m_services.environment = StationDefaultsEnvironment;
    buildControls();
}

// Every widget must exist with its objectName before the model's names are looked up near the end,
// and before the tab order is set from those names.
void DefaultsWindow::buildControls() {
    // ---- Global Settings
    QGroupBox* global = makeGroup(this, "fraGlobal", QStringLiteral("Global Settings"));
    auto* globalGrid = new QGridLayout(global);
    globalGrid->setColumnStretch(1, 1);
    int row = 0;
    // Rows 0 to 4 of the global grid, one text box each.
    for (const auto& [name, caption] :
         {std::pair{"txtSchoolName", "Company Name:"}, std::pair{"txtDirector", "Director Name:"},
          std::pair{"txtDirectorNumber", "Director Phone:"},
          std::pair{"txtWelcomeLine1", "Welcome Line 1:"},
          std::pair{"txtWelcomeLine2", "Welcome Line 2:"}})
        addField(globalGrid, row++, QLatin1String(caption), makeLine(global, name));
    // The placeholder is what shows while the model's index for this list is -1.
    QComboBox* reportPrinter = makeCombo(global, "cmbReportPrinter");
    reportPrinter->setPlaceholderText(DefaultsEditModel::kNoPrinterSelected);
    addField(globalGrid, row++, QStringLiteral("Report Printer:"), reportPrinter);
    addField(globalGrid, row++, QStringLiteral("Main Graphic:"),
             makeCombo(global, "cmbMainGraphic"));
    // The check boxes and the buttons side by side: the page fits a 1024 x 768 screen.
    auto* globalChecks = new QHBoxLayout;
    globalChecks->addWidget(makeCheck(global, "chkForceCase", QStringLiteral("Force Uppercase?")));
    globalChecks->addWidget(
        makeCheck(global, "chkInternetLinks", QStringLiteral("Activate Internet Links")));
    globalGrid->addLayout(globalChecks, row++, 0, 1, 2);
    // This stretching empty row pushes the backup and clear buttons to the bottom of the group.
    globalGrid->setRowStretch(row++, 1);
    QPushButton* backup = makeButton(global, "cmdBackup", QStringLiteral("Backup Data"));
    QPushButton* clear = makeButton(global, "cmdClearData", QStringLiteral("Clear All Data"));
    auto* globalButtons = new QHBoxLayout;
    globalButtons->addWidget(backup);
    globalButtons->addWidget(clear);
    globalGrid->addLayout(globalButtons, row++, 0, 1, 2);
    connect(backup, &QPushButton::clicked, this, &DefaultsWindow::backupData);
    connect(clear, &QPushButton::clicked, this, &DefaultsWindow::clearAllData);

    // ---- Label-type selector
    auto* selector = new QHBoxLayout;
    selector->setSpacing(4);
    // kTypeCount buttons named btnLabel0 upward; their spoken number is one more than the index.
    for (int i = 0; i < DefaultsEditModel::kTypeCount; ++i) {
        const QByteArray name = "btnLabel" + QByteArray::number(i);
        // A long title wraps and shrinks on its button rather than being cut.
        QPushButton* button = new FitButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(true);
        button->setAccessibleName(QStringLiteral("Label type %1").arg(i + 1));
        button->setMinimumHeight(kTouchHeight);
        button->setMinimumWidth(80);
        m_labelButtons.at(static_cast<std::size_t>(i)) = button;
        selector->addWidget(button, 1);
        // Each button hands its own index to switchLabelType().
        connect(button, &QPushButton::clicked, this, [this, i] { switchLabelType(i); });
    }

    // ---- The label type
    QGroupBox* labelInfo = makeGroup(this, "frmLabelInfo", QStringLiteral("Label Type"));
    auto* infoGrid = new QGridLayout(labelInfo);
    infoGrid->setColumnStretch(1, 1);
    addField(infoGrid, 0, QStringLiteral("Title:"), makeLine(labelInfo, "txtTitle"));
    addField(infoGrid, 1, QStringLiteral("Description:"), makeLine(labelInfo, "txtDescription"));
    addField(infoGrid, 2, QStringLiteral("Message Board:"), makeLine(labelInfo, "txtMessageBoard"));
    addField(infoGrid, 3, QStringLiteral("Name Label Prefix:"),
             makeLine(labelInfo, "txtNameLabelPrefix"));
    auto* infoChecks = new QGridLayout;
    infoChecks->addWidget(
        makeCheck(labelInfo, "chkAllowTitleChange", QStringLiteral("Allow Title Change?")), 0, 0);
    infoChecks->addWidget(makeCheck(labelInfo, "chkAllowNoName", QStringLiteral("Allow No Name?")),
                          0, 1);
    infoChecks->addWidget(makeCheck(labelInfo, "chkIncludeCheckinAndCheckout",
                                    QStringLiteral("Include Checkout Button?")),
                          1, 0, 1, 2);
    infoChecks->addWidget(
        makeCheck(labelInfo, "chkPrintBarcode", QStringLiteral("Print Barcode for Check-Out?")), 2,
        0, 1, 2);
    infoGrid->addLayout(infoChecks, 4, 0, 1, 2);
    // The title warning watches the Title and Description boxes, found by name, so it must come
    // after rows 0 and 1 have been made.
    infoGrid->addWidget(
        MakeTitleWarning(labelInfo, labelInfo->findChild<QLineEdit*>(QStringLiteral("txtTitle")),
                         labelInfo->findChild<QLineEdit*>(QStringLiteral("txtDescription"))),
        5, 0, 1, 2);

    // ---- Additional Info 1 and 2
    auto makeInfo = [this](int n) {
        const QString group = QStringLiteral("Additional Info %1").arg(n);
        const QByteArray prefix = "Info" + QByteArray::number(n);
        // kind + "Info<n>" + rest, e.g. nm("txt", "Answers") gives "txtInfo1Answers".
        const auto nm = [&prefix](const char* kind, const char* rest = "") {
            return QByteArray(QByteArray(kind) + prefix + rest);
        };
        // The temporary QByteArray lives until the end of the call, so constData() stays valid
        // while makeGroup uses it.
        QGroupBox* box = makeGroup(this, nm("frm").constData(), group);
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        addField(grid, 0, QStringLiteral("Title:"), makeLine(box, nm("txt").constData()), group);
        addField(grid, 1, QStringLiteral("Answers:"),
                 makeText(box, nm("txt", "Answers").constData()), group);
        auto* note = new QLabel(QStringLiteral("(Leave blank for free-form answers)"), box);
        note->setObjectName(QString::fromLatin1(nm("lbl", "Note")));
        grid->addWidget(note, 2, 1);
        auto* checks = new QGridLayout;
        checks->addWidget(
            makeCheck(box, nm("chk", "Required").constData(), QStringLiteral("Required?"), group),
            0, 0);
        checks->addWidget(
            makeCheck(box, nm("chk", "Printed").constData(), QStringLiteral("Printed?"), group), 0,
            1);
        checks->addWidget(
            makeCheck(box, nm("chk", "Displayed").constData(), QStringLiteral("Displayed?"), group),
            1, 0);
        checks->addWidget(makeCheck(box, nm("chk", "DisplayAtCheckout").constData(),
                                    QStringLiteral("Display at Checkout?"), group),
                          1, 1);
        grid->addLayout(checks, 3, 0, 1, 2);
        return box;
    };
    QGroupBox* info1 = makeInfo(1);
    QGroupBox* info2 = makeInfo(2);

    // ---- Print Settings, capture devices, logout
    QGroupBox* print = makeGroup(this, "frmPrintOptions", QStringLiteral("Print Settings"));
    auto* printGrid = new QGridLayout(print);
    printGrid->setColumnStretch(1, 1);
    QComboBox* labelPrinter = makeCombo(print, "cmbLabelPrinter");
    // Shown while no label printer is chosen (index -1).
    labelPrinter->setPlaceholderText(QStringLiteral("(none)"));
    addField(printGrid, 0, QStringLiteral("Printer:"), labelPrinter);
    addField(printGrid, 1, QStringLiteral("Paper Source:"), makeCombo(print, "cmbPaperRoll"));
    addField(printGrid, 2, QStringLiteral("Paper Size:"), makeCombo(print, "cmbPaperSize"));
    addField(printGrid, 3, QStringLiteral("Printing:"), makeCombo(print, "cmbPrintOption"));
    addField(printGrid, 4, QStringLiteral("Graphic:"), makeCombo(print, "cmbGraphicOption"));
    // Takes the badges while the printer above is stopped, offline or out of labels.
    QComboBox* fallbackPrinter = makeCombo(print, "cmbFallbackPrinter");
    fallbackPrinter->setToolTip(
        QStringLiteral("Prints the badges while the printer is stopped, offline or out of labels"));
    addField(printGrid, 5, QStringLiteral("Fallback Printer:"), fallbackPrinter);
    // Tells when the chosen label is too small for the badge; hidden while there is nothing.
    auto* paperNote = new QLabel(print);
    paperNote->setObjectName(DefaultsEditModel::kPaperNoteControl);
    paperNote->setWordWrap(true);
    paperNote->setAccessibleName(QStringLiteral("Print Settings: Label size"));
    paperNote->setVisible(false);
    printGrid->addWidget(paperNote, 6, 0, 1, 2);

    QGroupBox* devices =
        makeGroup(this, "frmCaptDeviceSettings", QStringLiteral("Capture Devices Mode"));
    auto* deviceGrid = new QGridLayout(devices);
    deviceGrid->setColumnStretch(1, 1);
    addField(deviceGrid, 0, QStringLiteral("WebCam:"), makeCombo(devices, "cmbWebCamMode"));
    addField(deviceGrid, 1, QStringLiteral("Scanner:"), makeCombo(devices, "cmbScannerMode"));

    QGroupBox* logout = makeGroup(this, "fraAutoLogout", QStringLiteral("Autologout"));
    auto* logoutGrid = new QGridLayout(logout);
    logoutGrid->setColumnStretch(1, 1);
    addField(logoutGrid, 0, QStringLiteral("Type:"), makeCombo(logout, "cboAutoLogoutType"),
             QStringLiteral("Autologout"));
    // Sixteen rows open at once, so most of the time list can be seen without scrolling.
    QComboBox* time = makeCombo(logout, "cboAutoLogoutTime");
    time->setMaxVisibleItems(16);
    addField(logoutGrid, 1, QStringLiteral("Autologout at:"), time);

    // ---- Names to Pre-load
    QGroupBox* preload = makeGroup(this, "fraPreloadList", QStringLiteral("Names to Pre-load"));
    auto* preloadLayout = new QVBoxLayout(preload);
    QPlainTextEdit* names = makeText(preload, "txtPreload");
    names->setAccessibleName(QStringLiteral("Names to Pre-load"));
    preloadLayout->addWidget(names, 1);
    auto* preloadButtons = new QGridLayout;
    QPushButton* sortFirst =
        makeButton(preload, "cmdSortFirst", QStringLiteral("Sort By First Name"));
    QPushButton* sortLast = makeButton(preload, "cmdSortLast", QStringLiteral("Sort By Last Name"));
    QPushButton* import = makeButton(preload, "btnImportNames", QStringLiteral("Import Names"));
    preloadButtons->addWidget(sortFirst, 0, 0);
    preloadButtons->addWidget(sortLast, 0, 1);
    preloadButtons->addWidget(import, 1, 0, 1, 2);
    preloadLayout->addLayout(preloadButtons);
    // false sorts by first name, true by last name.
    connect(sortFirst, &QPushButton::clicked, this, [this] { sortNames(false); });
    connect(sortLast, &QPushButton::clicked, this, [this] { sortNames(true); });
    connect(import, &QPushButton::clicked, this, &DefaultsWindow::importNames);

    // ---- Footer
    m_footer = MakeFooterPicture(this, "pctFooter", QStringLiteral("Footer"), FooterStyle::Picture);
    // OK and Cancel at the full touch size: without a window manager Cancel is the only way out
    // on a touch screen that leaves the settings as they were.
    m_ok = MakeTouchButton(this, "cmdOK", QStringLiteral("OK"));
    m_ok->setAutoDefault(true);
    // As the default button, OK is what Enter presses while a text box has the focus.
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(120);
    connect(m_ok, &QPushButton::clicked, this, &DefaultsWindow::saveSettings);
    QPushButton* cancel = MakeTouchButton(this, "cmdCancel", QStringLiteral("Cancel"));
    cancel->setAutoDefault(true);
    cancel->setMinimumWidth(120);
    connect(cancel, &QPushButton::clicked, this, &DefaultsWindow::reject);

    // ---- Placement: three pages, each fitting a 1024 x 768 screen at the touch sizes. The
    // station's own settings; the label type chosen above its settings; the notices.
    QWidget* stationPage = new QWidget;
    stationPage->setObjectName(QStringLiteral("pgStation"));
    auto* stationColumns = new QHBoxLayout(stationPage);
    stationColumns->setSpacing(10);
    stationColumns->addWidget(global, 1);
    // Its backups and how long visits are kept beside them; the database server on a page of
    // its own.
    auto* stationRight = new QVBoxLayout;
    stationRight->addWidget(buildBackupGroup());
    stationRight->addWidget(buildRetentionGroup());
    stationRight->addStretch(1);
    stationColumns->addLayout(stationRight, 1);

    // The label type's settings under its buttons, on pages of their own in two columns.
    const auto twoColumns = [](const char* name, QWidget* left, QWidget* right,
                               QWidget* under = nullptr) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(name));
        auto* columns = new QGridLayout(page);
        columns->setSpacing(8);
        columns->addWidget(left, 0, 0, under ? 2 : 1, 1);
        columns->addWidget(right, 0, 1);
        if (under)
            columns->addWidget(under, 1, 1);
        columns->setColumnStretch(0, 1);
        columns->setColumnStretch(1, 1);
        columns->setRowStretch(under ? 2 : 1, 1);
        return page;
    };
    // The label type's settings on three inner tabs; the type buttons stay above them on the same
    // page.
    auto* typeDetails = new QTabWidget;
    typeDetails->setObjectName(QStringLiteral("tabLabelType"));
    typeDetails->setAccessibleName(QStringLiteral("Label type pages"));
    typeDetails->addTab(twoColumns("pgLabel", labelInfo, print), QStringLiteral("Label"));
    typeDetails->addTab(twoColumns("pgAdditionalInfo", info1, info2),
                        QStringLiteral("Additional Info"));
    typeDetails->addTab(twoColumns("pgNamesAndDevices", preload, devices, logout),
                        QStringLiteral("Names and Devices"));
    QWidget* typePage = new QWidget;
    typePage->setObjectName(QStringLiteral("pgLabelTypes"));
    auto* typeColumn = new QVBoxLayout(typePage);
    typeColumn->addLayout(selector);
    typeColumn->addWidget(typeDetails, 1);

    QWidget* databasePage = new QWidget;
    databasePage->setObjectName(QStringLiteral("pgDatabase"));
    auto* databaseColumn = new QVBoxLayout(databasePage);
    m_database = new DatabaseGroup(this);
    databaseColumn->addWidget(m_database);
    databaseColumn->addStretch(1);

    QWidget* noticePage = new QWidget;
    noticePage->setObjectName(QStringLiteral("pgNotifications"));
    auto* noticeColumn = new QVBoxLayout(noticePage);
    m_notifications = new NotificationsGroup(this);
    noticeColumn->addWidget(m_notifications);
    noticeColumn->addStretch(1);

    // Label Types is the first tab, so it is the page the dialog opens on.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("tabSettings"));
    m_pages->setAccessibleName(QStringLiteral("Settings pages"));
    m_pages->addTab(typePage, QStringLiteral("Label Types"));
    m_pages->addTab(stationPage, QStringLiteral("Station"));
    m_pages->addTab(databasePage, QStringLiteral("Database"));
    m_pages->addTab(noticePage, QStringLiteral("Notifications"));
    // A control that takes the focus (a shortcut, a warning's field) shows its page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QTabWidget* pages : findChildren<QTabWidget*>()) {
            for (int i = 0; now && i < pages->count(); ++i) {
                if (pages->widget(i)->isAncestorOf(now))
                    pages->setCurrentIndex(i);
            }
        }
    });
    // On a screen smaller still the page scrolls; the footer with OK always stays in view.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("fraContent"));
    auto* body = new QVBoxLayout(m_content);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_pages);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrSettings"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget is resized with the view and scrolls only once the view is smaller than
    // its minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_content);

    auto* footer = new QHBoxLayout;
    footer->addWidget(m_footer, 1);
    footer->addWidget(m_ok);
    footer->addWidget(cancel);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(10, 10, 10, 8);
    window->addWidget(scroll, 1);
    window->addLayout(footer);

    // Every control of the model, found by its name; lists get their fixed entries.
    for (const QString& name : m_model.controlNames()) {
        if (auto* control = findChild<QWidget*>(name)) {
            m_controls.insert(name, control);
            wireControl(control);
        }
    }

    // Keyboard order: global settings, the type buttons, the type's groups, OK.
    QList<QWidget*> order;
    for (const char* name :
         {"txtSchoolName", "txtDirector", "txtDirectorNumber", "txtWelcomeLine1", "txtWelcomeLine2",
          "cmbReportPrinter", "cmbMainGraphic", "chkForceCase", "chkInternetLinks", "cmdBackup",
          "cmdClearData", "txtBackupFolder", "cmdBackupFolder", "cboBackupTime", "txtBackupKeep"})
        order << findChild<QWidget*>(QLatin1String(name));
    for (QPushButton* button : m_labelButtons)
        order << button;
    for (const char* name : {"txtTitle",
                             "txtDescription",
                             "txtMessageBoard",
                             "txtNameLabelPrefix",
                             "chkAllowTitleChange",
                             "chkAllowNoName",
                             "chkIncludeCheckinAndCheckout",
                             "chkPrintBarcode",
                             "cmbLabelPrinter",
                             "cmbPaperRoll",
                             "cmbPaperSize",
                             "cmbPrintOption",
                             "cmbGraphicOption",
                             "cmbFallbackPrinter",
                             "txtPreload",
                             "cmdSortFirst",
                             "cmdSortLast",
                             "btnImportNames",
                             "txtInfo1",
                             "txtInfo1Answers",
                             "chkInfo1Required",
                             "chkInfo1Printed",
                             "chkInfo1Displayed",
                             "chkInfo1DisplayAtCheckout",
                             "txtInfo2",
                             "txtInfo2Answers",
                             "chkInfo2Required",
                             "chkInfo2Printed",
                             "chkInfo2Displayed",
                             "chkInfo2DisplayAtCheckout",
                             "cmbWebCamMode",
                             "cmbScannerMode",
                             "cboAutoLogoutType",
                             "cboAutoLogoutTime",
                             "txtKeepVisitsDays",
                             "txtKeepPicturesDays",
                             "cmdOK",
                             "cmdCancel"})
        order << findChild<QWidget*>(QLatin1String(name));
    // Links each neighbour pair only when both were found; a missing middle entry leaves its two
    // neighbours unlinked to each other.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        if (order.at(i) && order.at(i + 1))
            setTabOrder(order.at(i), order.at(i + 1));
    }
}

// The first matching type decides the signal; a widget of any other type, such as the paper note
// label, gets no connection and is only written by showModel().
void DefaultsWindow::wireControl(QWidget* control) {
    const QString name = control->objectName();
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        connect(line, &QLineEdit::textChanged, this, [this, name](const QString& text) {
            if (!m_showing)
                m_model.setText(name, text);
        });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        // The pointer is captured to read the whole text on each change, converted to the model's
        // CR LF form.
        connect(text, &QPlainTextEdit::textChanged, this, [this, name, text] {
            if (!m_showing)
                m_model.setText(name, toModel(text->toPlainText()));
        });
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this, [this, name](bool checked) {
            if (!m_showing)
                m_model.setChecked(name, checked);
        });
    } else if (auto* number = qobject_cast<QSpinBox*>(control)) {
        // The model keeps a spin box's value as decimal text.
        connect(number, &QSpinBox::valueChanged, this, [this, name](int value) {
            if (!m_showing)
                m_model.setText(name, QString::number(value));
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // While showModel() is writing, the change is its own and is dropped.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int index) {
            if (m_showing)
                return;
            m_model.choose(name, index);
            showModel(); // the logout-type and printer steps change other lists
        });
    }
}

// m_showing stays set until every control and button has been written, so none of the signals
// these writes raise reaches the model.
void DefaultsWindow::showModel() {
    m_showing = true;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const ControlState& s = m_model.control(it.key());
        QWidget* control = it.value();
        control->setEnabled(s.enabled);
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            // Only a differing text is set, so a box that already matches, such as the one being
            // typed in, keeps its cursor.
            if (line->text() != s.text)
                line->setText(s.text);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
            // Compared in the model's CR LF form, since the box holds plain line feeds.
            if (toModel(text->toPlainText()) != s.text)
                text->setPlainText(toScreen(s.text));
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(s.checked);
        } else if (auto* number = qobject_cast<QSpinBox*>(control)) {
            // A text that is no number gives 0.
            number->setValue(s.text.toInt());
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            // The entries are replaced only when they differ; the index is set on every pass, and
            // -1 shows the placeholder.
            if (shown != s.items) {
                combo->clear();
                combo->addItems(s.items);
            }
            combo->setCurrentIndex(s.index);
        } else if (auto* note = qobject_cast<QLabel*>(control)) {
            note->setText(s.text);
            note->setVisible(!s.text.isEmpty());
        }
    }
    // Each label-type button gets its caption, a spoken name such as "Label type 1: <caption>",
    // and the chosen or other colour.
    for (int i = 0; i < DefaultsEditModel::kTypeCount; ++i) {
        QPushButton* button = m_labelButtons.at(static_cast<std::size_t>(i));
        const QString caption = m_model.buttonCaption(i);
        button->setText(caption);
        button->setAccessibleName(QStringLiteral("Label type %1: %2").arg(i + 1).arg(caption));
        button->setPalette(buttonPalette(palette(), m_model.buttonColour(i)));
    }
    m_showing = false;
}

// The window is sized and placed before the model is opened; when open() fails, its error is
// returned at once, before loadSiteSettings() or showModel() run.
StationError DefaultsWindow::load() {
    LoadCaptions(this);
    WriteLog(QStringLiteral("About to get Form Position."));
    // The whole dialog when the screen has room for it, else as much as fits.
    // Room for a vertical scroll bar too, so a screen too low for the whole dialog does not
    // also make it scroll sideways.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Example: a content hint of 1000 x 700, a 16-pixel scroll bar and an OK button 50 high want
    // 1040 x 790; on a screen with 1024 x 768 available the room is 1008 x 720, so the window is
    // 1008 x 720 and the pages scroll.
    const QSize wanted = m_content->sizeHint().expandedTo(m_content->minimumSizeHint()) +
                         QSize(24 + scrollBar, m_ok->sizeHint().height() + 40);
    // With no screen at all the room equals the wanted size, so nothing is cut.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = shown ? shown->availableGeometry().size() - QSize(16, 48) : wanted;
    resize(wanted.boundedTo(room));
    GetFormPosition(this, kScaleWidth, kScaleHeight);
    WriteLog(QStringLiteral("About to load footer."));
    SetResourcePicture(m_footer, kFooterBitmap);
    // A fresh model on each load, built from the environment at this moment (printers, scanner).
    m_model = DefaultsEditModel(m_services.environment());
    if (StationError error = m_model.open(); error.isError())
        return error;
    // Runs after open() and before showModel(), so what it puts into the model is on screen from
    // the first showing.
    loadSiteSettings();
    showModel();
    showBackupStatus(true);
    m_labelButtons.front()->setFocus();
    return {};
}

// Null for an index outside 0 to kTypeCount - 1.
QPushButton* DefaultsWindow::labelButton(int index) const {
    return index >= 0 && index < DefaultsEditModel::kTypeCount
               ? m_labelButtons.at(static_cast<std::size_t>(index))
               : nullptr;
}

void DefaultsWindow::tellNeedLogoutTime() {
    ShowMessage(DefaultsEditModel::kNeedLogoutTime, MsgOk | MsgCritical, {}, true);
}

// When the model refuses the switch it keeps the current type shown; the focus goes back to that
// type's button.
void DefaultsWindow::switchLabelType(int index) {
    if (!m_model.switchLabelType(index)) {
        tellNeedLogoutTime();
        labelButton(m_model.currentType())->setFocus();
        return;
    }
    showModel();
}

// m_model.save() writes the settings store even when its check fails. A store error is reported
// first; a failed check keeps the dialog open with the focus on the time list. Each later step
// runs only after the one before succeeded, and the dialog closes only after all of them have.
void DefaultsWindow::saveSettings() {
    const DefaultsEditModel::SaveOutcome outcome = m_model.save();
    if (outcome.error.isError()) {
        ShowFailure(QStringLiteral("The settings could not be saved."), outcome.error);
        return;
    }
    if (!outcome.checkPassed) {
        tellNeedLogoutTime();
        if (QWidget* time = m_controls.value(QStringLiteral("cboAutoLogoutTime")))
            time->setFocus();
        return;
    }
    // Before the database settings, which may switch this desk to another server.
    if (const StationError error = saveSiteSettings(); error.isError()) {
        ShowFailure(QStringLiteral("The settings every desk shares could not be saved on the "
                                   "server."),
                    error);
        return;
    }
    if (QString why; !m_notifications->save(&why)) {
        ShowFailure(QStringLiteral("The settings could not be saved."),
                    StationError{kErrDataLayer, why, QStringLiteral("Zelkora")});
        return;
    }
    if (QString why; !m_database->save(&why)) {
        ShowFailure(QStringLiteral("The settings could not be saved."),
                    StationError{kErrDataLayer, why, QStringLiteral("Zelkora")});
        return;
    }
    accept();
}

// The hourglass covers only the folder choice and the copy; it is gone before any message box
// opens.
void DefaultsWindow::backupData() {
    StationError error;
    {
        cHourglass hourglass;
        const QString folder = BrowseForFolder(true, QLatin1String(m::kBackupPrompt));
        // An empty folder means no folder was chosen; no backup is tried.
        if (folder.isEmpty()) {
            ShowMessage(QLatin1String(m::kNoBackupFolder), MsgOk | MsgInformation, {}, true);
            return;
        }
        // Copied on a worker thread, so the window repaints where the folder dialog was.
        error = RunUnderWaitCursor([folder](JobControl&) { return m::BackupDataNow(folder); });
    }
    // Refused before anything was written: the reason is the whole message.
    if (error.number == kErrLifecycleBusy || error.number == kErrBackupInStation) {
        ShowMessage(error.description, MsgOk | MsgExclamation,
                    QLatin1String(m::kBackupIncompleteTitle), true);
        return;
    }
    if (error.isError()) {
        ShowMessage(m::BackupFailureText(error), MsgOk | MsgCritical,
                    QLatin1String(m::kBackupIncompleteTitle), true);
        return;
    }
    ShowMessage(QLatin1String(m::kBackupComplete), MsgOk | MsgInformation,
                QLatin1String(m::kBackupCompleteTitle), true);
}

// Three steps before anything is erased: reading the scope, a yes/no question, then a typed
// confirmation that IsEraseConfirmation must accept.
void DefaultsWindow::clearAllData() {
    // On a server the question names it and what every desk loses.
    m::ClearScope scope;
    if (const StationError error =
            RunUnderWaitCursor([&scope](JobControl&) { return m::ClearAllDataScope(&scope); });
        error.isError()) {
        ShowFailure(QStringLiteral("The database could not be read; nothing was erased."), error);
        return;
    }
    // Any answer but Yes ends here with nothing erased.
    if (ShowMessage(m::ClearQuestion(scope), kDestructiveQuestion,
                    QLatin1String(m::kConfirmationRequired), true) != AnswerYes)
        return;
    if (!m::IsEraseConfirmation(
            askText(QLatin1String(m::kClearConfirmation), QLatin1String(m::kConfirmationRequired))))
        return;
    // The erase runs on a worker under the wait cursor; kErrLifecycleBusy is shown with its own
    // text, any other error through ShowFailure.
    const StationError error = RunUnderWaitCursor([](JobControl&) { return m::ClearAllData(); });
    if (error.number == kErrLifecycleBusy) {
        ShowMessage(error.description, MsgOk | MsgExclamation,
                    QLatin1String(m::kConfirmationRequired), true);
        return;
    }
    if (error.isError()) {
        ShowFailure(QStringLiteral("The visits could not be deleted; nothing was erased."), error);
        return;
    }
    ShowMessage(QLatin1String(m::kClearDone), MsgOk | MsgInformation,
                QLatin1String(m::kClearDoneTitle), true);
}

// The chosen file must exist, and the person confirms it before the list is touched.
void DefaultsWindow::importNames() {
    OpenDialogArgs args;
    args.fileName = QDir::homePath() + QLatin1Char('/') + QLatin1String(m::kImportProposedName);
    args.filter = QStringLiteral("All (*.*)| *.*");
    args.mustExist = true;
    args.owned = true;
    if (!ShowOpenDialog(args))
        return;
    if (ShowMessage(m::ImportQuestion(args.fileName), MsgYesNo | MsgQuestion,
                    QLatin1String(m::kImportTitle), true) != AnswerYes)
        return;
    StationError error;
    // The model's text, with CR LF between lines, is what ImportNames combines with the file.
    const QString current = m_model.control(QStringLiteral("txtPreload")).text;
    const std::optional<QString> list = m::ImportNames(current, args.fileName, &error);
    // No list back means the file could not be read; the model keeps the old names.
    if (!list) {
        ShowFailure(QStringLiteral("The file could not be read; the list is unchanged."), error);
        return;
    }
    m_model.setText(QStringLiteral("txtPreload"), *list);
    showModel();
}

// Sorts the model's name list and shows the result; the box's own text is not read here.
void DefaultsWindow::sortNames(bool byLastName) {
    const QString current = m_model.control(QStringLiteral("txtPreload")).text;
    m_model.setText(QStringLiteral("txtPreload"),
                    m::SortNames(current, byLastName ? m::SortBy::LastName : m::SortBy::FirstName));
    showModel();
}

// Runs on OK, Cancel and every other close, so the position is stored each time.
void DefaultsWindow::done(int result) {
    StoreFormPosition(this);
    QDialog::done(result);
}

// The live environment: the printer list, the twin-roll test, each printer's family paper sizes,
// the paper fit note and whether a scanner was found.
DefaultsEnvironment StationDefaultsEnvironment() {
    DefaultsEnvironment env;
    env.printers = printing::PrinterList(QStringLiteral("PrinterPorts"));
    env.isTwinRoll = [](const QString& printer) { return printing::TwinRollTest(printer); };
    env.paperSizes = [](const QString& printer) {
        return printing::FamilyPaperSizeChoices(printing::QueueLabelFamily(printer));
    };
    env.paperNote = label::LabelPaperFitNote;
    env.scannerPresent = programState().scannerPresent;
    return env;
}

// A failed load is returned without the dialog ever showing; after exec() the result is empty
// whether the person chose OK or Cancel.
StationError OpenDefaults(QWidget* owner) {
    DefaultsWindow window({}, owner);
    if (const StationError error = window.load(); error.isError())
        return error;
    window.exec();
    return {};
}

} // namespace zelkora
