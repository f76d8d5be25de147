#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace zelkora {

// The built-in administrator password, compared exactly, letter case included; it opens the gate
// only until the site sets its own (adminpassword.h).
inline constexpr char kAdminPassword[] = "TRVK";
// The setting that switches the prompt off: the prompt is shown only while it is exactly "0".
inline constexpr char kBypassPasswordSetting[] = "BypassVRAXPassword";

// Asks a person for the administrator password: the text entered on OK, nullopt on Cancel.
using PasswordAsker = std::function<std::optional<QString>()>;

// True when `bypassSetting` (the stored "BypassVRAXPassword" value) switches the prompt off.
bool PasswordPromptBypassed(const QString& bypassSetting);

// True when `entered` is the administrator password: the site's own once set, else the built-in
// one (VerifyAdminPassword).
bool IsAdminPassword(const QString& entered);

// The administrator password gate's decision: true when the guarded action may go on. Asks
// through `ask` unless the bypass setting switches the prompt off. A wrong or empty password and
// Cancel give false. Nothing is remembered between calls, the entered password included; without
// an asker nobody can answer and the action is refused.
bool AdminPasswordGranted(const QString& bypassSetting, const PasswordAsker& ask);

} // namespace zelkora
