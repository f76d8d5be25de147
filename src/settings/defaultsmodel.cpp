/*
 * Keeps the state of every control of the defaults dialog as a ControlState keyed by control name,
 * filled from the setting descriptor tables, and moves values between those controls and
 * m_settings. open() loads the settings and shows the global values, the printer lists, label type
 * 0 and the scheduled-backup ("direct") values; the direct values are read through GetSetting and
 * written through SaveSettings rather than m_settings. One label type is shown at a time:
 * switching first applies the shown controls into m_settings for the current type, then shows the
 * new one. m_shownLogoutType, m_loadedTimeList and m_shownPrinterIndex record what is loaded, so
 * lists are rebuilt only on change. save() writes the globals, applies the current type, then
 * saves m_settings and the direct values.
 */
#include "settings/defaultsmodel.h"

#include "foundation/log.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace zelkora {

namespace {

using Field = cVRAXSettings::LabelField;
using Global = cVRAXSettings::Global;

// Uses the view's explicit size, so the view need not be null-terminated.
QString nameOf(std::string_view view) {
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

// Fields the show and apply steps treat by their own rules instead of by their control kind.
bool hasOwnRule(Field field) {
    // showType skips these fields in its loop and shows them afterwards. apply writes all of them
    // except Printer by their own rules and leaves Printer to its control kind.
    switch (field) {
    case Field::AutoLogoutType:
    case Field::AutoLogoutTime:
    case Field::Printer:
    case Field::PrinterPaperRoll:
    case Field::WebCamMode:
    case Field::ScannerMode:
    case Field::PrinterPaperSize:
        return true;
    default:
        return false;
    }
}

// A list position brought into 0..2.
int inRange(int value) {
    return value >= 0 && value <= 2 ? value : 0;
}

// The numeric value of a stored logout type; empty, non-numeric or unknown is "None".
int logoutTypeIndex(const QString& stored) {
    // Spaces around the number are ignored: " 2 " gives 2, while "abc" or "5" gives 0.
    bool ok = false;
    const int type = stored.trimmed().toInt(&ok);
    return ok ? inRange(type) : 0;
}

// Returned by control() for an unknown name, so const lookups never add entries to m_controls.
const ControlState kNoControl;

// The number a number box holds, brought into the setting's range; none when it is no number.
std::optional<qint16> boundedNumber(const QString& text, const SettingDescriptor& d) {
    // Clamped only for a Range domain. With a range of 1 to 60, "90" gives 60; other domains keep
    // the parsed number.
    const std::optional<qint16> number = settingcodec::parseNumber(text);
    if (!number)
        return std::nullopt;
    if (d.domain != SettingDomain::Range)
        return number;
    return static_cast<qint16>(std::clamp<int>(*number, d.minimum, d.maximum));
}

constexpr char kLogoutTypeControl[] = "cboAutoLogoutType";
constexpr char kLogoutTimeControl[] = "cboAutoLogoutTime";
constexpr char kLabelPrinterControl[] = "cmbLabelPrinter";
constexpr char kReportPrinterControl[] = "cmbReportPrinter";
constexpr char kPaperRollControl[] = "cmbPaperRoll";
constexpr char kPaperSizeControl[] = "cmbPaperSize";
constexpr char kWebCamControl[] = "cmbWebCamMode";
constexpr char kScannerControl[] = "cmbScannerMode";
constexpr char kMainGraphicControl[] = "cmbMainGraphic";
constexpr char kTitleControl[] = "txtTitle";
constexpr char kFallbackControl[] = "cmbFallbackPrinter";

// The fallback printer's first entry stands for none: the stored text is empty then.
bool noneFirst(const SettingDescriptor& d) {
    return d.control == kFallbackControl;
}

// For the fallback printer, an empty stored text selects the none entry at 0, and a name is
// searched from position 1, so the none entry is never matched by text. Returns -1 when the text
// is not in the list.
int choiceIndex(const ControlState& s, const SettingDescriptor& d, const QString& stored) {
    if (!noneFirst(d))
        return s.items.indexOf(stored);
    return stored.isEmpty() ? 0 : s.items.indexOf(stored, 1);
}

QString choiceText(const ControlState& s, const SettingDescriptor& d) {
    // The reverse of choiceIndex: the fallback's none entry is stored as empty text.
    return noneFirst(d) && s.index == 0 ? QString() : s.chosenText();
}

} // namespace

DefaultsEditModel::DefaultsEditModel(DefaultsEnvironment environment)
    : m_env(std::move(environment)) {
    // Defaulting the callback to "never twin roll" lets labelPrinter call it without a check.
    // paperSizes and paperNote stay optional and are tested before use.
    if (!m_env.isTwinRoll)
        m_env.isTwinRoll = [](const QString&) { return false; };
    // Every control of the descriptor tables, lists with their fixed entries.
    auto add = [this](const SettingDescriptor& d) {
        if (d.control.empty())
            return;
        // operator[] creates the entry, so every named control exists after construction even when
        // its value is set later.
        ControlState& s = m_controls[nameOf(d.control)];
        if (d.domain == SettingDomain::Choices)
            s.items = ChoiceTexts(d.choices);
        else if (d.domain == SettingDomain::ClockTime)
            s.items = AbsoluteLogoutTimes();
    };
    for (const SettingDescriptor& d : settingtable::kGlobal)
        add(d);
    for (const SettingDescriptor& d : settingtable::kLabelField)
        add(d);
    for (const SettingDescriptor& d : settingtable::kScheduledBackup)
        add(d);
    m_controls[kPaperNoteControl] = ControlState{};
    state(kReportPrinterControl).text = kNoPrinterSelected;
    state(kLogoutTimeControl).enabled = false;
    m_colours.fill(kOtherButton);
}

ControlState& DefaultsEditModel::state(const char* name) {
    return m_controls[QLatin1String(name)];
}

const ControlState& DefaultsEditModel::state(const char* name) const {
    return control(QLatin1String(name));
}

const ControlState& DefaultsEditModel::control(const QString& name) const {
    const auto it = m_controls.constFind(name);
    return it == m_controls.cend() ? kNoControl : *it;
}

QStringList DefaultsEditModel::controlNames() const {
    return m_controls.keys();
}

StationError DefaultsEditModel::open() {
    // A shown logout type of -1 makes showType re-select the type and reload its time list. A
    // printer index of -1 makes labelPrinter rebuild the paper lists for the next printer it is
    // given.
    m_shownLogoutType = -1;
    m_loadedTimeList = 0;
    m_shownPrinterIndex = -1;
    m_currentType = 0;
    if (const StationError error = m_settings.LoadValues(); error.isError())
        return error;

    WriteLog(QStringLiteral("About to load defaults."));
    WriteLog(QStringLiteral("About to get School Name."));
    state("txtSchoolName").text = m_settings.CompanyName();
    state("txtWelcomeLine1").text = m_settings.WelcomeLine1();
    state("txtWelcomeLine2").text = m_settings.WelcomeLine2();
    WriteLog(QStringLiteral("About to get Director Info."));
    state("txtDirector").text = m_settings.DirectorName();
    state("txtDirectorNumber").text = m_settings.DirectorPhone();
    ControlState& graphic = state(kMainGraphicControl);
    if (m_settings.MainGraphic() >= 0 && m_settings.MainGraphic() < graphic.items.size())
        graphic.index = m_settings.MainGraphic();
    state("chkInternetLinks").checked = m_settings.ActivateInternetLinks();

    WriteLog(QStringLiteral("About to get Printer lists."));
    state(kLabelPrinterControl).items = m_env.printers;
    state(kReportPrinterControl).items = m_env.printers;
    // The fallback's first entry is none, so that a label type without one shows it.
    state(kFallbackControl).items = QStringList{kNoFallbackPrinter} + m_env.printers;
    WriteLog(QStringLiteral("About to get Report Printer."));
    // An empty or uninstalled report printer leaves the list at its previous position.
    if (!m_settings.ReportPrinter().isEmpty()) {
        ControlState& report = state(kReportPrinterControl);
        if (const int at = report.items.indexOf(m_settings.ReportPrinter()); at >= 0)
            report.index = at;
    }
    state("chkForceCase").checked = m_settings.ForceCase();
    WriteLog(QStringLiteral("About to load Graphic Options"));
    WriteLog(QStringLiteral("About to load Printing Options"));

    colourButtons(0);
    showType(0);
    showDirect();
    return {};
}

void DefaultsEditModel::showDirect() {
    for (const SettingDescriptor& d : settingtable::kScheduledBackup) {
        if (!d.control.empty())
            showDirectValue(d, GetSetting(nameOf(d.key), nameOf(d.fallback)));
    }
}

// Shows one direct value according to its control kind. A ChoiceText value absent from the list
// sets -1, so nothing is chosen. A Number that does not parse shows the descriptor's fallback
// text.
void DefaultsEditModel::showDirectValue(const SettingDescriptor& d, const QString& stored) {
    ControlState& s = m_controls[nameOf(d.control)];
    switch (d.edit) {
    case SettingControl::Text:
        s.text = stored;
        break;
    case SettingControl::ChoiceText:
        s.index = s.items.indexOf(stored);
        break;
    case SettingControl::Number: {
        const std::optional<qint16> number = boundedNumber(stored, d);
        s.text = number ? QString::number(*number) : nameOf(d.fallback);
        break;
    }
    case SettingControl::Check:
    case SettingControl::ChoiceIndex:
    case SettingControl::None:
        break;
    }
}

// Reads the controls and gives one pair for each direct setting that has a control. Text is
// trimmed. A ChoiceText is left out while nothing is chosen. A Number is left out when it does not
// parse and is clamped otherwise. Check, ChoiceIndex and None kinds give no pair.
QList<std::pair<QString, QString>> DefaultsEditModel::directValues() const {
    QList<std::pair<QString, QString>> values;
    for (const SettingDescriptor& d : settingtable::kScheduledBackup) {
        if (d.control.empty())
            continue;
        const ControlState& s = control(nameOf(d.control));
        switch (d.edit) {
        case SettingControl::Text:
            values.append({nameOf(d.key), s.text.trimmed()});
            break;
        case SettingControl::ChoiceText:
            // Nothing chosen (a stored time the list lacks) keeps the stored value.
            if (s.index >= 0)
                values.append({nameOf(d.key), s.chosenText()});
            break;
        case SettingControl::Number:
            if (const std::optional<qint16> number = boundedNumber(s.text, d))
                values.append({nameOf(d.key), QString::number(*number)});
            break;
        case SettingControl::Check:
        case SettingControl::ChoiceIndex:
        case SettingControl::None:
            break;
        }
    }
    return values;
}

StationError DefaultsEditModel::saveDirect() const {
    const QList<std::pair<QString, QString>> values = directValues();
    QString why;
    qsizetype failedAt = 0;
    // On failure, SaveSettings gives the reason and the position of the failing pair. values.value
    // returns an empty pair for a position outside the list, and the message then names no key.
    if (SaveSettings(values, &why, &failedAt))
        return {};
    return {kErrFileAccess,
            QStringLiteral("Path/File access error: the setting \"%1\" could not be saved (%2)")
                .arg(values.value(failedAt).first, why),
            QStringLiteral("DefaultsEditModel.save")};
}

// Shows values given by setting key. Direct keys go to their controls. Keys of the form
// Label<1-7><field> set a numeric label field in m_settings: "Label3Foo" gives type 3 and field
// key "Foo". Only a field that has a control and Number encoding is taken, and only when its value
// parses; the value is clamped to the field's range.
void DefaultsEditModel::overlayStored(const QHash<QString, QString>& values) {
    static const QRegularExpression labelKey(QStringLiteral("^Label([1-7])(\\w+)$"));
    for (const SettingDescriptor& d : settingtable::kScheduledBackup) {
        if (const auto it = values.constFind(nameOf(d.key));
            it != values.cend() && !d.control.empty())
            showDirectValue(d, *it);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QRegularExpressionMatch m = labelKey.match(it.key());
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        for (int f = 0; f < cVRAXSettings::kLabelFieldCount; ++f) {
            const SettingDescriptor& d = settingtable::kLabelField[f];
            if (nameOf(d.key) != m.captured(2) || d.control.empty())
                continue;
            // A value that is no number keeps what the store gave.
            if (d.encoding != SettingEncoding::Number)
                continue;
            if (const std::optional<qint16> number = boundedNumber(it.value(), d))
                m_settings.setLabelNumber(n, static_cast<Field>(f), *number);
        }
    }
    // Redraws the current type from m_settings, so that type's edits not yet applied are replaced
    // by the stored values.
    showType(m_currentType);
}

// The counterpart of overlayStored, limited to the requested keys. Direct values come from the
// controls, and numeric label fields for types 1 to kTypeCount come from m_settings, so the shown
// type's unapplied edits are not included.
QHash<QString, QString> DefaultsEditModel::storedValues(const QStringList& keys) const {
    QHash<QString, QString> values;
    for (const auto& [key, value] : directValues()) {
        if (keys.contains(key))
            values.insert(key, value);
    }
    for (int n = 1; n <= kTypeCount; ++n) {
        for (int f = 0; f < cVRAXSettings::kLabelFieldCount; ++f) {
            const auto field = static_cast<Field>(f);
            const QString key = cVRAXSettings::LabelKey(n, field);
            const SettingDescriptor& d = settingtable::kLabelField[f];
            if (keys.contains(key) && !d.control.empty() && d.encoding == SettingEncoding::Number)
                values.insert(key, settingcodec::formatNumber(m_settings.labelNumber(n, field)));
        }
    }
    return values;
}

void DefaultsEditModel::setText(const QString& name, const QString& text) {
    if (m_controls.contains(name))
        m_controls[name].text = text;
}

void DefaultsEditModel::setChecked(const QString& name, bool checked) {
    if (m_controls.contains(name))
        m_controls[name].checked = checked;
}

void DefaultsEditModel::choose(const QString& name, int index) {
    if (!m_controls.contains(name))
        return;
    ControlState& s = m_controls[name];
    // Ignored for an unknown or disabled control or for an index outside -1 to size-1; -1 clears
    // the choice.
    if (index < -1 || index >= s.items.size() || !s.enabled)
        return;
    // These four controls update dependent state. The logout type reloads the time list, and the
    // label printer rebuilds the paper sizes and the roll. The paper roll is kept in m_paperRoll,
    // which is what apply writes. The paper size refreshes the paper note.
    if (name == QLatin1String(kLogoutTypeControl)) {
        s.index = index;
        logoutType(index);
    } else if (name == QLatin1String(kLabelPrinterControl)) {
        s.index = index;
        labelPrinter(index);
    } else if (name == QLatin1String(kPaperRollControl)) {
        s.index = index;
        m_paperRoll = index;
    } else if (name == QLatin1String(kPaperSizeControl)) {
        s.index = index;
        showPaperNote();
    } else {
        s.index = index;
    }
}

bool DefaultsEditModel::switchLabelType(int index) {
    // A type that is out of range or already shown changes nothing and reports success.
    if (index < 0 || index >= kTypeCount || index == m_currentType)
        return true;
    // Applied before m_currentType changes, because apply writes into the type it is given. When
    // apply refuses, the dialog stays on the current type and returns false.
    if (!apply(m_currentType))
        return false;
    colourButtons(index);
    m_currentType = index;
    showType(index);
    return true;
}

void DefaultsEditModel::colourButtons(int chosen) {
    for (int i = 0; i < kTypeCount; ++i)
        m_colours.at(static_cast<std::size_t>(i)) = i == chosen ? kChosenButton : kOtherButton;
}

void DefaultsEditModel::showType(int index) {
    const int n = index + 1;
    for (int f = 0; f < cVRAXSettings::kLabelFieldCount; ++f) {
        const auto field = static_cast<Field>(f);
        const SettingDescriptor& d = settingtable::kLabelField[f];
        if (hasOwnRule(field) || d.control.empty())
            continue;
        ControlState& s = m_controls[nameOf(d.control)];
        switch (d.edit) {
        case SettingControl::Text:
            s.text = m_settings.labelText(n, field);
            break;
        case SettingControl::Check:
            s.checked = m_settings.labelNumber(n, field) != 0;
            break;
        case SettingControl::ChoiceText:
            // A stored text the list lacks leaves the list as it was.
            if (const int at = choiceIndex(s, d, m_settings.labelText(n, field)); at >= 0)
                s.index = at;
            break;
        case SettingControl::Number:
            s.text = QString::number(m_settings.labelNumber(n, field));
            break;
        case SettingControl::ChoiceIndex:
        case SettingControl::None:
            break;
        }
    }
    m_storedTime = m_settings.LabelAutoLogoutTime(n);

    const int type = logoutTypeIndex(m_settings.LabelAutoLogoutType(n));
    // logoutType returns at once for a type already shown, so the time is re-selected here
    // instead. For two types that both use type 1, the loaded list stays and only the index
    // changes.
    if (type == m_shownLogoutType) {
        // The same list stays; it shows this type's own time, or none when that is not in it.
        ControlState& time = state(kLogoutTimeControl);
        time.index = type == 0 || m_storedTime.isEmpty() ? -1 : time.items.indexOf(m_storedTime);
    } else {
        state(kLogoutTypeControl).index = type;
        logoutType(type);
    }

    // A stored position outside 0..2 shows as 0. Without a scanner, the scanner list is disabled
    // at 0.
    m_paperRoll = inRange(m_settings.LabelPrinterPaperRoll(n));
    state(kPaperRollControl).index = m_paperRoll;
    state(kPaperSizeControl).index = inRange(m_settings.LabelPrinterPaperSize(n));
    state(kWebCamControl).index = inRange(m_settings.LabelWebCamMode(n));
    ControlState& scanner = state(kScannerControl);
    scanner.enabled = m_env.scannerPresent;
    scanner.index = m_env.scannerPresent ? inRange(m_settings.LabelScannerMode(n)) : 0;

    ControlState& printer = state(kLabelPrinterControl);
    const QString& wanted = m_settings.LabelPrinter(n);
    // The same printer stays shown with its lists, and only this type's roll position is restored.
    if (printer.index >= 0 && printer.chosenText() == wanted) {
        state(kPaperRollControl).index = m_paperRoll;
    } else if (wanted.isEmpty()) {
        // Resetting m_shownPrinterIndex makes the next printer rebuild its lists. labelPrinter(-1)
        // disables the roll and sets m_paperRoll to 0.
        m_shownPrinterIndex = -1;
        printer.index = -1;
        labelPrinter(-1);
    } else if (const int at = printer.items.indexOf(wanted); at >= 0) {
        printer.index = at;
        labelPrinter(at);
    } else {
        // A printer that is not installed (now) is kept with its roll; no other printer is shown
        // in its place, so applying cannot hand this type another type's printer.
        m_shownPrinterIndex = -1;
        printer.index = -1;
        ControlState& roll = state(kPaperRollControl);
        roll.index = m_paperRoll;
        roll.enabled = false;
    }
    showPaperNote();

    for (int i = 0; i < kTypeCount; ++i)
        m_captions.at(static_cast<std::size_t>(i)) = m_settings.LabelTitle(i + 1);
}

void DefaultsEditModel::logoutType(int type) {
    if (type == m_shownLogoutType)
        return;
    ControlState& time = state(kLogoutTimeControl);
    if (type == 0) {
        time.index = -1;
        time.enabled = false;
    } else {
        time.enabled = true;
        // Type 1 uses the absolute list and any other non-zero type the relative one.
        // m_loadedTimeList prevents reloading the same list.
        if (m_loadedTimeList != type) {
            WriteLog(QStringLiteral("About to get AutoLogout"));
            time.items = type == 1 ? AbsoluteLogoutTimes() : RelativeLogoutTimes();
            m_loadedTimeList = type;
        }
        // The stored time is selected when the list holds it; otherwise nothing is chosen, and
        // apply then refuses.
        time.index = m_storedTime.isEmpty() ? -1 : time.items.indexOf(m_storedTime);
    }
    m_shownLogoutType = type;
}

void DefaultsEditModel::labelPrinter(int index) {
    ControlState& roll = state(kPaperRollControl);
    // For a printer without a second roll, the roll list is disabled at 0 and roll 0 is stored.
    const auto noRoll = [&] {
        roll.index = 0;
        roll.enabled = false;
        m_paperRoll = 0;
    };
    if (index == -1) {
        noRoll();
        showPaperNote();
        return;
    }
    // Lists are rebuilt only when the printer differs from the last one shown, so choosing the
    // same printer again only refreshes the note.
    if (index != m_shownPrinterIndex) {
        // Each printer family offers its own papers under the same positions.
        if (m_env.paperSizes) {
            const QStringList sizes =
                m_env.paperSizes(state(kLabelPrinterControl).items.value(index));
            if (!sizes.isEmpty())
                state(kPaperSizeControl).items = sizes;
        }
        if (m_env.isTwinRoll(state(kLabelPrinterControl).items.value(index))) {
            roll.enabled = true;
            roll.index = m_paperRoll;
        } else {
            noRoll();
        }
        m_shownPrinterIndex = index;
    }
    showPaperNote();
}

void DefaultsEditModel::showPaperNote() {
    const ControlState& printer = state(kLabelPrinterControl);
    const int paperSize = std::max(state(kPaperSizeControl).index, 0);
    // A printer that is not installed tells nothing of its paper.
    m_controls[kPaperNoteControl].text = m_env.paperNote && printer.index >= 0
                                             ? m_env.paperNote(printer.chosenText(), paperSize)
                                             : QString();
}

bool DefaultsEditModel::apply(int index) {
    // A shown logout type other than 0 needs a time. Without one, apply returns false before
    // writing anything, the caption included.
    if (m_shownLogoutType > 0 && state(kLogoutTimeControl).index < 0)
        return false;
    const int n = index + 1;
    m_captions.at(static_cast<std::size_t>(index)) = state(kTitleControl).text;
    for (int f = 0; f < cVRAXSettings::kLabelFieldCount; ++f) {
        const auto field = static_cast<Field>(f);
        const SettingDescriptor& d = settingtable::kLabelField[f];
        if (d.control.empty())
            continue;
        const ControlState& s = control(nameOf(d.control));
        // Own-rule fields are written here and skip the kind-based step below. Printer is not
        // among these cases, so it is written by its control kind.
        switch (field) {
        case Field::AutoLogoutType:
            m_settings.setLabelAutoLogoutType(n, QString::number(std::max(s.index, 0)));
            continue;
        case Field::AutoLogoutTime:
            m_settings.setLabelAutoLogoutTime(n, s.chosenText());
            continue;
        case Field::PrinterPaperRoll:
            // The roll comes from m_paperRoll rather than from the control; labelPrinter sets
            // m_paperRoll to 0 for a printer without a second roll.
            m_settings.setLabelPrinterPaperRoll(n, static_cast<qint16>(m_paperRoll));
            continue;
        case Field::WebCamMode:
        case Field::ScannerMode:
        case Field::PrinterPaperSize:
            m_settings.setLabelNumber(n, field, static_cast<qint16>(std::max(s.index, 0)));
            continue;
        default:
            break;
        }
        switch (d.edit) {
        case SettingControl::Text:
            m_settings.setLabelText(n, field, s.text);
            break;
        case SettingControl::Check:
            m_settings.setLabelNumber(n, field, s.checked ? 1 : 0);
            break;
        case SettingControl::ChoiceText:
            // Nothing chosen (a stored value the list lacks) keeps the stored value.
            if (s.index >= 0)
                m_settings.setLabelText(n, field, choiceText(s, d));
            break;
        case SettingControl::Number:
            // Text that is no number keeps the stored value.
            if (const std::optional<qint16> number = boundedNumber(s.text, d))
                m_settings.setLabelNumber(n, field, *number);
            break;
        case SettingControl::ChoiceIndex:
        case SettingControl::None:
            break;
        }
    }
    return true;
}

DefaultsEditModel::SaveOutcome DefaultsEditModel::save() {
    m_settings.setCompanyName(state("txtSchoolName").text);
    m_settings.setWelcomeLine1(state("txtWelcomeLine1").text);
    m_settings.setWelcomeLine2(state("txtWelcomeLine2").text);
    m_settings.setDirectorName(state("txtDirector").text);
    m_settings.setDirectorPhone(state("txtDirectorNumber").text);
    m_settings.setMainGraphic(static_cast<qint16>(state(kMainGraphicControl).index));
    m_settings.setActivateInternetLinks(state("chkInternetLinks").checked);
    // The report printer is written only when one is chosen, so an empty choice keeps the stored
    // printer.
    if (const ControlState& report = state(kReportPrinterControl); report.index >= 0)
        m_settings.setReportPrinter(report.chosenText());
    m_settings.setLogoutDays(1);
    m_settings.setForceCase(state("chkForceCase").checked);

    SaveOutcome outcome;
    // SaveValues runs even when apply refused, so the globals and the types applied earlier are
    // still saved; checkPassed tells the caller that the current type was not. saveDirect runs
    // only when SaveValues succeeded.
    outcome.checkPassed = apply(m_currentType);
    outcome.error = m_settings.SaveValues();
    if (!outcome.error.isError())
        outcome.error = saveDirect();
    return outcome;
}

QString DefaultsEditModel::buttonCaption(int index) const {
    // An out-of-range position gives an empty caption here and kOtherButton below.
    return index >= 0 && index < kTypeCount ? m_captions.at(static_cast<std::size_t>(index))
                                            : QString();
}

DefaultsEditModel::Rgb DefaultsEditModel::buttonColour(int index) const {
    return index >= 0 && index < kTypeCount ? m_colours.at(static_cast<std::size_t>(index))
                                            : kOtherButton;
}

} // namespace zelkora
