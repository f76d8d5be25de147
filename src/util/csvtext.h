#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelkora {

// One record of a delimited text file, with the line it started on.
struct CsvRecord {
    int line = 0;
    QStringList fields;
    bool open = false; // a quote that never closed: the record ran to the end of the text
};

// Splits `text` into records at `separator` and line ends (\n, \r\n or \r). A field that starts
// with a quote may hold separators, doubled quotes and line breaks; empty lines are no records.
QList<CsvRecord> SplitCsvRecords(const QString& text, QChar separator);

} // namespace zelkora
