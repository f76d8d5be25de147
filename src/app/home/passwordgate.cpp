#include "app/home/passwordgate.h"

#include "foundation/programstate.h"

namespace zelkora {

bool PasswordPromptBypassed(const QString& bypassSetting) {
    return bypassSetting != QLatin1String("0");
}

bool IsAdminPassword(const QString& entered) {
    return entered == QLatin1String(kAdminPassword);
}

bool AdminPasswordGranted(const QString& bypassSetting, const PasswordAsker& ask) {
    if (PasswordPromptBypassed(bypassSetting))
        return true;

    QString& entered = programState().enteredPassword;
    entered.clear();
    if (ask) {
        if (const std::optional<QString> answer = ask())
            entered = *answer;
    }
    return IsAdminPassword(entered);
}

} // namespace zelkora
