/*
 * Checks the site administrator password end to end. Setting it writes an argon2id hash to a file
 * that only its owner can read or write, and from then on only that exact password opens the gate.
 * The built-in password stays shut out until the file is cleared, and any file the station did not
 * write locks everything. It also covers the rule for two typed entries, what the setting flow
 * tells the user, the new-password window, and the program's reset command, which reads the two
 * entries from standard input.
 */
#include "app/gui/passwordwindow.h"
#include "app/home/adminpassword.h"
#include "app/home/passwordgate.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace zelkora {
namespace {

using test::child;

// Has a space, a digit, capitals and a non-ASCII letter, so the cases below probe case, trailing
// whitespace and UTF-8 handling.
const QString kSitePassword = QStringLiteral("Harbour 7 ümlaut");

// Each case in a machine-wide store of its own, so the first day is where every case begins.
class AdminPasswordTest : public test::StationTest {};

TEST_F(AdminPasswordTest, TheSitesPasswordReplacesTheBuiltInOneUntilReset) {
    // With no site password stored, the built-in password opens.
    EXPECT_FALSE(SiteAdminPasswordSet());
    EXPECT_TRUE(IsAdminPassword(QStringLiteral("TRVK")));

    ASSERT_FALSE(SetAdminPassword(kSitePassword).isError());
    ASSERT_TRUE(SiteAdminPasswordSet());
    QFile file(AdminPasswordFile());
    // Masking out the group and other bits must leave no bits at all, so only the owner can read
    // or write the hash file.
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The file holds a PHC-style argon2id string. The raw bytes are printed if this fails.
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    // Neither the whole password nor a recognisable fragment of it is stored in plain text.
    EXPECT_FALSE(stored.contains(kSitePassword.toUtf8()));
    EXPECT_FALSE(stored.contains("Harbour"));

    // Only the exact password opens. A lowercased first letter, one trailing space, an empty entry
    // and the built-in password are all refused.
    const struct {
        QString entered;
        bool opens;
    } cases[] = {{kSitePassword, true},
                 {QStringLiteral("TRVK"), false},
                 {QStringLiteral("harbour 7 ümlaut"), false},
                 {kSitePassword + QLatin1Char(' '), false},
                 {QString(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        EXPECT_EQ(IsAdminPassword(c.entered), c.opens);
        // The gate gets the entry through a prompt callback and must agree with IsAdminPassword
        // for every case.
        EXPECT_EQ(AdminPasswordGranted(QStringLiteral("0"), [&] { return c.entered; }), c.opens);
    }

    // Clearing brings back the built-in password and retires the site one.
    ASSERT_FALSE(ClearAdminPassword().isError());
    EXPECT_FALSE(SiteAdminPasswordSet());
    EXPECT_TRUE(IsAdminPassword(QStringLiteral("TRVK")));
    EXPECT_FALSE(IsAdminPassword(kSitePassword));
    // An empty password is refused and stores nothing.
    EXPECT_TRUE(SetAdminPassword(QString()).isError());
    EXPECT_FALSE(SiteAdminPasswordSet());
}

// A file the station did not write opens nothing, the built-in password included.
TEST_F(AdminPasswordTest, AStrangeOrDamagedFileOpensNothing) {
    // The link case points at this plain-text file, which holds the built-in password.
    const QString target = root() + QStringLiteral("/elsewhere");
    writeFile(target, "TRVK\n");
    const struct {
        const char* name;
        QByteArray content; // empty with link: a link to `target`
        bool link;
    } cases[] = {
        {"plain text", "TRVK\n", false},
        {"empty", "", false},
        {"cut hash", "$argon2id$v=19$m=65536,t=2,p=1$\n", false},
        {"too long", QByteArray(4096, 'x'), false},
        {"link", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file and an existing machine directory, because QFile::link
        // will not replace an existing entry.
        QFile::remove(AdminPasswordFile());
        QDir().mkpath(machineDir());
        if (c.link)
            ASSERT_TRUE(QFile::link(target, AdminPasswordFile()));
        else
            writeFile(AdminPasswordFile(), c.content);
        // Any file counts as a set site password, even one that cannot be used.
        EXPECT_TRUE(SiteAdminPasswordSet());
        // Tries the built-in password, the file's own text trimmed (for example "TRVK" for plain
        // text) and an empty entry.
        for (const QString& entered :
             {QStringLiteral("TRVK"), QString::fromLatin1(c.content).trimmed(), QString()})
            EXPECT_FALSE(IsAdminPassword(entered)) << entered.toStdString();
    }
}

TEST(NewAdminPassword, TypedTwiceAlike) {
    const struct {
        const char* first;
        const char* second;
        const char* problem; // empty: accepted
    } cases[] = {{"secret", "secret", ""},
                 {"", "", "The password is empty."},
                 {"secret", "Secret", "The two passwords differ."},
                 {"secret", "", "The two passwords differ."}};
    for (const auto& c : cases) {
        // This sentinel shows the out-parameter is written on every call: an accepted pair must
        // leave it empty.
        QString problem = QStringLiteral("(unchanged)");
        EXPECT_EQ(
            NewAdminPasswordAccepted(QLatin1String(c.first), QLatin1String(c.second), &problem),
            *c.problem == '\0');
        EXPECT_EQ(problem, QLatin1String(c.problem));
    }
}

TEST_F(AdminPasswordTest, SettingItFromTheWindowsTellsTheOutcome) {
    // Records the messages the flow would show instead of showing them.
    test::ScriptedPrompter prompter;
    // The callback stands in for the new-password window. An empty optional means Cancel, which
    // stores and tells nothing.
    EXPECT_FALSE(SetOwnAdminPassword([] { return std::optional<QString>(); })); // Cancel
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(SiteAdminPasswordSet());

    // A stored password produces exactly one message, and it names the reset command.
    EXPECT_TRUE(SetOwnAdminPassword([] { return std::optional<QString>(kSitePassword); }));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(
        prompter.messages.at(0).text.contains(QStringLiteral("zelkora --reset-admin-password")));
    EXPECT_FALSE(IsAdminPassword(QStringLiteral("TRVK")));
    EXPECT_TRUE(IsAdminPassword(kSitePassword));
}

TEST_F(AdminPasswordTest, TheNewPasswordWindowClosesOnlyOnTwoEqualEntries) {
    NewPasswordWindow window;
    window.show();
    auto* first = child<QLineEdit>(window, "txtNewPassword");
    auto* second = child<QLineEdit>(window, "txtRepeatPassword");
    EXPECT_EQ(first->echoMode(), QLineEdit::Password);
    first->setText(QStringLiteral("one"));
    second->setText(QStringLiteral("two"));
    QTest::mouseClick(child<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    // A mismatch keeps the window open, shows the problem and clears only the repeat field.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(child<QLabel>(window, "lblProblem")->text(),
              QStringLiteral("The two passwords differ."));
    EXPECT_TRUE(second->text().isEmpty());

    // Only the repeat entry has to be typed again.
    second->setText(QStringLiteral("one"));
    QTest::mouseClick(child<QPushButton>(window, "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.password(), QStringLiteral("one"));
}

// zelkora --reset-admin-password, as the station's user: the new password twice on its input.
TEST_F(AdminPasswordTest, TheResetCommandStoresTheNewPasswordTypedTwice) {
    // A known site password is stored first, so the run can be seen replacing it.
    ASSERT_FALSE(SetAdminPassword(QStringLiteral("forgotten")).isError());
    // Runs the built program with the reset flag, feeds it the input and returns its exit code and
    // standard error.
    const auto run = [](const QByteArray& input) {
        QProcess reset;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both display variables are removed so the command runs without a display.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        reset.setProcessEnvironment(env);
        reset.start(QStringLiteral(ZELKORA_PROGRAM), {QStringLiteral("--reset-admin-password")});
        EXPECT_TRUE(reset.waitForStarted());
        reset.write(input);
        // Closing the channel gives the command end-of-input after the two lines.
        reset.closeWriteChannel();
        EXPECT_TRUE(reset.waitForFinished(60000));
        return std::pair{reset.exitCode(), QString::fromLocal8Bit(reset.readAllStandardError())};
    };

    const auto [differ, differText] = run("new one\nnew two\n");
    // Different entries give exit code 2 and a message, and the old password still opens.
    EXPECT_EQ(differ, 2) << differText.toStdString();
    EXPECT_TRUE(differText.contains(QStringLiteral("The two passwords differ. Nothing was "
                                                   "changed.")));
    EXPECT_TRUE(IsAdminPassword(QStringLiteral("forgotten")));

    // Matching entries give exit code 0. The new password then opens, while the forgotten one and
    // the built-in one do not.
    const auto [done, doneText] = run("new one\nnew one\n");
    EXPECT_EQ(done, 0) << doneText.toStdString();
    EXPECT_TRUE(IsAdminPassword(QStringLiteral("new one")));
    EXPECT_FALSE(IsAdminPassword(QStringLiteral("forgotten")));
    EXPECT_FALSE(IsAdminPassword(QStringLiteral("TRVK")));
}

} // namespace
} // namespace zelkora
