/*
 * Exercises CopyFiles, which copies the files of a source folder that match a pattern into a
 * target folder, and matchesFilePattern, which decides the match. CopyFiles returns the number of
 * entries the pattern matched, counting ".", "..", subfolders and pipes. Its optional
 * CopyFilesReport tells how many regular files were copied or linked, which failed, and whether
 * the target exists. CopyFiles takes the folder strings by reference and appends a trailing
 * separator to each, so tests build later paths as the target plus a bare name. An optional
 * earlier folder lets unchanged files become hard links to the earlier copy.
 */
#include "util/copyfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zelkora {
namespace {

// A temporary directory per test; source and target are only paths inside it, and neither folder
// exists until a test makes it.
class CopyFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString source = dir.path() + QStringLiteral("/source");
    QString target = dir.path() + QStringLiteral("/target");

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        // A missing or unreadable file reads as "<missing>", so a comparison with the expected
        // content fails rather than matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The names in a folder, hidden ones included, without "." and "..".
    static QStringList names(const QString& folder) {
        // Sorted by QDir::Name without IgnoreCase, so the order is case-sensitive: ".hidden" comes
        // before "B.TXT", which comes before "a.txt".
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Four files at the top, one of them hidden and one without an extension, plus a subfolder
    // holding a file that no copy should reach.
    void makeSource() {
        ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
        write(source + QStringLiteral("/a.txt"), "alpha");
        write(source + QStringLiteral("/B.TXT"), "bravo");
        write(source + QStringLiteral("/noext"), "no extension");
        write(source + QStringLiteral("/.hidden"), "hidden");
        write(source + QStringLiteral("/sub/inner.txt"), "inner");
    }
};

TEST_F(CopyFilesTest, MissingSourceStillCreatesTheTarget) {
    CopyFilesReport report;
    // The source does not exist, yet the target is created and reported as existing; nothing
    // matched, so the count is zero.
    EXPECT_EQ(CopyFiles(source, target, QStringLiteral("*.*"), &report), 0);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(report.targetExists);
    EXPECT_EQ(report.copied, 0);
    // The caller's folders gain their trailing separator.
    EXPECT_TRUE(source.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(target.endsWith(QLatin1Char('/')));
}

TEST_F(CopyFilesTest, CreatesMissingParentsOfTheTarget) {
    makeSource();
    QString deep = dir.path() + QStringLiteral("/backup/2010/photos");
    CopyFilesReport report;
    CopyFiles(source, deep, QStringLiteral("*.*"), &report);
    EXPECT_TRUE(report.targetExists);
    // deep had no separator when passed; CopyFiles appended one, which is why the bare name joins
    // it directly.
    EXPECT_EQ(read(deep + QStringLiteral("a.txt")), "alpha");
}

TEST_F(CopyFilesTest, StarDotStarCopiesEveryFileButNoSubfolder) {
    makeSource();
    CopyFilesReport report;
    const int count = CopyFiles(source, target, QStringLiteral("*.*"), &report);
    // Four files, the subfolder, "." and "..": every entry the platform listing would match.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(report.copied, 4);
    EXPECT_TRUE(report.failed.isEmpty());
    EXPECT_EQ(names(target), (QStringList{QStringLiteral(".hidden"), QStringLiteral("B.TXT"),
                                          QStringLiteral("a.txt"), QStringLiteral("noext")}));
    EXPECT_EQ(read(target + QStringLiteral("noext")), "no extension");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("sub")));
}

TEST_F(CopyFilesTest, PatternSelectsFilesIgnoringCase) {
    makeSource();
    CopyFilesReport report;
    // The pattern "*.txt" picks a.txt and B.TXT alike because matching ignores case; noext and
    // .hidden are left out.
    EXPECT_EQ(CopyFiles(source, target, QStringLiteral("*.txt"), &report), 2);
    EXPECT_EQ(names(target), (QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt")}));
}

TEST_F(CopyFilesTest, ReplacesExistingFilesCompletely) {
    makeSource();
    ASSERT_TRUE(QDir().mkpath(target));
    // A longer existing file checks that the copy does not write over the old bytes in place,
    // which would leave a tail of the old text.
    write(target + QStringLiteral("/a.txt"), "an older and much longer text");
    write(target + QStringLiteral("/keep.txt"), "not in the source");
    CopyFiles(source, target, QStringLiteral("*.*"));
    EXPECT_EQ(read(target + QStringLiteral("a.txt")), "alpha");
    // Five names remain: the four copied files and keep.txt, which the copy leaves alone because
    // it is not in the source.
    EXPECT_EQ(read(target + QStringLiteral("keep.txt")), "not in the source");
    // No temporary files are left behind.
    EXPECT_EQ(names(target).size(), 5);
}

TEST_F(CopyFilesTest, TrailingSeparatorIsNotDoubled) {
    makeSource();
    source += QLatin1Char('/');
    target += QLatin1Char('/');
    const QString givenSource = source;
    EXPECT_EQ(CopyFiles(source, target, QStringLiteral("a.txt")), 1);
    EXPECT_EQ(source, givenSource);
    EXPECT_EQ(read(target + QStringLiteral("a.txt")), "alpha");
}

TEST_F(CopyFilesTest, KeepsModificationTimeAndPermissions) {
    makeSource();
    const QDateTime old = QDateTime(QDate(2010, 12, 3), QTime(9, 5, 7));
    {
        QFile file(source + QStringLiteral("/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Only the owner's read bit is set, so the group and other bits must also be clear on the
    // copy.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner;
    ASSERT_TRUE(QFile::setPermissions(source + QStringLiteral("/a.txt"), readOnly));
    CopyFiles(source, target, QStringLiteral("a.txt"));
    EXPECT_EQ(QFileInfo(target + QStringLiteral("a.txt")).lastModified(), old);
    // The "user" bits say what the current user may do (root may write anything); compare the
    // mode bits only.
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions() &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(mode(target + QStringLiteral("a.txt")),
              QFileDevice::Permissions(QFileDevice::ReadOwner));
}

// A file unchanged since an earlier copy shares that copy's data; any other is copied afresh.
TEST_F(CopyFilesTest, AFileUnchangedSinceAnEarlierCopyIsLinkedToIt) {
    const QString earlier = dir.path() + QStringLiteral("/earlier");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(earlier));
    // Returns 0 when the file cannot be stat'ed, so for new.jpg, which has no earlier copy, the
    // comparison with the copy's real inode is false.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const struct {
        const char* name;
        QByteArray source;
        QByteArray earlier; // empty: no earlier copy
        int secondsApart;   // the earlier copy's modification time against the source's
        bool linked;
    } cases[] = {
        {"same.jpg", "photo", "photo", 0, true},
        {"changed-size.jpg", "photo", "phot", 0, false},
        {"changed-time.jpg", "photo", "photo", 60, false},
        {"new.jpg", "photo", {}, 0, false},
    };
    // Every source file gets this modification time, and each earlier copy gets it shifted by
    // secondsApart, so only same.jpg matches in both size and time.
    const QDateTime when = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    for (const auto& c : cases) {
        const QString name = QLatin1String(c.name);
        write(source + u'/' + name, c.source);
        QFile from(source + u'/' + name);
        ASSERT_TRUE(from.open(QIODevice::ReadWrite));
        ASSERT_TRUE(from.setFileTime(when, QFileDevice::FileModificationTime));
        if (!c.earlier.isEmpty()) {
            write(earlier + u'/' + name, c.earlier);
            QFile copy(earlier + u'/' + name);
            ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                copy.setFileTime(when.addSecs(c.secondsApart), QFileDevice::FileModificationTime));
        }
    }
    // A file already in the target is replaced by the link.
    ASSERT_TRUE(QDir().mkpath(target));
    write(target + QStringLiteral("/same.jpg"), "stale");

    CopyFilesReport report;
    // The fifth argument names the folder of the earlier copies to link against.
    CopyFiles(source, target, QStringLiteral("*.*"), &report, earlier);
    EXPECT_EQ(report.copied, 4);
    // linked counts within copied: four files reached the target, one of them as a hard link.
    EXPECT_EQ(report.linked, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copied = target + QLatin1String(c.name);
        EXPECT_EQ(read(copied), c.source);
        EXPECT_EQ(inode(copied) == inode(earlier + u'/' + QLatin1String(c.name)), c.linked);
    }
    EXPECT_EQ(names(target).size(), 4) << "no temporary file is left";
}

TEST_F(CopyFilesTest, AFileThatCannotBeCopiedIsSkippedAndReported) {
    makeSource();
    // A folder in the target where a file should go cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/a.txt")));
    CopyFilesReport report;
    // The count still includes the failed file, since it counts matches, not successful copies.
    EXPECT_EQ(CopyFiles(source, target, QStringLiteral("*.*"), &report), 7);
    EXPECT_EQ(report.failed, QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(report.copied, 3);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("a.txt")).isDir());
    EXPECT_EQ(read(target + QStringLiteral("B.TXT")), "bravo");
}

TEST_F(CopyFilesTest, APipeIsCountedButNotOpened) {
    makeSource();
    const QByteArray pipe = QFile::encodeName(source + QStringLiteral("/pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    CopyFilesReport report;
    // "*" matches the pipe too, so the count rises to eight, but only the four regular files are
    // copied; opening a FIFO for reading would wait for a writer.
    EXPECT_EQ(CopyFiles(source, target, QStringLiteral("*"), &report), 8);
    EXPECT_EQ(report.copied, 4);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("pipe")));
}

TEST_F(CopyFilesTest, EmptyFolderNamesCopyNothing) {
    makeSource();
    QString empty;
    // An empty target makes the call return 0, and the string is not given a separator.
    EXPECT_EQ(CopyFiles(source, empty, QStringLiteral("*.*")), 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(CopyFiles(empty, target, QStringLiteral("*.*")), 0);
    // Unlike a missing source with a named target, an empty source creates no target.
    EXPECT_FALSE(QFileInfo::exists(target));
}

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(MatchesFilePattern, FollowsThePlatformListing) {
    // The cases follow the platform's listing rules: "*.*" also matches names without a dot,
    // "photo.*" matches a plain "photo", "*." matches only names without an extension, "?" stands
    // for exactly one character, and brackets are literal characters rather than a set.
    const std::vector<PatternCase> cases = {
        {"a.txt", "*.*", true},       {"noext", "*.*", true},
        {".", "*.*", true},           {"..", "*.*", true},
        {".hidden", "*.*", true},     {"a.txt", "*", true},
        {"a.txt", "*.TXT", true},     {"a.txt.bak", "*.txt", false},
        {"a.txt", "?.txt", true},     {"ab.txt", "?.txt", false},
        {"photo", "photo.*", true},   {"photo.jpg", "photo.*", true},
        {"photos", "photo.*", false}, {"noext", "*.", true},
        {"a.txt", "*.", false},       {"[a].txt", "[a].txt", true},
        {"a.txt", "[a].txt", false},  {"a", "a*b*c", false},
        {"aXbYc", "a*b*c", true},     {"", "*", true},
        {".", "*.txt", false},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(matchesFilePattern(QString::fromLatin1(c.name), QString::fromLatin1(c.pattern)),
                  c.matches)
            << c.name << " / " << c.pattern;
}

} // namespace
} // namespace zelkora
