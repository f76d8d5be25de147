/*
 * Stores and checks the station's administrator password as a libsodium Argon2id string in a file
 * in the machine folder. Whether that file exists decides which password is checked: the built-in
 * one or the stored hash. SetAdminPassword hashes and writes the file, ClearAdminPassword removes
 * it, and VerifyAdminPassword accepts the file only if it is a small regular file. libsodium is
 * initialised once, on first use, through sodiumReady.
 */
#include "app/home/adminpassword.h"

#include "app/home/passwordgate.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace zelkora {

namespace {

// Far more than an Argon2id string takes; a larger file is not ours.
constexpr qint64 kMaxHashFile = 1024;

StationError failure(const QString& text) {
    return StationError{kErrDataLayer, text, QStringLiteral("Zelkora")};
}

bool sodiumReady() {
    // sodium_init returns 1 when already initialised and -1 on failure. The static keeps a failed
    // init too, so it is never retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString AdminPasswordFile() {
    return QDir(MachinePath()).filePath(QStringLiteral("admin-password"));
}

bool SiteAdminPasswordSet() {
    const QFileInfo file(AdminPasswordFile());
    // A dangling symlink makes exists() false but still counts as set, so verification refuses
    // rather than falling back to the built-in password.
    return file.exists() || file.isSymLink();
}

bool NewAdminPasswordAccepted(const QString& first, const QString& second, QString* problem) {
    QString why;
    if (first.isEmpty())
        why = QStringLiteral("The password is empty.");
    else if (first != second)
        why = QStringLiteral("The two passwords differ.");
    // On acceptance *problem is overwritten with an empty string; a null problem is allowed.
    if (problem)
        *problem = why;
    return why.isEmpty();
}

StationError SetAdminPassword(const QString& password) {
    if (password.isEmpty())
        return failure(QStringLiteral("The password is empty."));
    if (!sodiumReady())
        return failure(QStringLiteral("The password could not be hashed (libsodium)."));
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // Each call draws a fresh salt, so the same password gives a different string every time.
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return failure(QStringLiteral("The password could not be hashed: out of memory."));
    if (!QDir().mkpath(MachinePath()))
        return failure(QStringLiteral("The folder %1 could not be created.").arg(MachinePath()));
    // The hash and a newline are written, and every failed step reports file.errorString().
    ReplacingFile file(AdminPasswordFile(), kPrivateFile);
    if (!file.open() || file.device().write(hash) < 0 || !file.device().putChar('\n') ||
        !file.commit())
        return failure(QStringLiteral("The password could not be stored in %1: %2")
                           .arg(AdminPasswordFile(), file.errorString()));
    WriteLog(QStringLiteral("The administrator password of this station was set"));
    return {};
}

StationError ClearAdminPassword() {
    QFile file(AdminPasswordFile());
    // Nothing to clear counts as success, so a second reset is harmless.
    if (!SiteAdminPasswordSet())
        return {};
    if (!file.remove())
        return failure(QStringLiteral("%1 could not be removed: %2")
                           .arg(AdminPasswordFile(), file.errorString()));
    WriteLog(QStringLiteral("The administrator password of this station was reset; the built-in "
                            "password works until a new one is set"));
    return {};
}

bool VerifyAdminPassword(const QString& entered) {
    if (!SiteAdminPasswordSet())
        return entered == QLatin1String(kAdminPassword);
    // Set: the built-in password never opens, and a file we cannot trust opens nothing.
    const QFileInfo info(AdminPasswordFile());
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxHashFile) {
        WriteLog(QStringLiteral("Administrator password: %1 is not a file the station wrote")
                     .arg(AdminPasswordFile()));
        return false;
    }
    QFile file(AdminPasswordFile());
    if (!file.open(QIODevice::ReadOnly) || !sodiumReady())
        return false;
    // trimmed() drops the newline SetAdminPassword appends.
    const QByteArray hash = file.read(kMaxHashFile).trimmed();
    // The verifier needs a NUL-terminated string shorter than crypto_pwhash_STRBYTES. An embedded
    // NUL would cut the string short, so it is refused.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES || hash.contains('\0'))
        return false;
    const QByteArray utf8 = entered.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace zelkora
