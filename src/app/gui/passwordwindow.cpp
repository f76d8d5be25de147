/*
 * Provides two modal dialogs and the functions that run them. One dialog asks for the
 * administrator password, and CheckAdminPassword passes it to AdminPasswordGranted. The other
 * takes a new password twice and closes with OK only once NewAdminPasswordAccepted approves the
 * pair. AskAdminPassword and AskNewAdminPassword each run their dialog on the stack and return the
 * text on OK or nullopt otherwise. CheckAdminPassword and SetOwnAdminPassword take such an asker
 * as a callable, and SetOwnAdminPassword stores the result with SetAdminPassword and reports the
 * outcome.
 */
#include "app/gui/passwordwindow.h"

#include "app/home/adminpassword.h"
#include "app/home/passwordgate.h"
#include "devices/prompter.h"
#include "foundation/message.h"
#include "foundation/resources.h"
#include "settings/settingsstore.h"
#include "windowkit/formplacement.h"
#include "windowkit/resourcepicture.h"
#include "windowkit/windowparts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace zelkora {

namespace {

// Design size of the client area, in twips.
constexpr int kScaleWidth = 5985;
// Both design sizes go to PlaceWindow as the constructor's last step.
constexpr int kScaleHeight = 2970;
// Buttons large enough for a finger.

// Shows "*" for each character typed, whatever the platform's password character is.
class StarPasswordStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the password-character hint is answered; '*' is returned as its character code, and
    // every other hint falls through to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

PasswordWindow::PasswordWindow(QWidget* parent)
    : QDialog(parent)
    , m_label(new QLabel(QStringLiteral("Password:"), this))
    , m_text(new QLineEdit(this))
    , m_ok(MakeTouchButton(this, "cmdOK", QStringLiteral("OK"),
                           QStringLiteral("OK: check the password")))
    , m_cancel(MakeTouchButton(this, "cmdCancel", QStringLiteral("Cancel")))
    , m_footer(MakeFooterPicture(this, "picFooter", QStringLiteral("Footer picture"),
                                 FooterStyle::Strip)) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Password Required"));
    setModal(true);

    m_label->setObjectName(QStringLiteral("lblPassword"));
    m_label->setBuddy(m_text);
    m_text->setObjectName(QStringLiteral("txtPassword"));
    m_text->setEchoMode(QLineEdit::Password);
    // Created after the text box, with the window as parent, so it outlives the text box.
    auto* style = new StarPasswordStyle();
    style->setParent(this);
    m_text->setStyle(style);
    m_text->setAccessibleName(QStringLiteral("Administrator password"));
    m_text->setMinimumHeight(kTouchHeight);

    // As the default button, OK takes Enter pressed in the text box.
    m_ok->setDefault(true);
    // Enter on Cancel must still mean OK: only the default button takes Enter.
    m_cancel->setAutoDefault(false);
    for (QPushButton* button : {m_ok, m_cancel})
        button->setMinimumWidth(kTouchButtonWidth);

    // Puts the label and a stretching text box in one row, with the buttons pushed right below
    // them. The footer sits flush with the window edges under the padded content.
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_label);
    entry->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 16, 16, 12);
    content->setSpacing(12);
    content->addLayout(entry);
    content->addStretch(1);
    content->addLayout(buttons);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(m_footer);

    // Tab goes from the text box to OK and then to Cancel, and typing starts in the text box.
    setTabOrder(m_text, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_text->setFocus();

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The captions, the footer picture and the placement are set only after every child exists and
    // has its object name.
    LoadCaptions(this);
    SetResourcePicture(m_footer, BitmapSmallDialog);
    PlaceWindow(this, kScaleWidth, kScaleHeight);
}

QString PasswordWindow::password() const {
    return m_text->text();
}

// OK, Cancel and Escape all end through done, so the position is stored however the dialog closes.
void PasswordWindow::done(int result) {
    StoreFormPosition(this);
    QDialog::done(result);
}

// An empty password is still returned as text; nullopt means the dialog was not accepted.
std::optional<QString> AskAdminPassword(QWidget* owner) {
    PasswordWindow window(owner);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.password();
}

// When AdminPasswordGranted refuses, the user sees one message and the caller gets false.
bool CheckAdminPassword(const QString& bypassSetting, const PasswordAsker& ask) {
    if (AdminPasswordGranted(bypassSetting, ask))
        return true;
    ShowMessage(QStringLiteral("Password Incorrect.  Please try again."), MsgOk | MsgInformation,
                QStringLiteral("Incorrect Password"), true);
    return false;
}

// The bypass setting reads as "0" when unset. The dialog opens only if AdminPasswordGranted calls
// the asker.
bool CheckAdminPassword(QWidget* owner) {
    return CheckAdminPassword(
        GetSetting(QLatin1String(kBypassPasswordSetting), QStringLiteral("0")),
        [owner] { return AskAdminPassword(owner); });
}

NewPasswordWindow::NewPasswordWindow(QWidget* parent)
    : QDialog(parent)
    , m_first(new QLineEdit(this))
    , m_second(new QLineEdit(this))
    , m_problem(new QLabel(this)) {
    setObjectName(QStringLiteral("frmNewPassword"));
    setWindowTitle(QStringLiteral("Administrator Password"));
    setModal(true);

    // The instruction stands inside the window: without a window manager no title shows.
    auto* intro = new QLabel(QStringLiteral("Type the station's new administrator password twice. "
                                            "From then on only this password opens the "
                                            "administration."),
                             this);
    intro->setObjectName(QStringLiteral("lblNewPasswordIntro"));
    intro->setWordWrap(true);
    auto* firstLabel = new QLabel(QStringLiteral("New password:"), this);
    auto* secondLabel = new QLabel(QStringLiteral("Repeat:"), this);
    int row = 0;
    auto* grid = new QGridLayout;
    // One loop sets up both rows: label, edit, object name and accessible name. Both fields are
    // therefore alike, in rows 0 and 1.
    for (auto [label, edit, name, accessible] :
         {std::tuple{firstLabel, m_first, "txtNewPassword", "New password"},
          std::tuple{secondLabel, m_second, "txtRepeatPassword", "Repeat the new password"}}) {
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(QLatin1String(accessible));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumHeight(kTouchHeight);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setWordWrap(true);
    QPushButton* ok = MakeTouchButton(this, "cmdOK", QStringLiteral("OK"));
    QPushButton* cancel = MakeTouchButton(this, "cmdCancel", QStringLiteral("Cancel"));
    ok->setDefault(true);
    // Cancel is not auto-default, so Enter always means OK, as in the password window.
    cancel->setAutoDefault(false);
    for (QPushButton* button : {ok, cancel})
        button->setMinimumWidth(kTouchButtonWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(16, 16, 16, 12);
    window->setSpacing(12);
    window->addWidget(intro);
    window->addLayout(grid);
    window->addWidget(m_problem);
    window->addLayout(buttons);
    // OK goes to this class's accept, which checks the pair first; Cancel rejects at once.
    connect(ok, &QPushButton::clicked, this, &NewPasswordWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_first->setFocus();
}

// Only the first field is returned; accept has already checked it against the repeat.
QString NewPasswordWindow::password() const {
    return m_first->text();
}

// When the pair is refused, the reason is shown and the repeat is cleared. Focus returns to the
// first field, and the dialog stays open.
void NewPasswordWindow::accept() {
    QString problem;
    if (!NewAdminPasswordAccepted(m_first->text(), m_second->text(), &problem)) {
        m_problem->setText(problem);
        m_second->clear();
        m_first->setFocus();
        return;
    }
    QDialog::accept();
}

// Returns the new password on OK, or nullopt when the dialog was cancelled.
std::optional<QString> AskNewAdminPassword(QWidget* owner) {
    NewPasswordWindow window(owner);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.password();
}

// A null asker counts as a cancel. On a cancel nothing is stored and no message shows. On a
// storage error its description is shown and false is returned.
bool SetOwnAdminPassword(const PasswordAsker& askNew) {
    const QString title = QStringLiteral("Administrator Password");
    const std::optional<QString> password = askNew ? askNew() : std::nullopt;
    if (!password)
        return false;
    if (const StationError error = SetAdminPassword(*password); error.isError()) {
        ShowMessage(QStringLiteral("The password was not set: ") + error.description,
                    MsgOk | MsgCritical, title, true);
        return false;
    }
    ShowMessage(QStringLiteral("The administrator password is set. The built-in password no "
                               "longer opens anything; a forgotten password is reset with "
                               "\"zelkora --reset-admin-password\" as the station's user."),
                MsgOk | MsgInformation, title, true);
    return true;
}

} // namespace zelkora
