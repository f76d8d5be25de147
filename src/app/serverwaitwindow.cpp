/*
 * Builds a modal dialog over a ServerWait, with an icon beside three plain-text labels and Try
 * Again and Quit below them. The wait's changed() refreshes the labels through update(), and its
 * answered() accepts the dialog. Try Again calls tryNow(), while Quit and Escape go through
 * reject(), which quits the wait before closing. The dialog holds the wait by reference and only
 * reads it and calls into it, so the wait must outlive the dialog.
 */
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
    , m_heading(new QLabel(this))
    , m_reason(new QLabel(this))
    , m_countdown(new QLabel(this))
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
    m_heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_heading->setFont(bold);
    m_reason->setObjectName(QStringLiteral("lblReason"));
    m_countdown->setObjectName(QStringLiteral("lblCountdown"));
    for (QLabel* label : {m_heading, m_reason, m_countdown}) {
        label->setWordWrap(true);
        // Plain text keeps a server's message from being taken as rich-text markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The server's reason may be copied into a note for whoever looks after the server.
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough for the server's reason on few lines; the height follows the text.
    m_reason->setMinimumWidth(540);

    // Enter triggers Try Again; Quit never becomes the default when it takes the focus.
    m_tryAgain->setDefault(true);
    m_quit->setAutoDefault(false);
    for (QPushButton* button : {m_tryAgain, m_quit})
        button->setMinimumWidth(kTouchButtonWidth + 24);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(m_heading);
    texts->addWidget(m_reason);
    texts->addWidget(m_countdown);
    // The stretch keeps the three texts at the top when the dialog is taller than they need.
    texts->addStretch(1);
    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(m_icon, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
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
    // Any answer accepts, an error of another kind included; the wait's lastError() holds what it
    // was.
    connect(&m_wait, &ServerWait::answered, this, &ServerWaitWindow::accept);
    // Built before wait() runs, the wait may still be Idle here, so Try Again starts disabled; the
    // changed() from wait() enables it.
    update();
    m_tryAgain->setFocus();
}

void ServerWaitWindow::reject() {
    // The wait is quit before closing, so no later try runs; once the server has answered, quit()
    // does nothing.
    m_wait.quit();
    QDialog::reject();
}

void ServerWaitWindow::update() {
    m_heading->setText(m_wait.heading());
    m_reason->setText(m_wait.lastError().description);
    m_countdown->setText(m_wait.countdown());
    setAccessibleDescription(m_wait.text());
    // A try that runs cannot be hurried; the button comes back, with the focus, for the next.
    const bool waiting = m_wait.state() == ServerWait::State::Waiting;
    // The focus moves only when Try Again comes back, so the countdown's changed() each second
    // does not pull the focus off Quit.
    const bool wasEnabled = m_tryAgain->isEnabled();
    m_tryAgain->setEnabled(waiting);
    if (waiting && !wasEnabled)
        m_tryAgain->setFocus();
}

} // namespace zelkora
