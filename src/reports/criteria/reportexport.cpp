/*
 * Streams the rows of a report query into a TAB-separated text file and writes stored date texts
 * in the locale's general date form. ExportFile::write() opens a replacing file and writes the
 * header line. It then runs the query through the forward-only reader, whose row handler finds the
 * column positions once, builds lines in a string buffer and flushes them every kSliceRows rows
 * with a progress call. commit() renames the finished file into place only after write()
 * succeeded, and ExportReport() runs the two in that order. GeneralDateWriter reads the date and
 * time formats once into tokens and falls back to QLocale formatting when they hold fields it
 * cannot write itself.
 */
#include "reports/criteria/reportexport.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "util/dates.h"
#include "util/errorcodes.h"
#include "util/safefile.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <charconv>
#include <iterator>

namespace zelkora::reports {

namespace {

// Rows per slice of the forward-only read: one progress call each.
constexpr int kSliceRows = 1000;

// The order here is both the SELECT list that ExportColumns() builds and the order of fields in
// each line; kFirstDateField and kLastDateField point at LogInTime and LogOutTime, and
// ExportHeaderLine() follows the same order, so all three must change together.
const std::array<const char*, 8> kExportFields = {"ID",         "BadgeName", "Name",   "LogInTime",
                                                  "LogOutTime", "Minutes",   "Field1", "Field2"};
constexpr int kFirstDateField = 3;
constexpr int kLastDateField = 4;

// Both the reason and the path go into the description; the source names the export so that a
// logged error can be traced to it.
StationError fileError(const QString& path, const QString& why) {
    return {kErrFileAccess,
            QStringLiteral("Path/File access error: %1 cannot be written (%2).").arg(path, why),
            QStringLiteral("ExportReport")};
}

// A value of a text column with the characters that would split its line made blanks; a NUL,
// which would end the text for many readers of the file, is left out.
void appendText(const QString& text, QString& out) {
    // One reservation covers the largest case, where every character is kept.
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            out += QLatin1Char(' ');
        else if (!c.isNull())
            out += c;
    }
}

// The same on the UTF-8 text a row holds. Plain ASCII is copied byte by byte; any other text
// takes the way through QString, so that what is no valid UTF-8 is written as it always was.
void appendText(QByteArrayView text, std::string& out) {
    // The output is grown by the whole input up front and written through `to`; a value never gets
    // longer, so the tail is cut off at the end. For example, "a\tb" becomes "a b", and "a", NUL,
    // "b" becomes "ab", leaving one byte to trim.
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(text.size()));
    char* to = out.data() + start;
    for (const char c : text) {
        // On the first non-ASCII byte the bytes copied so far are dropped and the whole value
        // takes the QString path, so the same value never comes out in two different ways.
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.resize(start);
            QString decoded;
            appendText(QString::fromUtf8(text), decoded);
            const QByteArray bytes = decoded.toUtf8();
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            return;
        }
        if (c == '\t' || c == '\r' || c == '\n')
            *to++ = ' ';
        else if (c != '\0')
            *to++ = c;
    }
    // Cuts off the bytes that were reserved for skipped NULs.
    out.resize(static_cast<std::size_t>(to - out.data()));
}

void appendBytes(const QByteArray& bytes, std::string& out) {
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Expects 0..99: 7 gives "07", 42 gives "42".
void appendTwoDigits(int value, std::string& out) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// Padding is asked for with `twoDigits`. A value of 10 or more always takes two digits, so 5 gives
// "5", 5 padded gives "05" and 12 gives "12"; callers pass only months, days, hours, minutes and
// seconds.
void appendNumber(int value, bool twoDigits, std::string& out) {
    if (twoDigits || value >= 10)
        appendTwoDigits(value % 100, out);
    else
        out += static_cast<char>('0' + value);
}

// Digits at `at` of the stored text as a number; -1 when any is not a digit.
int digitsAt(QByteArrayView text, int at, int count) {
    // The caller must have checked the length, because only QByteArrayView::at guards the index.
    // "0930" gives 930, and "09a0" gives -1 at the 'a'.
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The names joined with commas, ready for a SELECT list.
QString ExportColumns() {
    QStringList names;
    for (const char* field : kExportFields)
        names << QLatin1String(field);
    return names.join(QLatin1Char(','));
}

QByteArray ExportHeaderLine() {
    return QByteArrayLiteral("ID\tLabel Name\tName\tCheck In Time\tCheck Out Time\tMinutes\t"
                             "Additional Info 1\tAdditional Info 2\r\n");
}

// "C:/out" and "C:/out/" both give "C:/out/" followed by kExportFileName.
QString ExportFilePath(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QLatin1String(kExportFileName);
}

namespace {

// The same formats generalDate() uses: short date with a four-digit year, the long time without
// time zone.
QString generalDateFormat(const QLocale& locale) {
    // A two-digit year is widened so that years are unambiguous: "M/d/yy" becomes "M/d/yyyy". A
    // format that already has "yyyy" is left as it is.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date;
}

QString generalTimeFormat(const QLocale& locale) {
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    // Removes each run of 't' along with the blanks before it, so "h:mm:ss AP t" becomes "h:mm:ss
    // AP".
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

} // namespace

GeneralDateWriter::GeneralDateWriter()
    : GeneralDateWriter(QLocale::system(), generalDateFormat(QLocale::system()),
                        generalTimeFormat(QLocale::system())) {}

GeneralDateWriter::GeneralDateWriter(const QLocale& locale, const QString& date,
                                     const QString& time) {
    // The names are cached as UTF-8 for the token path: index 0 holds the short forms and index 1
    // the long ones, as the Token kinds pick them.
    for (int i = 0; i < 2; ++i) {
        const QLocale::FormatType type = i == 0 ? QLocale::ShortFormat : QLocale::LongFormat;
        for (int month = 1; month <= 12; ++month)
            m_monthNames[i] << locale.monthName(month, type).toUtf8();
        for (int day = 1; day <= 7; ++day)
            m_dayNames[i] << locale.dayName(day, type).toUtf8();
    }
    m_locale = locale;
    m_dateFormat = date;
    m_timeFormat = time;
    const QString amPm[2] = {locale.amText(), locale.pmText()};
    for (int i = 0; i < 2; ++i) {
        m_amPm[i][0] = amPm[i].toUpper().toUtf8();
        m_amPm[i][1] = amPm[i].toLower().toUtf8();
    }
    // The token path writes only ASCII digits, so a locale with other digits leaves all formatting
    // to QLocale. The loop below stops as soon as m_fallback is set.
    m_fallback = locale.zeroDigit() != QLatin1String("0");

    bool twelveHour = false;
    // The date's tokens come first, so that a midnight value can be written as the date alone.
    const QString parts[] = {date, time};
    for (int p = 0; p < 2; ++p) {
        if (p == 1) {
            // The count of date tokens is kept before the blank is added, so a midnight value
            // writes only tokens [0, m_dateTokens) and has no trailing blank.
            m_dateTokens = m_tokens.size();
            m_tokens.push_back({Token::Literal, QByteArray(" ")});
        }
        const QString& format = parts[p];
        // A run is a stretch of the same letter: in "dd/MM", the run of 'd' has length 2 and
        // becomes one token.
        for (qsizetype i = 0; i < format.size() && !m_fallback;) {
            const QChar c = format.at(i);
            qsizetype run = 1;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            // Adjacent literal texts are merged into one token, so there is one append per literal
            // when writing.
            auto literal = [this](const QString& text) {
                if (!m_tokens.empty() && m_tokens.back().kind == Token::Literal)
                    m_tokens.back().text += text.toUtf8();
                else
                    m_tokens.push_back({Token::Literal, text.toUtf8()});
            };
            // Runs of one or two letters: "m" gives Minute, "mm" gives Minute2, and "mmm" is not a
            // known field, which switches to the fallback.
            auto field = [&](Token::Kind one, Token::Kind two) {
                if (run > 2)
                    m_fallback = true;
                else
                    m_tokens.push_back({run == 1 ? one : two, {}});
                i += run;
            };
            // Day and month fields: numbers, or the short and long names.
            auto named = [&](Token::Kind one, Token::Kind two, Token::Kind three,
                             Token::Kind four) {
                // A run of length 1 to 4 picks the number, the padded number, the short name or
                // the long name: "MMM" gives MonthShort. Five or more switch to the fallback.
                const Token::Kind kinds[] = {one, two, three, four};
                if (run > 4)
                    m_fallback = true;
                else
                    m_tokens.push_back({kinds[run - 1], {}});
                i += run;
            };
            switch (c.unicode()) {
            // "''" is a literal quote. A quoted stretch like "'at'" gives the literal "at". A
            // quote with no closing quote takes the rest of the format as literal text.
            case '\'': {
                const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
                if (end == i + 1) {
                    literal(QStringLiteral("'"));
                    i += 2;
                } else if (end < 0) {
                    literal(format.mid(i + 1));
                    i = format.size();
                } else {
                    literal(format.mid(i + 1, end - i - 1));
                    i = end + 1;
                }
                break;
            }
            // Only "yy" and "yyyy" are written here; "y" and "yyy" go to the fallback.
            case 'y':
                if (run == 2 || run == 4)
                    m_tokens.push_back({run == 2 ? Token::Year2 : Token::Year4, {}});
                else
                    m_fallback = true;
                i += run;
                break;
            case 'M':
                named(Token::Month, Token::Month2, Token::MonthShort, Token::MonthLong);
                break;
            case 'd':
                named(Token::Day, Token::Day2, Token::DayShort, Token::DayLong);
                break;
            case 'h':
                field(Token::Hour12, Token::Hour12_2);
                break;
            case 'H':
                field(Token::Hour24, Token::Hour24_2);
                break;
            case 'm':
                field(Token::Minute, Token::Minute2);
                break;
            case 's':
                field(Token::Second, Token::Second2);
                break;
            case 'A':
            // "AP" or "ap" is taken as one marker, and so is a lone "A" or "a". Upper case selects
            // the upper-case locale text and lower case the lower-case text; either one marks the
            // format as twelve-hour.
            case 'a': {
                const bool upper = c == QLatin1Char('A');
                const bool pair =
                    i + 1 < format.size() && format.at(i + 1).toLower() == QLatin1Char('p');
                m_tokens.push_back({upper ? Token::AmPm : Token::AmPmLower, {}});
                twelveHour = true;
                i += pair ? 2 : 1;
                break;
            }
            // Milliseconds and time zones have no token, so the fallback handles them. `i` is not
            // advanced, but the loop condition ends the scan.
            case 'z':
            case 't':
                m_fallback = true;
                break;
            // Any other character run, such as "/", ":" or ".", is copied as it stands.
            default:
                literal(format.mid(i, run));
                i += run;
                break;
            }
        }
    }
    if (!twelveHour) {
        // Without AM/PM "h" counts the hours of the whole day.
        for (Token& token : m_tokens) {
            if (token.kind == Token::Hour12)
                token.kind = Token::Hour24;
            else if (token.kind == Token::Hour12_2)
                token.kind = Token::Hour24_2;
        }
    }
}

// Same result as the byte overload: UTF-8 in, UTF-8 out, converted back to QString.
void GeneralDateWriter::append(const QString& stored, QString& out) const {
    std::string written;
    append(stored.toUtf8(), written);
    out += QString::fromStdString(written);
}

void GeneralDateWriter::append(QByteArrayView stored, std::string& out) const {
    int fields[6] = {-1, -1, -1, -1, -1, -1};
    // The fast path accepts only the exact stored shape: 19 bytes with '-' at 4 and 7, a blank at
    // 10 and ':' at 13 and 16. The six numbers are read from the offsets in `at`.
    bool parsed = stored.size() == 19 && stored.at(4) == '-' && stored.at(7) == '-' &&
                  stored.at(10) == ' ' && stored.at(13) == ':' && stored.at(16) == ':';
    if (parsed) {
        const int at[6][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
        for (int i = 0; i < 6 && parsed; ++i) {
            fields[i] = digitsAt(stored, at[i][0], at[i][1]);
            parsed = fields[i] >= 0;
        }
        // The range checks keep every later lookup in bounds: month - 1 in 0..11 for the names,
        // and a valid QDate for dayOfWeek().
        parsed = parsed && QDate::isValid(fields[0], fields[1], fields[2]) && fields[3] < 24 &&
                 fields[4] < 60 && fields[5] < 60;
    }
    // Any other text is read by db::DateFromStored. When that gives no valid date, the text is
    // written as it is.
    if (!parsed) {
        const QString text = QString::fromUtf8(stored);
        const QDateTime when = db::DateFromStored(text);
        appendBytes((when.isValid() ? generalDate(when) : text).toUtf8(), out);
        return;
    }
    // The general date form writes a midnight value as the date alone.
    const bool dateOnly = fields[3] == 0 && fields[4] == 0 && fields[5] == 0;
    // The fallback formats with m_locale, which is the locale given at construction, and uses the
    // same formats as the token path.
    if (m_fallback) {
        // Month or day names and the like: the locale formats the date and the time apart, as
        // generalDate() does, without a time zone look-up per value.
        appendBytes(
            m_locale.toString(QDate(fields[0], fields[1], fields[2]), m_dateFormat).toUtf8(), out);
        if (dateOnly)
            return;
        out += ' ';
        appendBytes(
            m_locale.toString(QTime(fields[3], fields[4], fields[5]), m_timeFormat).toUtf8(), out);
        return;
    }
    const int year = fields[0];
    const int hour = fields[3];
    // Twelve-hour clock: hour 0 gives 12, 12 gives 12, and 13 gives 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const std::size_t end = dateOnly ? m_dateTokens : m_tokens.size();
    for (std::size_t t = 0; t < end; ++t) {
        const Token& token = m_tokens[t];
        switch (token.kind) {
        case Token::Literal:
            appendBytes(token.text, out);
            break;
        case Token::Year2:
            appendTwoDigits(year % 100, out);
            break;
        case Token::Year4:
            // A valid stored year has four digits.
            appendTwoDigits(year / 100, out);
            appendTwoDigits(year % 100, out);
            break;
        case Token::Month:
        case Token::Month2:
            appendNumber(fields[1], token.kind == Token::Month2, out);
            break;
        case Token::MonthShort:
        case Token::MonthLong:
            appendBytes(m_monthNames[token.kind == Token::MonthLong ? 1 : 0].at(fields[1] - 1),
                        out);
            break;
        case Token::Day:
        case Token::Day2:
            appendNumber(fields[2], token.kind == Token::Day2, out);
            break;
        case Token::DayShort:
        case Token::DayLong:
            // dayOfWeek() runs from 1 (Monday) to 7, the same numbering used for dayName() when
            // the list was filled.
            appendBytes(m_dayNames[token.kind == Token::DayLong ? 1 : 0].at(
                            QDate(fields[0], fields[1], fields[2]).dayOfWeek() - 1),
                        out);
            break;
        case Token::Hour12:
        case Token::Hour12_2:
            appendNumber(hour12, token.kind == Token::Hour12_2, out);
            break;
        case Token::Hour24:
        case Token::Hour24_2:
            appendNumber(hour, token.kind == Token::Hour24_2, out);
            break;
        case Token::Minute:
        case Token::Minute2:
            appendNumber(fields[4], token.kind == Token::Minute2, out);
            break;
        case Token::Second:
        case Token::Second2:
            appendNumber(fields[5], token.kind == Token::Second2, out);
            break;
        case Token::AmPm:
            // AM for hours 0 to 11, PM for 12 to 23.
            appendBytes(m_amPm[hour < 12 ? 0 : 1][0], out);
            break;
        case Token::AmPmLower:
            appendBytes(m_amPm[hour < 12 ? 0 : 1][1], out);
            break;
        }
    }
}

// m_replacing is built from m_path, so m_path must stay declared before it in the class.
ExportFile::ExportFile(const QString& folder)
    : m_path(ExportFilePath(folder))
    , m_replacing(m_path) {}

ExportOutcome ExportFile::write(const ReportQuery& query, qint64 rowsTotal,
                                const ExportProgress& progress) {
    ExportOutcome outcome;
    outcome.path = m_path;

    // Written beside the old file and renamed over it at the end, so that nothing half-written
    // is ever left under the export's name and a link planted there is replaced, not followed.
    // Visit data: readable by its user only.
    if (!m_replacing.open()) {
        // Nothing has been written yet; m_written stays false, so commit() does nothing.
        outcome.error = fileError(outcome.path, m_replacing.errorString());
        return outcome;
    }
    QIODevice& file = m_replacing.device();
    if (file.write(ExportHeaderLine()) < 0) {
        outcome.error = fileError(outcome.path, file.errorString());
        return outcome;
    }

    // Built once per export, so the system formats are read once and not once per row.
    const GeneralDateWriter dates;
    // One position per export field, or -1 when the query has no such column. A missing column
    // writes an empty field.
    std::array<int, kExportFields.size()> columns{};
    bool resolved = false;
    bool writeFailed = false;
    // A slice of lines is written at a time, and progress told after each.
    std::string lines;
    // An estimate of 128 bytes per line, so a usual slice needs no reallocation.
    lines.reserve(kSliceRows * 128);
    qint64 inSlice = 0;
    // Rows are counted only after their bytes are written. A short write or a false from
    // `progress` returns false, which the handler passes back to the reader.
    const auto writeSlice = [&] {
        const auto size = static_cast<qint64>(lines.size());
        if (file.write(lines.data(), size) != size) {
            writeFailed = true;
            return false;
        }
        lines.clear();
        outcome.rows += inSlice;
        inSlice = 0;
        if (progress && !progress(outcome.rows, rowsTotal)) {
            outcome.cancelled = true;
            return false;
        }
        return true;
    };
    const db::RowHandler handler = [&](const db::RowView& row) {
        // Positions are looked up by name once, from the first row's field names, and reused for
        // every later row.
        if (!resolved) {
            for (std::size_t f = 0; f < kExportFields.size(); ++f)
                columns[f] = db::FieldIndex(row.fieldNames(), QLatin1String(kExportFields[f]));
            resolved = true;
        }
        for (std::size_t f = 0; f < columns.size(); ++f) {
            // The TAB comes before each field after the first, even an empty one, so every line
            // keeps eight fields.
            if (f > 0)
                lines += '\t';
            if (columns[f] < 0)
                continue;
            const db::FieldText field = row.text(columns[f]);
            QByteArrayView text = field.bytes;
            char digits[24];
            QByteArray other;
            switch (field.kind) {
            case db::FieldText::Null:
                continue;
            case db::FieldText::Text:
                break;
            case db::FieldText::Integer: {
                // In decimal, as QVariant writes it.
                const auto written =
                    std::to_chars(std::begin(digits), std::end(digits), field.integer);
                // to_chars writes no terminator, so the view's length is taken from the returned
                // end pointer.
                text = QByteArrayView(digits, written.ptr - digits);
                break;
            }
            case db::FieldText::Other: {
                const QVariant value = row.value(columns[f]);
                if (value.isNull())
                    continue;
                // `other` is declared outside the switch because `text` still points at its bytes
                // when they are appended below.
                other = value.toString().toUtf8();
                text = other;
                break;
            }
            }
            const int index = static_cast<int>(f);
            if (index >= kFirstDateField && index <= kLastDateField)
                dates.append(text, lines);
            else
                appendText(text, lines);
        }
        lines += "\r\n";
        // The 1000th row of a slice triggers writeSlice(). Its result decides whether the reader
        // goes on.
        return ++inSlice < kSliceRows || writeSlice();
    };
    const StationError read = db::RunSQLForEachRow(query.sql, query.values, kSliceRows, handler);
    // The rows read before the end, or before a failure.
    if (inSlice > 0 && !writeFailed && !outcome.cancelled)
        writeSlice();

    // A read error takes precedence over a write error. `cancelled` is cleared when there is an
    // error, and `rows` is reset because no file is put in place.
    if (read.isError() || writeFailed || outcome.cancelled) {
        // The new file is discarded with this object.
        const QString why = file.errorString();
        if (read.isError())
            outcome.error = read;
        else if (writeFailed)
            outcome.error = fileError(outcome.path, why);
        if (outcome.error.isError())
            outcome.cancelled = false;
        outcome.rows = 0;
        return outcome;
    }
    // On disk before the commit, so that the commit on the UI thread is a rename.
    if (file.write("\r\n", 2) != 2 || !m_replacing.sync()) {
        outcome.error = fileError(outcome.path, m_replacing.errorString());
        outcome.rows = 0;
        return outcome;
    }
    // Set only here, after the closing CR LF is written and sync() succeeded. commit() depends on
    // it.
    m_written = true;
    return outcome;
}

ExportOutcome ExportFile::commit(ExportOutcome written) {
    // Also ignores an outcome that write() did not finish on this object.
    if (!m_written || written.error.isError() || written.cancelled)
        return written;
    // Cleared before the rename, so a second commit() does nothing.
    m_written = false;
    if (!m_replacing.commit()) {
        written.error = fileError(written.path, m_replacing.errorString());
        written.rows = 0;
    }
    return written;
}

// Both steps run on the calling thread.
ExportOutcome ExportReport(const ReportQuery& query, const QString& folder, qint64 rowsTotal,
                           const ExportProgress& progress) {
    ExportFile file(folder);
    return file.commit(file.write(query, rowsTotal, progress));
}

// The count is read from the first column of the first row. With a null `rows`, only the error is
// returned.
StationError CountReportRows(const ReportQuery& query, qint64* rows) {
    db::RecordSet result;
    StationError error = db::RunSQLReturnRS(query.countSql, &result, query.values);
    if (!error.isError() && rows)
        *rows = result.value(0, 0).toLongLong();
    return error;
}

} // namespace zelkora::reports
