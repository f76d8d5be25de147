/*
 * Reads a host file and stores its rows as hosts. readFile loads at most 16 MiB from a regular
 * file without following a link. ReadHostsCsv picks the encoding label and the separator, maps
 * header names to fields, and sorts rows into accepted hosts and skipped rows with reasons.
 * ImportHostsCsv then adds or updates the accepted hosts inside one RunInTransaction call,
 * matching existing hosts by e-mail address. HostTextProblem is the validity check shared with the
 * host edit form.
 */
#include "hosts/hostcsv.h"

#include "db/accessdatabase.h"
#include "util/csvtext.h"
#include "util/errorcodes.h"
#include "util/textfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkora::hosts {

namespace {

constexpr char kSource[] = "ImportHostsCsv";
// 16 MiB; checked both against the size fstat reports and against the bytes actually read.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

enum class Column { LastName, FirstName, EMail, Phone, Department, Unknown };

// Case and spaces, hyphens and underscores are ignored, so "E-Mail", "e_mail" and "EMail" all
// become "email". An unrecognised header gives Unknown, and values in that column are dropped.
Column columnNamed(QString name) {
    name = name.trimmed()
               .toLower()
               .remove(QLatin1Char(' '))
               .remove(QLatin1Char('-'))
               .remove(QLatin1Char('_'));
    if (name == QLatin1String("lastname") || name == QLatin1String("surname"))
        return Column::LastName;
    if (name == QLatin1String("firstname") || name == QLatin1String("givenname"))
        return Column::FirstName;
    if (name == QLatin1String("email") || name == QLatin1String("mail"))
        return Column::EMail;
    if (name == QLatin1String("phone") || name == QLatin1String("telephone"))
        return Column::Phone;
    if (name == QLatin1String("department"))
        return Column::Department;
    return Column::Unknown;
}

bool plausibleEMail(const QString& eMail) {
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s.]+$"));
    return form.match(eMail).hasMatch();
}

} // namespace

// Lengths are counted in code points via toUcs4, so a character outside the Basic Multilingual
// Plane counts once although it takes two QChars. An empty last name is reported before any
// length.
QString HostTextProblem(const db::Host& host) {
    if (host.lastName.isEmpty())
        return QStringLiteral("no last name");
    const struct {
        const QString& value;
        int size;
        const char* name;
    } fields[] = {{host.lastName, db::kHostNameSize, "LastName"},
                  {host.firstName, db::kHostNameSize, "FirstName"},
                  {host.eMail, db::kHostEMailSize, "EMail"},
                  {host.phone, db::kHostNameSize, "Phone"},
                  {host.department, db::kHostNameSize, "Department"}};
    for (const auto& field : fields) {
        if (field.value.toUcs4().size() > field.size)
            return QStringLiteral("%1 is longer than %2 characters")
                .arg(QLatin1String(field.name))
                .arg(field.size);
    }
    return {};
}

namespace {

StationError fileError(long number, const QString& path, const QString& why) {
    return {number, QStringLiteral("The host file %1 cannot be read: %2.").arg(path, why),
            QLatin1String(kSource)};
}

// The file's bytes: a regular file opened without following a link.
StationError readFile(const QString& path, QByteArray* bytes) {
    // O_NOFOLLOW makes open fail with ELOOP when the path's last component is a symbolic link,
    // which is reported as "it is a link". ENOENT maps to kErrFileNotFound and every other failure
    // to kErrFileAccess.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return fileError(err == ENOENT ? kErrFileNotFound : kErrFileAccess, path,
                         err == ELOOP ? QStringLiteral("it is a link")
                                      : QString::fromLocal8Bit(strerror(err)));
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor itself; only when QFile fails to open
    // is it closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fileError(kErrFileAccess, path, file.errorString());
    }
    struct stat info {};
    // fstat on the open descriptor checks the file that will be read, not the path again;
    // directories, FIFOs and devices are refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fileError(kErrFileAccess, path, QStringLiteral("it is not a file"));
    if (info.st_size > kMaxFileBytes)
        return fileError(kErrFileAccess, path, QStringLiteral("it is larger than 16 MiB"));
    *bytes = file.read(kMaxFileBytes + 1);
    if (bytes->size() > kMaxFileBytes)
        return fileError(kErrFileAccess, path, QStringLiteral("it is larger than 16 MiB"));
    return {};
}

} // namespace

StationError ReadHostsCsv(const QByteArray& bytes, CsvHosts* result) {
    *result = {};
    // The UTF-8 decode only tests whether the bytes are valid UTF-8, to label the report; the text
    // itself comes from decodeText.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8.decode(bytes));
    result->encoding = utf8.hasError() ? QStringLiteral("Latin-1") : QStringLiteral("UTF-8");
    QString text = decodeText(bytes);
    // A leading byte-order mark is dropped so that it cannot spoil the first header name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // The header's separator is the file's.
    const qsizetype headerEnd = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    const QString header = text.left(headerEnd < 0 ? text.size() : headerEnd);
    // More semicolons than commas in the header gives ';'; a tie, including none of either, gives
    // ','. For example, "Last;First,Dept" has one of each and is split on commas.
    const QChar separator = header.count(QLatin1Char(';')) > header.count(QLatin1Char(','))
                                ? QLatin1Char(';')
                                : QLatin1Char(',');
    const QList<CsvRecord> rows = SplitCsvRecords(text, separator);
    if (rows.isEmpty())
        return {kErrInvalidPropertyValue, QStringLiteral("The host file is empty."),
                QLatin1String(kSource)};
    QList<Column> columns;
    for (const QString& name : rows.first().fields)
        columns << columnNamed(name);
    // A file without a LastName column could not yield a single host, since HostTextProblem
    // rejects an empty last name.
    if (!columns.contains(Column::LastName))
        return {kErrInvalidPropertyValue,
                QStringLiteral("The host file's first row names no LastName column."),
                QLatin1String(kSource)};

    // Holds the case-folded addresses of rows already accepted. A later row with the same address
    // is skipped, while rows skipped for other reasons do not reserve their address.
    QSet<QString> eMails;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const CsvRecord& row = rows.at(r);
        const auto skip = [&](const QString& reason) {
            result->skipped << SkippedRow{row.line, reason};
        };
        if (row.open) {
            skip(QStringLiteral("a quoted field is not closed"));
            continue;
        }
        // A row with more fields than header names is skipped; one with fewer is kept, and its
        // missing fields stay empty.
        if (row.fields.size() > columns.size()) {
            skip(QStringLiteral("%1 fields where the header names %2")
                     .arg(row.fields.size())
                     .arg(columns.size()));
            continue;
        }
        db::Host host;
        for (qsizetype f = 0; f < row.fields.size(); ++f) {
            const QString value = row.fields.at(f).trimmed();
            switch (columns.at(f)) {
            case Column::LastName:
                host.lastName = value;
                break;
            case Column::FirstName:
                host.firstName = value;
                break;
            case Column::EMail:
                host.eMail = value;
                break;
            case Column::Phone:
                host.phone = value;
                break;
            case Column::Department:
                host.department = value;
                break;
            case Column::Unknown:
                break;
            }
        }
        // Rows are checked in this order: text limits, then e-mail form, then e-mail duplicates;
        // the first problem found is the reason reported.
        if (const QString problem = HostTextProblem(host); !problem.isEmpty()) {
            skip(problem);
            continue;
        }
        if (!host.eMail.isEmpty()) {
            if (!plausibleEMail(host.eMail)) {
                skip(QStringLiteral("\"%1\" is not an e-mail address").arg(host.eMail));
                continue;
            }
            const QString key = host.eMail.toCaseFolded();
            if (eMails.contains(key)) {
                skip(QStringLiteral("the e-mail address %1 is on an earlier row").arg(host.eMail));
                continue;
            }
            eMails.insert(key);
        }
        result->hosts << host;
        // `lines` runs parallel to `hosts`, so the import can cite the file line of a host it
        // skips later.
        result->lines << row.line;
    }
    return {};
}

// The report is built in `done` and copied out only on success, so after any error the caller's
// report stays empty.
StationError ImportHostsCsv(const QString& path, CsvImportReport* report,
                            const HostProgress& progress) {
    *report = {};
    QByteArray bytes;
    if (StationError e = readFile(path, &bytes); e.isError())
        return e;
    CsvHosts file;
    if (StationError e = ReadHostsCsv(bytes, &file); e.isError())
        return e;
    CsvImportReport done;
    done.encoding = file.encoding;
    done.skipped = file.skipped;
    const qint64 total = file.hosts.size();
    const StationError error = db::RunInTransaction([&]() -> StationError {
        for (qsizetype i = 0; i < file.hosts.size(); ++i) {
            // Called before each host with the count done so far, e.g. (0,3), (1,3), (2,3) for
            // three hosts and (3,3) at the end; a false return ends the transaction with
            // kErrCancelled.
            if (progress && !progress(i, total))
                return {kErrCancelled, QStringLiteral("The host import was stopped."),
                        QLatin1String(kSource)};
            db::Host host = file.hosts.at(i);
            qint32 id = 0;
            // A host without an e-mail address has nothing to match on, so its id stays 0 and it
            // is always added as new.
            if (!host.eMail.isEmpty()) {
                if (StationError e = db::FindHostByEMail(host.eMail, &id); e.isError())
                    return e;
            }
            if (id == 0) {
                if (StationError e = db::AddHost(host, &id); e.isError())
                    return e;
                ++done.added;
                continue;
            }
            std::optional<db::Host> stored;
            if (StationError e = db::FindHost(id, &stored); e.isError())
                return e;
            // A matched host kept by another source, such as the directory, is reported as skipped
            // rather than overwritten.
            if (stored && stored->source != QLatin1String(db::kHostSourceLocal)) {
                done.skipped << SkippedRow{
                    file.lines.at(i),
                    QStringLiteral("the host %1 is kept by the directory").arg(host.eMail)};
                continue;
            }
            host.id = id;
            if (StationError e = db::UpdateHost(host); e.isError())
                return e;
            ++done.updated;
        }
        return {};
    });
    if (error.isError())
        return error;
    // Skipped rows from parsing and from the database pass are merged, so they are sorted back
    // into file-line order.
    std::sort(done.skipped.begin(), done.skipped.end(),
              [](const SkippedRow& a, const SkippedRow& b) { return a.line < b.line; });
    if (progress)
        progress(total, total);
    *report = done;
    return {};
}

} // namespace zelkora::hosts
