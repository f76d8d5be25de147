/*
 * Provides a modal dialog that asks for the hours and minutes after check-in at which a visit
 * ends. Its TimeCapture, m_capture, splits the starting minutes into the two field texts and
 * judges the typed entry. CaptureTime is the entry point: it constructs the window, calls InitForm
 * with the elapsed minutes, runs exec and returns capturedMinutes. okClicked passes the fields to
 * TimeCaptureOk and closes only when that returns a value. done turns every other way of closing
 * into TimeCapture::Cancel(), so the caller gets either the accepted minutes or the cancel value.
 */
#include "checkout/gui/timecapturewindow.h"

#include "checkout/gui/checkoutflow.h"
#include "foundation/log.h"
#include "foundation/resources.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"
#include "windowkit/uiscale.h"
#include "windowkit/windowparts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// Design size of the window, in twips.
constexpr int kScaleWidth = 5895;
constexpr int kScaleHeight = 3255;

// The input hint only suggests a numeric keyboard and typed text is still judged by TimeCaptureOk.
// The width cap grows with the UI scale, so a scale of 1.5 allows 180 pixels.
QLineEdit* makeNumberField(const char* name, const QString& spoken, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(spoken);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(kTouchHeight);
    field->setMaximumWidth(static_cast<int>(120 * CurrentUiScale()));
    return field;
}

} // namespace

TimeCaptureWindow::TimeCaptureWindow(QWidget* owner)
    : QDialog(owner)
    , lblInstructions(new QLabel(QLatin1String(kTimeCaptureInstructions), this))
    , lblHours(new QLabel(QStringLiteral("Hours"), this))
    , txtHours(makeNumberField("txtHours", QStringLiteral("Hours"), this))
    , lblMinutes(new QLabel(QStringLiteral("Minutes"), this))
    , txtMinutes(makeNumberField("txtMinutes", QStringLiteral("Minutes"), this))
    , cmdOK(MakeTouchButton(this, "cmdOK", QStringLiteral("Ok"),
                            QStringLiteral("Ok: check out after this time")))
    , cmdCancel(MakeTouchButton(this, "cmdCancel", QStringLiteral("Cancel"),
                                QStringLiteral("Cancel: do not check out")))
    , pctFooter(MakeFooterPicture(this, "pctFooter", QStringLiteral("Footer picture"),
                                  FooterStyle::Strip)) {
    setObjectName(QStringLiteral("frmTimeCapture"));
    setWindowTitle(QStringLiteral("Time Capture"));
    setModal(true);

    lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions->setWordWrap(true);
    lblInstructions->setTextFormat(Qt::PlainText);
    lblHours->setObjectName(QStringLiteral("lblHours"));
    lblHours->setBuddy(txtHours);
    lblMinutes->setObjectName(QStringLiteral("lblMinutes"));
    lblMinutes->setBuddy(txtMinutes);

    // Because OK is the default button and Cancel is not auto-default, Enter in either field
    // presses OK.
    cmdOK->setDefault(true);
    // Enter means Ok wherever the focus is; only the default button takes it.
    cmdCancel->setAutoDefault(false);
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->setMinimumWidth(kTouchButtonWidth);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(8);
    fields->addWidget(lblHours, 0, 0);
    fields->addWidget(txtHours, 0, 1);
    fields->addWidget(lblMinutes, 1, 0);
    fields->addWidget(txtMinutes, 1, 1);
    fields->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(fields, 1);
    middle->addLayout(buttons);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 14, 16, 12);
    content->setSpacing(12);
    content->addWidget(lblInstructions);
    content->addLayout(middle, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(pctFooter);

    setTabOrder(txtHours, txtMinutes);
    setTabOrder(txtMinutes, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, &TimeCaptureWindow::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Captions, placement and the footer picture are set up at construction, so InitForm only has
    // to fill the fields.
    LoadCaptions(this);
    WriteLog(QStringLiteral("About to LoadLabelTypes."));
    WriteLog(QStringLiteral("About to GetFormPosition."));
    PlaceWindow(this, kScaleWidth, kScaleHeight);
    WriteLog(QStringLiteral("About to LoadFooter."));
    SetResourcePicture(pctFooter, BitmapSmallDialog);
}

// The field texts come from m_capture's split of totalMinutes. The hours field gets focus with its
// text selected, so typing replaces it.
void TimeCaptureWindow::InitForm(qint16 totalMinutes) {
    m_capture.InitForm(totalMinutes);
    txtHours->setText(m_capture.hoursText());
    txtMinutes->setText(m_capture.minutesText());
    txtHours->setFocus();
    txtHours->selectAll();
}

void TimeCaptureWindow::okClicked() {
    const std::optional<qint16> result =
        TimeCaptureOk(m_capture, txtHours->text(), txtMinutes->text());
    // When TimeCaptureOk returns nullopt it has already shown its message, so the fields are left
    // as typed.
    if (!result)
        return; // stays open for correction, the entry as typed
    // An accepted entry, or 0 after Cancel in one of the range messages: either way it closes.
    m_captured = *result;
    // accept leads to done with Accepted, which keeps m_captured.
    accept();
}

void TimeCaptureWindow::done(int result) {
    // Every way out but an accepted entry (Cancel, Escape, the close box) gives 0.
    if (result != QDialog::Accepted)
        m_captured = TimeCapture::Cancel();
    // Stores the position before closing, on every way out.
    StoreFormPosition(this);
    QDialog::done(result);
}

// Its signature matches LogOutServices::captureTime. The window is modal on the stack, so
// capturedMinutes is read after exec returns and before the window is destroyed.
qint16 CaptureTime(QWidget* owner, qint16 elapsed) {
    TimeCaptureWindow window(owner);
    window.InitForm(elapsed);
    window.exec();
    return window.capturedMinutes();
}

} // namespace zelkora
