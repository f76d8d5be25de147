/*
 * Tests the setting descriptor table, the two auto-logout time lists and DefaultsEditModel, the
 * state behind the Default Settings dialog. The model is built on a DefaultsEnvironment of
 * printers and a scanner flag, and open() loads the store into one set of values per label type.
 * control(name) exposes each control's items, index, text, checked and enabled state. choose,
 * setText and setChecked edit the shown type; switchLabelType is refused while that type fails its
 * check. save() writes the store and reports the check and any store error separately.
 */
#include "settings/defaultsmodel.h"
#include "settings/settingdescriptors.h"
#include "settings/settingsstore.h"
#include "support/testenv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace zelkora {

// Lets gtest print a StationError as its number and description in failure messages; it is
// declared in zelkora so argument-dependent lookup finds it.
inline std::ostream& operator<<(std::ostream& out, const StationError& e) {
    return out << e.number << " " << e.description.toStdString();
}

namespace {

// Each case names a key, the fallback SettingFallback must give and the scope FindSetting must
// report. Label8, an unknown suffix after a valid Label prefix, and a bare suffix such as Left are
// not found.
TEST(SettingDescriptors, EveryKeyTheStationReadsIsDescribedWithItsDefault) {
    struct Case {
        const char* key;
        const char* fallback;
        SettingScope scope;
    };
    const std::vector<Case> cases = {
        {"CompanyName", "Company Name", SettingScope::Global},
        {"LogoutDays", "1", SettingScope::Global},
        {"MainGraphic", "-1", SettingScope::Global},
        {"Label3Printer", "", SettingScope::LabelType},
        {"Label7Info2Displayed", "1", SettingScope::LabelType},
        {"Label1GraphicOption", "No Graphic", SettingScope::LabelType},
        {"BypassVRAXPassword", "0", SettingScope::Direct},
        {"ShowLabelReport", "0", SettingScope::Direct},
        {"m_MaxFontSize", "200", SettingScope::Direct},
        {"FontMarginY", "30", SettingScope::Direct},
        {"Conversion1Date", "", SettingScope::Direct},
        {"DescriptionOther", "", SettingScope::Direct},
        {"DisplayPredatorGraphic", "1", SettingScope::Legacy},
        {"PreloadList", "", SettingScope::Legacy},
        {"Label4CaptureWebCamImage", "0", SettingScope::Legacy},
        {"frmDefaultsLeft", "", SettingScope::FormPosition},
        {"Label2KeepVisitsDays", "0", SettingScope::LabelType},
        {"Label7KeepPicturesDays", "0", SettingScope::LabelType},
        {"BackupFolder", "", SettingScope::Direct},
        {"BackupTime", "12:00 PM", SettingScope::Direct},
        {"BackupKeep", "7", SettingScope::Direct},
        {"BackupLastFailure", "", SettingScope::Direct},
    };
    for (const Case& c : cases) {
        // Puts the key into any failure message from this iteration.
        SCOPED_TRACE(c.key);
        const SettingDescriptor* d = FindSetting(QLatin1String(c.key));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->scope, c.scope);
        EXPECT_EQ(SettingFallback(QLatin1String(c.key)), QLatin1String(c.fallback));
    }
    for (const char* unknown : {"Label8Printer", "Label3Nothing", "Nonsense", "Left"})
        EXPECT_EQ(FindSetting(QLatin1String(unknown)), nullptr) << unknown;
}

TEST(SettingDescriptors, LogoutTimeLists) {
    const QStringList absolute = AbsoluteLogoutTimes();
    // A quarter-hour list over one day, 24 × 4 = 96 entries. Index i is hour i / 4 and minute 15 ×
    // (i % 4), so 92 is 23:00, shown as 11:00 PM, and 48 is noon. Hours are zero-padded, and
    // midnight and noon read 12.
    ASSERT_EQ(absolute.size(), 96);
    EXPECT_EQ(absolute.first(), QStringLiteral("12:00 AM"));
    EXPECT_EQ(absolute.at(1), QStringLiteral("12:15 AM"));
    EXPECT_EQ(absolute.at(4), QStringLiteral("01:00 AM"));
    EXPECT_EQ(absolute.at(47), QStringLiteral("11:45 AM"));
    EXPECT_EQ(absolute.at(48), QStringLiteral("12:00 PM"));
    EXPECT_EQ(absolute.at(92), QStringLiteral("11:00 PM"));
    EXPECT_EQ(absolute.last(), QStringLiteral("11:45 PM"));

    const QStringList relative = RelativeLogoutTimes();
    // Holds + 0:01 min, then 30-minute steps from + 0:30 to + 12:00 hr, 24 more, for 25 in all;
    // the unit reads min under an hour and hr from one hour up.
    ASSERT_EQ(relative.size(), 25);
    EXPECT_EQ(relative.mid(0, 4),
              (QStringList{QStringLiteral("+ 0:01 min"), QStringLiteral("+ 0:30 min"),
                           QStringLiteral("+ 1:00 hr"), QStringLiteral("+ 1:30 hr")}));
    EXPECT_EQ(relative.last(), QStringLiteral("+ 12:00 hr"));
}

class DefaultsModelTest : public test::StationTest {
protected:
    // Prefixes the [Settings] group, so callers pass only key=value lines; each call writes the
    // whole file anew.
    void writeStore(const QByteArray& lines) { writeFile(settingsFile(), "[Settings]\n" + lines); }
    static QString stored(const char* key) {
        return GetSetting(QLatin1String(key), QStringLiteral("<absent>"));
    }
    // Three printers in a fixed order, so choose index 0 is Plain, 1 Twin450 and 2 TwinOld. The
    // two whose names start with Twin count as twin-roll, which enables the paper-roll list.
    static DefaultsEnvironment printers(bool scanner = true) {
        DefaultsEnvironment env;
        env.printers = {QStringLiteral("Plain"), QStringLiteral("Twin450"),
                        QStringLiteral("TwinOld")};
        env.isTwinRoll = [](const QString& p) { return p.startsWith(QLatin1String("Twin")); };
        env.scannerPresent = scanner;
        return env;
    }
    static void openModel(DefaultsEditModel& model) {
        const StationError error = model.open();
        ASSERT_FALSE(error.isError()) << error;
    }
    static QString chosen(const DefaultsEditModel& model, const char* name) {
        return model.control(QLatin1String(name)).chosenText();
    }
    static int index(const DefaultsEditModel& model, const char* name) {
        return model.control(QLatin1String(name)).index;
    }
    static bool enabled(const DefaultsEditModel& model, const char* name) {
        return model.control(QLatin1String(name)).enabled;
    }
};

// The store is empty, so every control shows its fallback; txtSchoolName carries the CompanyName
// fallback from the descriptor table. With no scanner, the scanner mode is disabled. With no
// printer chosen, both printer lists sit at -1 and the paper roll is disabled.
TEST_F(DefaultsModelTest, OpeningAnEmptyStoreShowsTheDefaultsOfLabelTypeOne) {
    DefaultsEditModel model(printers(false));
    openModel(model);
    EXPECT_EQ(model.currentType(), 0);
    EXPECT_EQ(chosen(model, "cmbGraphicOption"), QStringLiteral("No Graphic"));
    EXPECT_EQ(chosen(model, "cmbPrintOption"), QStringLiteral("Print Label"));
    EXPECT_EQ(chosen(model, "cboAutoLogoutType"), QStringLiteral("None"));
    EXPECT_FALSE(enabled(model, "cboAutoLogoutTime"));
    EXPECT_EQ(index(model, "cboAutoLogoutTime"), -1);
    EXPECT_EQ(chosen(model, "cmbWebCamMode"), QStringLiteral("Off"));
    EXPECT_EQ(chosen(model, "cmbScannerMode"), QStringLiteral("Off"));
    EXPECT_FALSE(enabled(model, "cmbScannerMode"));
    EXPECT_EQ(chosen(model, "cmbPaperSize"), QStringLiteral("Default Paper Size"));
    EXPECT_EQ(chosen(model, "cmbPaperRoll"), QStringLiteral("Default Paper Roll"));
    EXPECT_FALSE(enabled(model, "cmbPaperRoll"));
    EXPECT_EQ(index(model, "cmbLabelPrinter"), -1);
    EXPECT_EQ(index(model, "cmbReportPrinter"), -1);
    EXPECT_EQ(model.control(QStringLiteral("cmbReportPrinter")).text,
              DefaultsEditModel::kNoPrinterSelected);
    EXPECT_EQ(chosen(model, "cmbMainGraphic"), QStringLiteral("Company Logo"));
    EXPECT_EQ(model.control(QStringLiteral("txtSchoolName")).text, QStringLiteral("Company Name"));
    EXPECT_TRUE(model.control(QStringLiteral("chkInfo1Displayed")).checked);
    EXPECT_TRUE(model.control(QStringLiteral("chkInternetLinks")).checked);
    EXPECT_EQ(model.buttonColour(0), DefaultsEditModel::kChosenButton);
    EXPECT_EQ(model.buttonColour(1), DefaultsEditModel::kOtherButton);
}

// Logout type 1 without a time makes the shown type fail its check. Switching is refused, and
// save() still stores globals such as CompanyName but reports checkPassed false with no error, so
// mayClose() is false.
TEST_F(DefaultsModelTest, LogoutTypeWithoutATimeStopsTheSwitchAndOkButOkStillWrites) {
    DefaultsEditModel model(printers());
    openModel(model);
    model.choose(QStringLiteral("cboAutoLogoutType"), 1);
    EXPECT_TRUE(enabled(model, "cboAutoLogoutTime"));
    EXPECT_EQ(model.control(QStringLiteral("cboAutoLogoutTime")).items.size(), 96);
    EXPECT_FALSE(model.switchLabelType(3));
    EXPECT_EQ(model.currentType(), 0);
    EXPECT_EQ(model.buttonColour(0), DefaultsEditModel::kChosenButton);

    model.setText(QStringLiteral("txtSchoolName"), QStringLiteral("Acme"));
    model.setText(QStringLiteral("txtTitle"), QStringLiteral("Guest"));
    const DefaultsEditModel::SaveOutcome outcome = model.save();
    EXPECT_FALSE(outcome.checkPassed);
    EXPECT_FALSE(outcome.error.isError());
    EXPECT_FALSE(outcome.mayClose());
    EXPECT_EQ(stored("CompanyName"), QStringLiteral("Acme"));
    // The type that failed its check keeps what it had.
    EXPECT_EQ(stored("Label1AutoLogoutType"), QStringLiteral("0"));
    EXPECT_EQ(stored("Label1Title"), QString());

    // Index 92 of the absolute list is 11:00 PM. With a time set the check passes, the switch goes
    // through, and the button colours and caption follow the new type and the edited title.
    model.choose(QStringLiteral("cboAutoLogoutTime"), 92);
    EXPECT_TRUE(model.switchLabelType(3));
    EXPECT_EQ(model.currentType(), 3);
    EXPECT_EQ(model.buttonColour(3), DefaultsEditModel::kChosenButton);
    EXPECT_EQ(model.buttonColour(0), DefaultsEditModel::kOtherButton);
    EXPECT_EQ(model.buttonCaption(0), QStringLiteral("Guest"));
    EXPECT_TRUE(model.save().mayClose());
    EXPECT_EQ(stored("Label1AutoLogoutType"), QStringLiteral("1"));
    EXPECT_EQ(stored("Label1AutoLogoutTime"), QStringLiteral("11:00 PM"));
    // LogoutDays was never edited and ends up stored as its fallback of 1.
    EXPECT_EQ(stored("LogoutDays"), QStringLiteral("1"));
}

TEST_F(DefaultsModelTest, SwitchingBetweenLogoutTypesKeepsOrReloadsTheTimeList) {
    writeStore("Label1AutoLogoutType=1\nLabel1AutoLogoutTime=11:00 PM\n"
               "Label2AutoLogoutType=1\nLabel2AutoLogoutTime=06:30 AM\n"
               "Label3AutoLogoutType=2\nLabel3AutoLogoutTime=+ 2:00 hr\n"
               "Label4AutoLogoutType=1\nLabel4AutoLogoutTime=\n");
    DefaultsEditModel model(printers());
    openModel(model);
    // loadedTimeList tells which list fills the time combo: 1 for the 96 absolute times, 2 for the
    // 25 relative ones.
    EXPECT_EQ(model.loadedTimeList(), 1);
    EXPECT_EQ(chosen(model, "cboAutoLogoutTime"), QStringLiteral("11:00 PM"));

    // switchLabelType takes 0-based indices while store keys count from 1: index 1 is Label2.
    ASSERT_TRUE(model.switchLabelType(1)); // Absolute to Absolute: the same list
    EXPECT_EQ(model.loadedTimeList(), 1);
    EXPECT_EQ(model.shownLogoutType(), 1);
    EXPECT_EQ(model.storedTime(), QStringLiteral("06:30 AM"));
    EXPECT_EQ(chosen(model, "cboAutoLogoutTime"), QStringLiteral("06:30 AM"));

    ASSERT_TRUE(model.switchLabelType(2)); // to Relative: the list is refilled
    EXPECT_EQ(model.loadedTimeList(), 2);
    EXPECT_EQ(model.control(QStringLiteral("cboAutoLogoutTime")).items.size(), 25);
    EXPECT_EQ(chosen(model, "cboAutoLogoutTime"), QStringLiteral("+ 2:00 hr"));

    ASSERT_TRUE(model.switchLabelType(0));
    // Absolute without a time of its own shows none rather than the previous type's.
    ASSERT_TRUE(model.switchLabelType(3));
    // Label4 is absolute with an empty time, so the combo sits at -1, and the model refuses to
    // leave that type.
    EXPECT_EQ(index(model, "cboAutoLogoutTime"), -1);
    EXPECT_FALSE(model.switchLabelType(4));
}

TEST_F(DefaultsModelTest, LabelPrinterDecidesThePaperRollList) {
    writeStore("Label1Printer=TwinOld\nLabel1PrinterPaperRoll=2\n"
               "Label2Printer=Plain\nLabel2PrinterPaperRoll=1\n"
               "Label3Printer=Gone\nLabel3PrinterPaperRoll=1\n");
    DefaultsEditModel model(printers());
    openModel(model);
    // TwinOld is twin-roll, so its stored roll 2 is shown and the roll list is enabled.
    EXPECT_EQ(chosen(model, "cmbLabelPrinter"), QStringLiteral("TwinOld"));
    EXPECT_TRUE(enabled(model, "cmbPaperRoll"));
    EXPECT_EQ(chosen(model, "cmbPaperRoll"), QStringLiteral("Right Paper Roll"));

    model.choose(QStringLiteral("cmbLabelPrinter"), 0); // Plain: no rolls
    EXPECT_FALSE(enabled(model, "cmbPaperRoll"));
    EXPECT_EQ(model.paperRoll(), 0);
    model.choose(QStringLiteral("cmbLabelPrinter"), 1); // Twin450: the remembered roll (now 0)
    EXPECT_TRUE(enabled(model, "cmbPaperRoll"));
    model.choose(QStringLiteral("cmbPaperRoll"), 1);
    EXPECT_EQ(model.paperRoll(), 1);

    // Label2's stored roll of 1 shows as 0 because Plain has no rolls, and that 0 is what save
    // writes.
    ASSERT_TRUE(model.switchLabelType(1));
    EXPECT_EQ(chosen(model, "cmbLabelPrinter"), QStringLiteral("Plain"));
    EXPECT_FALSE(enabled(model, "cmbPaperRoll"));
    EXPECT_EQ(model.paperRoll(), 0);

    // A printer that is not installed is shown as none and kept with its roll.
    ASSERT_TRUE(model.switchLabelType(2));
    EXPECT_EQ(index(model, "cmbLabelPrinter"), -1);
    // Gone is not among the printers, so both the combo and shownPrinterIndex are -1; save leaves
    // Label3's printer and roll as stored.
    EXPECT_EQ(model.shownPrinterIndex(), -1);
    ASSERT_TRUE(model.save().mayClose());
    // Label1 keeps the last printer and roll chosen for it, not the ones read from the store.
    EXPECT_EQ(stored("Label1Printer"), QStringLiteral("Twin450"));
    EXPECT_EQ(stored("Label1PrinterPaperRoll"), QStringLiteral("1"));
    EXPECT_EQ(stored("Label2Printer"), QStringLiteral("Plain"));
    EXPECT_EQ(stored("Label2PrinterPaperRoll"), QStringLiteral("0"));
    EXPECT_EQ(stored("Label3Printer"), QStringLiteral("Gone"));
    EXPECT_EQ(stored("Label3PrinterPaperRoll"), QStringLiteral("1"));
}

TEST_F(DefaultsModelTest, ReportPrinterIsWrittenOnlyWhenOneIsChosen) {
    // A report printer that is not installed shows as no choice and is kept on save; only choosing
    // one, here index 0, writes Plain.
    writeStore("ReportPrinter=Gone\n");
    DefaultsEditModel model(printers());
    openModel(model);
    EXPECT_EQ(index(model, "cmbReportPrinter"), -1);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(stored("ReportPrinter"), QStringLiteral("Gone"));

    model.choose(QStringLiteral("cmbReportPrinter"), 0);
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(stored("ReportPrinter"), QStringLiteral("Plain"));
}

// Without a scanner, save resets the scanner mode to 0 only for types that were shown: Label1 on
// open and Label2 after the switch. Label3 was never shown and keeps 2.
TEST_F(DefaultsModelTest, WithoutAScannerOnlyTheShownTypesLoseTheirScannerMode) {
    writeStore("Label1ScannerMode=2\nLabel2ScannerMode=1\nLabel3ScannerMode=2\n");
    DefaultsEditModel model(printers(false));
    openModel(model);
    ASSERT_TRUE(model.switchLabelType(1));
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(stored("Label1ScannerMode"), QStringLiteral("0"));
    EXPECT_EQ(stored("Label2ScannerMode"), QStringLiteral("0"));
    EXPECT_EQ(stored("Label3ScannerMode"), QStringLiteral("2"));

    writeStore("Label1ScannerMode=2\n");
    // With a scanner, the control is enabled and index 2 matches the stored mode.
    DefaultsEditModel withScanner(printers(true));
    openModel(withScanner);
    EXPECT_TRUE(enabled(withScanner, "cmbScannerMode"));
    EXPECT_EQ(index(withScanner, "cmbScannerMode"), 2);
}

// The model holds edits per type. Switching away and back restores them, buttonCaption follows an
// unsaved title, and the file stays byte-identical until save().
TEST_F(DefaultsModelTest, EditsReachTheirTypesAndNothingIsWrittenWithoutOk) {
    DefaultsEditModel model(printers());
    openModel(model);
    const QByteArray before = readFile(settingsFile());
    ASSERT_TRUE(model.switchLabelType(2));
    model.setText(QStringLiteral("txtTitle"), QStringLiteral("Contractor"));
    model.setChecked(QStringLiteral("chkAllowNoName"), true);
    model.setText(QStringLiteral("txtInfo1Answers"), QStringLiteral("Yes\r\nNo"));
    model.choose(QStringLiteral("cmbGraphicOption"), 2);
    ASSERT_TRUE(model.switchLabelType(4));
    model.setText(QStringLiteral("txtPreload"), QStringLiteral("Ann Lee\r\nBob Ray"));
    model.choose(QStringLiteral("cmbWebCamMode"), 1);
    EXPECT_EQ(model.buttonCaption(2), QStringLiteral("Contractor"));
    EXPECT_EQ(readFile(settingsFile()), before); // closing here discards everything

    ASSERT_TRUE(model.switchLabelType(2)); // the edits of type 3 come back
    EXPECT_EQ(model.control(QStringLiteral("txtTitle")).text, QStringLiteral("Contractor"));
    EXPECT_TRUE(model.control(QStringLiteral("chkAllowNoName")).checked);
    EXPECT_EQ(chosen(model, "cmbGraphicOption"), QStringLiteral("Use Webcam Image"));
    ASSERT_TRUE(model.save().mayClose());
    EXPECT_EQ(stored("Label3Title"), QStringLiteral("Contractor"));
    // On save, checked boxes are stored as True and CRLF breaks in multi-line text as <BR>. The
    // graphic option is stored as its text, Use Webcam Image for index 2, while WebCamMode is
    // stored as its index.
    EXPECT_EQ(stored("Label3AllowNoName"), QStringLiteral("True"));
    EXPECT_EQ(stored("Label3Info1Answers"), QStringLiteral("Yes<BR>No"));
    EXPECT_EQ(stored("Label3GraphicOption"), QStringLiteral("Use Webcam Image"));
    EXPECT_EQ(stored("Label5PreloadList"), QStringLiteral("Ann Lee<BR>Bob Ray"));
    EXPECT_EQ(stored("Label5WebCamMode"), QStringLiteral("1"));
}

TEST_F(DefaultsModelTest, StoreFailuresAreReturned) {
    // A ForceCase value the store does not accept makes open() return an error.
    writeStore("ForceCase=maybe\n");
    DefaultsEditModel broken(printers());
    EXPECT_TRUE(broken.open().isError());

    writeStore("");
    DefaultsEditModel model(printers());
    openModel(model);
    // A regular file where the store's folder must be: nothing can be written.
    const QString folder = configDir() + QStringLiteral("/Zelkora");
    // A regular file in place of the store's folder leaves nowhere to write. The check passes but
    // save reports the error, so mayClose() is false when either part fails.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "x");
    const DefaultsEditModel::SaveOutcome outcome = model.save();
    EXPECT_TRUE(outcome.checkPassed);
    EXPECT_TRUE(outcome.error.isError());
    EXPECT_FALSE(outcome.mayClose());
}

} // namespace
} // namespace zelkora
