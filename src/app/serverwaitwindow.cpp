#include "app/serverwaitwindow.h"

#include "app/serverwait/serverwait.h"
#include "util/product.h"
#include "windowkit/windowparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelkora {

ServerWaitWindow::ServerWaitWindow(ServerWait& wait, QWidget* parent)
    : QDialog(parent)
    , m_wait(wait)
    , m_icon(new QLabel(this))
    , m_message(new QLabel(this))
    , m_tryAgain(MakeTouchButton(this, "cmdTryAgain", QStringLiteral("Try Again"),
                                 QStringLiteral("Try Again: reach the database server now")))
    , m_quit(MakeTouchButton(this, "cmdQuit", QStringLiteral("Quit"),
                             QStringLiteral("Quit: end the station"))) {
    setObjectName(QStringLiteral("frmServerWait"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setModal(true);

    m_icon->setObjectName(QStringLiteral("imgWaiting"));
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_icon->setAccessibleName(QStringLiteral("Information"));
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough for the server's reason on few lines; the height follows the text.
    m_message->setMinimumWidth(440);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_tryAgain->setDefault(true);
    m_quit->setAutoDefault(false);
    for (QPushButton* button : {m_tryAgain, m_quit})
        button->setMinimumWidth(kTouchButtonWidth + 24);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(m_icon, 0, Qt::AlignTop);
    body->addWidget(m_message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_tryAgain);
    buttons->addWidget(m_quit);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(20, 20, 20, 16);
    content->setSpacing(18);
    content->addLayout(body, 1);
    content->addLayout(buttons);
    setTabOrder(m_tryAgain, m_quit);

    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_wait.tryNow(); });
    connect(m_quit, &QPushButton::clicked, this, &ServerWaitWindow::reject);
    connect(&m_wait, &ServerWait::changed, this, &ServerWaitWindow::update);
    connect(&m_wait, &ServerWait::answered, this, &ServerWaitWindow::accept);
    update();
    m_tryAgain->setFocus();
}

void ServerWaitWindow::reject() {
    m_wait.quit();
    QDialog::reject();
}

void ServerWaitWindow::update() {
    m_message->setText(m_wait.text());
    m_message->setAccessibleName(m_wait.text());
    // A try that runs cannot be hurried; the button comes back with the next wait.
    m_tryAgain->setEnabled(m_wait.state() == ServerWait::State::Waiting);
}

} // namespace zelkora
