// Renders the Default Settings dialog on two label types and the RFID card window to
// defaults-visitor.png, defaults-contractor.png, rfidcards.png and rfidcards-new.png in the folder
// given, in a throwaway station and settings folder, with two printers of its own.
#include "cards/gui/cardswindow.h"
#include "db/accessdatabase.h"
#include "db/schema.h"
#include "db/sqldialect.h"
#include "settings/gui/defaultswindow.h"
#include "settings/vraxsettings.h"
#include "support/screenshotstation.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using namespace zelkora;

namespace {

// Loads the stored settings first so keys it does not set keep their values. It then fills label
// types 1 and 2, so both screenshots show filled pages, and saves. Returns false if the load or
// the save reports an error, which main turns into exit code 1.
bool fillSettings() {
    cVRAXSettings s;
    if (s.LoadValues().isError())
        return false;
    s.setCompanyName(QStringLiteral("Northwind Traders"));
    s.setDirectorName(QStringLiteral("Dana Whitfield"));
    s.setDirectorPhone(QStringLiteral("555-0142"));
    s.setWelcomeLine2(QStringLiteral("Northwind Traders"));
    s.setReportPrinter(QStringLiteral("Office"));
    const char* const titles[] = {"Visitor", "Contractor", "Volunteer", "Substitute",
                                  "Vendor",  "Parent",     "Other"};
    // setLabelTitle counts label types from 1 while the array is 0-based, hence n - 1.
    for (int n = 1; n <= 7; ++n)
        s.setLabelTitle(n, QLatin1String(titles[n - 1]));
    s.setLabel1Description(QStringLiteral("Sign in here"));
    s.setLabel1Info1Title(QStringLiteral("Visiting"));
    s.setLabel1Info1Required(true);
    s.setLabel1Info1Printed(true);
    s.setLabel1Info2Title(QStringLiteral("Company"));
    // Type 1 takes a clock time from the absolute list and type 2 a "+ h:mm hr" offset from the
    // relative list, as set just below each.
    s.setLabel1AutoLogoutType(QStringLiteral("1"));
    s.setLabel1AutoLogoutTime(QStringLiteral("11:00 PM"));
    // TwinTurbo is the printer main's environment reports as twin-roll, so the paper roll chosen
    // here shows as enabled.
    s.setLabel1Printer(QStringLiteral("TwinTurbo"));
    s.setLabel1PrinterPaperRoll(1);
    s.setLabel1WebCamMode(1);
    s.setLabel1PrintBarcode(true);
    s.setLabel1PreloadList(QStringLiteral("Alex Morgan\r\nJamie Lee\r\nPriya Raman"));
    s.setLabel2Description(QStringLiteral("Work order required"));
    s.setLabel2MessageBoard(QStringLiteral("Please wear your badge at all times."));
    s.setLabel2AllowNoName(true);
    s.setLabel2Info1Title(QStringLiteral("Work order"));
    s.setLabel2Info1Answers(QStringLiteral("Electrical\r\nPlumbing\r\nHVAC"));
    s.setLabel2AutoLogoutType(QStringLiteral("2"));
    s.setLabel2AutoLogoutTime(QStringLiteral("+ 4:00 hr"));
    s.setLabel2Printer(QStringLiteral("Office"));
    s.setLabel2GraphicOption(QStringLiteral("Use Webcam Image"));
    return !s.SaveValues().isError();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Passed to StartScreenshotStation and kept alive until main returns.
    QTemporaryDir home;
    int code = 0;
    // Gives the output folder, or nothing with the exit code left in code.
    const std::optional<QString> folder =
        test::StartScreenshotStation(argc, argv, "admin_screenshots", home, &code);
    if (!folder)
        return code;
    const QString out = *folder;
    if (!fillSettings())
        return 1;

    DefaultsWindowServices services;
    // Replaces printer and scanner discovery with two fixed printers, only TwinTurbo counting as
    // twin-roll, and a scanner that is present.
    services.environment = [] {
        DefaultsEnvironment env;
        env.printers = {QStringLiteral("Office"), QStringLiteral("TwinTurbo")};
        env.isTwinRoll = [](const QString& p) { return p == QLatin1String("TwinTurbo"); };
        env.scannerPresent = true;
        return env;
    };
    DefaultsWindow defaults(services);
    if (defaults.load().isError())
        return 1;
    defaults.show();
    // The dialog sizes itself for the screen; its pages fit one of 1024 x 768.
    QApplication::processEvents();
    // processEvents lets the dialog lay out and paint before grab(). Each later save comes before
    // "&& ok", so every image is attempted even after one fails.
    bool ok = defaults.grab().save(out + QStringLiteral("defaults-visitor.png"));
    // Button 1 is the second label type, whose title fillSettings set.
    defaults.labelButton(1)->click();
    QApplication::processEvents();
    ok = defaults.grab().save(out + QStringLiteral("defaults-contractor.png")) && ok;
    // Closes the dialog without saving.
    defaults.reject();

    // The card window lists PredefinedList rows, so the table is created first and then three
    // cards are inserted. The four values bind to the ? parameters in order.
    if (db::RunSQL(db::Dialect().createPredefinedListTable()).isError())
        return 1;
    const struct {
        int type;
        const char* last;
        const char* first;
        const char* card;
    } cards[] = {{0, "Morgan", "Alex", "0012345678"},
                 {2, "O'Connor", "Sam", "0087654321"},
                 {1, "Raman", "Priya", "0011223344"}};
    for (const auto& c : cards) {
        if (db::RunSQL(
                QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, LastName, "
                               "FirstName, RFCardID) VALUES (?, ?, ?, ?)"),
                {c.type, QLatin1String(c.last), QLatin1String(c.first), QLatin1String(c.card)})
                .isError())
            return 1;
    }
    CardsWindow cardWindow;
    cardWindow.load();
    cardWindow.show();
    QApplication::processEvents();
    ok = cardWindow.grab().save(out + QStringLiteral("rfidcards.png")) && ok;
    // Found by object name; the second grab shows the window after this click.
    cardWindow.findChild<QPushButton*>(QStringLiteral("cmdSaveNew"))->click();
    QApplication::processEvents();
    ok = cardWindow.grab().save(out + QStringLiteral("rfidcards-new.png")) && ok;
    cardWindow.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();

    // Releases the database connection before main returns.
    db::ReleaseConnection();
    return ok ? 0 : 1;
}
