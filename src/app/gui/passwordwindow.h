#pragma once

#include "app/home/passwordgate.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelkora {

// The password window "frmPassword": collects the administrator password, decides nothing.
// Enter anywhere in the window acts as OK, Escape as Cancel.
class PasswordWindow final : public QDialog {
    Q_OBJECT
public:
    explicit PasswordWindow(QWidget* parent = nullptr);

    // The text typed into txtPassword.
    QString password() const;

    void done(int result) override;

private:
    QLabel* m_label;
    QLineEdit* m_text;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_footer;
};

// The window frmNewPassword: a new administrator password typed twice. OK closes it only when
// both agree and are not empty; otherwise the reason shows inside the window.
class NewPasswordWindow final : public QDialog {
    Q_OBJECT
public:
    explicit NewPasswordWindow(QWidget* parent = nullptr);

    QString password() const;

    void accept() override;

private:
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLabel* m_problem;
};

// Asks for a new password in frmNewPassword over `owner`; nullopt after Cancel.
std::optional<QString> AskNewAdminPassword(QWidget* owner);

// Takes a new password through `askNew` (nullopt: Cancel, nothing changes) and stores it hashed
// as the station's own; the outcome is told. True when it was stored.
bool SetOwnAdminPassword(const PasswordAsker& askNew);

// Shows frmPassword modally over `owner`: the typed text after OK, nullopt after Cancel.
std::optional<QString> AskAdminPassword(QWidget* owner);

// The administrator password gate: AdminPasswordGranted, and on a refusal "Password Incorrect.
// Please try again." (information, "Incorrect Password", owned).
bool CheckAdminPassword(const QString& bypassSetting, const PasswordAsker& ask);

// The administrator password gate as the windows call it: the "BypassVRAXPassword" setting from
// the settings store, the password asked in frmPassword over `owner`. When the built-in password
// opened it, the home screen and Utilities still offer to set the station's own.
bool CheckAdminPassword(QWidget* owner);

} // namespace zelkora
