#include "util/copyfile.h"

#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace zelkora {

namespace {

// "*" any run of characters, "?" one character, everything else literally (brackets too, as on
// the platform this listing mimics); letter case ignored.
bool matchesPlain(const QString& name, const QString& pattern) {
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == QLatin1Char('?') ||
                    pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

void ensureTrailingSlash(QString& folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
}

// Copies through a temporary file in the target folder, keeping the source's permissions and
// modification time, as a file copy on the desktop would; a link at the target is replaced.
bool copyOneFile(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The "user" bits describe the current user's access (root may write anything), not the
    // file's mode, and would widen the owner's bits, so they are left out.
    ReplacingFile out(to, in.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ExeUser));
    if (!out.open())
        return false;
    constexpr qint64 chunk = 64 * 1024;
    while (!in.atEnd()) {
        const QByteArray buffer = in.read(chunk);
        // An unfinished file is discarded on destruction; the old target stays.
        if (in.error() != QFileDevice::NoError || out.device().write(buffer) != buffer.size())
            return false;
    }
    const QDateTime modified = QFileInfo(in).lastModified();
    if (modified.isValid())
        out.setModified(modified);
    return out.commit();
}

// Links `to` to `earlier` when that is an unchanged copy of `from`; through a temporary name, so
// that a file already at `to` is replaced in one step.
bool linkUnchanged(const QString& from, const QString& earlier, const QString& to) {
    const QFileInfo source(from);
    const QFileInfo copy(earlier);
    if (!copy.isFile() || copy.isSymLink() || copy.size() != source.size() ||
        copy.lastModified() != source.lastModified())
        return false;
    const QByteArray temporary = QFile::encodeName(to + QStringLiteral(".link"));
    ::unlink(temporary.constData());
    if (::link(QFile::encodeName(earlier).constData(), temporary.constData()) != 0)
        return false;
    if (::rename(temporary.constData(), QFile::encodeName(to).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

bool matchesFilePattern(const QString& name, const QString& pattern) {
    if (matchesPlain(name, pattern))
        return true;
    if (pattern.endsWith(QLatin1String(".*")))
        return matchesPlain(name, pattern.chopped(2));
    if (pattern.endsWith(QLatin1Char('.')))
        return !name.contains(QLatin1Char('.')) && matchesPlain(name, pattern.chopped(1));
    return false;
}

int CopyFiles(QString& source, QString& target, const QString& pattern, CopyFilesReport* report,
              const QString& earlier) {
    CopyFilesReport local;
    CopyFilesReport& result = report ? *report : local;
    result = {};
    // An empty folder would turn into the file system root; nobody means that.
    if (source.isEmpty() || target.isEmpty())
        return 0;

    ensureTrailingSlash(source);
    ensureTrailingSlash(target);
    // The copies are the station's data: a folder made here is the owner's alone.
    QString why;
    MakePrivateFolders(target, &why);
    result.targetExists = QFileInfo(target).isDir();

    const QDir folder(source);
    if (!folder.exists())
        return 0;
    QString earlierFolder = earlier;
    ensureTrailingSlash(earlierFolder);
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System,
                                               QDir::Name | QDir::IgnoreCase);
    int matched = 0;
    for (const QString& name : names) {
        if (!matchesFilePattern(name, pattern))
            continue;
        ++matched;
        const QString from = source + name;
        // Folders, ".", "..", pipes and devices are listed and counted but never copied; reading
        // a pipe would block.
        if (!QFileInfo(from).isFile())
            continue;
        if (!earlier.isEmpty() && linkUnchanged(from, earlierFolder + name, target + name)) {
            ++result.copied;
            ++result.linked;
        } else if (copyOneFile(from, target + name)) {
            ++result.copied;
        } else {
            result.failed.append(name);
        }
    }
    return matched;
}

} // namespace zelkora
