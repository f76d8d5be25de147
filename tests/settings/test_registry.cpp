/*
 * Tests cRegistry, a registry-style store that keeps each root key in its own JSON file (here
 * HKEY_CLASSES_ROOT.json under the machine folder), and the scrambleText function used in its
 * error texts. Each test builds a cRegistry through the fixture's registry() helper and checks the
 * raw store through plant() and stored(), which call regstore directly and so bypass cRegistry's
 * type conversion. The folder comes from ZELKORA_MACHINE_DIR when it is set and from the station
 * folder otherwise. The groups cover how values are typed and read back, refused and failed writes
 * with their scrambled descriptions, key creation and deletion, enumeration, recovery from a
 * damaged file, and the scrambling itself.
 */
#include "foundation/log.h"
#include "foundation/stationfolder.h"
#include "settings/registry.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace zelkora {
namespace {

// Default section for registry(); plant() and stored() are fixed to it, so only values written
// under this section can be checked raw.
const QString kSection = QStringLiteral("Software\\Zelkora\\Test");

// Unscrambled text that error descriptions give for the class key; expectedWriteFailure and the
// DeleteKey and DeleteValue expectations all scramble it.
QString classKeyText() {
    return QStringLiteral("-2147483648"); // HKEY_CLASSES_ROOT as a signed 32-bit number
}

// Fixture whose helpers share the HKEY_CLASSES_ROOT store file under the machine folder that
// StationTest provides.
class RegistryTest : public test::StationTest {
protected:
    // Returns a ready cRegistry by value for HKEY_CLASSES_ROOT, so tests can copy it and change
    // one setting, as the HKEY_LOCAL_MACHINE copy in the letter-case test does. The value type
    // defaults to RegSz.
    static cRegistry registry(const QString& section = kSection,
                              const QString& value = QStringLiteral("item"), qint32 type = RegSz) {
        // Class key, section, value name and type are all set before use; every call in this file
        // reads them at call time.
        cRegistry reg;
        reg.setClassKey(HKEY_CLASSES_ROOT);
        reg.setSectionKey(section);
        reg.setValueKey(value);
        reg.setValueType(type);
        return reg;
    }

    // Plants a value with any type and bytes, as another program might have written it.
    static void plant(const QString& name, qint32 type, const QByteArray& data) {
        // A failed ASSERT here returns only from plant(), not from the test, so a later
        // expectation in the calling test reports the follow-on failure.
        ASSERT_EQ(regstore::createKey(HKEY_CLASSES_ROOT, kSection), RegOk);
        ASSERT_EQ(regstore::setValue(HKEY_CLASSES_ROOT, kSection, name, type, data), RegOk);
    }

    // Returns the raw type and bytes, or nullopt when queryValue does not give RegOk. Tests use
    // nullopt to prove that a refused write left nothing behind.
    static std::optional<std::pair<qint32, QByteArray>> stored(const QString& name) {
        // Starts at -1 so a query that fills nothing cannot pass for a real type.
        qint32 type = -1;
        QByteArray data;
        if (regstore::queryValue(HKEY_CLASSES_ROOT, kSection, name, &type, &data) != RegOk)
            return std::nullopt;
        return std::make_pair(type, data);
    }

    // The file of the class-key root that every registry() call addresses; machineDir() is joined
    // directly to the file name.
    QString rootFile() const { return machineDir() + QStringLiteral("HKEY_CLASSES_ROOT.json"); }

    // A machine folder path that is a regular file, so the store can never be created.
    void machineFolderIsAFile() {
        // The blocker sits under the test root, so it goes away with the rest of the test's files.
        const QString blocker = root() + QStringLiteral("/not-a-folder");
        writeFile(blocker, "x");
        // Only the variable changes after setup. The failures in the tests that call this show
        // that the store reads the variable at the time of each write.
        qputenv("ZELKORA_MACHINE_DIR", blocker.toLocal8Bit());
    }

    // Keeps the current store readable but makes every further write of it fail (also for
    // root): the file becomes a symbolic link to a file whose name leaves no room for the
    // temporary file an atomic write needs beside it.
    void freezeStore() {
        // Precondition: rootFile() must already exist, because it is renamed below. Callers make
        // one successful write first.
        const QString folder = root() + QStringLiteral("/frozen/");
        ASSERT_TRUE(QDir().mkpath(folder));
        // 250 characters leaves five under the common 255-byte file-name limit, too few for a
        // temporary-name suffix beside the target.
        const QString target = folder + QString(250, QLatin1Char('r'));
        // The ASSERTs here return only from this helper, as in plant().
        ASSERT_TRUE(QFile::rename(rootFile(), target));
        // Reads follow the link to the moved file, so earlier values stay readable while each
        // write through the link fails.
        ASSERT_TRUE(QFile::link(target, rootFile()));
    }

    // Builds the exact setValue failure text: fixed wording stays plain, and every variable part
    // is scrambled. "Key" appears twice, first for the class key and then for the value name. For
    // section kSection, value "v" and text "x", it is the fixed prefix,
    // scrambleText("-2147483648"), the section part, scrambleText("v"), and scrambleText("x")
    // inside quotes.
    static QString expectedWriteFailure(const QString& section, const QString& value,
                                        const QString& written) {
        return QStringLiteral("Failed to set registry value Key: '") +
               scrambleText(classKeyText()) + QStringLiteral("',Section: '") +
               scrambleText(section) + QStringLiteral("',Key: '") + scrambleText(value) +
               QStringLiteral("' to value: '") + scrambleText(written) + QStringLiteral("'");
    }
};

// ---- Values ------------------------------------------------------------------------------------

TEST_F(RegistryTest, WrittenValuesReadBackWithTheirStoredType) {
    // writeType is the type the writer asks for, storedType the type the raw store must hold, and
    // read the QVariant, with its own type, that comes back.
    struct Case {
        const char* name;
        qint32 writeType;
        QVariant written;
        qint32 storedType;
        QVariant read;
    };
    // Includes a NUL and the two highest byte values, so the bytes case proves that no text
    // conversion happens on the way.
    const QByteArray bytes("\x00\x01\xfe\xff", 4);
    // Worked cases: 0xFFFFFFFE has the same 32 bits as -2, so it reads back as -2. The short 7
    // widens to 7. 42 written as text reads back as the string "42". A big-endian write is stored
    // as a plain RegDword holding the same number. Type 2 text without a %...% pair is stored as
    // RegSz.
    const std::vector<Case> cases = {
        {"text", RegSz, QStringLiteral("hello"), RegSz, QStringLiteral("hello")},
        {"empty text", RegSz, QString(), RegSz, QString()},
        {"non-ASCII text", RegSz, QStringLiteral("Gr\u00fc\u00dfe \u20ac"), RegSz,
         QStringLiteral("Gr\u00fc\u00dfe \u20ac")},
        {"type 2 without reference", RegExpandSz, QStringLiteral("plain"), RegSz,
         QStringLiteral("plain")},
        {"number as text", RegSz, 42, RegSz, QStringLiteral("42")},
        {"bytes", RegBinary, bytes, RegBinary, bytes},
        {"empty bytes", RegBinary, QByteArray(), RegBinary, QByteArray()},
        {"number", RegDword, 123456, RegDword, 123456},
        {"negative number", RegDword, -1, RegDword, -1},
        {"16-bit number", RegDword, QVariant::fromValue<short>(7), RegDword, 7},
        {"unsigned number", RegDword, QVariant::fromValue<uint>(0xFFFFFFFEu), RegDword, -2},
        {"reversed number is stored plain", RegDwordBigEndian, 0x01020304, RegDword, 0x01020304},
    };
    // Each case writes under its own value name, so cases never overwrite each other and every raw
    // check sees only its own write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        cRegistry writer = registry(kSection, name, c.writeType);
        StationError error;
        // The error text is streamed only on failure, so a refused write shows its reason in the
        // test output.
        ASSERT_TRUE(writer.setValue(c.written, &error)) << error.description.toStdString();
        EXPECT_FALSE(error.isError());

        const auto raw = stored(name);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->first, c.storedType);

        // The reader asks for RegNone. After Value(), ValueType() reports the stored type, so the
        // type the reader was set up with does not shape what is read.
        cRegistry reader = registry(kSection, name, RegNone);
        const QVariant read = reader.Value();
        // The type is compared apart from the value, so a value of another type that still
        // compares equal fails the case.
        EXPECT_EQ(read.typeId(), c.read.typeId());
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(reader.ValueType(), c.storedType);
    }
}

// The stored type depends only on the text. "%%%" has signs at positions 0 and 2 with one
// character between the first and last sign, so it becomes type 2. "%%" and "x%%y" have their
// signs side by side and stay RegSz, as do "50%" and "%".
TEST_F(RegistryTest, TextIsStoredAsType2OnlyWithTwoPercentSignsApart) {
    struct Case {
        const char* text;
        qint32 storedType;
    };
    const std::vector<Case> cases = {
        {"%a%", RegExpandSz},    {"%SystemRoot%\\x", RegExpandSz},
        {"a%bc%d", RegExpandSz}, {"%%%", RegExpandSz},
        {"x%%y%", RegExpandSz},  {"%%", RegSz},
        {"x%%y", RegSz},         {"50%", RegSz},
        {"no signs", RegSz},     {"%", RegSz},
    };
    // Both requested types give the same results, which shows that the text alone decides between
    // RegSz and RegExpandSz.
    for (const qint32 writeType : {qint32{RegSz}, qint32{RegExpandSz}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " written as type " + std::to_string(writeType));
            // Every iteration rewrites the same name "v", so stored() always sees the write just
            // made.
            cRegistry reg = registry(kSection, QStringLiteral("v"), writeType);
            ASSERT_TRUE(reg.setValue(QString::fromLatin1(c.text)));
            const auto raw = stored(QStringLiteral("v"));
            ASSERT_TRUE(raw.has_value());
            EXPECT_EQ(raw->first, c.storedType);
            EXPECT_EQ(raw->second, QByteArray(c.text) + '\0'); // the text and one NUL
        }
    }
}

TEST_F(RegistryTest, Type2ExpandsSetVariablesAndKeepsUnknownReferences) {
    // Set before the write, so the reference can resolve when the value is written or read back.
    qputenv("ZELKORA_REGISTRY_TEST_VAR", "expanded");
    cRegistry reg = registry();
    // Worked: "a%ZELKORA_REGISTRY_TEST_VAR%b" becomes "aexpandedb". The unknown reference stays as
    // written, and the lone trailing "%" is kept.
    ASSERT_TRUE(reg.setValue(QStringLiteral("a%ZELKORA_REGISTRY_TEST_VAR%b %NO_SUCH_VAR_Q7% 5%")));
    EXPECT_EQ(reg.Value(), QStringLiteral("aexpandedb %NO_SUCH_VAR_Q7% 5%"));
    EXPECT_EQ(reg.ValueType(), RegExpandSz);
    // Cleared so later tests see no such variable. The EXPECTs above do not abort the test, so
    // this line always runs.
    qunsetenv("ZELKORA_REGISTRY_TEST_VAR");
}

// Values planted with raw bytes, as another program might write them, must read back under the
// type they were stored with, whatever type the reader asked for.
TEST_F(RegistryTest, ReadsValuesOtherProgramsStored) {
    struct Case {
        const char* name;
        qint32 type;
        QByteArray data;
        QVariant read;
    };
    // Worked: bytes 01 02 03 04 read as 0x01020304 for the big-endian type and as 0x04030201 for
    // the plain type. One byte 05 reads as 5. The six list bytes give a five-character string that
    // keeps the inner NULs and drops the final terminator. RegNone and type 11 come back as the
    // raw bytes.
    const std::vector<Case> cases = {
        {"reversed", RegDwordBigEndian, QByteArray("\x01\x02\x03\x04", 4), 0x01020304},
        {"plain", RegDword, QByteArray("\x01\x02\x03\x04", 4), 0x04030201},
        {"short number", RegDword, QByteArray("\x05", 1), 5},
        {"list", RegMultiSz, QByteArray("a\0bc\0\0", 6), QString::fromUtf8("a\0bc\0", 5)},
        {"text without NUL", RegSz, QByteArray("abc"), QStringLiteral("abc")},
        {"none", RegNone, QByteArray("\x07", 1), QByteArray("\x07", 1)},
        {"64-bit", 11, QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8),
         QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(QString::fromLatin1(c.name), c.type, c.data);
        // Asking for RegSz does not change any result; ValueType() afterwards reports the planted
        // type.
        cRegistry reg = registry(kSection, QString::fromLatin1(c.name), RegSz);
        const QVariant read = reg.Value();
        EXPECT_EQ(read.typeId(), c.read.typeId());
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(reg.ValueType(), c.type);
    }
}

// Both a missing key and a missing value give the default. The requested type stays as set,
// because nothing was read to replace it.
TEST_F(RegistryTest, MissingValueGivesDefaultAndKeepsValueType) {
    plant(QStringLiteral("present"), RegSz, QByteArray("x\0", 2));
    struct Case {
        const char* name;
        QString section;
        QString value;
    };
    const std::vector<Case> cases = {
        {"missing key", QStringLiteral("No\\Such\\Key"), QStringLiteral("present")},
        {"missing value", kSection, QStringLiteral("absent")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cRegistry reg = registry(c.section, c.value, RegDword);
        // Until setDefault is called, the default is an invalid QVariant, so callers can tell
        // "absent" from any stored value.
        EXPECT_FALSE(reg.Value().isValid()); // Default starts empty
        EXPECT_EQ(reg.ValueType(), RegDword);

        // The default comes back as given, a string, even though the value type is RegDword.
        reg.setDefault(QStringLiteral("fallback"));
        EXPECT_EQ(reg.Value(), QStringLiteral("fallback"));
        EXPECT_EQ(reg.ValueType(), RegDword);
    }
}

// Section and value names match without regard to letter case, and the reader's section also
// carries a trailing backslash.
TEST_F(RegistryTest, KeysAndValueNamesMatchWithoutLetterCase) {
    cRegistry writer = registry(QStringLiteral("Software\\Zelkora"), QStringLiteral("LaunchDate"));
    ASSERT_TRUE(writer.setValue(QStringLiteral("one")));

    cRegistry reader =
        registry(QStringLiteral("SOFTWARE\\zelkora\\"), QStringLiteral("launchdate"));
    EXPECT_TRUE(reader.KeyExists());
    EXPECT_EQ(reader.Value(), QStringLiteral("one"));

    // Overwriting through another spelling replaces the value instead of adding a second one.
    ASSERT_TRUE(reader.setValue(QStringLiteral("two")));
    // Count starts at -1 so the test shows that EnumerateValues really set it.
    QStringList names;
    int count = -1;
    EXPECT_TRUE(writer.EnumerateValues(names, count));
    // The name keeps the spelling of its first write; the second write through another spelling
    // changed only the data.
    EXPECT_EQ(names, QStringList{QStringLiteral("LaunchDate")});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(writer.Value(), QStringLiteral("two"));

    // The roots are separate stores.
    cRegistry machine = reader;
    machine.setClassKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(machine.KeyExists());
}

// ---- Write errors ------------------------------------------------------------------------------

TEST_F(RegistryTest, WriteWithAnUnsupportedTypeFailsAndWritesNothing) {
    // RegNone, 6 and RegMultiSz are refused for writing, although a planted RegMultiSz value can
    // be read.
    for (const qint32 type : {qint32{RegNone}, qint32{6}, qint32{RegMultiSz}}) {
        SCOPED_TRACE(type);
        cRegistry reg = registry(kSection, QStringLiteral("v"), type);
        StationError error;
        EXPECT_FALSE(reg.setValue(QStringLiteral("x"), &error));
        EXPECT_EQ(error.number, kRegistryWriteError);
        // Pins the constant's numeric value as well, so a change to kRegistryWriteError itself
        // fails here.
        EXPECT_EQ(error.number, -2147194455);
        EXPECT_EQ(error.source, QStringLiteral("zelkora.cRegistry"));
        EXPECT_EQ(error.description,
                  expectedWriteFailure(kSection, QStringLiteral("v"), QStringLiteral("x")));
        EXPECT_FALSE(stored(QStringLiteral("v")).has_value());
    }
}

// A binary write of anything other than a QByteArray fails with kRegistryError and an empty
// description, unlike the unsupported-type write above.
TEST_F(RegistryTest, BinaryWriteAcceptsOnlyBytes) {
    cRegistry reg = registry(kSection, QStringLiteral("v"), RegBinary);
    StationError error;
    EXPECT_FALSE(reg.setValue(QStringLiteral("not bytes"), &error));
    EXPECT_EQ(error.number, kRegistryError);
    EXPECT_TRUE(error.description.isEmpty());
    EXPECT_EQ(error.source, QStringLiteral("zelkora.cRegistry"));
    EXPECT_FALSE(stored(QStringLiteral("v")).has_value());

    // A successful call clears an earlier error.
    EXPECT_TRUE(reg.setValue(QByteArray("ok"), &error));
    EXPECT_FALSE(error.isError());
}

// A string, a double, a bool, and a 64-bit value just past the 32-bit range: setValue still
// reports success, yet nothing is stored.
TEST_F(RegistryTest, NumberWriteOfANonIntegerWritesNothing) {
    for (const QVariant& value : {QVariant(QStringLiteral("12")), QVariant(1.5), QVariant(true),
                                  QVariant::fromValue<qlonglong>(0x100000000LL)}) {
        SCOPED_TRACE(value.toString().toStdString());
        cRegistry reg = registry(kSection, QStringLiteral("n"), RegDword);
        EXPECT_TRUE(reg.setValue(value));
        EXPECT_FALSE(stored(QStringLiteral("n")).has_value());
    }
}

TEST_F(RegistryTest, WriteToAStoreThatCannotBeCreatedShowsTheCodeAndFails) {
    machineFolderIsAFile();
    test::ScriptedPrompter prompter;
    // The write needs its key, and the store file cannot be created under a machine folder path
    // that is a regular file.
    cRegistry reg = registry(kSection, QStringLiteral("v"), RegSz);
    StationError error;
    EXPECT_FALSE(reg.setValue(QStringLiteral("x"), &error));

    // The store tells no one itself; the caller has the code and the text to show.
    EXPECT_TRUE(prompter.messages.isEmpty());
    // The failed creation code is kept on the object for the caller to show; the text only wraps
    // the number.
    EXPECT_EQ(reg.keyCreationFailure(), RegCantWrite);
    EXPECT_EQ(KeyCreationFailureText(reg.keyCreationFailure()),
              QStringLiteral("An Error occured: code '%1'").arg(RegCantWrite));
    // kRegistryError here, against kRegistryWriteError when the key opens but the write fails in
    // the next test.
    EXPECT_EQ(error.number, kRegistryError);
    EXPECT_EQ(error.description,
              expectedWriteFailure(kSection, QStringLiteral("v"), QStringLiteral("x")));
}

TEST_F(RegistryTest, FailedWriteNamesTheValueItFailedToWriteAndKeepsTheOldOne) {
    cRegistry reg = registry(kSection, QStringLiteral("v"), RegSz);
    // This first write creates the store file that freezeStore() renames.
    ASSERT_TRUE(reg.setValue(QStringLiteral("first")));
    freezeStore();

    test::ScriptedPrompter prompter;
    StationError error;
    EXPECT_FALSE(reg.setValue(QStringLiteral("second"), &error));
    EXPECT_TRUE(prompter.messages.isEmpty()); // the key itself could be opened
    EXPECT_EQ(error.number, kRegistryWriteError);
    EXPECT_EQ(error.description,
              expectedWriteFailure(kSection, QStringLiteral("v"), QStringLiteral("second")));
    // The old value is still read through the symbolic link, so the failed write left the stored
    // data as it was.
    EXPECT_EQ(reg.Value(), QStringLiteral("first"));
}

// ---- Keys --------------------------------------------------------------------------------------

TEST_F(RegistryTest, CreateKeyMakesParentsAndAcceptsATrailingBackslash) {
    // A trailing backslash is accepted, and CreateKey makes every missing parent on the way.
    cRegistry reg = registry(QStringLiteral("A\\B\\C\\"));
    EXPECT_FALSE(reg.KeyExists());
    StationError error;
    EXPECT_TRUE(reg.CreateKey(&error));
    EXPECT_FALSE(error.isError());
    EXPECT_TRUE(reg.KeyExists());
    EXPECT_TRUE(registry(QStringLiteral("A\\B")).KeyExists());
    // Opening an existing key counts as success, so CreateKey can be called without checking
    // first.
    EXPECT_TRUE(reg.CreateKey()); // an existing key is simply opened
}

// A leading backslash, a doubled one (an empty part) and a lone backslash are all refused, while
// an empty section names the root itself, as the damaged-store test shows.
TEST_F(RegistryTest, InvalidPathsAndRootsAreRefused) {
    for (const QString& section :
         {QStringLiteral("\\Lead"), QStringLiteral("A\\\\B"), QStringLiteral("\\")}) {
        SCOPED_TRACE(section.toStdString());
        cRegistry reg = registry(section);
        EXPECT_FALSE(reg.KeyExists());
        EXPECT_FALSE(reg.CreateKey());
    }
    cRegistry unknownRoot = registry();
    // 0 is no known root; unlike the refused paths, CreateKey here also fills the error with
    // kRegistryError.
    unknownRoot.setClassKey(0);
    EXPECT_FALSE(unknownRoot.KeyExists());
    StationError error;
    EXPECT_FALSE(unknownRoot.CreateKey(&error));
    EXPECT_EQ(error.number, kRegistryError);
}

TEST_F(RegistryTest, CreateKeyFailureNamesTheKey) {
    machineFolderIsAFile();
    cRegistry reg = registry();
    StationError error;
    EXPECT_FALSE(reg.CreateKey(&error));
    // Failure to create the store gives a different number from the write errors, and its
    // description names only the scrambled section.
    EXPECT_EQ(error.number, 26001);
    EXPECT_EQ(error.source, QStringLiteral("zelkora.cRegistry"));
    EXPECT_EQ(error.description,
              QStringLiteral("Failed to create registry Key: '") + scrambleText(kSection));
    EXPECT_FALSE(reg.KeyExists());
}

TEST_F(RegistryTest, DeleteKey) {
    const QString parent = QStringLiteral("Parent");
    const QString child = QStringLiteral("Parent\\Child");
    ASSERT_TRUE(registry(child).CreateKey());

    // Builds the DeleteKey failure text; the numeric code is scrambled like the other variable
    // parts.
    const auto expected = [](const QString& section, long code) -> QString {
        return QStringLiteral("Failed to delete registry Key: '") + scrambleText(classKeyText()) +
               QStringLiteral("',Section: '") + scrambleText(section) +
               QStringLiteral("' Error code: '") + scrambleText(QString::number(code)) +
               QStringLiteral("'");
    };

    StationError error;
    cRegistry withChildren = registry(parent);
    // A key that still has subkeys is refused with RegAccessDenied, and its child stays.
    EXPECT_FALSE(withChildren.DeleteKey(&error));
    EXPECT_EQ(error.number, kRegistryError);
    EXPECT_EQ(error.description, expected(parent, RegAccessDenied));
    EXPECT_TRUE(registry(child).KeyExists());

    cRegistry leaf = registry(child);
    ASSERT_TRUE(leaf.setValue(QStringLiteral("goes with its key")));
    // Deleting a leaf also removes its values, and the parent stays.
    EXPECT_TRUE(leaf.DeleteKey(&error));
    EXPECT_FALSE(error.isError());
    EXPECT_FALSE(leaf.KeyExists());
    EXPECT_TRUE(withChildren.KeyExists());

    // A second delete finds nothing and reports RegFileNotFound.
    EXPECT_FALSE(leaf.DeleteKey(&error));
    EXPECT_EQ(error.description, expected(child, RegFileNotFound));
}

TEST_F(RegistryTest, DeleteValue) {
    plant(QStringLiteral("item"), RegSz, QByteArray("x\0", 2));
    const QString prefix =
        QStringLiteral("'") + scrambleText(classKeyText()) + QStringLiteral("',Section: '");

    StationError error;
    cRegistry missingKey = registry(QStringLiteral("Missing"));
    // A missing key fails while opening, with its own wording and only the section named.
    EXPECT_FALSE(missingKey.DeleteValue(&error));
    EXPECT_EQ(error.number, kRegistryError);
    EXPECT_EQ(error.description, QStringLiteral("Failed to open key ") + prefix +
                                     scrambleText(QStringLiteral("Missing")) +
                                     QStringLiteral("' for delete access"));

    cRegistry missingValue = registry(kSection, QStringLiteral("absent"));
    // An existing key without the value fails with a text naming both section and value.
    EXPECT_FALSE(missingValue.DeleteValue(&error));
    EXPECT_EQ(error.description, QStringLiteral("Failed to delete registry Value: ") + prefix +
                                     scrambleText(kSection) + QStringLiteral("',Key: '") +
                                     scrambleText(QStringLiteral("absent")) + QStringLiteral("'"));

    // "ITEM" finds the value planted as "item"; deleting it leaves the key in place.
    cRegistry present = registry(kSection, QStringLiteral("ITEM"));
    EXPECT_TRUE(present.DeleteValue(&error));
    EXPECT_FALSE(error.isError());
    EXPECT_FALSE(stored(QStringLiteral("item")).has_value());
    EXPECT_TRUE(present.KeyExists());
}

// ---- Enumeration -------------------------------------------------------------------------------

TEST_F(RegistryTest, EnumerateSections) {
    // Pre-filled with "stale" to show that EnumerateSections replaces the list and does not append
    // to it.
    QStringList names{QStringLiteral("stale")};
    int count = -1;
    StationError error;

    cRegistry reg = registry(QStringLiteral("Top"));
    ASSERT_TRUE(reg.CreateKey());
    EXPECT_TRUE(reg.EnumerateSections(names, count, &error));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(count, 0);

    for (const char* name : {"beta", "Alpha", "gamma"})
        ASSERT_TRUE(registry(QStringLiteral("Top\\") + QLatin1String(name)).CreateKey());
    EXPECT_TRUE(reg.EnumerateSections(names, count, &error));
    // Subkeys created as beta, Alpha, gamma come back in name order, not creation order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                  QStringLiteral("gamma")}));
    EXPECT_EQ(count, 3);

    cRegistry missing = registry(QStringLiteral("Nowhere"));
    // A missing key returns false, clears the list, sets the count to 0 and describes
    // RegFileNotFound.
    EXPECT_FALSE(missing.EnumerateSections(names, count, &error));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error.number, kRegistryEnumerationError);
    EXPECT_EQ(error.number, -2147194454);
    EXPECT_EQ(error.description, regstore::codeDescription(RegFileNotFound));
    EXPECT_EQ(error.source, QStringLiteral("zelkora.cRegistry"));
}

TEST_F(RegistryTest, EnumerateValuesListsInCreationOrderAndIsAlwaysTrue) {
    // The empty name is a value like any other and is listed as an empty string.
    for (const char* name : {"zeta", "alpha", ""})
        ASSERT_TRUE(registry(kSection, QLatin1String(name)).setValue(QStringLiteral("v")));
    QStringList names;
    int count = -1;
    cRegistry reg = registry();
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, (QStringList{QStringLiteral("zeta"), QStringLiteral("alpha"), QString()}));
    EXPECT_EQ(count, 3);

    cRegistry missing = registry(QStringLiteral("Nowhere"));
    // Unlike EnumerateSections, a missing key still returns true, with an empty list and a count
    // of 0.
    EXPECT_TRUE(missing.EnumerateValues(names, count));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(count, 0);
}

// ---- The store's file --------------------------------------------------------------------------

TEST_F(RegistryTest, CorruptStoreReadsEmptyThenIsSetAsideAndStartedAnew) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Each case is a file the store must treat as damaged: broken JSON, a wrong shape, format or
    // version, bad hex or type data, two keys that differ only in letter case, or a backslash
    // inside one key name.
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"zelkora-registry\", \"vers"},
        {"not an object", "[]"},
        {"other format", R"({"format": "other", "version": 1, "values": [], "keys": []})"},
        {"newer version", R"({"format": "zelkora-registry", "version": 2})"},
        {"bad hex", R"({"format": "zelkora-registry", "version": 1,
                       "values": [{"name": "v", "type": 1, "data": "zz"}]})"},
        {"odd hex", R"({"format": "zelkora-registry", "version": 1,
                       "values": [{"name": "v", "type": 1, "data": "616"}]})"},
        {"bad type", R"({"format": "zelkora-registry", "version": 1,
                        "values": [{"name": "v", "type": 1.5, "data": "61"}]})"},
        {"twin keys", R"({"format": "zelkora-registry", "version": 1,
                         "keys": [{"name": "Software"}, {"name": "SOFTWARE"}]})"},
        {"backslash in name", R"({"format": "zelkora-registry", "version": 1,
                                 "keys": [{"name": "Software\\Zelkora"}]})"},
    };
    // The fixed clock makes the name of the set-aside copy predictable: the date and time of the
    // damage as a suffix.
    test::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(8, 45, 0))};
    const QString aside = rootFile() + QStringLiteral(".damaged-20261213-084500");
    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), "");
    ASSERT_TRUE(StartLog());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied each case, so an earlier copy cannot push this case's copy to a
        // "-2" name.
        QDir(machineDir()).removeRecursively();
        writeFile(rootFile(), c.content);
        test::ScriptedPrompter prompter;

        // An empty section addresses the root itself, which opens even when its file is damaged.
        cRegistry top = registry(QString(), QStringLiteral("v"));
        EXPECT_TRUE(top.KeyExists()); // the root itself always opens
        EXPECT_FALSE(top.Value().isValid());
        QStringList names;
        int count = -1;
        EXPECT_TRUE(top.EnumerateSections(names, count));
        EXPECT_EQ(count, 0);
        // Reading treats the damaged file as an empty store and leaves it on disk unchanged.
        EXPECT_EQ(readFile(rootFile()), c.content) << "reading leaves the file alone";

        cRegistry reg = registry(QStringLiteral("Software"));
        EXPECT_FALSE(reg.KeyExists());
        StationError error;
        // The first write sets the damaged file aside, starts a new store and succeeds, and says
        // nothing through the prompter.
        EXPECT_TRUE(reg.setValue(QStringLiteral("x"), &error)) << error.description.toStdString();
        EXPECT_EQ(reg.Value(), QStringLiteral("x"));
        EXPECT_TRUE(prompter.messages.isEmpty());
        EXPECT_EQ(readFile(aside), c.content);
        // The log line names both the damaged file and where its copy went.
        EXPECT_TRUE(readFile(LogFilePath())
                        .contains((QStringLiteral("The machine-wide registry file ") + rootFile() +
                                   QStringLiteral(" was damaged; it is set aside as ") + aside)
                                      .toUtf8()));
    }
    // A second damage in the same second keeps the first one's copy.
    writeFile(rootFile(), "{broken");
    cRegistry again = registry(QStringLiteral("Software"));
    ASSERT_TRUE(again.setValue(QStringLiteral("y")));
    // The last case's copy already holds the plain name for this second, so the new copy gets
    // "-2".
    EXPECT_EQ(readFile(aside + QStringLiteral("-2")), QByteArray("{broken"));
    // Stops the log started above so later tests do not write to it.
    ResetLog();
}

TEST_F(RegistryTest, StoreThatCannotBeUsedNamesTheFileItsOwnerAndTheReason) {
    cRegistry reg = registry();
    ASSERT_TRUE(reg.setValue(QStringLiteral("x")));
    QString owner;
    // Root can write any file, so as root the store is frozen and its target given to uid and gid
    // 65534. Otherwise the machine folder is made read-only for its owner.
    if (::geteuid() == 0) {
        // Root may write any file; a store another user owns that still cannot be written.
        freezeStore();
        ASSERT_EQ(::chown(QFile::encodeName(QFileInfo(rootFile()).symLinkTarget()).constData(),
                          65534, 65534),
                  0);
        // The owner name is looked up the same way the problem text is expected to show it.
        owner = QString::fromLocal8Bit(::getpwuid(65534)->pw_name);
    } else {
        ASSERT_TRUE(
            QFile::setPermissions(machineDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        owner = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    }
    StationError error;
    EXPECT_FALSE(reg.setValue(QStringLiteral("y"), &error));
    const QString problem = reg.problem();
    EXPECT_TRUE(problem.contains(rootFile())) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral(" belongs to ") + owner + QStringLiteral("): ")))
        << problem.toStdString();
    // Ensures the text after the owner carries a real reason and not an empty or generic one.
    EXPECT_FALSE(problem.endsWith(QStringLiteral("): ."))) << problem.toStdString();
    EXPECT_FALSE(problem.contains(QStringLiteral("Unknown error"))) << problem.toStdString();
    // Write access is given back because the write below creates another root's file in the same
    // folder.
    QFile::setPermissions(machineDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A change that finds its file usable forgets the cause.
    reg.setClassKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.setValue(QStringLiteral("z")));
    EXPECT_TRUE(reg.problem().isEmpty());
}

TEST_F(RegistryTest, EmptyFileIsAnEmptyStore) {
    // An empty file counts as an empty store, not as damage, so no copy is set aside.
    writeFile(rootFile(), "");
    cRegistry reg = registry();
    ASSERT_TRUE(reg.setValue(QStringLiteral("x")));
    EXPECT_EQ(reg.Value(), QStringLiteral("x"));
}

TEST_F(RegistryTest, StoreLivesInTheStationFolderWithoutMachineDir) {
    // Without the variable, the store falls back to a "registry" folder in the station folder.
    qunsetenv("ZELKORA_MACHINE_DIR");
    cRegistry reg = registry();
    ASSERT_TRUE(reg.setValue(QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(stationDir() + QStringLiteral("registry/HKEY_CLASSES_ROOT.json")));
    EXPECT_FALSE(QFile::exists(rootFile()));
}

// ---- Scrambling --------------------------------------------------------------------------------

TEST(RegistryScramble, XorsWithTheRepeatingKey) {
    // The key scrambled with itself gives NULs, also where the key starts over.
    EXPECT_EQ(scrambleText(QStringLiteral("quorblenvatqu")), QString(13, QChar(0)));
    // One character: its code XORed with the key's first code, 0x71.
    EXPECT_EQ(scrambleText(QStringLiteral("a")), QString(QChar(0x61 ^ 0x71)));
    EXPECT_EQ(scrambleText(QStringLiteral("0")), QString(QChar(0x30 ^ 0x71)));
    // An empty text scrambles to an empty text.
    EXPECT_TRUE(scrambleText(QString()).isEmpty());

    // Every code stays 8-bit, so scrambling again gives the original back.
    const QString text = QStringLiteral("Software\\Zelkora \u00e9\u00ff -2147483648");
    const QString scrambled = scrambleText(text);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    // Every scrambled code stays within 8 bits, which lets a second pass undo the first.
    for (const QChar c : scrambled)
        EXPECT_LE(c.unicode(), 0xFF);
    EXPECT_EQ(scrambleText(scrambled), text);

    // A character beyond Latin-1 is scrambled as "?".
    EXPECT_EQ(scrambleText(QStringLiteral("\u20ac")), QString(QChar(0x3F ^ 0x71)));
}

} // namespace
} // namespace zelkora
