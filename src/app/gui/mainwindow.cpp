/*
 * Builds and runs the station's home screen. The constructor fills each empty dependency with a
 * default, builds the picture buttons, menus and layout, and enables each entry by what the window
 * opener can open. Load is a separate, later step: it fixes the window to its screen, reads
 * captions, settings, layout and scanner, and ends with the rights test whose verdict start-up
 * reads. The buttons, File > Expected Visitors and the Utilities entries open windows through
 * openWindow, the Utilities ones only after the administrator gate. Hover pictures follow the
 * shared HoverState, and closing the window closes every other visible top-level window.
 */
#include "app/gui/mainwindow.h"

#include "app/gui/aboutwindow.h"
#include "app/gui/debugwindow.h"
#include "app/gui/evacuationkey.h"
#include "app/gui/mainwindow_parts.h"
#include "app/gui/passwordoffer.h"
#include "app/gui/passwordwindow.h"
#include "app/gui/printernotices.h"
#include "app/home/adminpassword.h"
#include "controls/vitrel/vitrel.h"
#include "devices/scanner.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/programstate.h"
#include "foundation/stationfolder.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/product.h"
#include "viewers/documentviewer.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

namespace zelkora {

using controls::Vitrel;

namespace {

// openHelp appends these names directly to GetAppPath() to form the document's path.
constexpr char kFaqDocument[] = "VRAX Help FAQs.pdf";
constexpr char kGeneralDocument[] = "VRAX Help General.pdf";

// Object names of indexed controls: indexedName("tpbPictureButton", 3) gives "tpbPictureButton3".
QString indexedName(const char* name, int index) {
    return QLatin1String(name) + QString::number(index);
}

} // namespace

MainWindow::MainWindow(Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent)
    , m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowIcon(QPixmap::fromImage(ArtworkImage(Artwork::AppIcon)));
    setAccessibleName(QString::fromLatin1(kProgramTitle));
    setAccessibleDescription(QStringLiteral("Visitor check-in and check-out"));

    // Empty dependencies get their defaults here, before any control is built. adminGate,
    // mayClose, rightsTest, scanners, openDocument, showAbout and takeEvacuationList are then
    // called as they stand; opener, screen and firstDayGuide stay optional and are tested where
    // used.
    if (!m_deps.adminGate)
        m_deps.adminGate = [this] { return CheckAdminPassword(this); };
    if (!m_deps.mayClose)
        m_deps.mayClose = [this] { return CheckAdminPassword(this); };
    if (!m_deps.rightsTest)
        m_deps.rightsTest = [] { return AttemptRegistryWrite(); };
    if (!m_deps.scanners)
        m_deps.scanners = [] { return std::make_unique<NoScannerSources>(); };
    if (!m_deps.openDocument)
        m_deps.openDocument = [this](const QString& path) {
            // Inside the station: a kiosk has no desktop program to hand the file to.
            const QString heading = QFileInfo(path).completeBaseName();
            if (const StationError error = viewers::ShowDocument(this, path, heading);
                error.isError()) {
                WriteLog(QStringLiteral("Help document not shown: ") + error.description);
                ShowMessage(QStringLiteral("The help document cannot be shown: ") +
                                error.description,
                            MsgOk | MsgExclamation, heading, true);
            }
        };
    if (!m_deps.showAbout)
        m_deps.showAbout = [](QWidget* owner) { ShowAbout(owner); };
    if (!m_deps.takeEvacuationList)
        m_deps.takeEvacuationList = [](QWidget* owner) { RunEvacuationList(owner); };

    // Order matters: refreshWindowAvailability walks m_buttons from buildControls and the actions
    // from buildMenus, and both must exist before it runs.
    buildControls();
    buildMenus();
    applyDesignLayout();
    refreshWindowAvailability();
    // The filter is owned by this window, so F12 is no longer caught once the window is deleted;
    // File > Evacuation List uses the same slot.
    connect(EvacuationKeyFilter::install(this), &EvacuationKeyFilter::requested, this,
            &MainWindow::takeEvacuationList);
}

MainWindow::~MainWindow() = default;

QString MainWindow::printerNotice(int index) const {
    // While m_printerNotices is null, every index gives an empty notice.
    return m_printerNotices ? m_printerNotices->notice(index) : QString();
}

void MainWindow::takeEvacuationList() {
    // A second press while the list is shown would stack a second list over the first.
    if (m_evacuating)
        return;
    m_evacuating = true;
    // Over the window in use: an entry window stays open beneath the list.
    QWidget* owner = QApplication::activeModalWidget();
    // With no modal window open, e.g. F12 on the home screen itself, the list goes over the main
    // window.
    if (owner == nullptr)
        owner = this;
    // The flag stays set until this call returns, so an F12 or menu trigger that arrives while the
    // list's windows are open returns early.
    m_deps.takeEvacuationList(owner);
    m_evacuating = false;
}

void MainWindow::buildControls() {
    // A mouse move over the bare backdrop, not over a button, restores the hovered button's plain
    // picture.
    m_backdrop = new HomeBackdrop(QPixmap::fromImage(ArtworkImage(Artwork::Background)), this);
    m_backdrop->setObjectName(QStringLiteral("picBackground"));
    m_backdrop->onMouseMove = [this] { leaveButtons(); };
    setCentralWidget(m_backdrop);

    // Index 0 of each array is the label-type pair and index 1 the check-out pair; showPicture
    // picks between them through pairOf.
    m_mouseOut = {QPixmap::fromImage(ArtworkImage(Artwork::ButtonMouseOut)),
                  QPixmap::fromImage(ArtworkImage(Artwork::CheckoutMouseOut))};
    m_mouseOver = {QPixmap::fromImage(ArtworkImage(Artwork::ButtonMouseOver)),
                   QPixmap::fromImage(ArtworkImage(Artwork::CheckoutMouseOver))};
    m_centerGraphic = QPixmap::fromImage(ArtworkImage(Artwork::CenterGraphic));

    m_header1 = makeHeaderLine(m_backdrop, QStringLiteral("lblHeaderLine1"),
                               QStringLiteral("Welcome 1"), design::HeaderLine1Font());
    m_header2 = makeHeaderLine(m_backdrop, QStringLiteral("lblHeaderLine2"),
                               QStringLiteral("Welcome 2"), design::HeaderLine2Font());

    m_logo =
        makeImage(m_backdrop, QStringLiteral("imgCompanyLogo"), QStringLiteral("Company logo"));
    m_graphic =
        makeImage(m_backdrop, QStringLiteral("imgMainGraphic"), QStringLiteral("Visitor badge"));
    m_graphic->setPixmap(m_centerGraphic);
    m_graphic->resize(m_centerGraphic.deviceIndependentSize().toSize());

    for (int i = 0; i < home::kButtonCount; ++i) {
        // The check-out button takes image pair 1; every other button takes pair 0.
        const int pair = i == home::kCheckoutButton ? 1 : 0;
        Vitrel* button = makePictureButton(m_backdrop, indexedName("tpbPictureButton", i), pair,
                                           m_mouseOut.at(static_cast<std::size_t>(pair)));
        m_buttons.at(static_cast<std::size_t>(i)) = button;
        // The index is captured by value, so one pressButton and one hoverButton serve all the
        // buttons.
        connect(button, &Vitrel::Click, this, [this, i] { pressButton(i); });
        connect(button, &Vitrel::KeyPress, this, [this, i](qint16* keyAscii) {
            // Only Enter (key code 13) presses the button. A null keyAscii is tested first and
            // ignored.
            if (keyAscii && *keyAscii == 13)
                pressButton(i);
        });
        connect(button, &Vitrel::MouseMove, this,
                [this, i](qint16*, qint16*, float*, float*) { hoverButton(i); });
        // Focus gained by Tab shows the mouse-over picture, so keyboard users see which button
        // Enter will press.
        connect(button, &Vitrel::focusGained, this, [this, i] { hoverButton(i); });
    }
    Vitrel* checkout = m_buttons.at(home::kCheckoutButton);
    checkout->setLine1Caption(QStringLiteral("CheckOut"));
    checkout->setLine2Visible(false);
    checkout->setAccessibleName(QStringLiteral("Check Out"));
    // The offer's click and the Utilities entry both lead to setOwnPassword.
    m_passwordOffer = new PasswordOffer(m_backdrop);
    connect(m_passwordOffer, &QPushButton::clicked, this, &MainWindow::setOwnPassword);
    // Keyboard alone reaches every button, in their order on the screen's two columns.
    for (int i = 0; i + 1 < home::kButtonCount; ++i)
        setTabOrder(m_buttons.at(static_cast<std::size_t>(i)),
                    m_buttons.at(static_cast<std::size_t>(i + 1)));
}

void MainWindow::buildMenus() {
    // Captions are string-table ids until LoadCaptions replaces them.
    auto addMenu = [this](const char* name, int id) {
        QMenu* menu = menuBar()->addMenu(QString::number(id));
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addAction = [](QMenu* menu, const char* name, int id) {
        QAction* action = menu->addAction(QString::number(id));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    menuBar()->setObjectName(QStringLiteral("mnuMain"));

    QMenu* file = addMenu("mnuFile", 1000);
    // Named here rather than in the string table: the entry is the station's own, and its key
    // is shown beside it.
    m_fileEvacuation = file->addAction(QStringLiteral("Evacuation List\tF12"));
    m_fileEvacuation->setObjectName(QStringLiteral("mnuFileEvacuation"));
    m_fileEvacuation->setToolTip(QStringLiteral("Evacuation List"));
    // Both this entry and F12 go through takeEvacuationList, so its m_evacuating guard covers both
    // paths.
    connect(m_fileEvacuation, &QAction::triggered, this, &MainWindow::takeEvacuationList);
    // Receptionists pre-register visitors all day: no password.
    m_fileExpected = file->addAction(QStringLiteral("Expected &Visitors..."));
    m_fileExpected->setObjectName(QStringLiteral("mnuFileExpectedVisitors"));
    // -1 is the label index of every window not opened from a label-type button.
    connect(m_fileExpected, &QAction::triggered, this,
            [this] { openWindow(StationWindow::ExpectedVisitors, -1); });
    file->addSeparator();
    m_fileExit = addAction(file, "mnuFileExit", 1001);
    // Exit only calls close(), so it meets the same password gate in closeEvent as any other
    // close.
    connect(m_fileExit, &QAction::triggered, this, &QWidget::close);

    QMenu* utilities = addMenu("mnuUtilities", 1002);
    m_utilitiesDefaults = addAction(utilities, "mnuUtilitiesDefaults", 1003);
    m_utilitiesCards = addAction(utilities, "mnuUtilitiesManageCards", 1054);
    m_utilitiesReports = addAction(utilities, "mnuUtilitiesReports", 1051);
    connect(m_utilitiesDefaults, &QAction::triggered, this,
            [this] { openUtility(StationWindow::DefaultSettings); });
    connect(m_utilitiesCards, &QAction::triggered, this,
            [this] { openUtility(StationWindow::CardManagement); });
    connect(m_utilitiesReports, &QAction::triggered, this,
            [this] { openUtility(StationWindow::Reports); });
    // The station's own entries for the data over its life, named here like the evacuation
    // list's.
    utilities->addSeparator();
    m_utilitiesRestore = utilities->addAction(QStringLiteral("Restore &Backup..."));
    m_utilitiesRestore->setObjectName(QStringLiteral("mnuUtilitiesRestore"));
    m_utilitiesPersonal = utilities->addAction(QStringLiteral("&Personal Data..."));
    m_utilitiesPersonal->setObjectName(QStringLiteral("mnuUtilitiesPersonalData"));
    m_utilitiesMoveToServer = utilities->addAction(QStringLiteral("Move to &Server..."));
    m_utilitiesMoveToServer->setObjectName(QStringLiteral("mnuUtilitiesMoveToServer"));
    connect(m_utilitiesRestore, &QAction::triggered, this,
            [this] { openUtility(StationWindow::RestoreBackup); });
    connect(m_utilitiesPersonal, &QAction::triggered, this,
            [this] { openUtility(StationWindow::PersonalData); });
    connect(m_utilitiesMoveToServer, &QAction::triggered, this,
            [this] { openUtility(StationWindow::MoveToServer); });
    m_utilitiesHosts = utilities->addAction(QStringLiteral("&Hosts..."));
    m_utilitiesHosts->setObjectName(QStringLiteral("mnuUtilitiesHosts"));
    connect(m_utilitiesHosts, &QAction::triggered, this,
            [this] { openUtility(StationWindow::Hosts); });
    // Offered while the station still opens with the built-in password, the same everywhere.
    m_utilitiesSetPassword = utilities->addAction(QStringLiteral("Set Administrator &Password..."));
    m_utilitiesSetPassword->setObjectName(QStringLiteral("mnuUtilitiesSetPassword"));
    // Shown only while SiteAdminPasswordSet() is false; setOwnPassword re-reads it after every
    // attempt.
    m_utilitiesSetPassword->setVisible(!SiteAdminPasswordSet());
    connect(m_utilitiesSetPassword, &QAction::triggered, this, &MainWindow::setOwnPassword);

    QMenu* help = addMenu("mnuHelp", 1004);
    m_helpFaq = addAction(help, "mnuHelpFAQ", 1052);
    m_helpGeneral = addAction(help, "mnuHelpGeneral", 1053);
    m_helpAbout = addAction(help, "mnuHelpAbout", 1005);
    connect(m_helpFaq, &QAction::triggered, this,
            [this] { openHelp(QStringLiteral("About to open FAQ"), QLatin1String(kFaqDocument)); });
    connect(m_helpGeneral, &QAction::triggered, this, [this] {
        openHelp(QStringLiteral("About to open General Help"), QLatin1String(kGeneralDocument));
    });
    connect(m_helpAbout, &QAction::triggered, this, [this] { m_deps.showAbout(this); });
}

void MainWindow::refreshWindowAvailability() {
    WindowOpener* opener = m_deps.opener;
    // With no opener every window counts as unavailable, so every button and every listed
    // Utilities entry is disabled.
    auto available = [opener](StationWindow window) {
        return opener != nullptr && opener->canOpen(window);
    };
    // All buttons except check-out test LabelData, so they are enabled or disabled together.
    for (int i = 0; i < home::kButtonCount; ++i)
        m_buttons.at(static_cast<std::size_t>(i))
            ->setEnabled(available(i == home::kCheckoutButton ? StationWindow::CheckOut
                                                              : StationWindow::LabelData));
    m_fileExpected->setEnabled(available(StationWindow::ExpectedVisitors));
    m_utilitiesDefaults->setEnabled(available(StationWindow::DefaultSettings));
    m_utilitiesCards->setEnabled(available(StationWindow::CardManagement));
    m_utilitiesReports->setEnabled(available(StationWindow::Reports));
    m_utilitiesRestore->setEnabled(available(StationWindow::RestoreBackup));
    m_utilitiesPersonal->setEnabled(available(StationWindow::PersonalData));
    m_utilitiesMoveToServer->setEnabled(available(StationWindow::MoveToServer));
    m_utilitiesHosts->setEnabled(available(StationWindow::Hosts));
}

QString MainWindow::buttonTitle(int index) const {
    // An out-of-range index gives an empty title instead of reaching at(), which would throw.
    if (index < 0 || index >= home::kButtonCount)
        return {};
    return m_buttons.at(static_cast<std::size_t>(index))->line1Caption();
}

Vitrel* MainWindow::pictureButton(int index) const {
    if (index < 0 || index >= home::kButtonCount)
        return nullptr;
    return m_buttons.at(static_cast<std::size_t>(index));
}

home::ScreenMetrics MainWindow::screenMetrics() const {
    if (m_deps.screen)
        return m_deps.screen();
    // Fallbacks run from the window's own screen to the primary screen, then to 1024x768 when
    // there is no screen; e.g. 1920x1080 at 15 twips per pixel gives 28800 x 16200 twips.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    const double tppX = TwipsPerPixelX(this);
    const double tppY = TwipsPerPixelY(this);
    return {pixels.width() * tppX, pixels.height() * tppY, tppX, tppY};
}

// ---- Load

void MainWindow::Load() {
    // Runs first, so every later step measures the final full-screen size.
    fixToScreen();
    m_hover.reset();
    m_lastButtonIndex = home::kButtonCount - 1;
    // The model list goes into program state before selectScanner reads it from there.
    programState().scannerModels = home::ScannerModelList(
        settingcodec::decodeList(GetSetting(QStringLiteral("ScannerModels"))));
    LoadCaptions(this);
    WriteLog(QStringLiteral("About to GetFormPosition"));
    GetFormPosition(this, home::kScaleWidth, home::kScaleHeight);
    SizeToScreen();
    WriteLog(QStringLiteral("About to InitButtons"));
    // InitButtons comes before LoadLayout and fitHomeTexts, since fitting needs both the settings'
    // texts and the font sizes the layout scales.
    InitButtons();
    selectScanner();
    LoadLayout();
    fitHomeTexts();
    // Last step: its verdict sets m_bFormCanBeShown, which start-up reads before showing the
    // window.
    runRightsTest();
}

void MainWindow::selectScanner() {
    // The model goes through a local and is stored back, so the look-up may change which model is
    // used; its result sets scannerPresent.
    int model = m_scannerModel;
    programState().scannerPresent = home::SelectScannerWithin(
        m_deps.scanners, model, programState().scannerModels, m_deps.scannerBound);
    m_scannerModel = model;
}

void MainWindow::runRightsTest() {
    // Notices are shown one by one as plain OK boxes before the verdict, whether or not the test
    // passed.
    const RightsTestResult rights = m_deps.rightsTest();
    m_bFormCanBeShown = rights.passed;
    for (const QString& notice : rights.notices)
        ShowMessage(notice, MsgOk, QString::fromLatin1(kProgramTitle));
    if (m_bFormCanBeShown)
        return;
    QString text = QStringLiteral("Failed to establish sufficient system rights.  Please run "
                                  "this program with elevated privileges.");
    // Elevated privileges rarely help on this platform; the file and its owner do.
    if (!rights.problem.isEmpty())
        text += QStringLiteral("\n\n") + rights.problem;
    ShowMessage(text, MsgOk | MsgCritical, QStringLiteral("Critical Error"), true);
}

// The window covers its screen and cannot be resized; see showEvent for full-screen mode.
void MainWindow::fixToScreen() {
    const home::ScreenMetrics screen = screenMetrics();
    // Twips back to pixels, rounded: 28800 / 15 gives 1920; Nearest absorbs a fractional
    // twips-per-pixel ratio.
    const QSize size(static_cast<int>(home::Nearest(screen.widthTwips / screen.twipsPerPixelX)),
                     static_cast<int>(home::Nearest(screen.heightTwips / screen.twipsPerPixelY)));
    setFixedSize(size);
    // The load step measures the inner area before the window is ever shown.
    if (layout())
        layout()->activate();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Each show forces full screen; OR-ing keeps the window's other state flags.
    if (!isFullScreen())
        setWindowState(windowState() | Qt::WindowFullScreen);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Becoming active brings the window back to full screen, whatever the desktop did to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isFullScreen())
        setWindowState(windowState() | Qt::WindowFullScreen);
}

// ---- Actions

void MainWindow::pressButton(int index) {
    // A missing or disabled button does nothing, whether reached by click or by Enter.
    Vitrel* button = pictureButton(index);
    if (!button || !button->isEnabled())
        return;
    if (index == home::kCheckoutButton)
        openWindow(StationWindow::CheckOut, -1);
    else
        openWindow(StationWindow::LabelData, index);
}

void MainWindow::openWindow(StationWindow window, int labelIndex) {
    // canOpen is checked again at open time, since what the opener allows may have changed since
    // the last refresh.
    if (!m_deps.opener || !m_deps.opener->canOpen(window))
        return;
    const StationError error = m_deps.opener->open(window, this, labelIndex);
    if (error.isError()) {
        WriteLog(QStringLiteral("Window did not open: ") + error.description);
        // On failure InitButtons is skipped: the station's data was not changed through this
        // window.
        ShowMessage(ErrorMessageText(error), MsgOk | MsgCritical, {}, true);
        return;
    }
    // These windows may leave the station on other data: the buttons show what it holds now.
    if (window == StationWindow::DefaultSettings || window == StationWindow::RestoreBackup ||
        window == StationWindow::MoveToServer)
        InitButtons();
}

void MainWindow::openUtility(StationWindow window) {
    if (!m_deps.opener || !m_deps.opener->canOpen(window))
        return;
    // canOpen is tested before the gate, so no password is asked for a window that would not open.
    if (!m_deps.adminGate())
        return;
    openWindow(window, -1);
}

void MainWindow::setOwnPassword() {
    // A refused or empty gate leaves the menu entry, offer and buttons as they were.
    if (!m_deps.adminGate || !m_deps.adminGate())
        return;
    const bool stored = SetOwnAdminPassword([this] { return AskNewAdminPassword(this); });
    // The entry and the offer are refreshed even when nothing was stored, so a cancelled attempt
    // leaves them consistent with the stored state.
    m_utilitiesSetPassword->setVisible(!SiteAdminPasswordSet());
    m_passwordOffer->refresh();
    // The guide runs only after a password was actually stored and only when one was supplied.
    if (!stored || !m_deps.firstDayGuide)
        return;
    m_deps.firstDayGuide(this);
    // The guide may have changed the welcome lines and the label types' titles.
    InitButtons();
}

void MainWindow::openHelp(const QString& logLine, const QString& fileName) {
    WriteLog(logLine);
    // e.g. the FAQ entry opens GetAppPath() + "VRAX Help FAQs.pdf".
    m_deps.openDocument(GetAppPath() + fileName);
}

// ---- Hover

int MainWindow::pairOf(int index) const {
    // Only imageIndex 1 means the check-out pair; any other value is treated as pair 0.
    return m_buttons.at(static_cast<std::size_t>(index))->imageIndex() == 1 ? 1 : 0;
}

void MainWindow::showPicture(int index, bool mouseOver) {
    if (index < 0 || index >= home::kButtonCount)
        return;
    const auto pair = static_cast<std::size_t>(pairOf(index));
    m_buttons.at(static_cast<std::size_t>(index))
        ->setPicture(mouseOver ? m_mouseOver.at(pair) : m_mouseOut.at(pair));
}

void MainWindow::applyHover(const home::HoverState::Change& change) {
    // The old button is restored before the new one is highlighted. showPicture ignores -1, so a
    // change with no button on one side touches only the other.
    showPicture(change.restore, false);
    showPicture(change.highlight, true);
}

void MainWindow::hoverButton(int index) {
    applyHover(m_hover.enter(index));
}

void MainWindow::leaveButtons() {
    // Only acts when a button is hovered, so most backdrop mouse moves cost nothing.
    if (m_hover.hovered() >= 0)
        applyHover(m_hover.leave());
}

// ---- Shutdown

void MainWindow::closeEvent(QCloseEvent* event) {
    // m_closing makes the gate and the shutdown run once; a later close event goes straight to
    // accept.
    if (!m_closing) {
        // A window that never passed its checks was never shown: nobody could answer the
        // password there, and start-up must still be able to end.
        if (m_bFormCanBeShown && !m_deps.mayClose()) {
            event->ignore();
            return;
        }
        m_closing = true;
        // Every other window closes first; QPointer because closing one may delete another.
        QList<QPointer<QWidget>> others;
        // The list is taken before closing anything, since each close changes the set of visible
        // top-level windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != this && window->isVisible())
                others.append(window);
        }
        for (const QPointer<QWidget>& window : others) {
            if (auto* debug = qobject_cast<DebugWindow*>(window.data()))
                debug->closeByProgram(); // logged as the program's close, not the user's
            else if (window)
                window->close();
        }
        // The position is stored only on the first, accepted close, after the other windows are
        // closed.
        StoreFormPosition(this);
    }
    event->accept();
}

} // namespace zelkora
