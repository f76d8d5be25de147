/*
 * Moves the station's settings between the settings store's "Settings" section and the in-memory
 * slots of cVRAXSettings. LoadValues reads the section once into a hash, and readValue converts
 * each key by its encoding: plain text, a list with "<BR>" for line breaks, a flag, or a 16-bit
 * number. LoadValues also upgrades legacy keys and writes the result back. SaveValues turns every
 * slot back into text with encodeValue and hands the whole batch to SaveSettings through
 * writeValues. The compile-time checks make index g or f mean the same field in the macro lists
 * and in the descriptor tables.
 */
#include "settings/vraxsettings.h"

#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QtGlobal>
#include <cmath>
#include <limits>

namespace zelkora {

namespace {

using FieldDef = SettingDescriptor;
const auto& kGlobalFields = settingtable::kGlobal;
const auto& kLabelFields = settingtable::kLabelField;

// The properties' encodings must be those of the descriptor tables, entry by entry.
#define ZELKORA_X(name, enc) SettingEncoding::enc,
// One encoding per macro entry, in macro order, so entry i can be compared with descriptor i
// below.
constexpr SettingEncoding kGlobalEncodings[] = {ZELKORA_GLOBAL_SETTINGS(ZELKORA_X)};
constexpr SettingEncoding kLabelEncodings[] = {ZELKORA_LABEL_FIELDS(ZELKORA_X)};
#undef ZELKORA_X

// Evaluated at compile time, so a table whose encodings differ from the macro lists stops the
// build instead of misreading a key.
template <std::size_t N>
constexpr bool sameEncodings(const SettingDescriptor (&table)[N],
                             const SettingEncoding (&encodings)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].encoding != encodings[i])
            return false;
    }
    return true;
}

// The enums index the descriptor tables directly, so a table with an entry added or removed must
// fail here rather than shift every later field.
static_assert(std::size(kGlobalFields) == 11 && std::size(kLabelFields) == 33);
static_assert(std::size(kGlobalEncodings) == std::size(kGlobalFields) &&
              std::size(kLabelEncodings) == std::size(kLabelFields));
static_assert(sameEncodings(settingtable::kGlobal, kGlobalEncodings) &&
              sameEncodings(settingtable::kLabelField, kLabelEncodings));

// Descriptor keys and fallbacks are taken as Latin-1, one character per byte.
QString viewText(std::string_view view) {
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

const QString kBr = QStringLiteral("<BR>");
const QString kCrLf = QStringLiteral("\r\n");

// A finite decimal number, surrounding blanks allowed.
std::optional<double> parseDecimal(const QString& stored) {
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The halves-to-even integer of a number, when it fits 16 bits; `overflow` tells the two
// failures apart.
std::optional<qint16> roundToInt16(const QString& stored, bool* overflow) {
    *overflow = false;
    const std::optional<double> value = parseDecimal(stored);
    if (!value)
        return std::nullopt;
    // For example "2.5" gives 2, "3.5" gives 4 and "-0.5" gives 0.
    const double rounded = std::nearbyint(*value); // default rounding mode: halves to even
    // The range is checked on the double before the cast, because casting an out-of-range double
    // to an integer is undefined; "40000" ends here as an overflow.
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max()) {
        *overflow = true;
        return std::nullopt;
    }
    return static_cast<qint16>(rounded);
}

// Any number other than kErrOverflow is worded as a type mismatch.
StationError conversionError(long number, const QString& key, const QString& stored) {
    const QString what =
        number == kErrOverflow ? QStringLiteral("Overflow") : QStringLiteral("Type mismatch");
    return {number, QStringLiteral("%1: the setting \"%2\" holds \"%3\"").arg(what, key, stored),
            QStringLiteral("cVRAXSettings.LoadValues")};
}

// Keeps only the first failure; later ones are dropped.
void keepFirst(StationError& first, StationError next) {
    if (!first.isError() && next.isError())
        first = std::move(next);
}

} // namespace

namespace settingcodec {

// CR LF is replaced first so that it becomes one "<BR>" rather than two; "a\r\nb\nc" becomes
// "a<BR>b<BR>c".
QString encodeList(const QString& lines) {
    QString stored = lines;
    stored.replace(kCrLf, kBr);
    // A line of the store cannot hold a bare line break either; keep it as a line break too.
    stored.replace(QLatin1Char('\r'), kBr);
    stored.replace(QLatin1Char('\n'), kBr);
    return stored;
}

QString decodeList(const QString& stored) {
    QString lines = stored;
    // A lone CR or LF that was stored as "<BR>" comes back as CR LF, so the round trip normalises
    // line ends.
    lines.replace(kBr, kCrLf, Qt::CaseSensitive);
    return lines;
}

std::optional<bool> parseFlag(const QString& stored) {
    const QString word = stored.trimmed();
    // "true" and "FALSE" match here; "yes" falls through to the number test and gives no value.
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> value = parseDecimal(word);
    if (!value)
        return std::nullopt;
    // Any finite nonzero number, "-1" or "0.5" included, is true; "0.0" is false.
    return *value != 0;
}

QString formatFlag(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Both failures give no value here; only readValue needs the overflow distinction.
std::optional<qint16> parseNumber(const QString& stored) {
    bool overflow = false;
    return roundToInt16(stored, &overflow);
}

QString formatNumber(qint16 value) {
    return QString::number(value);
}

} // namespace settingcodec

QString cVRAXSettings::LabelKey(int labelNumber, LabelField field) {
    return QStringLiteral("Label") + QString::number(labelNumber) +
           viewText(kLabelFields[static_cast<int>(field)].key);
}

cVRAXSettings::Value& cVRAXSettings::label(int labelNumber, LabelField field) {
    Q_ASSERT_X(labelNumber >= 1 && labelNumber <= kLabelTypeCount, "cVRAXSettings",
               "label number outside 1..7");
    // Q_ASSERT_X only checks in debug builds; otherwise qBound clamps, so label 0 uses record 1
    // and label 9 uses record 7.
    return m_labels[qBound(1, labelNumber, kLabelTypeCount) - 1][static_cast<int>(field)];
}

const cVRAXSettings::Value& cVRAXSettings::label(int labelNumber, LabelField field) const {
    // The non-const overload only picks a slot and changes nothing, so casting away const here is
    // harmless.
    return const_cast<cVRAXSettings*>(this)->label(labelNumber, field);
}

StationError cVRAXSettings::readValue(const StoreSnapshot& store, Value& into,
                                      SettingEncoding encoding, const QString& key,
                                      const QString& fallback) {
    // The fallback applies only when the key is missing; a key that is present with an empty value
    // stays empty.
    const QString stored = store.value(key, fallback);
    switch (encoding) {
    case SettingEncoding::Text:
        into.text = stored;
        break;
    case SettingEncoding::List:
        into.text = settingcodec::decodeList(stored);
        break;
    case SettingEncoding::Flag: {
        const std::optional<bool> flag = settingcodec::parseFlag(stored);
        // Both conversion failures return before `into` is written, so the slot keeps its earlier
        // value.
        if (!flag)
            return conversionError(kErrTypeMismatch, key, stored);
        setFlag(into, *flag);
        break;
    }
    case SettingEncoding::Number: {
        bool overflow = false;
        const std::optional<qint16> number = roundToInt16(stored, &overflow);
        if (!number)
            return conversionError(overflow ? kErrOverflow : kErrTypeMismatch, key, stored);
        into.number = *number;
        break;
    }
    }
    return {};
}

QString cVRAXSettings::encodeValue(const Value& value, SettingEncoding encoding) {
    switch (encoding) {
    case SettingEncoding::Text:
        return value.text;
    case SettingEncoding::List:
        return settingcodec::encodeList(value.text);
    case SettingEncoding::Flag:
        return settingcodec::formatFlag(getFlag(value));
    case SettingEncoding::Number:
        return settingcodec::formatNumber(value.number);
    }
    // Not reached for the four listed encodings.
    return {};
}

StationError cVRAXSettings::writeValues(const QList<std::pair<QString, QString>>& values,
                                        const char* source) {
    QString why;
    qsizetype failedAt = 0;
    if (SaveSettings(values, &why, &failedAt))
        return {};
    // failedAt indexes `values`; SaveSettings sets it to 0 when the file itself failed. The empty
    // check keeps values.at away from an empty list.
    const QString key = values.isEmpty() ? QString() : values.at(failedAt).first;
    return {kErrFileAccess,
            QStringLiteral("Path/File access error: the setting \"%1\" could not be saved (%2)")
                .arg(key, why),
            QString::fromLatin1(source)};
}

StationError cVRAXSettings::LoadValues() {
    // One read of the store for every key; the write-backs below touch no key read after them.
    const StoreSnapshot store = SettingsStore(QString::fromLatin1(kProgramTitle))
                                    .readSection(QString::fromLatin1(kSettingsSection));
    // Globals are read first; the first one that cannot be converted ends the load before any
    // label is read.
    for (int g = 0; g < kGlobalCount; ++g) {
        const FieldDef& def = kGlobalFields[g];
        StationError error =
            readValue(store, m_globals[g], def.encoding, viewText(def.key), viewText(def.fallback));
        if (error.isError())
            return error;
    }

    // Write-backs that fail do not stop the reading: the object is still fully loaded, and
    // what the write-back would have removed stays in the store for the next load.
    StationError writeFailure;

    // A negative MainGraphic is replaced from the legacy flag, which defaults to "1" when it is
    // absent.
    if (MainGraphic() < 0) {
        Value shown;
        const QString legacyKey = QStringLiteral("DisplayPredatorGraphic");
        StationError error =
            readValue(store, shown, SettingEncoding::Flag, legacyKey, QStringLiteral("1"));
        if (error.isError())
            return error;
        setMainGraphic(getFlag(shown) ? 1 : 0);
        // The legacy key is deleted only after MainGraphic was saved, so a failed save leaves it
        // in place to be converted again on the next load.
        StationError saved =
            writeValues({{QStringLiteral("MainGraphic"), QString::number(MainGraphic())}},
                        "cVRAXSettings.LoadValues");
        if (saved.isError())
            keepFirst(writeFailure, std::move(saved));
        else
            DeleteSetting(legacyKey); // absent is fine
    }

    // The earlier version kept the logout rule, printer, preload list and web-cam choice once
    // for all label types; a store without Label1AutoLogoutType is of that version.
    QString upgraded[kLabelFieldCount];
    for (int f = 0; f < kLabelFieldCount; ++f)
        upgraded[f] = viewText(kLabelFields[f].fallback);
    Value& type1 = label(1, LabelField::AutoLogoutType);
    // Read raw, without a fallback: an absent or empty Label1AutoLogoutType marks a store that
    // still uses the global keys.
    type1.text = store.value(LabelKey(1, LabelField::AutoLogoutType));
    const bool upgrade = type1.text.isEmpty();
    QString upgradedWebCam[kLabelTypeCount];
    for (QString& mode : upgradedWebCam)
        mode = QStringLiteral("0");
    if (upgrade) {
        const QString autoLogout = store.value(QStringLiteral("AutoLogout"));
        // Any stored AutoLogout other than "Never" becomes an absolute logout at that time; for
        // example "17:00" gives type "1" with time "17:00".
        const bool absolute = !autoLogout.isEmpty() && autoLogout != QLatin1String("Never");
        upgraded[idx(LabelField::AutoLogoutType)] =
            absolute ? QStringLiteral("1") : QStringLiteral("0");
        upgraded[idx(LabelField::AutoLogoutTime)] = absolute ? autoLogout : QString();
        upgraded[idx(LabelField::Printer)] = store.value(QStringLiteral("LabelPrinter"));
        upgraded[idx(LabelField::PreloadList)] = store.value(QStringLiteral("PreloadList"));
        type1.text = upgraded[idx(LabelField::AutoLogoutType)];
        // Each label's legacy capture flag becomes its WebCamMode fallback, "1" or "0".
        for (int n = 1; n <= kLabelTypeCount; ++n) {
            Value capture;
            StationError error =
                readValue(store, capture, SettingEncoding::Flag,
                          QStringLiteral("Label%1CaptureWebCamImage").arg(n), QStringLiteral("0"));
            if (error.isError())
                return error;
            upgradedWebCam[n - 1] = getFlag(capture) ? QStringLiteral("1") : QStringLiteral("0");
        }
    }

    // The upgraded values only act as fallbacks, so a label key that already exists wins. Without
    // an upgrade, `upgraded` holds the table fallbacks, while WebCamMode falls back to "0".
    for (int n = 1; n <= kLabelTypeCount; ++n) {
        for (int f = 0; f < kLabelFieldCount; ++f) {
            const auto field = static_cast<LabelField>(f);
            // Label 1's logout type was already set above, from the store or by the upgrade.
            if (n == 1 && field == LabelField::AutoLogoutType)
                continue;
            const QString& fallback =
                field == LabelField::WebCamMode ? upgradedWebCam[n - 1] : upgraded[f];
            StationError error = readValue(store, label(n, field), kLabelFields[f].encoding,
                                           LabelKey(n, field), fallback);
            if (error.isError())
                return error;
        }
    }

    // Legacy keys are deleted only after every upgraded setting was saved; if the save fails they
    // remain, and the next load upgrades again.
    if (upgrade) {
        StationError saved = SaveValues();
        if (saved.isError())
            return writeFailure.isError() ? writeFailure : saved;
        // Failures of these deletions are ignored; a leftover legacy key is not read once
        // Label1AutoLogoutType exists.
        DeleteSetting(QStringLiteral("AutoLogout"));
        DeleteSetting(QStringLiteral("PreloadList"));
        DeleteSetting(QStringLiteral("LabelPrinter"));
        for (int n = 1; n <= kLabelTypeCount; ++n)
            DeleteSetting(QStringLiteral("Label%1CaptureWebCamImage").arg(n));
    }
    return writeFailure;
}

StationError cVRAXSettings::SaveValues() const {
    // One batch: the store rewrites its file once instead of once per key.
    QList<std::pair<QString, QString>> values;
    // 11 globals plus 7 records of 33 fields: 242 keys.
    values.reserve(kGlobalCount + kLabelTypeCount * kLabelFieldCount);
    for (int g = 0; g < kGlobalCount; ++g)
        values.append(
            {viewText(kGlobalFields[g].key), encodeValue(m_globals[g], kGlobalFields[g].encoding)});
    for (int n = 1; n <= kLabelTypeCount; ++n) {
        for (int f = 0; f < kLabelFieldCount; ++f) {
            const auto field = static_cast<LabelField>(f);
            values.append(
                {LabelKey(n, field), encodeValue(label(n, field), kLabelFields[f].encoding)});
        }
    }
    // The key order here is the order of failedAt, so a failure names the first key that was not
    // written.
    return writeValues(values, "cVRAXSettings.SaveValues");
}

} // namespace zelkora
