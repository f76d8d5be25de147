#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <string_view>

namespace zelkora {

// How a setting's value is kept as text in the settings store.
enum class SettingEncoding {
    Text,   // the string unchanged
    List,   // lines separated by CR LF in memory, by "<BR>" in the store
    Flag,   // "True"/"False"
    Number, // 16-bit signed integer in decimal
};

// Where a key lives and who reads it.
enum class SettingScope {
    Global,       // a property of cVRAXSettings
    LabelType,    // a field of the seven label-type records; the key is "Label" N + `key`
    Direct,       // read (and written) by its owner itself, not through cVRAXSettings
    Legacy,       // kept by an earlier version: read once by the upgrade, then removed
    FormPosition, // a window's objectName followed by `key`, in twips
};

// What values a setting may take beyond its encoding.
enum class SettingDomain {
    Free,       // any value of its encoding
    Range,      // a number from `minimum` to `maximum`
    Choices,    // one of `choices`: the text itself (Text) or its position (Number, Flag)
    Printer,    // a printer name as the printer list gives it; empty for none
    LogoutTime, // a time of AbsoluteLogoutTimes() or RelativeLogoutTimes(), by the logout type
    ClockTime,  // a time of day of AbsoluteLogoutTimes() ("02:00 PM")
};

// How the Default Settings dialog edits a setting through its control.
enum class SettingControl {
    None,        // not shown in the dialog
    Text,        // a text box holds the value
    Check,       // ticked when true
    ChoiceText,  // a list whose chosen entry's text is the value
    ChoiceIndex, // a list whose chosen position is the value
    Number,      // a number box holds the value (its state's text, in decimal)
};

// One key of the settings store ("Zelkora", section "Settings").
struct SettingDescriptor {
    std::string_view key;
    SettingScope scope = SettingScope::Global;
    SettingEncoding encoding = SettingEncoding::Text;
    std::string_view fallback; // the default the key is read with
    SettingDomain domain = SettingDomain::Free;
    int minimum = 0;
    int maximum = 0;
    std::span<const std::string_view> choices;
    std::string_view control; // objectName of the control of frmDefaults; empty for none
    SettingControl edit = SettingControl::None;
};

namespace settingchoices {
inline constexpr std::string_view kMainGraphic[] = {"None", "Company Logo"};
inline constexpr std::string_view kGraphicOption[] = {"No Graphic", "Include Graphic",
                                                      "Use Webcam Image"};
inline constexpr std::string_view kPrintOption[] = {"Do Not Print Label", "Print Label"};
inline constexpr std::string_view kPaperSize[] = {"Default Paper Size", "30256 Shipping",
                                                  "Continuous, Wide"};
inline constexpr std::string_view kPaperRoll[] = {"Default Paper Roll", "Left Paper Roll",
                                                  "Right Paper Roll"};
inline constexpr std::string_view kCaptureMode[] = {"Off", "Req'd at Check-In",
                                                    "Not Req'd at Check-In"};
inline constexpr std::string_view kLogoutType[] = {"None", "Absolute", "Relative"};
// libpq's sslmode values.
inline constexpr std::string_view kTlsMode[] = {"disable", "allow",     "prefer",
                                                "require", "verify-ca", "verify-full"};
} // namespace settingchoices

namespace settingtable {

using enum SettingScope;
using enum SettingDomain;
using E = SettingEncoding;
using C = SettingControl;
namespace ch = settingchoices;

// The eleven global settings in load and save order.
inline constexpr SettingDescriptor kGlobal[] = {
    {"CompanyName", Global, E::Text, "Company Name", Free, 0, 0, {}, "txtSchoolName", C::Text},
    {"Director", Global, E::Text, "", Free, 0, 0, {}, "txtDirector", C::Text},
    {"DirectorPhoneNumber", Global, E::Text, "", Free, 0, 0, {}, "txtDirectorNumber", C::Text},
    {"WelcomeLine1", Global, E::Text, "Welcome to", Free, 0, 0, {}, "txtWelcomeLine1", C::Text},
    {"WelcomeLine2",
     Global,
     E::Text,
     "My Company, Inc.",
     Free,
     0,
     0,
     {},
     "txtWelcomeLine2",
     C::Text},
    {"ReportPrinter", Global, E::Text, "", Printer, 0, 0, {}, "cmbReportPrinter", C::ChoiceText},
    // The dialog always writes 1; the check-out window lists that many days back.
    {"LogoutDays", Global, E::Number, "1", Range, 1, 32767, {}, {}, C::None},
    {"ForceCase", Global, E::Flag, "0", Free, 0, 0, {}, "chkForceCase", C::Check},
    // -1 (absent) makes LoadValues take the legacy "DisplayPredatorGraphic".
    {"MainGraphic", Global, E::Number, "-1", Choices, 0, 1, ch::kMainGraphic, "cmbMainGraphic",
     C::ChoiceIndex},
    {"ActivateInternetLinks", Global, E::Flag, "1", Free, 0, 0, {}, "chkInternetLinks", C::Check},
    {"DefaultScanner", Global, E::Number, "1", Range, 1, 32767, {}, {}, C::None},
};

// The thirty-three fields of one label-type record in load and save order.
inline constexpr SettingDescriptor kLabelField[] = {
    {"Title", LabelType, E::Text, "", Free, 0, 0, {}, "txtTitle", C::Text},
    {"Description", LabelType, E::Text, "", Free, 0, 0, {}, "txtDescription", C::Text},
    {"GraphicOption", LabelType, E::Text, "No Graphic", Choices, 0, 2, ch::kGraphicOption,
     "cmbGraphicOption", C::ChoiceText},
    {"PrintingOption", LabelType, E::Text, "Print Label", Choices, 0, 1, ch::kPrintOption,
     "cmbPrintOption", C::ChoiceText},
    {"AllowTitleChange", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkAllowTitleChange", C::Check},
    {"AllowNoName", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkAllowNoName", C::Check},
    {"MessageBoard", LabelType, E::Text, "", Free, 0, 0, {}, "txtMessageBoard", C::Text},
    {"IncludeCheckinAndCheckout",
     LabelType,
     E::Flag,
     "0",
     Free,
     0,
     0,
     {},
     "chkIncludeCheckinAndCheckout",
     C::Check},
    {"Info1Title", LabelType, E::Text, "", Free, 0, 0, {}, "txtInfo1", C::Text},
    {"Info1Required", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkInfo1Required", C::Check},
    {"Info1Printed", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkInfo1Printed", C::Check},
    {"Info1Displayed", LabelType, E::Flag, "1", Free, 0, 0, {}, "chkInfo1Displayed", C::Check},
    {"Info1DisplayAtCheckout",
     LabelType,
     E::Flag,
     "0",
     Free,
     0,
     0,
     {},
     "chkInfo1DisplayAtCheckout",
     C::Check},
    {"Info1Answers", LabelType, E::List, "", Free, 0, 0, {}, "txtInfo1Answers", C::Text},
    {"Info2Title", LabelType, E::Text, "", Free, 0, 0, {}, "txtInfo2", C::Text},
    {"Info2Required", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkInfo2Required", C::Check},
    {"Info2Printed", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkInfo2Printed", C::Check},
    {"Info2Displayed", LabelType, E::Flag, "1", Free, 0, 0, {}, "chkInfo2Displayed", C::Check},
    {"Info2DisplayAtCheckout",
     LabelType,
     E::Flag,
     "0",
     Free,
     0,
     0,
     {},
     "chkInfo2DisplayAtCheckout",
     C::Check},
    {"Info2Answers", LabelType, E::List, "", Free, 0, 0, {}, "txtInfo2Answers", C::Text},
    // "0" None, "1" Absolute, "2" Relative, kept as text.
    {"AutoLogoutType", LabelType, E::Text, "", Choices, 0, 2, ch::kLogoutType, "cboAutoLogoutType",
     C::ChoiceIndex},
    {"AutoLogoutTime",
     LabelType,
     E::Text,
     "",
     LogoutTime,
     0,
     0,
     {},
     "cboAutoLogoutTime",
     C::ChoiceText},
    {"NameLabelPrefix", LabelType, E::Text, "", Free, 0, 0, {}, "txtNameLabelPrefix", C::Text},
    {"PreloadList", LabelType, E::List, "", Free, 0, 0, {}, "txtPreload", C::Text},
    {"Printer", LabelType, E::Text, "", Printer, 0, 0, {}, "cmbLabelPrinter", C::ChoiceText},
    {"PrinterPaperRoll", LabelType, E::Number, "0", Choices, 0, 2, ch::kPaperRoll, "cmbPaperRoll",
     C::ChoiceIndex},
    {"WebCamMode", LabelType, E::Number, "0", Choices, 0, 2, ch::kCaptureMode, "cmbWebCamMode",
     C::ChoiceIndex},
    {"ScannerMode", LabelType, E::Number, "0", Choices, 0, 2, ch::kCaptureMode, "cmbScannerMode",
     C::ChoiceIndex},
    {"PrinterPaperSize", LabelType, E::Number, "0", Choices, 0, 2, ch::kPaperSize, "cmbPaperSize",
     C::ChoiceIndex},
    // The badge ID as a barcode on the badge, for check-out by scanning; off keeps the badge as
    // it always was.
    {"PrintBarcode", LabelType, E::Flag, "0", Free, 0, 0, {}, "chkPrintBarcode", C::Check},
    // Days the type's visits are kept once closed; 0 keeps them for ever (settings/retention.h).
    {"KeepVisitsDays",
     LabelType,
     E::Number,
     "0",
     Range,
     0,
     32767,
     {},
     "txtKeepVisitsDays",
     C::Number},
    // Days their photos and ID scans are kept once the visit closed; 0 keeps them as long as the
    // visit.
    {"KeepPicturesDays",
     LabelType,
     E::Number,
     "0",
     Range,
     0,
     32767,
     {},
     "txtKeepPicturesDays",
     C::Number},
    // The queue a badge goes to while the label type's own is stopped, offline or out of
    // labels; empty for none.
    {"FallbackPrinter",
     LabelType,
     E::Text,
     "",
     Printer,
     0,
     0,
     {},
     "cmbFallbackPrinter",
     C::ChoiceText},
};

// A key that the dialog does not edit, with its range when `maximum` is above `minimum`.
constexpr SettingDescriptor own(std::string_view key, SettingScope scope, SettingEncoding encoding,
                                std::string_view fallback, int minimum = 0, int maximum = 0) {
    SettingDescriptor d;
    d.key = key;
    d.scope = scope;
    d.encoding = encoding;
    d.fallback = fallback;
    d.domain = maximum > minimum ? SettingDomain::Range : SettingDomain::Free;
    d.minimum = minimum;
    d.maximum = maximum;
    return d;
}

// The keys other parts of the station read and write themselves, the keys of the earlier
// version, and the window positions.
inline constexpr SettingDescriptor kOther[] = {
    // Anything but exactly "0" switches the administrator password prompt off.
    own("BypassVRAXPassword", Direct, E::Text, "0"),
    // 1 previews the badge instead of printing it at once.
    own("ShowLabelReport", Direct, E::Text, "0"),
    // Seconds without input before every window over the home screen closes; 0 never.
    own("IdleReturnSeconds", Direct, E::Text, "120"),
    // The roll call's phone page: its TCP port, the address printed in its link (empty: the
    // desk's first network address), and a PEM certificate and key that switch it to HTTPS.
    own("RollCallPort", Direct, E::Text, "8765"),
    own("RollCallAddress", Direct, E::Text, ""),
    own("RollCallCertificate", Direct, E::Text, ""),
    own("RollCallKey", Direct, E::Text, ""),
    // The scale of every window and message box, 0.5 to 4; empty or "auto" follows the screen.
    own("UiScale", Direct, E::Text, ""),
    // Scanner models the station may select beyond "DocketPORT 665", one per line, as SANE
    // names their model; DefaultScanner 2 is the first of them.
    own("ScannerModels", Direct, E::List, ""),
    // The label's fitting of long titles, in points and twips (rewritten when read).
    own("m_MaxFontSize", Direct, E::Number, "200", 1, 32767),
    own("m_MinFontSize", Direct, E::Number, "2", 1, 32767),
    own("FontMarginX", Direct, E::Number, "200", 0, 32767),
    own("FontMarginY", Direct, E::Number, "30", 0, 32767),
    // The one-time conversion of the label types from the database.
    own("Conversion1Date", Direct, E::Text, ""),
    own("Description1", Direct, E::Text, ""),
    own("Description2", Direct, E::Text, ""),
    own("Description3", Direct, E::Text, ""),
    own("Description4", Direct, E::Text, ""),
    own("Description5", Direct, E::Text, ""),
    own("Description6", Direct, E::Text, ""),
    own("DescriptionOther", Direct, E::Text, ""),
    // Written when the database cannot be found; nothing reads it back.
    own("AppPath", Direct, E::Text, ""),
    own("AutoLogout", Legacy, E::Text, ""),
    own("LabelPrinter", Legacy, E::Text, ""),
    own("PreloadList", Legacy, E::List, ""),
    own("DisplayPredatorGraphic", Legacy, E::Flag, "1"),
    own("Label1CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label2CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label3CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label4CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label5CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label6CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Label7CaptureWebCamImage", Legacy, E::Flag, "0"),
    own("Left", FormPosition, E::Number, ""),
    own("Top", FormPosition, E::Number, ""),
    own("Width", FormPosition, E::Number, ""),
    own("Height", FormPosition, E::Number, ""),
};

// The scheduled backup (settings/scheduledbackup.h): the folder, time of day and number of
// backups kept are edited in the Default Settings dialog; the last two keys are the scheduler's
// record of its last backup and of a failure not yet followed by a success.
inline constexpr SettingDescriptor kScheduledBackup[] = {
    {"BackupFolder", Direct, E::Text, "", Free, 0, 0, {}, "txtBackupFolder", C::Text},
    {"BackupTime",
     Direct,
     E::Text,
     "12:00 PM",
     ClockTime,
     0,
     0,
     {},
     "cboBackupTime",
     C::ChoiceText},
    {"BackupKeep", Direct, E::Number, "7", Range, 1, 365, {}, "txtBackupKeep", C::Number},
    own("BackupLastDone", Direct, E::Text, ""),
    own("BackupLastFailure", Direct, E::Text, ""),
};

// The station's database (read by the data layer, src/db/databasesettings.h): an empty host keeps
// the embedded SQLite file; a host names the PostgreSQL server several stations share. Shown in
// the Default Settings dialog's "Database" group. Without a stored password none is sent: the
// server's own sign-in (~/.pgpass, a client certificate, peer authentication) decides. The
// connection is encrypted unless the administrator chooses otherwise, and the server's
// certificate is verified when a CA file is given.
inline constexpr SettingDescriptor kDatabase[] = {
    {"DatabaseHost", Direct, E::Text, "", Free, 0, 0, {}, "txtDatabaseHost", C::Text},
    {"DatabasePort", Direct, E::Text, "5432", Free, 0, 0, {}, "txtDatabasePort", C::Text},
    {"DatabaseName", Direct, E::Text, "zelkora", Free, 0, 0, {}, "txtDatabaseName", C::Text},
    {"DatabaseUser", Direct, E::Text, "zelkora", Free, 0, 0, {}, "txtDatabaseUser", C::Text},
    {"DatabasePassword", Direct, E::Text, "", Free, 0, 0, {}, "txtDatabasePassword", C::Text},
    {"DatabaseTLS", Direct, E::Text, "require", Choices, 0, 5, ch::kTlsMode, "cmbDatabaseTLS",
     C::ChoiceText},
    {"DatabaseCAFile", Direct, E::Text, "", Free, 0, 0, {}, "txtDatabaseCAFile", C::Text},
};

} // namespace settingtable

// The descriptor of a key as the store spells it ("Label3Printer" finds the label field
// "Printer"; "frmDefaultsLeft" the position key "Left"), or nullptr for a key the station does
// not know.
const SettingDescriptor* FindSetting(const QString& storeKey);

// The default a key is read with, as text (empty for an unknown key).
QString SettingFallback(const QString& storeKey);

// The entries of a choice list as texts.
QStringList ChoiceTexts(std::span<const std::string_view> choices);

// The 96 absolute logout times, every quarter hour from "12:00 AM" to "11:45 PM", hours with two
// digits ("01:00 AM").
QStringList AbsoluteLogoutTimes();
// The 25 relative logout offsets: "+ 0:01 min", "+ 0:30 min", then "+ 1:00 hr" to "+ 12:00 hr"
// every half hour.
QStringList RelativeLogoutTimes();

} // namespace zelkora
