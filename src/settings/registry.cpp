/*
 * Keeps a tree of keys and typed values, one JSON file per known root, and maps cRegistry's reads
 * and writes onto it. Reads load a fresh copy through inspect without locking; each change goes
 * through modify, which makes the folder, takes a lock file, loads, runs a lambda and saves the
 * whole tree atomically only when the lambda marked a change. A damaged file is renamed aside and
 * the tree restarts empty; an unusable one yields a text naming the file, the nearest folder's
 * owner and the reason. cRegistry converts bytes to QVariant by value type and reports failures
 * through StationError.
 */
#include "settings/registry.h"

#include "devices/clock.h"
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "util/product.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

namespace zelkora {

namespace {

// ---- The store's data and its file -------------------------------------------------------------

struct RegValue {
    // One named value of a key: `type` is kept as given, and `data` holds the raw bytes, which the
    // file stores as hex text.
    QString name;
    qint32 type = RegNone;
    QByteArray data;
};

// A key with its values and sub-keys in stored order; within each list names are unique without
// regard to case, which parseKey enforces on load. The root key has no name.
struct RegKey {
    QString name;
    std::vector<RegValue> values;
    std::vector<RegKey> keys;
};

// Written into each file and required of it on load; a file with another format text or version
// loads as Corrupt.
const QString kFormat = QStringLiteral("zelkora-registry");
constexpr int kVersion = 1;
// Deeper nesting than this is not a registry a station wrote.
constexpr int kMaxDepth = 512;
// Another program holding the lock gets this long to finish its change.
constexpr int kLockWaitMs = 5000;

// Key and value names match case-insensitively everywhere, so "Foo" and "FOO" are one entry.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only these two roots have a file; any other root gives an empty name, which rootFilePath turns
// into an empty path and callers into RegInvalidHandle.
QString rootName(qint32 root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    default:
        return {};
    }
}

// Splits a key path into its parts; false when a part is empty. One trailing "\" is allowed.
bool splitPath(const QString& path, QStringList* parts) {
    // `parts` is assigned only on success, so a failed split leaves it empty.
    parts->clear();
    if (path.isEmpty())
        return true;
    QStringList split = path.split(QLatin1Char('\\'));
    // Only one trailing separator is dropped: "A\B\" gives A, B, but "A\B\\" keeps an empty part
    // and fails. A lone "\" splits into two empty parts, loses one here and fails on the other.
    if (split.size() > 1 && split.last().isEmpty())
        split.removeLast();
    for (const QString& part : std::as_const(split)) {
        if (part.isEmpty())
            return false;
    }
    *parts = split;
    return true;
}

// Returns a pointer into key.keys; it stays valid only until that vector is changed.
RegKey* findChild(RegKey& key, const QString& name) {
    for (RegKey& child : key.keys) {
        if (sameName(child.name, name))
            return &child;
    }
    return nullptr;
}

// Walks one level per part from the root; an empty list returns the root itself, and any missing
// level gives nullptr.
RegKey* findKey(RegKey& root, const QStringList& parts) {
    RegKey* key = &root;
    for (const QString& part : parts) {
        key = findChild(*key, part);
        if (!key)
            return nullptr;
    }
    return key;
}

RegValue* findValue(RegKey& key, const QString& name) {
    for (RegValue& value : key.values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// Accepts only an even count of hex digits in either case, so fromHex has nothing to skip; the
// empty text passes and gives empty data.
bool isHexText(const QString& text) {
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

bool parseValue(const QJsonValue& json, RegValue* value) {
    if (!json.isObject())
        return false;
    const QJsonObject object = json.toObject();
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue type = object.value(QLatin1String("type"));
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!name.isString() || !type.isDouble() || !data.isString())
        return false;
    // The type must be a whole number in 0..INT32_MAX: 3.5 and -1 fail, and 1e10 fails on the
    // range test before the cast is reached.
    const double number = type.toDouble();
    if (number < 0 || number > std::numeric_limits<qint32>::max() ||
        number != static_cast<double>(static_cast<qint32>(number)))
        return false;
    if (!isHexText(data.toString()))
        return false;
    value->name = name.toString();
    value->type = static_cast<qint32>(number);
    value->data = QByteArray::fromHex(data.toString().toLatin1());
    return true;
}

// Fills `key` from a JSON object, recursing into sub-keys with depth + 1 and failing past
// kMaxDepth. The root carries no name; every other key needs a non-empty name without "\". A
// missing "values" or "keys" means none, any other non-array fails, and a name repeated without
// regard to case in either list fails the whole load.
bool parseKey(const QJsonObject& object, RegKey* key, bool isRoot, int depth) {
    if (depth > kMaxDepth)
        return false;
    if (!isRoot) {
        const QJsonValue name = object.value(QLatin1String("name"));
        if (!name.isString() || name.toString().isEmpty() ||
            name.toString().contains(QLatin1Char('\\')))
            return false;
        key->name = name.toString();
    }
    const QJsonValue values = object.value(QLatin1String("values"));
    if (!values.isUndefined() && !values.isArray())
        return false;
    for (const QJsonValue& json : values.toArray()) {
        RegValue value;
        // findValue runs before the push, so it sees only earlier entries: of "Foo" and "foo" the
        // second is what fails.
        if (!parseValue(json, &value) || findValue(*key, value.name))
            return false;
        key->values.push_back(std::move(value));
    }
    const QJsonValue keys = object.value(QLatin1String("keys"));
    if (!keys.isUndefined() && !keys.isArray())
        return false;
    for (const QJsonValue& json : keys.toArray()) {
        RegKey child;
        if (!json.isObject() || !parseKey(json.toObject(), &child, false, depth + 1) ||
            findChild(*key, child.name))
            return false;
        key->keys.push_back(std::move(child));
    }
    return true;
}

// The inverse of parseKey: data goes out as lower-case hex, and both arrays are always written,
// even when empty.
QJsonObject toJson(const RegKey& key, bool isRoot) {
    QJsonObject object;
    if (!isRoot)
        object.insert(QLatin1String("name"), key.name);
    QJsonArray values;
    for (const RegValue& value : key.values) {
        QJsonObject json;
        json.insert(QLatin1String("name"), value.name);
        json.insert(QLatin1String("type"), value.type);
        json.insert(QLatin1String("data"), QString::fromLatin1(value.data.toHex()));
        values.append(json);
    }
    object.insert(QLatin1String("values"), values);
    QJsonArray keys;
    for (const RegKey& child : key.keys)
        keys.append(toJson(child, false));
    object.insert(QLatin1String("keys"), keys);
    return object;
}

// Missing and Ok both let a change go ahead; Corrupt makes modify set the file aside, and
// Unreadable stops it.
enum class LoadState { Ok, Missing, Corrupt, Unreadable };

// Always starts from an empty root and resets it again on a bad header or tree, so a partly parsed
// tree never reaches the caller. `why` is filled only for Unreadable.
LoadState load(const QString& path, RegKey* root, QString* why = nullptr) {
    *root = RegKey{};
    // Also false when a folder on the way is a file: there is no store there yet.
    if (!QFileInfo::exists(path))
        return LoadState::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return LoadState::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return LoadState::Unreadable;
    }
    // An empty file holds nothing that could be lost by writing over it.
    if (bytes.trimmed().isEmpty())
        return LoadState::Ok;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON whose top level is not an object counts as Corrupt, like a parse error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return LoadState::Corrupt;
    const QJsonObject object = document.object();
    // A missing format or version reads as empty text or 0 and so fails this check.
    if (object.value(QLatin1String("format")).toString() != kFormat ||
        object.value(QLatin1String("version")).toInt() != kVersion ||
        !parseKey(object, root, true, 0)) {
        *root = RegKey{};
        return LoadState::Corrupt;
    }
    return LoadState::Ok;
}

// Writes the whole tree with format and version added, as indented JSON. Returns RegOk only when
// every byte was written and the commit succeeded; anything else gives RegCantWrite with `why`
// filled.
long save(const QString& path, const RegKey& root, QString* why) {
    QJsonObject object = toJson(root, true);
    object.insert(QLatin1String("format"), kFormat);
    object.insert(QLatin1String("version"), kVersion);
    // Replaced as a whole, through a link as QSaveFile would; owner-only whatever the umask.
    ReplacingFile file(WriteTarget(path));
    // Reset so that an errno left by an earlier call is not taken for this write's reason.
    errno = 0;
    if (file.open()) {
        const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
        if (file.device().write(bytes) == bytes.size() && file.commit())
            return RegOk;
    }
    // Qt's text is at times only "Unknown error"; the system's own is then more telling.
    const int number = errno;
    *why = file.errorString();
    // The system text is used only when errno was set and Qt's text is empty or generic.
    if (number != 0 && (why->isEmpty() || why->contains(QLatin1String("Unknown error"))))
        *why = QString::fromLocal8Bit(strerror(number));
    return RegCantWrite;
}

// The owning user's name, "user id N" when the id has no password entry, or "unknown" when stat
// fails.
QString ownerOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("unknown");
    if (const passwd* user = ::getpwuid(info.st_uid))
        return QString::fromLocal8Bit(user->pw_name);
    return QStringLiteral("user id %1").arg(info.st_uid);
}

// Why the store at `path` could not be used, for the person who has to fix it: the file (or,
// when there is none yet, the nearest folder that exists), its owner and the system's reason.
long unusable(long code, const QString& path, const QString& why, QString* problem) {
    // Without a `problem` to fill, the code is only passed through.
    if (!problem)
        return code;
    QString existing = QDir::cleanPath(path);
    // Climbs parent by parent until a path exists or the root is reached, whose parent is itself;
    // e.g. for /a/b/c.json with only /a present, /a is named.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    *problem = QStringLiteral("The machine-wide registry file %1 cannot be written (%2 belongs "
                              "to %3): %4.")
                   .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(existing),
                        ownerOf(existing), why);
    return code;
}

// Creates the store's folder and any missing parents; `why` names the one that failed.
bool makeFolder(const QString& folder, QString* why) {
    return MakePrivateFolders(folder, why);
}

// Moves a damaged file out of the way under a dated name, so that the store starts anew and
// the old content is still there to be looked at.
bool setAside(const QString& path, QString* why) {
    // The stamp comes from the station clock; when a file or link already has that name, "-2",
    // "-3" and so on are appended until the name is free.
    const QString stamp = Clock::current().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // The loop chose a free name, so the rename replaces nothing; on failure errno gives the
    // reason.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        *why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    WriteLog(QStringLiteral("The machine-wide registry file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" was damaged; it is set aside as ") + QDir::toNativeSeparators(aside) +
             QStringLiteral(" and started anew."));
    return true;
}

// Runs a read on a fresh copy of the root; a store that cannot be read is an empty root.
template <typename Read>
long inspect(qint32 root, Read read) {
    // The load result is ignored: Missing, Corrupt and Unreadable all read as an empty tree, so
    // queries then answer RegFileNotFound rather than a read error.
    const QString path = regstore::rootFilePath(root);
    if (path.isEmpty())
        return RegInvalidHandle;
    RegKey tree;
    load(path, &tree);
    return read(tree);
}

// Runs a change under the root's lock and writes the root back when the change made one.
// `problem`, when given, is emptied and names the file when it turns out unusable.
template <typename Change>
long modify(qint32 root, QString* problem, Change change) {
    const QString path = regstore::rootFilePath(root);
    if (path.isEmpty())
        return RegInvalidHandle;
    if (problem)
        problem->clear();
    // The folder is made before locking because the lock file lives beside the store.
    if (QString why; !makeFolder(QFileInfo(path).absolutePath(), &why))
        return unusable(RegCantWrite, path, why, problem);
    // The lock file serialises changes between programs and is released when `lock` leaves scope,
    // after the save.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        return unusable(RegCantWrite, path,
                        lock.error() == QLockFile::LockFailedError
                            ? QStringLiteral("another program keeps its lock file")
                            : QStringLiteral("its lock file %1 cannot be created")
                                  .arg(QDir::toNativeSeparators(lock.fileName())),
                        problem);
    }
    RegKey tree;
    QString why;
    // Loaded only once the lock is held, so the change applies to the latest content on disk.
    switch (load(path, &tree, &why)) {
    case LoadState::Corrupt:
        // Left in place it would fail every start; the station's own store is rebuilt instead.
        if (!setAside(path, &why))
            return unusable(RegBadDb, path,
                            QStringLiteral("it is damaged and cannot be set aside "
                                           "(%1)")
                                .arg(why),
                            problem);
        // After a successful set-aside the change runs on an empty tree, and its save creates a
        // new file.
        tree = RegKey{};
        break;
    case LoadState::Unreadable:
        return unusable(RegCantRead, path, why, problem);
    case LoadState::Ok:
    case LoadState::Missing:
        break;
    }
    bool changed = false;
    const long code = change(tree, &changed);
    // A failed change, or one that changed nothing, writes no file; e.g. createKey on a path that
    // already exists returns RegOk without saving.
    if (code != RegOk || !changed)
        return code;
    if (save(path, tree, &why) != RegOk)
        return unusable(RegCantWrite, path, why, problem);
    return RegOk;
}

// ---- Value conversions -------------------------------------------------------------------------

// The stored bytes up to a final NUL, as text; inner NULs (of a list of texts) stay.
QString textOf(QByteArray data) {
    // Only one final NUL goes: "a\0b\0" becomes "a\0b".
    if (data.endsWith('\0'))
        data.chop(1);
    return QString::fromUtf8(data);
}

// Replaces each %NAME% by the variable's value; references to unset variables stay as written.
QString expandEnvironment(const QString& text) {
    // Example: with HOME set, "%HOME%\x" becomes its value plus "\x"; "%%" has an empty name and
    // stays as written; "100%" has no closing sign and is copied as it is.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != QLatin1Char('%')) {
            out += text.at(i++);
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('%'), i + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, close - i - 1);
        // Variable names are passed in the local 8-bit encoding.
        const QByteArray variable = name.toLocal8Bit();
        if (!name.isEmpty() && qEnvironmentVariableIsSet(variable.constData()))
            out += qEnvironmentVariable(variable.constData());
        else
            out += text.mid(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

// Reads at most the first four bytes and zero-fills a shorter value; e.g. bytes 01 02 read as
// 0x00000201, or as 0x01020000 when reversed.
qint32 dwordOf(const QByteArray& data, bool reversed) {
    uchar bytes[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < 4 && i < data.size(); ++i)
        bytes[i] = static_cast<uchar>(data.at(i));
    const quint32 number =
        reversed ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
    // Numbers above INT32_MAX come back negative, e.g. 0xFFFFFFFF as -1.
    return static_cast<qint32>(number);
}

// A text holding "%" and, at least two characters further on, another "%" names a variable.
bool hasEnvironmentReference(const QString& text) {
    // The second sign must lie at least two further on, so "%%" alone does not count but "%a%"
    // does.
    const qsizetype first = text.indexOf(QLatin1Char('%'));
    return first >= 0 && text.indexOf(QLatin1Char('%'), first + 2) >= 0;
}

// The value as a 32-bit number when it is an integer that fits; nullopt otherwise.
std::optional<quint32> dwordValue(const QVariant& value) {
    // Signed input is accepted from INT32_MIN to UINT32_MAX, so -1 becomes 0xFFFFFFFF; unsigned
    // input is accepted up to UINT32_MAX. Any other type, a numeric string or a double included,
    // gives nullopt.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong n = value.toLongLong();
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return static_cast<quint32>(n);
    }
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        if (n > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return static_cast<quint32>(n);
    }
    default:
        return std::nullopt;
    }
}

// ---- Raised errors -----------------------------------------------------------------------------

void clearError(StationError* error) {
    // Both error helpers accept null and then do nothing.
    if (error)
        *error = StationError{};
}

// The error's source is the program file name followed by ".cRegistry".
void raise(StationError* error, long number, const QString& description) {
    if (error)
        *error = StationError{number, description,
                              QLatin1String(kProgramFileName) + QStringLiteral(".cRegistry")};
}

} // namespace

// ---- The store ---------------------------------------------------------------------------------

namespace regstore {

// Example: HKEY_LOCAL_MACHINE maps to MachinePath() followed by "HKEY_LOCAL_MACHINE.json"; any
// other root gives an empty path, which every operation checks before touching a file.
QString rootFilePath(qint32 root) {
    const QString name = rootName(root);
    if (name.isEmpty())
        return {};
    return MachinePath() + name + QStringLiteral(".json");
}

namespace {
// The code of a key path that cannot be split: an unknown root is the handle's fault.
long pathError(qint32 root) {
    return rootFilePath(root).isEmpty() ? RegInvalidHandle : RegBadPathname;
}
} // namespace

// Only tests that the key exists; a store that cannot be read answers RegFileNotFound, as a
// missing key does.
long openKey(qint32 root, const QString& path) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    return inspect(
        root, [&](RegKey& tree) -> long { return findKey(tree, parts) ? RegOk : RegFileNotFound; });
}

// Creates each missing level of the path and leaves existing levels as they are; an empty path
// names the root and changes nothing.
long createKey(qint32 root, const QString& path, QString* problem) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    return modify(root, problem, [&](RegKey& tree, bool* changed) -> long {
        RegKey* key = &tree;
        for (const QString& part : std::as_const(parts)) {
            if (RegKey* child = findChild(*key, part)) {
                key = child;
                continue;
            }
            // Sub-keys stay in alphabetical order, as the platform lists them.
            auto at = key->keys.begin();
            // Example: inserting "b" among "a" and "C" gives a, b, C, since the comparison ignores
            // case.
            while (at != key->keys.end() && at->name.compare(part, Qt::CaseInsensitive) < 0)
                ++at;
            at = key->keys.insert(at, RegKey{part, {}, {}});
            // The iterator that insert returns is used, since insert can move every element of the
            // vector and leave older pointers dangling.
            key = &*at;
            *changed = true;
        }
        return RegOk;
    });
}

long deleteKey(qint32 root, const QString& path, QString* problem) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    // The root itself cannot be deleted: an empty path gives RegAccessDenied, or RegInvalidHandle
    // for an unknown root.
    if (parts.isEmpty())
        return rootFilePath(root).isEmpty() ? RegInvalidHandle : RegAccessDenied;
    return modify(root, problem, [&](RegKey& tree, bool* changed) -> long {
        // Taking the leaf off leaves `parts` naming the parent.
        const QString leaf = parts.takeLast();
        RegKey* parent = findKey(tree, parts);
        RegKey* key = parent ? findChild(*parent, leaf) : nullptr;
        if (!key)
            return RegFileNotFound;
        // Only a key without sub-keys can go; its values go with it.
        if (!key->keys.empty())
            return RegAccessDenied;
        // The index is the pointer's distance from the vector's start, since findChild returns a
        // pointer and erase needs an iterator.
        parent->keys.erase(parent->keys.begin() + (key - parent->keys.data()));
        *changed = true;
        return RegOk;
    });
}

long queryValue(qint32 root, const QString& path, const QString& name, qint32* type,
                QByteArray* data) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    return inspect(root, [&](RegKey& tree) -> long {
        RegKey* key = findKey(tree, parts);
        // A missing key and a missing value both give RegFileNotFound, and `type` and `data` are
        // then left unchanged.
        RegValue* value = key ? findValue(*key, name) : nullptr;
        if (!value)
            return RegFileNotFound;
        *type = value->type;
        *data = value->data;
        return RegOk;
    });
}

long setValue(qint32 root, const QString& path, const QString& name, qint32 type,
              const QByteArray& data, QString* problem) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    // The key must already exist; this does not create it, which is why cRegistry::setValue calls
    // createKey first. An existing value, matched without regard to case, keeps its stored name
    // and takes the new type and data; a new one goes at the end. Even an identical rewrite counts
    // as a change and is saved.
    return modify(root, problem, [&](RegKey& tree, bool* changed) -> long {
        RegKey* key = findKey(tree, parts);
        if (!key)
            return RegFileNotFound;
        if (RegValue* value = findValue(*key, name)) {
            value->type = type;
            value->data = data;
        } else {
            key->values.push_back(RegValue{name, type, data});
        }
        *changed = true;
        return RegOk;
    });
}

long deleteValue(qint32 root, const QString& path, const QString& name, QString* problem) {
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    return modify(root, problem, [&](RegKey& tree, bool* changed) -> long {
        RegKey* key = findKey(tree, parts);
        RegValue* value = key ? findValue(*key, name) : nullptr;
        if (!value)
            return RegFileNotFound;
        key->values.erase(key->values.begin() + (value - key->values.data()));
        *changed = true;
        return RegOk;
    });
}

namespace {
// The names of the entries `list` of the key at `path` (its values or its sub-keys), in order.
template <typename Entry>
long enumNames(qint32 root, const QString& path, QStringList* names,
               std::vector<Entry> RegKey::*list) {
    // `list` is a member pointer that chooses which vector of the key is listed; names are cleared
    // first, so a failed path leaves an empty list.
    names->clear();
    QStringList parts;
    if (!splitPath(path, &parts))
        return pathError(root);
    return inspect(root, [&](RegKey& tree) -> long {
        RegKey* key = findKey(tree, parts);
        if (!key)
            return RegFileNotFound;
        for (const Entry& entry : (*key).*list)
            names->append(entry.name);
        return RegOk;
    });
}
} // namespace

long enumValues(qint32 root, const QString& path, QStringList* names) {
    return enumNames(root, path, names, &RegKey::values);
}

long enumKeys(qint32 root, const QString& path, QStringList* names) {
    return enumNames(root, path, names, &RegKey::keys);
}

// Texts for the codes this store returns, shown through EnumerateSections; any other code is named
// by its number.
QString codeDescription(long code) {
    switch (code) {
    case RegOk:
        return QStringLiteral("The operation completed successfully.");
    case RegFileNotFound:
        return QStringLiteral("The system cannot find the file specified.");
    case RegAccessDenied:
        return QStringLiteral("Access is denied.");
    case RegInvalidHandle:
        return QStringLiteral("The handle is invalid.");
    case RegBadPathname:
        return QStringLiteral("The specified path is invalid.");
    case RegBadDb:
        return QStringLiteral("The configuration registry database is corrupt.");
    case RegCantRead:
        return QStringLiteral("The configuration registry key could not be read.");
    case RegCantWrite:
        return QStringLiteral("The configuration registry key could not be written.");
    default:
        return QStringLiteral("Unknown error ") + QString::number(code) + QLatin1Char('.');
    }
}

} // namespace regstore

// Each character is reduced to one byte, anything above 0xFF becoming "?", and then XORed with the
// key character at the same position modulo the key length. The output has as many characters as
// the input, and applying it twice to Latin-1 text gives that text back.
QString scrambleText(const QString& text) {
    static constexpr char key[] = "quorblenvat";
    constexpr qsizetype keyLength = sizeof(key) - 1;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const uchar code = c <= 0xFF ? static_cast<uchar>(c) : static_cast<uchar>('?');
        out += QChar(static_cast<char16_t>(code ^ static_cast<uchar>(key[i % keyLength])));
    }
    return out;
}

// ---- cRegistry ---------------------------------------------------------------------------------

namespace {

// The shared part of the error texts: the root number and the section path, each scrambled and set
// in quotes, with the section's closing quote left to the caller.
QString keyText(qint32 classKey, const QString& sectionKey) {
    return QStringLiteral("'") + scrambleText(QString::number(classKey)) +
           QStringLiteral("',Section: '") + scrambleText(sectionKey);
}

QString writeFailure(qint32 classKey, const QString& sectionKey, const QString& valueKey,
                     const QVariant& value) {
    return QStringLiteral("Failed to set registry value Key: ") + keyText(classKey, sectionKey) +
           QStringLiteral("',Key: '") + scrambleText(valueKey) + QStringLiteral("' to value: '") +
           scrambleText(value.toString()) + QStringLiteral("'");
}

} // namespace

bool cRegistry::KeyExists() const {
    return regstore::openKey(m_classKey, m_sectionKey) == RegOk;
}

// m_problem is cleared, and after a failure of the store it holds the text naming the unusable
// file; the raised error carries only the scrambled path.
bool cRegistry::CreateKey(StationError* error) {
    clearError(error);
    m_problem.clear();
    if (regstore::createKey(m_classKey, m_sectionKey, &m_problem) == RegOk)
        return true;
    raise(error, kRegistryError,
          QStringLiteral("Failed to create registry Key: '") + scrambleText(m_sectionKey));
    return false;
}

bool cRegistry::DeleteKey(StationError* error) {
    clearError(error);
    m_problem.clear();
    const long code = regstore::deleteKey(m_classKey, m_sectionKey, &m_problem);
    if (code == RegOk)
        return true;
    raise(error, kRegistryError,
          QStringLiteral("Failed to delete registry Key: ") + keyText(m_classKey, m_sectionKey) +
              QStringLiteral("'") + QStringLiteral(" Error code: '") +
              scrambleText(QString::number(code)) + QStringLiteral("'"));
    return false;
}

bool cRegistry::DeleteValue(StationError* error) {
    clearError(error);
    m_problem.clear();
    // Opening first tells a missing key from a missing value: the first raises an open failure,
    // the second a delete failure.
    if (regstore::openKey(m_classKey, m_sectionKey) != RegOk) {
        raise(error, kRegistryError,
              QStringLiteral("Failed to open key ") + keyText(m_classKey, m_sectionKey) +
                  QStringLiteral("' for delete access"));
        return false;
    }
    if (regstore::deleteValue(m_classKey, m_sectionKey, m_valueKey, &m_problem) == RegOk)
        return true;
    raise(error, kRegistryError,
          QStringLiteral("Failed to delete registry Value: ") + keyText(m_classKey, m_sectionKey) +
              QStringLiteral("',Key: '") + scrambleText(m_valueKey) + QStringLiteral("'"));
    return false;
}

// Any failure to find the value returns m_default and leaves m_valueType as it was; on success
// m_valueType takes the stored type, which the next setValue uses to choose how to write.
QVariant cRegistry::Value() {
    qint32 type = RegNone;
    QByteArray data;
    if (regstore::queryValue(m_classKey, m_sectionKey, m_valueKey, &type, &data) != RegOk)
        return m_default;
    m_valueType = type;
    switch (type) {
    case RegSz:
    case RegMultiSz:
        // List texts keep their inner NUL separators in the returned string.
        return textOf(data);
    case RegExpandSz:
        return expandEnvironment(textOf(data));
    case RegDword:
        return dwordOf(data, false);
    case RegDwordBigEndian:
        return dwordOf(data, true);
    default:
        // Binary and any other type come back as the raw bytes.
        return data;
    }
}

// Creates the key path first and records its code in m_keyCreationFailure, then writes according
// to m_valueType rather than the QVariant's own type.
bool cRegistry::setValue(const QVariant& value, StationError* error) {
    clearError(error);
    m_problem.clear();
    const long opened = regstore::createKey(m_classKey, m_sectionKey, &m_problem);
    m_keyCreationFailure = opened;
    if (opened != RegOk) {
        raise(error, kRegistryError, writeFailure(m_classKey, m_sectionKey, m_valueKey, value));
        return false;
    }

    long code = RegOk;
    switch (m_valueType) {
    case RegSz:
    case RegExpandSz: {
        const QString text = value.toString();
        // Text is stored as UTF-8 with a final NUL, and as the expanding type whenever it holds a
        // variable reference such as "%TEMP%\x", whichever of the two text types m_valueType held.
        code = regstore::setValue(m_classKey, m_sectionKey, m_valueKey,
                                  hasEnvironmentReference(text) ? RegExpandSz : RegSz,
                                  text.toUtf8() + '\0', &m_problem);
        break;
    }
    case RegBinary:
        if (value.typeId() != QMetaType::QByteArray) {
            // A binary write takes only a QByteArray; anything else raises kRegistryError with no
            // description.
            raise(error, kRegistryError, {});
            return false;
        }
        code = regstore::setValue(m_classKey, m_sectionKey, m_valueKey, RegBinary,
                                  value.toByteArray(), &m_problem);
        break;
    case RegDword:
    case RegDwordBigEndian: {
        const std::optional<quint32> number = dwordValue(value);
        if (!number)
            return true; // not a number: nothing to write
        uchar bytes[4];
        // Both number types are stored as four little-endian bytes with type RegDword; e.g. 258 is
        // stored as 02 01 00 00.
        qToLittleEndian(*number, bytes);
        code = regstore::setValue(m_classKey, m_sectionKey, m_valueKey, RegDword,
                                  QByteArray(reinterpret_cast<const char*>(bytes), 4), &m_problem);
        break;
    }
    default:
        // Any other m_valueType writes nothing and fails as a write error.
        code = RegInvalidHandle;
        break;
    }
    if (code != RegOk) {
        raise(error, kRegistryWriteError,
              writeFailure(m_classKey, m_sectionKey, m_valueKey, value));
        return false;
    }
    return true;
}

// Always reports success; a missing key or a bad path gives an empty list and a count of 0, since
// enumNames clears the list first.
bool cRegistry::EnumerateValues(QStringList& names, int& count) const {
    regstore::enumValues(m_classKey, m_sectionKey, &names);
    count = static_cast<int>(names.size());
    return true;
}

// Unlike EnumerateValues, a failure clears the list, leaves the count at 0 and raises an error
// holding the store's description of the code.
bool cRegistry::EnumerateSections(QStringList& names, int& count, StationError* error) const {
    clearError(error);
    count = 0;
    const long code = regstore::enumKeys(m_classKey, m_sectionKey, &names);
    if (code != RegOk) {
        names.clear();
        raise(error, kRegistryEnumerationError, regstore::codeDescription(code));
        return false;
    }
    count = static_cast<int>(names.size());
    return true;
}

// Example: code 5 gives "An Error occured: code '5'".
QString KeyCreationFailureText(long code) {
    return QStringLiteral("An Error occured: code '") + QString::number(code) + QStringLiteral("'");
}

} // namespace zelkora
