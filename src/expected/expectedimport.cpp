/*
 * Parses the CSV import of expected visits. The first row is a header whose lower-cased names
 * locate the columns in any order, and each later row becomes either a visit or a skip line naming
 * its source line. The file also provides the e-mail shape test and the display-name split that
 * the calendar import uses. Each row is tested in a fixed order, and only the first failing test
 * is reported.
 */
#include "expected/expectedimport.h"

#include "util/csvtext.h"
#include "util/errorcodes.h"

#include <QHash>
#include <QRegularExpression>

namespace zelkora::expected {

namespace {

// The CSV rows of `text` (fields split at commas); a line of nothing but blanks is no row.
QList<CsvRecord> splitCsv(const QString& text) {
    QList<CsvRecord> rows = SplitCsvRecords(text, QLatin1Char(','));
    // Drops blank or whitespace-only lines, which the splitter returns as one empty field.
    rows.removeIf([](const CsvRecord& row) {
        return row.fields.size() == 1 && row.fields.first().trimmed().isEmpty();
    });
    return rows;
}

std::optional<int> labelFrom(const QString& text, int defaultLabel, const LabelTitles& titles) {
    // An empty cell takes the default index as given, without a range check.
    if (text.isEmpty())
        return defaultLabel;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        return number >= 1 && number <= 7 ? std::optional<int>(number - 1) : std::nullopt;
    // Otherwise the text is matched against the seven titles with case ignored; an empty titles
    // callback matches none.
    for (int index = 0; titles && index < 7; ++index) {
        if (titles(index).trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return index;
    }
    return std::nullopt;
}

std::optional<QTime> timeFrom(const QString& text) {
    // An empty cell means no bound and comes back as an invalid QTime, which is distinct from
    // nullopt for bad text.
    if (text.isEmpty())
        return QTime();
    // "9:05" and "14:30" parse, while "9:5" and "9:05:00" fail.
    const QTime time = QTime::fromString(text, QStringLiteral("H:mm"));
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

} // namespace

bool LooksLikeEMail(const QString& address) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s.]+$"));
    return pattern.match(address).hasMatch();
}

void SplitDisplayName(const QString& name, QString* first, QString* last) {
    const QString simplified = name.simplified();
    // A comma means "Last, First": "Lee, Ann Marie" gives last name "Lee" and first name "Ann
    // Marie".
    if (const qsizetype comma = simplified.indexOf(QLatin1Char(',')); comma >= 0) {
        *last = simplified.left(comma).trimmed();
        *first = simplified.mid(comma + 1).trimmed();
        return;
    }
    // Otherwise the last word is the last name, so "Ann Marie Lee" gives first name "Ann Marie"; a
    // single word is all last name.
    const qsizetype blank = simplified.lastIndexOf(QLatin1Char(' '));
    *first = blank < 0 ? QString() : simplified.left(blank);
    *last = blank < 0 ? simplified : simplified.mid(blank + 1);
}

StationError ParseExpectedCsv(const QString& text, int defaultLabel, const LabelTitles& titles,
                              ImportResult* result) {
    *result = {};
    const QList<CsvRecord> rows = splitCsv(text);
    QHash<QString, int> column;
    if (!rows.isEmpty()) {
        // Header names are trimmed and lower-cased, so "LastName" and " lastname " both match; a
        // repeated name keeps its last column.
        for (int i = 0; i < rows.first().fields.size(); ++i)
            column.insert(rows.first().fields.at(i).trimmed().toLower(), i);
    }
    // An empty file ends here too, since it has no header and so no columns.
    if (!column.contains(QStringLiteral("date")) || !column.contains(QStringLiteral("lastname")))
        return {kErrInvalidCall,
                QStringLiteral("The file has no header row naming at least the columns Date and "
                               "LastName."),
                QStringLiteral("ParseExpectedCsv")};

    for (qsizetype r = 1; r < rows.size(); ++r) {
        const CsvRecord& row = rows.at(r);
        auto field = [&](const char* name) {
            // A column the header lacks reads as an empty field.
            const int at = column.value(QLatin1String(name), -1);
            return at < 0 ? QString() : row.fields.value(at).trimmed();
        };
        auto skip = [&](const QString& why) {
            // row.line is the row's line in the source text, not its index in rows.
            result->skipped << QStringLiteral("Line %1: %2").arg(row.line).arg(why);
        };
        // Rows are matched to the header by field count, so a row with a missing or extra comma is
        // skipped whole.
        if (row.fields.size() != rows.first().fields.size()) {
            skip(QStringLiteral("%1 fields where the header has %2.")
                     .arg(row.fields.size())
                     .arg(rows.first().fields.size()));
            continue;
        }
        db::ExpectedVisit visit;
        visit.day = QDate::fromString(field("date"), Qt::ISODate);
        visit.lastName = field("lastname");
        visit.firstName = field("firstname");
        visit.company = field("company");
        visit.email = field("email");
        visit.hostName = field("host");
        visit.hostEMail = field("hostemail");
        visit.answer1 = field("answer1");
        visit.answer2 = field("answer2");
        visit.notes = field("notes");
        const std::optional<QTime> from = timeFrom(field("from"));
        const std::optional<QTime> to = timeFrom(field("to"));
        const std::optional<int> label = labelFrom(field("labeltype"), defaultLabel, titles);
        if (!visit.day.isValid()) {
            skip(QStringLiteral("the date is missing or not a date (yyyy-mm-dd)."));
        } else if (visit.lastName.isEmpty()) {
            skip(QStringLiteral("the last name is missing."));
        } else if (!from || !to) {
            skip(QStringLiteral("a time is not a time of day (HH:MM)."));
        } else if (from->isValid() && to->isValid() && *to <= *from) {
            skip(QStringLiteral("the window ends before it begins."));
        } else if (!label) {
            skip(QStringLiteral("the label type \"%1\" is none of the seven.")
                     .arg(field("labeltype")));
        } else if (!visit.email.isEmpty() && !LooksLikeEMail(visit.email)) {
            skip(QStringLiteral("\"%1\" is no e-mail address.").arg(visit.email));
        } else if (visit.lastName.size() > db::kExpectedNameSize ||
                   visit.firstName.size() > db::kExpectedNameSize ||
                   visit.company.size() > db::kExpectedNameSize ||
                   visit.answer1.size() > db::kExpectedNameSize ||
                   visit.answer2.size() > db::kExpectedNameSize ||
                   visit.notes.size() > db::kExpectedNotesSize) {
            skip(QStringLiteral("a name, answer or note is longer than the table holds."));
        } else {
            // The times and label are stored only after every test has passed.
            visit.from = *from;
            visit.to = *to;
            visit.labelIndex = *label;
            result->visits << visit;
        }
    }
    // Returns success even when every row was skipped; the reasons are in result->skipped.
    return {};
}

} // namespace zelkora::expected
