#include "app/gui/welcomewindow.h"

#include "devices/sound.h"
#include "foundation/stationfolder.h"
#include "util/product.h"
#include "windowkit/textfit.h"
#include "windowkit/uiscale.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zelkora {

namespace {

constexpr int kWelcomeInterval = 3000;
// The least size a card holder's name shrinks to, in points.
constexpr double kSmallestName = 10;
// Colour value 255: pure red, the frame of an unregistered card.
const QColor kInvalidCardColour(255, 0, 0);

} // namespace

WelcomeWindow::WelcomeWindow(const CardSwipeResult& swipe, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(new QFrame(this))
    , m_welcome(new QLabel(m_frame))
    , m_userName(new QLabel(m_frame))
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmWelcome"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setModal(true);

    m_frame->setObjectName(QStringLiteral("frmMessage"));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setLineWidth(2);

    m_welcome->setObjectName(QStringLiteral("lblWelcome"));
    m_welcome->setAlignment(Qt::AlignCenter);
    QFont welcomeFont(QStringLiteral("Arial"));
    welcomeFont.setPointSizeF(32.25 * CurrentUiScale());
    welcomeFont.setBold(true);
    m_welcome->setFont(welcomeFont);

    m_userName->setObjectName(QStringLiteral("lblUserName"));
    m_userName->setAlignment(Qt::AlignCenter);
    m_userName->setWordWrap(true);
    QFont nameFont(QStringLiteral("MS Sans Serif"));
    nameFont.setPointSizeF(24 * CurrentUiScale());
    nameFont.setBold(true);
    m_userName->setFont(nameFont);

    auto* lines = new QVBoxLayout(m_frame);
    lines->setContentsMargins(24, 24, 24, 24);
    lines->setSpacing(16);
    lines->addStretch(1);
    lines->addWidget(m_welcome);
    lines->addWidget(m_userName);
    lines->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(kWelcomeInterval);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &WelcomeWindow::tick);

    QString sound;
    if (swipe.cardHolderName.isEmpty()) {
        m_welcome->hide();
        m_frame->setAutoFillBackground(true);
        QPalette palette = m_frame->palette();
        palette.setColor(QPalette::Window, kInvalidCardColour);
        m_frame->setPalette(palette);
        m_userName->setText(QStringLiteral("Invalid RFID Card"));
        sound = QLatin1String(kInvalidCardSound);
    } else {
        const bool checkIn = swipe.outcome == CardSwipeResult::Outcome::CheckedIn;
        m_welcome->setText(checkIn ? QStringLiteral("Welcome") : QStringLiteral("Good Bye"));
        // A name is shown as it was typed into the card register, never as markup.
        m_userName->setTextFormat(Qt::PlainText);
        m_userName->setText(swipe.cardHolderName);
        sound = QLatin1String(checkIn ? kLoginSound : kLogoutSound);
    }
    setAccessibleName(m_welcome->isHidden()
                          ? m_userName->text()
                          : m_welcome->text() + QLatin1Char(' ') + m_userName->text());

    setMinimumSize(QSize(640, 280) * CurrentUiScale());
    // A long name wraps rather than pushing the window off a small screen.
    if (const QScreen* area = screen())
        setMaximumWidth(qMax(minimumWidth(), area->availableGeometry().width() - 40));
    adjustSize();
    // A name with no break wider than the window cannot wrap: it shrinks instead of being cut.
    QString longestWord;
    for (const QString& word : m_userName->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() > longestWord.size())
            longestWord = word;
    }
    nameFont.setPointSizeF(
        FittingPointSize(nameFont, longestWord, m_userName->contentsRect().width(), kSmallestName));
    m_userName->setFont(nameFont);

    m_soundPath = GetAppPath() + sound;
    PlaySoundAsync(m_soundPath);
}

void WelcomeWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Started on show rather than on activation: a window manager that withholds activation
    // must not leave the station behind a modal window for good.
    if (!m_timer->isActive())
        m_timer->start();
}

void WelcomeWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    tick();
}

void WelcomeWindow::tick() {
    m_timer->stop();
    accept();
}

void ShowWelcome(QWidget* owner, const CardSwipeResult& swipe) {
    WelcomeWindow window(swipe, owner);
    window.exec();
}

} // namespace zelkora
