/*
 * Splits delimited text into records in one pass, tracking whether the scan is inside a quoted
 * field, the field being built and the line each record began on. A quoted line break advances the
 * line count without ending the record.
 */
#include "util/csvtext.h"

namespace zelkora {

QList<CsvRecord> SplitCsvRecords(const QString& text, QChar separator) {
    QList<CsvRecord> out;
    CsvRecord current{1, {}, false};
    QString field;
    bool quoted = false;
    bool any = false;
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote yields one literal quote, and a lone quote closes
                // the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the start of a field; elsewhere it stays text, so
        // a"b is one field.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == separator) {
            current.fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // `any` marks a separator or quote already seen on the line, so a line holding only
            // "," gives two empty fields while an empty line gives none.
            if (any || !field.isEmpty()) {
                current.fields << field;
                out << current;
            }
            ++line;
            current = CsvRecord{line, {}, false};
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Text ending inside quotes still yields its record, marked open.
    if (any || !field.isEmpty() || quoted) {
        current.fields << field;
        current.open = quoted;
        out << current;
    }
    return out;
}

} // namespace zelkora
