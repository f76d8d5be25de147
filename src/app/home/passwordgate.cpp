/*
 * Decides the administrator gate: any bypass value except exactly "0", empty included, skips the
 * prompt. Otherwise the asker's answer is checked against the stored or built-in password.
 */
#include "app/home/passwordgate.h"

#include "app/home/adminpassword.h"

namespace zelkora {

bool PasswordPromptBypassed(const QString& bypassSetting) {
    return bypassSetting != QLatin1String("0");
}

bool IsAdminPassword(const QString& entered) {
    return VerifyAdminPassword(entered);
}

bool AdminPasswordGranted(const QString& bypassSetting, const PasswordAsker& ask) {
    if (PasswordPromptBypassed(bypassSetting))
        return true;

    // Without an asker, or on Cancel, nothing was entered.
    const std::optional<QString> answer = ask ? ask() : std::nullopt;
    return answer && IsAdminPassword(*answer);
}

} // namespace zelkora
