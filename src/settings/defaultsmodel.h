#pragma once

#include "settings/vraxsettings.h"
#include "util/error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace zelkora {

// What the Default Settings dialog needs from outside the settings.
struct DefaultsEnvironment {
    // The installed printers, in the printer list's order.
    QStringList printers;
    // The twin-roll label printer test; none means no printer is one.
    std::function<bool(const QString& printer)> isTwinRoll;
    // Whether an ID-card scanner was found at start-up.
    bool scannerPresent = false;
    // The Paper Size list of a printer's family; none keeps the fixed list.
    std::function<QStringList(const QString& printer)> paperSizes;
    // What to tell of the badge on a printer's paper of a Paper Size position (a label too small
    // for it); empty for nothing.
    std::function<QString(const QString& printer, int paperSize)> paperNote;
};

// What one control of the dialog shows.
struct ControlState {
    QString text; // text boxes (lists with CR LF between lines); a list's placeholder
    bool checked = false;
    QStringList items; // list entries
    int index = -1;    // the chosen entry, -1 for none
    bool enabled = true;

    // The chosen entry's text, empty when none is chosen.
    QString chosenText() const {
        return index >= 0 && index < items.size() ? items.at(index) : QString();
    }
};

// The state and rules of the Default Settings dialog frmDefaults without its widgets: the
// dialog's own settings object, what every control shows (by the control's objectName), the
// label type shown, and the opening, switching, logout-type, label-printer, applying and saving
// steps. The dialog shows ControlState and hands every user action to this model.
class DefaultsEditModel {
public:
    static constexpr int kTypeCount = cVRAXSettings::kLabelTypeCount;
    // Background colours of the shown label type's button and of the others.
    struct Rgb {
        int red, green, blue;
        bool operator==(const Rgb&) const = default;
    };
    static constexpr Rgb kChosenButton{124, 175, 207};
    static constexpr Rgb kOtherButton{196, 229, 250};
    // What the report printer list shows while no printer is chosen; saving leaves
    // ReportPrinter alone then.
    static inline const QString kNoPrinterSelected = QStringLiteral("No Printer Selected");
    // The fallback printer list's first entry, which keeps the label type without one.
    static inline const QString kNoFallbackPrinter = QStringLiteral("(none)");
    static inline const QString kNeedLogoutTime =
        QStringLiteral("Please select time at which to AutoLogout.");
    // The line under the print settings that tells of a label too small for the badge; its
    // text is empty while there is nothing to tell.
    static inline const QString kPaperNoteControl = QStringLiteral("lblPaperFit");

    explicit DefaultsEditModel(DefaultsEnvironment environment = {});

    // Loads the settings and shows the global part and label type 1. A settings store that
    // cannot be read is returned; nothing is written then beyond what the load itself upgrades.
    StationError open();

    // The state of the control named `name`; an empty state for a name the dialog does not have.
    const ControlState& control(const QString& name) const;
    // The names of every control the model keeps.
    QStringList controlNames() const;

    // A person typed into a text box or ticked a box.
    void setText(const QString& name, const QString& text);
    void setChecked(const QString& name, bool checked);
    // A person chose entry `index` of a list: runs the logout-type and label-printer steps and
    // remembers a paper roll.
    void choose(const QString& name, int index);

    // A click on label-type button `index` (0 to 6). False when the shown type failed its check
    // (no logout time chosen): the type stays shown and kNeedLogoutTime must be told.
    bool switchLabelType(int index);

    // "OK": copies the global controls and the shown type into the settings and writes every
    // setting, whatever the check said.
    struct SaveOutcome {
        bool checkPassed = true; // false: kNeedLogoutTime must be told and the dialog stays open
        StationError error;      // the store could not be written
        bool mayClose() const { return checkPassed && !error.isError(); }
    };
    SaveOutcome save();

    // Values kept outside the settings store (a site's server): `values`, stored text by store
    // key ("Label3KeepVisitsDays", "BackupTime"), take the place of what open() read, and the
    // controls show them. Only the label types' numbers and the scheduled backup's keys are
    // taken; a value that is no number keeps the stored one.
    void overlayStored(const QHash<QString, QString>& values);
    // The stored text of each of `keys` as the last save() wrote it (or open() read it), for the
    // keys overlayStored() takes; others are left out.
    QHash<QString, QString> storedValues(const QStringList& keys) const;

    // The label-type buttons.
    QString buttonCaption(int index) const;
    Rgb buttonColour(int index) const;

    int currentType() const { return m_currentType; }
    int shownLogoutType() const { return m_shownLogoutType; }
    int loadedTimeList() const { return m_loadedTimeList; }
    const QString& storedTime() const { return m_storedTime; }
    int shownPrinterIndex() const { return m_shownPrinterIndex; }
    int paperRoll() const { return m_paperRoll; }
    const cVRAXSettings& settings() const { return m_settings; }

private:
    ControlState& state(const char* name);
    const ControlState& state(const char* name) const;
    void showType(int index);
    bool apply(int index);
    void logoutType(int type);
    void labelPrinter(int index);
    void showPaperNote();
    void colourButtons(int chosen);
    // The keys the dialog edits beside cVRAXSettings (the scheduled backup), read from and
    // written to the store directly.
    void showDirect();
    void showDirectValue(const SettingDescriptor& d, const QString& stored);
    // The stored text of the direct keys the controls hold.
    QList<std::pair<QString, QString>> directValues() const;
    StationError saveDirect() const;

    DefaultsEnvironment m_env;
    cVRAXSettings m_settings;
    QHash<QString, ControlState> m_controls;
    std::array<QString, kTypeCount> m_captions;
    std::array<Rgb, kTypeCount> m_colours;
    int m_currentType = 0;
    int m_shownLogoutType = -1;
    int m_loadedTimeList = 0;
    QString m_storedTime;
    int m_shownPrinterIndex = -1;
    int m_paperRoll = 0;
};

} // namespace zelkora
