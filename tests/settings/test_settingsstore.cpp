/*
 * Checks the per-user settings store through GetSetting, SaveSetting, SaveSettings and
 * DeleteSetting, and through a SettingsStore opened on the program title. Each test writes raw
 * bytes into the store file, calls the API, then compares the file's text or bytes and the values
 * read back. Together the cases fix the line format: a value is everything after the first equals
 * sign, keys and sections match with letter case, lines a write does not change keep their bytes
 * and line ends, and a failed write leaves the file as it was.
 */
#include "settings/settingsstore.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zelkora {
namespace {

// writeStore replaces the whole file. storeText decodes the file as UTF-8, so it suits only files
// holding UTF-8 or ASCII; the Latin-1 tests compare raw bytes instead.
class SettingsStoreTest : public test::StationTest {
protected:
    void writeStore(const QByteArray& text) { writeFile(settingsFile(), text); }
    QString storeText() const { return QString::fromUtf8(readFile(settingsFile())); }
};

// The path for the title must be the fixture's settingsFile(), or writeStore and readFile would
// miss the file the API uses. A first save into a missing file creates the [Settings] header with
// "\n" line ends.
TEST_F(SettingsStoreTest, StoreFileIsThePerUserConfigFile) {
    EXPECT_EQ(SettingsStore::pathFor(QStringLiteral("Zelkora")), settingsFile());
    ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Acme")));
    EXPECT_EQ(storeText(), QStringLiteral("[Settings]\nCompanyName=Acme\n"));
}

// Each line is read with the fallback "absent". Blanks, later equals signs, quotes, ';', '#' and
// "<BR>" all stay in the value. For example, "Equals=a=b=c" splits at the first '=' and gives
// "a=b=c", and "Empty=" gives an empty string, not the fallback.
TEST_F(SettingsStoreTest, ValueIsExactlyTheTextAfterTheFirstEquals) {
    struct Case {
        QByteArray line;
        QString key;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"CompanyName=Acme, Inc.", QStringLiteral("CompanyName"), QStringLiteral("Acme, Inc.")},
        {"Padded=  two blanks  ", QStringLiteral("Padded"), QStringLiteral("  two blanks  ")},
        {"Equals=a=b=c", QStringLiteral("Equals"), QStringLiteral("a=b=c")},
        {"Empty=", QStringLiteral("Empty"), QString()},
        {"Quoted=\"x\"", QStringLiteral("Quoted"), QStringLiteral("\"x\"")},
        {"Semi=a;b # c", QStringLiteral("Semi"), QStringLiteral("a;b # c")},
        {"Br=one<BR>two", QStringLiteral("Br"), QStringLiteral("one<BR>two")},
        {"CrLf=windows\r", QStringLiteral("CrLf"), QStringLiteral("windows")},
    };
    for (const Case& c : cases) {
        // The CrLf case's own "\r" is followed by the added "\r\n", and the expected "windows"
        // still ends without a CR.
        writeStore("[Settings]\r\n" + c.line + "\r\n");
        EXPECT_EQ(GetSetting(c.key, QStringLiteral("absent")), c.expected) << c.line.constData();
    }

    // What is written comes back unchanged.
    const QStringList values = {QStringLiteral("Acme, Inc."),      QStringLiteral("  both ends  "),
                                QStringLiteral("a=b=c"),           QStringLiteral("[Settings]"),
                                QStringLiteral("; not a comment"), QString(),
                                QStringLiteral("Café Müller")};
    // Values that look like a section header or a comment, or that have blanks at both ends or
    // non-ASCII letters, must survive a save unaltered. An empty value must come back empty.
    for (const QString& value : values) {
        ASSERT_TRUE(SaveSetting(QStringLiteral("Value"), value));
        EXPECT_EQ(GetSetting(QStringLiteral("Value"), QStringLiteral("absent")), value);
    }
}

// A missing file and a key under another section both give the fallback. "Director=" is present
// with an empty value, so it gives "" and not "x".
TEST_F(SettingsStoreTest, AbsentKeyGivesTheFallback) {
    EXPECT_EQ(GetSetting(QStringLiteral("LogoutDays"), QStringLiteral("1")), QStringLiteral("1"));
    writeStore("[Other]\nLogoutDays=9\n[Settings]\nDirector=\n");
    EXPECT_EQ(GetSetting(QStringLiteral("LogoutDays"), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Director"), QStringLiteral("x")), QString());
}

// A is stored twice and [Settings] appears twice around [Other]. The loop makes readSection agree
// with GetSetting key by key, and A = " x " shows that the first of two equal keys wins, blanks
// included.
TEST_F(SettingsStoreTest, SectionSnapshotSeesWhatEachReadSees) {
    writeStore("[Settings]\nA= x \nB=1\nA=second\n[Other]\nC=3\n[Settings]\nD=4\n");
    const QHash<QString, QString> all =
        SettingsStore(QString::fromLatin1(kProgramTitle)).readSection(QStringLiteral("Settings"));
    for (const char* key : {"A", "B", "C", "D"})
        EXPECT_EQ(all.value(QString::fromLatin1(key), QStringLiteral("absent")),
                  GetSetting(QString::fromLatin1(key), QStringLiteral("absent")))
            << key;
    EXPECT_EQ(all.value(QStringLiteral("A")), QStringLiteral(" x "));
    EXPECT_FALSE(all.contains(QStringLiteral("C")));
}

// The two spellings become separate keys, and neither one is found by the all-capitals spelling.
// The section name is compared the same way, so "settings" misses [Settings].
TEST_F(SettingsStoreTest, KeysAndSectionsMatchWithLetterCase) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("Label3Printer"), QStringLiteral("upper")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("label3printer"), QStringLiteral("lower")));
    EXPECT_EQ(GetSetting(QStringLiteral("Label3Printer")), QStringLiteral("upper"));
    EXPECT_EQ(GetSetting(QStringLiteral("label3printer")), QStringLiteral("lower"));
    EXPECT_EQ(GetSetting(QStringLiteral("LABEL3PRINTER"), QStringLiteral("absent")),
              QStringLiteral("absent"));

    SettingsStore store(QString::fromLatin1(kProgramTitle));
    EXPECT_EQ(store.read(QStringLiteral("settings"), QStringLiteral("Label3Printer"),
                         QStringLiteral("absent")),
              QStringLiteral("absent"));
}

// DeleteSetting fails and fills the error both when the file is missing and when the key is
// already gone. The lower-case "labelprinter" matches nothing.
TEST_F(SettingsStoreTest, DeleteRemovesTheKeyAndFailsWhenAbsent) {
    QString error;
    EXPECT_FALSE(DeleteSetting(QStringLiteral("AutoLogout"), &error)); // no file at all
    EXPECT_FALSE(error.isEmpty());

    writeStore("[Settings]\nAutoLogout=Never\nLabelPrinter=P\n");
    EXPECT_TRUE(DeleteSetting(QStringLiteral("AutoLogout")));
    EXPECT_EQ(GetSetting(QStringLiteral("AutoLogout"), QStringLiteral("absent")),
              QStringLiteral("absent"));
    EXPECT_EQ(GetSetting(QStringLiteral("LabelPrinter")), QStringLiteral("P"));

    error.clear();
    EXPECT_FALSE(DeleteSetting(QStringLiteral("AutoLogout"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(DeleteSetting(QStringLiteral("labelprinter")));
}

// The expected text shows where an added key goes: after the last non-blank line of [Settings],
// before the blank line ahead of [frmMain], with the file's CRLF. Director leaves no trace after
// being added and deleted.
TEST_F(SettingsStoreTest, WritingKeepsCommentsUnknownLinesAndOtherSections) {
    writeStore("; written by hand\r\n"
               "[Settings]\r\n"
               "# the company\r\n"
               "CompanyName=Old\r\n"
               "a line without equals\r\n"
               "\r\n"
               "[frmMain]\r\n"
               "Left=120\r\n");
    ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("New")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Director"), QStringLiteral("Pat")));
    EXPECT_TRUE(DeleteSetting(QStringLiteral("Director")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("ForceCase"), QStringLiteral("True")));

    // New lines take the file's own line end.
    EXPECT_EQ(storeText(), QStringLiteral("; written by hand\r\n"
                                          "[Settings]\r\n"
                                          "# the company\r\n"
                                          "CompanyName=New\r\n"
                                          "a line without equals\r\n"
                                          "ForceCase=True\r\n"
                                          "\r\n"
                                          "[frmMain]\r\n"
                                          "Left=120\r\n"));
    SettingsStore store(QString::fromLatin1(kProgramTitle));
    EXPECT_EQ(store.read(QStringLiteral("frmMain"), QStringLiteral("Left")), QStringLiteral("120"));
}

// A store file an administrator left readable by others keeps its mode until it holds the
// database password: from then on it is the owner's alone.
TEST_F(SettingsStoreTest, AFileThatHoldsTheDatabasePasswordIsTheOwnersAlone) {
    writeStore("[Settings]\r\nCompanyName=Acme\r\n");
    // othersMay masks the mode down to the group and other read and write bits. An ordinary save
    // must keep the two read bits set below, and saving DatabasePassword must clear all four bits.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(settingsFile(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | others));
    const auto othersMay = [this] {
        return QFile::permissions(settingsFile()) &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                QFileDevice::WriteOther);
    };
    ASSERT_TRUE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Acme Ltd")));
    EXPECT_EQ(othersMay(), others);
    ASSERT_TRUE(SaveSetting(QStringLiteral("DatabasePassword"), QStringLiteral("s3cret")));
    EXPECT_EQ(othersMay(), QFileDevice::Permissions());
}

// LF, CRLF and a lone CR are each refused, with an error naming the key, and "kept" must survive
// every refused save.
TEST_F(SettingsStoreTest, ValueWithALineBreakIsRefused) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("MessageBoard"), QStringLiteral("kept")));
    for (const QString& value :
         {QStringLiteral("a\nb"), QStringLiteral("a\r\nb"), QStringLiteral("a\rb")}) {
        QString error;
        EXPECT_FALSE(SaveSetting(QStringLiteral("MessageBoard"), value, &error));
        EXPECT_TRUE(error.contains(QLatin1String("MessageBoard"))) << error.toStdString();
    }
    EXPECT_EQ(GetSetting(QStringLiteral("MessageBoard")), QStringLiteral("kept"));
}

// The first batch updates B in place and appends A, then C, in the given order. The second batch
// stops at index 1: failedAt reports it, D written before it stays, and F is never written.
TEST_F(SettingsStoreTest, BatchWritesInOrderAndStopsAtAValueItCannotHold) {
    writeStore("[Settings]\nB=old\n");
    QString error;
    qsizetype failedAt = -1;
    EXPECT_TRUE(SaveSettings({{QStringLiteral("A"), QStringLiteral("1")},
                              {QStringLiteral("B"), QStringLiteral("2")},
                              {QStringLiteral("C"), QStringLiteral("x=y")}},
                             &error, &failedAt));
    EXPECT_EQ(storeText(), QStringLiteral("[Settings]\nB=2\nA=1\nC=x=y\n"));

    EXPECT_FALSE(SaveSettings({{QStringLiteral("D"), QStringLiteral("4")},
                               {QStringLiteral("E"), QStringLiteral("two\nlines")},
                               {QStringLiteral("F"), QStringLiteral("6")}},
                              &error, &failedAt));
    EXPECT_EQ(failedAt, 1);
    EXPECT_TRUE(error.contains(QLatin1String("E"))) << error.toStdString();
    EXPECT_EQ(GetSetting(QStringLiteral("D")), QStringLiteral("4"));
    EXPECT_EQ(GetSetting(QStringLiteral("F"), QStringLiteral("absent")), QStringLiteral("absent"));
}

// A folder at the store path exists but cannot be opened as a file. Every write must fail, and the
// batch still reports index 0 with a null error pointer. Reads give the default, and the folder is
// still a folder afterwards.
TEST_F(SettingsStoreTest, StoreFileThatCannotBeReadIsNeverReplaced) {
    // A folder where the file should be cannot be opened, even by root.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    QString error;
    EXPECT_FALSE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Acme"), &error));
    EXPECT_FALSE(error.isEmpty());
    qsizetype failedAt = -1;
    EXPECT_FALSE(SaveSettings({{QStringLiteral("A"), QStringLiteral("1")}}, nullptr, &failedAt));
    EXPECT_EQ(failedAt, 0);
    EXPECT_FALSE(DeleteSetting(QStringLiteral("CompanyName")));
    EXPECT_EQ(GetSetting(QStringLiteral("CompanyName"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(QFileInfo(settingsFile()).isDir());
}

// XDG_CONFIG_HOME points below a regular file, so the store's folder cannot exist. Saving and
// deleting must fail, and reading must give the default.
TEST_F(SettingsStoreTest, WriteToAnUnusableFolderFails) {
    // A regular file where a folder must be: fails for root too, unlike permission bits.
    const QString blocker = root() + QStringLiteral("/blocker");
    writeFile(blocker, "not a folder");
    qputenv("XDG_CONFIG_HOME", (blocker + QStringLiteral("/config")).toLocal8Bit());

    QString error;
    EXPECT_FALSE(SaveSetting(QStringLiteral("CompanyName"), QStringLiteral("Acme"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(GetSetting(QStringLiteral("CompanyName"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(DeleteSetting(QStringLiteral("CompanyName")));
}

// Lines that are not valid UTF-8 are read as Latin-1. After a save the file mixes both encodings,
// and Director still reads as "René".
TEST_F(SettingsStoreTest, Latin1FileIsDecodedAndKeptAsItWas) {
    const QByteArray latin1 = "[Settings]\r\nCompanyName=Caf\xe9 M\xfcller\r\nDirector=Ren\xe9\r\n";
    writeStore(latin1);
    EXPECT_EQ(GetSetting(QStringLiteral("CompanyName")), QStringLiteral("Café Müller"));

    ASSERT_TRUE(SaveSetting(QStringLiteral("WelcomeLine1"), QStringLiteral("Grüß Gott")));
    EXPECT_EQ(GetSetting(QStringLiteral("Director")), QStringLiteral("René"));
    EXPECT_EQ(GetSetting(QStringLiteral("WelcomeLine1")), QStringLiteral("Grüß Gott"));
    // The Latin-1 lines keep their bytes; only the new line is UTF-8.
    EXPECT_EQ(readFile(settingsFile()), latin1 + "WelcomeLine1=Gr\xc3\xbc\xc3\x9f Gott\r\n");
}

// before and after are exact file bytes. reads lists the values GetSetting must return once the
// save or delete is done.
struct RoundTripCase {
    const char* name;
    QByteArray before;
    const char* key;
    std::optional<QString> value; // none: the key is deleted
    QByteArray after;
    QList<std::pair<const char*, QString>> reads; // after the save
};

// One line that is not UTF-8 spoils no other line, and a save writes every line it does not
// change back byte for byte.
TEST_F(SettingsStoreTest, StrayLatin1LineLeavesEveryOtherLineAsItWas) {
    // societe is the decoding of the UTF-8 lines kept beside Latin-1 ones. It shows that a Latin-1
    // line elsewhere does not turn them into Latin-1 text.
    const QString societe = QStringLiteral("Société");
    // Saving the unchanged "René" keeps the Latin-1 bytes, while a changed value rewrites only
    // that line. A byte order mark, mixed CRLF, LF and CR, and a missing final line end survive an
    // in-place change. When a key is added after an unterminated last line, that line gets the
    // file's CRLF.
    const std::vector<RoundTripCase> cases = {
        {"Latin-1 comment, another key changed",
         "; Notiz f\xfcr Ren\xe9\r\n[Settings]\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n"
         "Director=Ren\xc3\xa9\r\n",
         "Director",
         QStringLiteral("Zoé"),
         "; Notiz f\xfcr Ren\xe9\r\n[Settings]\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n"
         "Director=Zo\xc3\xa9\r\n",
         {{"CompanyName", societe}, {"Director", QStringLiteral("Zoé")}}},
        {"Latin-1 value kept while a key is added",
         "[Settings]\nCompanyName=Soci\xc3\xa9t\xc3\xa9\nDirector=Ren\xe9\n",
         "WelcomeLine1",
         QStringLiteral("Grüß"),
         "[Settings]\nCompanyName=Soci\xc3\xa9t\xc3\xa9\nDirector=Ren\xe9\n"
         "WelcomeLine1=Gr\xc3\xbc\xc3\x9f\n",
         {{"CompanyName", societe}, {"Director", QStringLiteral("René")}}},
        {"Latin-1 value written unchanged keeps its bytes",
         "[Settings]\r\nDirector=Ren\xe9\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n",
         "Director",
         QStringLiteral("René"),
         "[Settings]\r\nDirector=Ren\xe9\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n",
         {{"Director", QStringLiteral("René")}, {"CompanyName", societe}}},
        {"Latin-1 value changed: that line alone becomes UTF-8",
         "[Settings]\r\nDirector=Ren\xe9\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n",
         "Director",
         QStringLiteral("René Roux"),
         "[Settings]\r\nDirector=Ren\xc3\xa9 Roux\r\nCompanyName=Soci\xc3\xa9t\xc3\xa9\r\n",
         {{"Director", QStringLiteral("René Roux")}, {"CompanyName", societe}}},
        {"byte order mark, mixed line ends, no final line end",
         "\xef\xbb\xbf[Settings]\r\nA=\xe9\nB=Soci\xc3\xa9t\xc3\xa9\rC=1",
         "C",
         QStringLiteral("2"),
         "\xef\xbb\xbf[Settings]\r\nA=\xe9\nB=Soci\xc3\xa9t\xc3\xa9\rC=2",
         {{"A", QStringLiteral("é")}, {"B", societe}}},
        {"key added after a last line without a line end",
         "[Settings]\r\nA=\xe9",
         "B",
         QStringLiteral("2"),
         "[Settings]\r\nA=\xe9\r\nB=2\r\n",
         {{"A", QStringLiteral("é")}}},
        {"key deleted beside a Latin-1 line",
         "[Settings]\r\n; f\xfcr\r\nA=1\r\nB=Soci\xc3\xa9t\xc3\xa9\r\n",
         "A",
         std::nullopt,
         "[Settings]\r\n; f\xfcr\r\nB=Soci\xc3\xa9t\xc3\xa9\r\n",
         {{"B", societe}}},
    };
    // Each case rewrites the whole file, so the cases are independent. A nullopt value selects
    // DeleteSetting.
    for (const RoundTripCase& c : cases) {
        writeStore(c.before);
        const QString key = QString::fromLatin1(c.key);
        if (c.value)
            ASSERT_TRUE(SaveSetting(key, *c.value)) << c.name;
        else
            ASSERT_TRUE(DeleteSetting(key)) << c.name;
        EXPECT_EQ(readFile(settingsFile()), c.after) << c.name;
        for (const auto& [readKey, expected] : c.reads)
            EXPECT_EQ(GetSetting(QString::fromLatin1(readKey)), expected)
                << c.name << " " << readKey;
    }
}

} // namespace
} // namespace zelkora
