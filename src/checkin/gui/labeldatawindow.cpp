/*
 * Builds and runs the modal entry window where the desk makes a visitor's badge. It lays out the
 * name, title, message, two questions, web-cam photo and ID scan from twips designs, fills them
 * from the label type's plan, and hands the entered values to the check-in commit. InitLabelData
 * must succeed before anything else: it loads the settings, creates the commit and the gate that
 * decides when Check In may be pressed, and starts the camera. Camera frames and scanner images
 * feed the gate, and applyGate mirrors its answer onto the commit buttons. Once a visit is stored
 * but its commit did not finish, the entry locks so that only the same button retries.
 */
#include "checkin/gui/labeldatawindow.h"

#include "capture/startcapture.h"
#include "checkin/gui/checkinmessages.h"
#include "checkin/gui/hostanswer.h"
#include "controls/fitfield/autosizetextbox.h"
#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/programstate.h"
#include "foundation/sharedroutines.h"
#include "util/job.h"
#include "util/twips.h"
#include "windowkit/formplacement.h"
#include "windowkit/uiscale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace zelkora {

namespace {

// Design places of the controls the layout does not move, in twips within their frame.
constexpr TwipsRect kNameLabel{120, 420, 1620, 540};
// The printer notice's row at the foot of the window.
constexpr int kPrinterNoticeHeight = 600;
// The gap lies both between the commit buttons' frame and the notice and below the notice; see
// applyLayout.
constexpr int kPrinterNoticeGap = 120;
constexpr TwipsRect kName{1800, 420, 3900, 540};
constexpr TwipsRect kNoName{1800, 1020, 1800, 540};
constexpr TwipsRect kQtyLabel{3960, 1020, 780, 540};
constexpr TwipsRect kQty{4800, 1020, 900, 540};
constexpr TwipsRect kBadgeNameLabel{180, 1800, 1560, 540};
constexpr TwipsRect kMessageLabel{180, 2640, 1560, 540};
// The photo area at its largest, 320 x 240 pixels at 96 dpi; it takes the video's size
// from its top left corner. Its caption stands above it.
constexpr TwipsRect kWebCamLabel{5790, 300, 2400, 420};
// fitPhotoArea later resizes this area to the shown video plus its frame, keeping the top left
// corner set here.
constexpr TwipsRect kWebCam{5790, 720, 4800, 3600};
constexpr TwipsRect kTakePicture{5790, 4440, 2700, 600};
constexpr TwipsRect kWebCamSettings{9810, 4440, 780, 600};
constexpr TwipsRect kField1Label{120, 420, 1620, 540};
constexpr TwipsRect kField2Label{120, 1080, 1620, 540};
constexpr TwipsRect kScanId{1800, 1800, 2400, 600};
constexpr TwipsRect kAdvSettings{1800, 2520, 3900, 540};
// The three buttons in their frame, packed to the right.
constexpr int kButtonWidth = 1440;
constexpr int kButtonHeight = 600;
// fillControls packs the visible buttons leftward from the frame's right edge, 1440 twips each
// with 90 twips between them.
constexpr int kButtonGap = 90;
constexpr int kButtonTop = 60;

// Bounds handed to the title box as its smallest and largest font size.
constexpr int kTitleMinFont = 8;
constexpr int kTitleMaxFont = 28;

// The web-cam settings button's picture: a small gear, drawn so that it scales cleanly.
QIcon gearIcon(const QColor& color) {
    // Drawn on a 48 x 48 pixmap and shown at 24 x 24, so the icon stays smooth when scaled.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is relative to the pixmap's centre.
    painter.translate(24, 24);
    QPainterPath gear;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth; ++i) {
        QPainterPath tooth;
        // Each tooth spans 9 to 21 pixels from the centre and is 9 wide; rotating copies by 360 /
        // 8 = 45 degrees spaces the eight teeth evenly.
        tooth.addRoundedRect(QRectF(-4.5, -21, 9, 12), 2, 2);
        gear.addPath(QTransform().rotate(i * 360.0 / kTeeth).map(tooth));
    }
    gear.addEllipse(QPointF(0, 0), 14.5, 14.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 6, 6);
    // simplified() merges the overlapping teeth and disc into one outline, since under a path's
    // default odd-even fill the overlaps would paint as holes; the centre hole is then cut from
    // that outline.
    painter.fillPath(gear.simplified().subtracted(hole), color);
    painter.end();
    return QIcon(pixmap);
}

// A caption that may be longer than its place beside the field (a name prefix, a question
// title): wrapped onto two lines, and set smaller only when even that does not fit.
void fitCaption(QLabel* label, const QFont& base) {
    // Shrinking stops at 7 points: from a 10.5-point base the loop tries 10.5, 10, 9.5 and so on
    // down to 7, eight sizes in all.
    constexpr double kSmallest = 7.0;
    label->setWordWrap(true);
    QFont font = base;
    const QSize room = label->contentsRect().size();
    const QStringList words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (;;) {
        label->setFont(font);
        const QFontMetrics metrics(font);
        // The widest single word must fit the width, so that wrapping never has to split a word.
        int widest = 0;
        for (const QString& word : words)
            widest = std::max(widest, metrics.horizontalAdvance(word));
        // The painted lines may be taller than the label's own estimate by a fraction of a
        // pixel each, which cuts the last line of some fonts.
        const QRectF painted = QFontMetricsF(font).boundingRect(QRectF(0, 0, room.width(), 1e6),
                                                                Qt::TextWordWrap, label->text());
        // All three must hold: the widest word, the label's own height for that width, and the
        // measured painted height with half a pixel of slack.
        const bool fits = widest <= room.width() &&
                          label->heightForWidth(room.width()) <= room.height() &&
                          painted.height() <= room.height() + 0.5;
        if (fits)
            return;
        // A base font already at or below 7 points is tried once and never shrunk.
        if (font.pointSizeF() <= kSmallest) {
            // Still taller than its place at the smallest readable size: the caption takes the
            // height it needs below its place rather than losing its last line.
            const int extra = static_cast<int>(std::ceil(painted.height())) - room.height();
            if (extra > 0)
                label->resize(label->width(), label->height() + extra);
            return;
        }
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

// StrongFocus for a field in use and NoFocus for one that is off or hidden, so Tab and clicks both
// skip the latter.
void setTabStop(QWidget* widget, bool on) {
    widget->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

QPushButton* makeButton(const char* name, const QString& caption, const QString& accessible,
                        QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(accessible);
    return button;
}

QLabel* makeLabel(const char* name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    // Captions such as the question titles come from settings: never markup.
    label->setTextFormat(Qt::PlainText);
    // Captions sit right-aligned against their fields; callers change this where a caption stands
    // elsewhere.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Framed, sunken labels that fill their own background, so an empty photo or ID area still shows
// where it is.
QLabel* makePictureArea(const char* name, const QString& accessible, QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setAccessibleName(accessible);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setFrameShadow(QFrame::Sunken);
    picture->setAutoFillBackground(true);
    return picture;
}

} // namespace

// Only builds the controls and links the device handlers; nothing is filled or started until
// InitLabelData.
LabelDataWindow::LabelDataWindow(QWidget* owner, const CheckInServices& services)
    : QDialog(owner)
    , m_services(services)
    , m_camera(services.makeCamera())
    , m_scanner(services.makeScanner()) {
    setObjectName(QStringLiteral("frmLabelData"));
    setWindowTitle(QLatin1String(kCaptionCreateBadge));
    setModal(true);
    QFont font = this->font();
    // The font is at least 10.5 points times the UI scale; a larger inherited size is kept.
    font.setPointSizeF(std::max(font.pointSizeF(), 10.5 * CurrentUiScale()));
    setFont(font);
    // The controls must exist before the tab order can link them.
    buildControls();
    setUpTabOrder();

    // The handlers capture the window, so the destructor clears them all again.
    m_camera->setFrameHandler([this](const QImage& frame) { frameArrived(frame); });
    // A camera unplugged while the window is open: the window stays usable with the last frame,
    // and the next window hides its photo area.
    m_camera->setFailureHandler([this](const QString& reason) {
        capture::CaptureFailed(reason);
        updateTakePicture();
    });
    m_scanner->setImageHandler([this](const QImage& image) { idImageArrived(image); });
    m_scanner->setErrorHandler([](const StationError& error) { reportScannerError(error); });
}

// Devices stop first, then every handler is cleared, so the devices keep no callback into the
// destroyed window.
LabelDataWindow::~LabelDataWindow() {
    shutDownDevices();
    m_camera->setFrameHandler({});
    m_camera->setFailureHandler({});
    m_scanner->setImageHandler({});
    m_scanner->setErrorHandler({});
}

// Creates every control under its frame and places each on its design rectangle; applyLayout and
// fillControls later move the frames, ID picture, message board and buttons once the label type is
// known.
void LabelDataWindow::buildControls() {
    frmRequiredInformation = new QGroupBox(QStringLiteral("Required Information"), this);
    frmRequiredInformation->setObjectName(QStringLiteral("frmRequiredInformation"));
    frmRequiredInformation->setAccessibleName(QStringLiteral("Required Information"));

    QWidget* req = frmRequiredInformation;
    lblName = makeLabel("lblName", QStringLiteral("Name:"), req);
    cmbName = new QComboBox(req);
    cmbName->setObjectName(QStringLiteral("cmbName"));
    cmbName->setEditable(true);
    cmbName->setInsertPolicy(QComboBox::NoInsert);
    // Capped at the stored column's size, as the title and free-form answers are.
    cmbName->lineEdit()->setMaxLength(kTextColumnSize);
    cmbName->setAccessibleName(QStringLiteral("Name"));
    lblName->setBuddy(cmbName);

    chkNoName = new QCheckBox(QStringLiteral("No Name?"), req);
    chkNoName->setObjectName(QStringLiteral("chkNoName"));
    chkNoName->setAccessibleName(QStringLiteral("No Name? Make labels without a name"));
    lblQty = makeLabel("lblQty", QStringLiteral("Qty:"), req);
    txtQty = new QLineEdit(QStringLiteral("1"), req);
    txtQty->setObjectName(QStringLiteral("txtQty"));
    txtQty->setAccessibleName(QStringLiteral("Number of labels"));
    txtQty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtQty->setInputMethodHints(Qt::ImhDigitsOnly);
    // Editable only while No Name is ticked; see noNameClicked.
    txtQty->setEnabled(false);
    // Watched so that its text is selected whenever it takes focus; see eventFilter.
    txtQty->installEventFilter(this);
    lblQty->setBuddy(txtQty);

    lblBadgeName = makeLabel("lblBadgeName", QStringLiteral("Title:"), req);
    txtBadgeName = new controls::AutoSizeTextbox(req);
    txtBadgeName->setObjectName(QStringLiteral("txtBadgeName"));
    txtBadgeName->setAccessibleName(QStringLiteral("Badge title"));
    txtBadgeName->putFont(QFont(QStringLiteral("Arial")));
    txtBadgeName->setAlignment(controls::AutoSizeTextbox::Center);
    txtBadgeName->setBackColor(Qt::white);
    txtBadgeName->setForeColor(Qt::black);
    txtBadgeName->setMinFontSize(kTitleMinFont);
    txtBadgeName->setMaxFontSize(kTitleMaxFont);
    txtBadgeName->setMaxLength(kTextColumnSize);
    lblBadgeName->setBuddy(txtBadgeName);

    lblMessageBoard = makeLabel("lblMessageBoard", QStringLiteral("Message:"), req);
    lblMessageBoard->setAlignment(Qt::AlignRight | Qt::AlignTop);
    txtMessageBoard = new QLabel(req);
    txtMessageBoard->setObjectName(QStringLiteral("txtMessageBoard"));
    txtMessageBoard->setAccessibleName(QStringLiteral("Message for the visitor"));
    txtMessageBoard->setWordWrap(true);
    txtMessageBoard->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtMessageBoard->setTextFormat(Qt::PlainText);
    txtMessageBoard->setFrameShape(QFrame::StyledPanel);
    txtMessageBoard->setMargin(4);

    lblWebCam = makeLabel("lblWebCam", QStringLiteral("Photo:"), req);
    lblWebCam->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    picWebCam2 = makePictureArea("picWebCam2", QStringLiteral("Web-cam photo"), req);
    QPalette dark = picWebCam2->palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x24, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xc8, 0xcc, 0xd2));
    picWebCam2->setPalette(dark);
    cmdTakePicture = makeButton("cmdTakePicture", QStringLiteral("Take Picture"),
                                QStringLiteral("Take Picture"), req);
    pctWebCamSettings = new QToolButton(req);
    pctWebCamSettings->setObjectName(QStringLiteral("pctWebCamSettings"));
    pctWebCamSettings->setAccessibleName(QStringLiteral("Web-cam video format"));
    pctWebCamSettings->setToolTip(QStringLiteral("Video format"));
    pctWebCamSettings->setIcon(gearIcon(palette().color(QPalette::ButtonText)));
    pctWebCamSettings->setIconSize(QSize(24, 24));

    frmOptionalData = new QGroupBox(QStringLiteral("Additional Information"), this);
    frmOptionalData->setObjectName(QStringLiteral("frmOptionalData"));
    frmOptionalData->setAccessibleName(QStringLiteral("Additional Information"));
    QWidget* opt = frmOptionalData;
    lblField1 = makeLabel("lblField1", QStringLiteral("Field 1:"), opt);
    lblField2 = makeLabel("lblField2", QStringLiteral("Field 2:"), opt);
    cmbField1Answer = new QComboBox(opt);
    cmbField1Answer->setObjectName(QStringLiteral("cmbField1Answer"));
    cmbField2Answer = new QComboBox(opt);
    cmbField2Answer->setObjectName(QStringLiteral("cmbField2Answer"));
    txtInfo1Answer = new QLineEdit(opt);
    txtInfo1Answer->setObjectName(QStringLiteral("txtInfo1Answer"));
    txtInfo2Answer = new QLineEdit(opt);
    txtInfo2Answer->setObjectName(QStringLiteral("txtInfo2Answer"));
    for (QLineEdit* answer : {txtInfo1Answer, txtInfo2Answer})
        answer->setMaxLength(kTextColumnSize);
    cmdScanID =
        makeButton("cmdScanID", QStringLiteral("Scan ID"), QStringLiteral("Scan the ID card"), opt);
    chkAdvSettings = new QCheckBox(QStringLiteral("Scan Using Advanced Settings"), opt);
    chkAdvSettings->setObjectName(QStringLiteral("chkAdvSettings"));
    chkAdvSettings->setAccessibleName(QStringLiteral("Scan Using Advanced Settings"));
    picIDCard = makePictureArea("picIDCard", QStringLiteral("Scanned ID card"), opt);
    QPalette card = picIDCard->palette();
    card.setColor(QPalette::Window, QColor(0xf4, 0xf5, 0xf7));
    picIDCard->setPalette(card);

    fraButtonControls = new QFrame(this);
    fraButtonControls->setObjectName(QStringLiteral("fraButtonControls"));
    fraButtonControls->setAccessibleName(QStringLiteral("Commit buttons"));
    fraButtonControls->setFrameShape(QFrame::NoFrame);
    cmdCheckIn = makeButton("cmdCheckIn", QStringLiteral("Check In"),
                            QStringLiteral("Check In and print the badge"), fraButtonControls);
    cmdCheckOut = makeButton("cmdCheckOut", QStringLiteral("Check Out"),
                             QStringLiteral("Check In and Out at once"), fraButtonControls);
    cmdCancel = makeButton("cmdCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                           fraButtonControls);
    cmdCheckIn->setDefault(true);

    // Below the commit buttons, shown only while the label type's printer has a problem.
    lblPrinterNotice = new QLabel(this);
    lblPrinterNotice->setObjectName(QStringLiteral("lblPrinterNotice"));
    lblPrinterNotice->setWordWrap(true);
    lblPrinterNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblPrinterNotice->setAutoFillBackground(true);
    QPalette warning = lblPrinterNotice->palette();
    warning.setColor(QPalette::Window, QColor(0xfd, 0xec, 0xc8));
    warning.setColor(QPalette::WindowText, QColor(0x6b, 0x2a, 0x00));
    lblPrinterNotice->setPalette(warning);
    lblPrinterNotice->setMargin(6);
    lblPrinterNotice->hide();

    QFont bold = cmdCheckIn->font();
    bold.setBold(true);
    cmdCheckIn->setFont(bold);

    // These design places are the starting point; applyLayout replaces the frames, ID picture,
    // message board and button frame with the computed layout.
    const LabelDataDesign& design = DefaultLabelDataDesign();
    place(frmRequiredInformation, design.requiredFrame);
    place(lblName, kNameLabel);
    place(cmbName, kName);
    place(chkNoName, kNoName);
    place(lblQty, kQtyLabel);
    place(txtQty, kQty);
    place(lblBadgeName, kBadgeNameLabel);
    place(txtBadgeName, design.badgeName);
    place(lblMessageBoard, kMessageLabel);
    place(txtMessageBoard, design.messageBoard);
    place(lblWebCam, kWebCamLabel);
    place(picWebCam2, kWebCam);
    place(cmdTakePicture, kTakePicture);
    place(pctWebCamSettings, kWebCamSettings);
    place(frmOptionalData, design.optionalFrame);
    place(lblField1, kField1Label);
    place(lblField2, kField2Label);
    place(cmbField1Answer, design.field1Answer);
    place(cmbField2Answer, design.field2Answer);
    place(cmdScanID, kScanId);
    place(chkAdvSettings, kAdvSettings);
    place(picIDCard, design.idPicture);
    place(fraButtonControls, design.buttonFrame);

    connect(chkNoName, &QCheckBox::toggled, this, &LabelDataWindow::noNameClicked);
    connect(cmdTakePicture, &QPushButton::clicked, this, &LabelDataWindow::takePictureClicked);
    connect(pctWebCamSettings, &QToolButton::clicked, this,
            &LabelDataWindow::webCamSettingsClicked);
    connect(cmdScanID, &QPushButton::clicked, this, &LabelDataWindow::scanIdClicked);
    // Check In and Check Out share one handler, the flag telling which ran it; Cancel's reject
    // passes through done() like any close.
    connect(cmdCheckIn, &QPushButton::clicked, this, [this] { commitClicked(false); });
    connect(cmdCheckOut, &QPushButton::clicked, this, [this] { commitClicked(true); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LabelDataWindow::setUpTabOrder() {
    // Fourteen stops, so 13 setTabOrder calls link each to the next; controls set to NoFocus or
    // hidden are left out of the Tab cycle.
    QWidget* order[] = {
        cmbName,           chkNoName,       txtQty,         txtBadgeName, cmbField1Answer,
        txtInfo1Answer,    cmbField2Answer, txtInfo2Answer, cmdScanID,    cmdTakePicture,
        pctWebCamSettings, cmdCheckIn,      cmdCheckOut,    cmdCancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Given the same StrongFocus as the other stops, so a click focuses it as well as Tab.
    pctWebCamSettings->setFocusPolicy(Qt::StrongFocus);
}

// Converts each axis with the window's scaled twips per pixel; at 15 twips per pixel, kQty {4800,
// 1020, 900, 540} lands at 320, 68 with a size of 60 x 36.
void LabelDataWindow::place(QWidget* widget, const TwipsRect& rect) const {
    const double tx = ScaledTwipsPerPixelX(this);
    const double ty = ScaledTwipsPerPixelY(this);
    widget->setGeometry(twipsToPixels(rect.left, tx), twipsToPixels(rect.top, ty),
                        twipsToPixels(rect.width, tx), twipsToPixels(rect.height, ty));
}

// Order matters: the commit is built from the settings just loaded, load() creates the gate and
// the layout, and the host answer is attached only after fillControls has recorded each question's
// control. Any error returns before the camera starts, and the window is then not shown.
StationError LabelDataWindow::InitLabelData(int labelIndex) {
    WriteLog(QStringLiteral("In InitLabelData."));
    if (StationError e = LoadLabelDataSettings(labelIndex, &m_settings); e.isError())
        return e;
    m_commit = std::make_unique<CheckInCommit>(m_settings, m_services.printer.get(),
                                               m_services.paper, m_services.health);
    load();
    askPrinterHealth();
    EntryFormPlan plan = PlanEntryForm(m_settings);
    // Today's expected visitors of this label type move to the head of the name list.
    plan.names = ExpectedNamesFirst(plan.names, labelIndex, Clock::current().now().date());
    fillControls(plan);
    if (StationError e = attachHostAnswer(); e.isError())
        return e;
    // A camera set to off is never started.
    if (m_settings.WebCamMode != kDeviceOff)
        capture::StartCapture(*m_camera);
    updateTakePicture();
    cmbName->setFocus();
    return {};
}

void LabelDataWindow::load() {
    // Rebuilt from the two device modes; the picture and scan events then tell it what has been
    // done.
    m_gate.emplace(m_settings.WebCamMode, m_settings.ScannerMode);
    int model = m_settings.DefaultScanner;
    // Ready only when the configured model could be selected; otherwise the ID area stays hidden
    // and the scanner is never closed.
    m_scannerReady = SelectScanner(*m_scanner, model, programState().scannerModels);
    applyLayout();
    applyGate();
}

// Runs again whenever the printer notice appears or goes, because the window's height depends on
// it.
void LabelDataWindow::applyLayout() {
    const bool idShown = m_scannerReady && m_settings.ScannerMode != kDeviceOff;
    const bool photoShown = WebCamUsable(m_settings.WebCamMode != kDeviceOff);
    m_layout = LayOutLabelData(DefaultLabelDataDesign(), idShown, photoShown);

    picIDCard->setVisible(idShown);
    cmdScanID->setVisible(idShown);
    chkAdvSettings->setVisible(false); // never offered: scans use its unticked design value
    picWebCam2->setVisible(photoShown);
    cmdTakePicture->setVisible(photoShown);
    lblWebCam->setEnabled(photoShown);
    // In a frame narrowed to the left column the caption would show cut off at its edge.
    lblWebCam->setVisible(kWebCamLabel.right() <= m_layout.requiredFrame.width);
    // Usable only with a shown photo area and a video format dialog in the services.
    pctWebCamSettings->setEnabled(photoShown && static_cast<bool>(m_services.videoFormatDialog));

    place(frmRequiredInformation, m_layout.requiredFrame);
    place(frmOptionalData, m_layout.optionalFrame);
    place(picIDCard, m_layout.idPicture);
    place(fraButtonControls, m_layout.buttonFrame);
    // The message board keeps its design place and height; only its width follows the layout.
    TwipsRect message = DefaultLabelDataDesign().messageBoard;
    message.width = m_layout.messageBoardWidth;
    place(txtMessageBoard, message);

    const double tx = ScaledTwipsPerPixelX(this);
    const double ty = ScaledTwipsPerPixelY(this);
    int clientHeight = m_layout.clientHeight;
    if (!lblPrinterNotice->isHidden()) {
        // The window grows by the notice's row, so that nothing of the entry is covered.
        const TwipsRect frame = m_layout.requiredFrame;
        // The notice spans the required frame's width, 120 twips below the button frame: with the
        // buttons ending at 5000, it runs from 5120 to 5720 and the client area is at least 5840
        // twips high.
        const int top = m_layout.buttonFrame.top + m_layout.buttonFrame.height + kPrinterNoticeGap;
        place(lblPrinterNotice, TwipsRect{frame.left, top, frame.width, kPrinterNoticeHeight});
        clientHeight = std::max(clientHeight, top + kPrinterNoticeHeight + kPrinterNoticeGap);
    }
    setFixedSize(twipsToPixels(m_layout.windowWidth, tx), twipsToPixels(clientHeight, ty));
    // The window is positioned by the layout's window height, not by the notice-grown client
    // height.
    GetFormPosition(this, kLabelDataScaleWidth, m_layout.windowHeight);
}

// No query without a health reader or when the label type prints no label, so the notice never
// shows then.
void LabelDataWindow::askPrinterHealth() {
    if (!m_services.health || !m_settings.PrintLabel)
        return;
    // Off the UI thread: a scheduler that does not answer must not hold the entry up.
    auto* job = new Job(this);
    // Deletes itself once finished; as a child of the window it also goes with the window.
    connect(job, &Job::finished, job, &QObject::deleteLater);
    // The work gets copies of the reader and both queue names rather than reading the window's
    // settings; only the result handler touches the window, turning the chosen queue into notice
    // text.
    job->start([read = m_services.health, printer = m_settings.Printer,
                fallback = m_settings.FallbackPrinter](
                   JobControl&) { return printing::ChooseBadgeQueue(printer, fallback, read); },
               [this](const printing::BadgeQueue& queue) {
                   showPrinterNotice(printing::LabelPrinterNotice(m_settings.Title, queue));
               });
}

void LabelDataWindow::showPrinterNotice(const QString& notice) {
    // Nothing changes when text and visibility already match, such as an empty notice while the
    // label is hidden, which spares a layout pass and a log line.
    if (notice == lblPrinterNotice->text() && lblPrinterNotice->isHidden() == notice.isEmpty())
        return;
    if (!notice.isEmpty())
        WriteLog(QStringLiteral("Printer notice: ") + notice);
    lblPrinterNotice->setText(notice);
    lblPrinterNotice->setAccessibleName(notice);
    lblPrinterNotice->setVisible(!notice.isEmpty());
    // Must follow the visibility change, because applyLayout reads whether the notice is hidden.
    applyLayout();
}

// The shown notice, or an empty string while the label is hidden.
QString LabelDataWindow::printerNotice() const {
    return lblPrinterNotice->isHidden() ? QString() : lblPrinterNotice->text();
}

// Fills each control from the label type's plan, then packs the visible commit buttons.
void LabelDataWindow::fillControls(const EntryFormPlan& plan) {
    cmbName->clear();
    for (const QString& name : plan.names)
        cmbName->addItem(name);
    // Index -1 and an empty edit text leave no name chosen, though the list holds the expected
    // names.
    cmbName->setCurrentIndex(-1);
    cmbName->setEditText(QString());

    txtBadgeName->setText(plan.badgeName);
    txtBadgeName->setEnabled(plan.titleEditable);
    setTabStop(txtBadgeName, plan.titleEditable);
    // Both the title box and its inner text field lose the tab stop, so Tab cannot land inside a
    // title the desk may not change.
    setTabStop(txtBadgeName->textField(), plan.titleEditable);

    lblMessageBoard->setVisible(plan.messageShown);
    txtMessageBoard->setVisible(plan.messageShown);
    txtMessageBoard->setText(plan.message);

    chkNoName->setEnabled(plan.noNameEnabled);
    setTabStop(chkNoName, plan.noNameEnabled);

    lblName->setText(plan.nameCaption);
    // Fitted after the text is set, because fitCaption measures the label's current text.
    fitCaption(lblName, font());
    fillQuestion(0, plan.questions[0]);
    fillQuestion(1, plan.questions[1]);

    cmdCheckOut->setVisible(plan.checkOutShown);
    setTabStop(cmdCheckOut, plan.checkOutShown);
    setWindowTitle(plan.windowCaption);

    // Visible buttons packed to the right of their frame.
    const double tx = ScaledTwipsPerPixelX(this);
    const double ty = ScaledTwipsPerPixelY(this);
    int right = DefaultLabelDataDesign().buttonFrame.width;
    // Right to left: with a frame width W, Cancel starts at W - 1440, Check Out at W - 2970 and
    // Check In at W - 4500; with Check Out hidden, Check In takes W - 2970.
    for (QPushButton* button : {cmdCancel, cmdCheckOut, cmdCheckIn}) {
        if (button->isHidden())
            continue;
        right -= kButtonWidth;
        button->setGeometry(twipsToPixels(right, tx), twipsToPixels(kButtonTop, ty),
                            twipsToPixels(kButtonWidth, tx), twipsToPixels(kButtonHeight, ty));
        right -= kButtonGap;
    }
}

// Shows one question as its plan says: a caption and then the list, the free-form box on the same
// spot, or neither.
void LabelDataWindow::fillQuestion(int index, const QuestionPlan& plan) {
    QLabel* label = index == 0 ? lblField1 : lblField2;
    QComboBox* list = index == 0 ? cmbField1Answer : cmbField2Answer;
    QLineEdit* text = index == 0 ? txtInfo1Answer : txtInfo2Answer;
    // Kept for entryValues, attachHostAnswer and applyPrefill, which read or set the answer in the
    // matching widget.
    m_answerControls.at(static_cast<std::size_t>(index)) = plan.control;

    label->setText(plan.caption);
    fitCaption(label, font());
    // The free-form box lies exactly over the list.
    text->setGeometry(list->geometry());
    // The buddy is whichever of the two controls will be visible.
    label->setBuddy(plan.control == AnswerControl::Text ? static_cast<QWidget*>(text) : list);
    // A question without a title still needs a name a screen reader can say.
    const QString spoken = plan.caption.isEmpty()
                               ? QStringLiteral("Additional answer %1").arg(index + 1)
                               : plan.caption;
    list->setAccessibleName(spoken);
    text->setAccessibleName(spoken);

    label->setVisible(plan.labelShown);
    const bool useList = plan.control == AnswerControl::List;
    const bool useText = plan.control == AnswerControl::Text;
    list->setVisible(useList);
    setTabStop(list, useList);
    text->setVisible(useText);
    setTabStop(text, useText);
    if (useList) {
        list->clear();
        list->addItems(plan.items);
        list->setCurrentIndex(-1); // nothing picked until the user picks
    }
}

// Only the quantity box is watched; every event still passes on to the dialog's own filtering.
bool LabelDataWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtQty && event->type() == QEvent::FocusIn) {
        // After the field's own focus handling, which would place the cursor.
        QTimer::singleShot(0, txtQty, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

// Ticking puts the no-name text in the name box and opens the quantity; unticking makes the name
// editable again and closes the quantity.
void LabelDataWindow::noNameClicked(bool ticked) {
    if (ticked) {
        cmbName->setEditText(QLatin1String(kNoNameText));
        cmbName->setEnabled(false);
        txtQty->setEnabled(true);
    } else {
        cmbName->setEnabled(true);
        txtQty->setEnabled(false);
    }
}

// Toggles between freezing the live frame as the photo and restarting the video; ignored before
// InitLabelData and once the entry is locked.
void LabelDataWindow::takePictureClicked() {
    if (!m_gate || m_locked)
        return;
    if (!m_gate->pictureTaken()) {
        if (waitingForFrame())
            return; // nothing live to take yet
        // The frame is copied before the camera stops, and the gate then records a picture as
        // taken.
        m_photo = m_camera->currentFrame();
        m_camera->stop();
        m_gate->pictureFrozen();
        showPicture(picWebCam2, m_photo);
        cmdTakePicture->setText(QStringLiteral("Restart Video"));
        cmdTakePicture->setAccessibleName(QStringLiteral("Restart Video"));
    } else {
        capture::StartCapture(*m_camera);
        // The photo is dropped, and the area shows whatever frame the camera holds until the next
        // one arrives.
        m_photo = QImage();
        m_gate->videoRestarted();
        showPicture(picWebCam2, m_camera->currentFrame());
        cmdTakePicture->setText(QStringLiteral("Take Picture"));
        cmdTakePicture->setAccessibleName(QStringLiteral("Take Picture"));
    }
    // The gate's answer may change either way, so the commit buttons and Take Picture are
    // refreshed.
    applyGate();
}

void LabelDataWindow::webCamSettingsClicked() {
    if (!m_services.videoFormatDialog || m_locked)
        return;
    // After the dialog returns, only live video resizes the area; a frozen picture keeps its size.
    m_services.videoFormatDialog(*m_camera, this);
    // The photo area takes the size of the format now in use; the frames confirm it.
    if (const std::optional<capture::VideoFormat> format = m_camera->format();
        format && !(m_gate && m_gate->pictureTaken()))
        fitPhotoArea(format->size);
}

// Sizes the photo area to the shown video plus the frame on each side: a 320 x 240 display with a
// 1-pixel frame gives 322 x 242. An empty display size leaves the area as it is.
void LabelDataWindow::fitPhotoArea(QSize videoSize) {
    const QSize shown = capture::CaptureDisplaySize(videoSize);
    if (shown.isEmpty())
        return;
    const int frame = picWebCam2->frameWidth();
    const QSize size = shown + QSize(2 * frame, 2 * frame);
    if (picWebCam2->size() != size)
        picWebCam2->resize(size); // the top left corner stays
}

// Each step runs only after the previous one succeeded, so at most one error, the first, is
// reported.
void LabelDataWindow::scanIdClicked() {
    if (m_locked)
        return;
    StationError e = m_scanner->openSource();
    if (!e.isError())
        e = m_scanner->setScanArea(capture::kIdCardArea);
    // The advanced box is never shown, so this stays unticked and the scanner's own dialog is not
    // asked for.
    if (!e.isError())
        e = m_scanner->setShowDialog(chkAdvSettings->isChecked());
    if (!e.isError())
        e = m_scanner->startAcquisition();
    if (e.isError())
        reportScannerError(e);
}

// Uses no window state, which lets the constructor's capture-less scanner handler call it; an
// error for which ScannerErrorMessage gives nothing shows no message.
void LabelDataWindow::reportScannerError(const StationError& error) {
    if (const std::optional<QString> message = capture::ScannerErrorMessage(error))
        ShowMessage(*message, MsgOk, QString(), true);
}

// Frames are shown only while the video is live and the gate exists; after Take Picture they no
// longer replace the frozen photo.
void LabelDataWindow::frameArrived(const QImage& frame) {
    if (m_gate && !m_gate->pictureTaken()) {
        fitPhotoArea(frame.size());
        showPicture(picWebCam2, frame);
        updateTakePicture();
    }
}

bool LabelDataWindow::waitingForFrame() const {
    // A camera that is not running leaves its empty picture to be taken: a required photo must
    // not shut the window when the camera fails.
    return m_camera->isRunning() && m_camera->currentFrame().isNull();
}

// Enabled while unlocked when a taken picture can be restarted or there is something to take; a
// running camera still without a frame keeps it off.
void LabelDataWindow::updateTakePicture() {
    const bool taken = m_gate && m_gate->pictureTaken();
    cmdTakePicture->setEnabled(!m_locked && (taken || !waitingForFrame()));
}

// Stores and shows a scanned ID, tells the gate and refreshes the buttons; a scan arriving after
// the entry locks is dropped, so the stored visit keeps its data.
void LabelDataWindow::idImageArrived(const QImage& image) {
    if (!m_gate || m_locked)
        return;
    m_idCard = image;
    showPicture(picIDCard, image);
    m_gate->idImageArrived();
    applyGate();
}

// A null image clears the area; any other is scaled into the area's contents with its aspect ratio
// kept.
void LabelDataWindow::showPicture(QLabel* target, const QImage& image) {
    if (image.isNull()) {
        target->clear();
        return;
    }
    const QSize room = target->contentsRect().size();
    target->setPixmap(
        QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Both commit buttons follow the gate; before InitLabelData there is no gate and both stay off.
void LabelDataWindow::applyGate() {
    const bool on = m_gate && m_gate->enabled();
    cmdCheckIn->setEnabled(on);
    cmdCheckOut->setEnabled(on);
    updateTakePicture();
}

// Collects the entry for the commit: each answer comes from the control its question uses, and a
// hidden question gives its list's text but is marked not shown.
EntryValues LabelDataWindow::entryValues() const {
    EntryValues v;
    v.name = cmbName->currentText();
    v.badgeName = txtBadgeName->Text();
    v.noName = chkNoName->isChecked();
    v.quantityText = txtQty->text();
    const QComboBox* lists[] = {cmbField1Answer, cmbField2Answer};
    const QLineEdit* texts[] = {txtInfo1Answer, txtInfo2Answer};
    for (std::size_t i = 0; i < 2; ++i) {
        const AnswerControl control = m_answerControls.at(i);
        v.answers.at(i) =
            control == AnswerControl::Text ? texts[i]->text() : lists[i]->currentText();
        v.answerShown.at(i) = control != AnswerControl::Hidden;
    }
    // 0 when no question is the host question, or when the box no longer holds the picked name.
    v.hostId = m_hostAnswer ? m_hostAnswer->hostId() : 0;
    return v;
}

// A negative hostQuestion or a hidden question means no host type-ahead; otherwise the host
// directory is read, and a read error fails InitLabelData.
StationError LabelDataWindow::attachHostAnswer() {
    const int question = m_settings.hostQuestion;
    if (question < 0 ||
        m_answerControls.at(static_cast<std::size_t>(question)) == AnswerControl::Hidden)
        return {};
    QList<db::Host> hosts;
    if (StationError e = db::ListHosts(true, &hosts); e.isError())
        return e;
    // Question 0 uses the first free-form box, any other the second.
    m_hostAnswer = new HostAnswer(question == 0 ? txtInfo1Answer : txtInfo2Answer, hosts);
    return {};
}

// Done closes the window as accepted; otherwise, if the visit was stored, the entry locks once,
// keyed to the button whose commit stored it.
void LabelDataWindow::commitClicked(bool checkOut) {
    if (!m_commit || !m_gate)
        return;
    // The pictures carry the gate's flags, so a photo or scan not taken is marked so whatever the
    // image fields hold.
    const EntryPictures pictures{m_gate->pictureTaken(), m_photo, m_gate->idScanned(), m_idCard};
    const CheckInCommit::Outcome outcome = RunCheckIn(*m_commit, checkOut, entryValues(), pictures);
    if (outcome == CheckInCommit::Outcome::Done) {
        accept();
        return;
    }
    if (m_commit->visitStored() && !m_locked)
        lockEntry(m_commit->storedByCheckOut());
}

void LabelDataWindow::lockEntry(bool checkOut) {
    // The visit is stored: what it holds may not change, and only the same button retries.
    m_locked = true;
    for (QWidget* field : std::initializer_list<QWidget*>{
             cmbName, chkNoName, txtQty, txtBadgeName, cmbField1Answer, cmbField2Answer,
             txtInfo1Answer, txtInfo2Answer, cmdTakePicture, pctWebCamSettings, cmdScanID})
        field->setEnabled(false);
    (checkOut ? cmdCheckIn : cmdCheckOut)->setEnabled(false);
    // Cancel stays enabled, so the desk can still leave a locked entry.
    QPushButton* retry = checkOut ? cmdCheckOut : cmdCheckIn;
    retry->setEnabled(true);
    retry->setFocus();
}

void LabelDataWindow::shutDownDevices() {
    if (m_closed)
        return;
    m_closed = true;
    // The guard lets this run once, from done() or the destructor; the camera stops when running
    // or usable, and the scanner closes only if load() selected it.
    if (m_camera->isRunning() || WebCamUsable(m_settings.WebCamMode != kDeviceOff))
        m_camera->stop();
    if (m_scannerReady)
        m_scanner->closeSource();
}

// Every close, by accept, reject or Cancel, passes here, so the devices stop before the dialog
// finishes.
void LabelDataWindow::done(int result) {
    shutDownDevices();
    QDialog::done(result);
}

// Fills the entry for a scanned expected visitor; does nothing unless InitLabelData succeeded.
void LabelDataWindow::applyPrefill(const EntryPrefill& prefill) {
    if (!m_commit || !m_gate)
        return;
    cmbName->setEditText(prefill.name);
    QComboBox* lists[] = {cmbField1Answer, cmbField2Answer};
    QLineEdit* texts[] = {txtInfo1Answer, txtInfo2Answer};
    for (std::size_t i = 0; i < 2; ++i) {
        const QString& answer = prefill.answers.at(i);
        // An empty answer leaves the control as filled; a list answer is matched ignoring case,
        // and one with no match leaves no item picked.
        if (answer.isEmpty())
            continue;
        if (m_answerControls.at(i) == AnswerControl::Text)
            texts[i]->setText(answer);
        else if (m_answerControls.at(i) == AnswerControl::List)
            lists[i]->setCurrentIndex(lists[i]->findText(answer, Qt::MatchFixedString));
    }
    // The expected visit's host, picked in the host question as the desk would pick it.
    if (m_hostAnswer && prefill.hostId.isValid()) {
        std::optional<db::Host> host;
        // Picked only when the lookup succeeds and finds a host that is still active; otherwise
        // the host answer stays as it is.
        if (!db::FindHost(prefill.hostId.toInt(), &host).isError() && host && host->active)
            m_hostAnswer->pick(*host);
    }
    m_commit->setExpectedVisit(prefill.expectedVisitId);
    // A prefill without a host gives the commit 0.
    m_commit->setExpectedHost(prefill.hostId.isValid() ? prefill.hostId.toInt() : 0);
    // Once the window runs, so a refused entry or a failed print is told over it.
    if (prefill.commitAtOnce && m_gate->enabled())
        QTimer::singleShot(0, this, [this] { commitClicked(false); });
}

// The window lives on the stack for its modal run; an InitLabelData error returns before anything
// is shown.
StationError OpenLabelData(int labelIndex, QWidget* owner, const CheckInServices& services,
                           const EntryPrefill& prefill) {
    LabelDataWindow window(owner, services);
    if (StationError e = window.InitLabelData(labelIndex); e.isError())
        return e;
    window.applyPrefill(prefill);
    window.exec();
    return {};
}

StationError OpenLabelData(int labelIndex, QWidget* owner) {
    return OpenLabelData(labelIndex, owner, checkInServices());
}

// Like the prefill overload without a prefill: no expected visit is set and no commit starts by
// itself.
StationError OpenLabelData(int labelIndex, QWidget* owner, const CheckInServices& services) {
    LabelDataWindow window(owner, services);
    if (StationError e = window.InitLabelData(labelIndex); e.isError())
        return e;
    window.exec();
    return {};
}

} // namespace zelkora
