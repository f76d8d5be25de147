#include "app/home/adminpassword.h"
#include "app/startup.h"
#include "db/accessdatabase.h"
#include "db/databasesettings.h"
#include "db/migration.h"
#include "devices/prompter/widgetprompter.h"
#include "foundation/singleinstance.h"
#include "foundation/stationfolder.h"
#include "util/product.h"
#include "windowkit/focusreturn.h"
#include "windowkit/uiscale.h"
#include "windowkit/wheelguard.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Without a display the station still prepares its folder and log; messages then go to the
// terminal instead of boxes nobody could answer.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// One line from the terminal without showing it; nullopt at the end of the input.
std::optional<QString> readSecret(const char* prompt) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios before{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
        std::fprintf(stderr, "\n");
    }
    if (!read)
        return std::nullopt;
    return QString::fromLocal8Bit(line);
}

// zelkora --reset-admin-password: the new password twice, then stored hashed in place of the
// forgotten one. Whoever runs it as the station's user can already read and write its files.
int resetAdminPassword() {
    const std::optional<QString> first = readSecret("New administrator password: ");
    const std::optional<QString> second = first ? readSecret("Repeat it: ") : std::nullopt;
    QString problem;
    if (!first || !second || !zelkora::NewAdminPasswordAccepted(*first, *second, &problem)) {
        std::fprintf(
            stderr, "zelkora: %s Nothing was changed.\n",
            qPrintable(problem.isEmpty() ? QStringLiteral("No password was given.") : problem));
        return 2;
    }
    if (const zelkora::StationError error = zelkora::SetAdminPassword(*first); error.isError()) {
        std::fprintf(stderr, "zelkora: %s\n", qPrintable(error.description));
        return 1;
    }
    std::printf("zelkora: the administrator password is set (%s).\n",
                qPrintable(zelkora::AdminPasswordFile()));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool interactive = hasDisplay();
    if (!interactive)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zelkora::kProgramFileName));
    QApplication::setApplicationDisplayName(QString::fromLatin1(zelkora::kProgramTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(zelkora::kProgramVersion));
    // The wheel never changes a setting whose control nobody picked, in every window.
    zelkora::WheelGuard::install(&app);
    // Every window and message box grows with the screen (or the UiScale setting), with touch
    // targets a finger can hit.
    zelkora::ApplyStationUiScale(&app);
    // The keyboard goes back to the window that opened a dialog, with no window manager too.
    zelkora::FocusReturn::install(&app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Visitor check-in and check-out station"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption migrate(
        QStringLiteral("migrate-to-server"),
        QStringLiteral("Copy this station's database file to the PostgreSQL server its settings "
                       "name (Default Settings, Database), verify the copy, and end."));
    parser.addOption(migrate);
    const QCommandLineOption resetPassword(
        QStringLiteral("reset-admin-password"),
        QStringLiteral("Ask for a new administrator password twice on the terminal and store it "
                       "hashed in place of the station's current one, then end."));
    parser.addOption(resetPassword);
    parser.process(app);

    if (parser.isSet(resetPassword))
        return resetAdminPassword();

    if (parser.isSet(migrate)) {
        // The station's own lock: a station running beside the move would write visits into the
        // file after the move read it, and they would be left behind.
        zelkora::SingleInstance instance(zelkora::GetAppPath());
        if (!instance.acquire()) {
            std::fprintf(stderr, "zelkora: %s\n",
                         qPrintable(instance.error().isEmpty()
                                        ? QStringLiteral("the station is running on this computer; "
                                                         "close it before moving its data to the "
                                                         "server. Nothing was copied.")
                                        : instance.error()));
            return 4;
        }
        zelkora::db::MigrationControl control;
        // One line per table copied and per table compared.
        control.progress = [](const zelkora::db::MigrationProgress& progress) {
            if (progress.tableDone == progress.tableRows)
                std::printf("%s: %lld rows %s (%lld of %lld)\n", qPrintable(progress.table),
                            static_cast<long long>(progress.tableRows),
                            progress.comparing ? "compared" : "copied",
                            static_cast<long long>(progress.done),
                            static_cast<long long>(progress.total));
            std::fflush(stdout);
        };
        const zelkora::db::MigrationReport report = zelkora::db::MigrateToServer(
            zelkora::db::GetDatabasePath(), zelkora::db::DatabaseSettings(), control);
        for (const QString& line : report.lines)
            std::printf("%s\n", qPrintable(line));
        if (report.error.isError()) {
            std::fprintf(stderr, "zelkora: %s\n", qPrintable(report.error.description));
            return report.refused ? 3 : 1;
        }
        std::printf("zelkora: the station's database is on the server now.\n");
        return 0;
    }

    zelkora::WidgetPrompter prompter;
    if (interactive && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        zelkora::Prompter::install(&prompter);
    const int code = zelkora::Main(interactive);
    zelkora::Prompter::install(nullptr);
    return code;
}
