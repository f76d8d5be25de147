#pragma once

#include "util/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>
#include <functional>

namespace zelkora::db {

// How COPY hands the fields over: in the text the server writes for them (whole numbers in
// decimal, a bytea as "\x" and its bytes in hexadecimal), or in its binary form (a text's or a
// bytea's bytes as they are, a bigint as 8 bytes in network byte order), which spares large
// bytea values the hexadecimal both ways.
enum class CopyFormat { Text, Binary };

// One row of a COPY read, its fields as the format gives them (text unescaped). Valid until the
// handler returns.
class CopyRow {
public:
    int size() const { return static_cast<int>(m_fields.size()); }
    bool isNull(int column) const { return m_fields.at(column).null; }
    // Empty for a null field.
    QByteArrayView field(int column) const {
        const Field& f = m_fields.at(column);
        return {f.data, f.size};
    }

    // Splits `line`, one row of COPY's text form with its newline, into the row's fields; false
    // when it is no such row.
    bool parse(const char* line, qsizetype length);
    // Splits `tuple`, one row of COPY's binary form, into the row's fields; false when it is no
    // such row.
    bool parseBinary(const char* tuple, qsizetype length);

private:
    struct Field {
        const char* data = nullptr;
        qsizetype size = 0;
        bool null = false;
    };
    QVarLengthArray<Field, 24> m_fields;
    QByteArray m_unescaped; // the fields that held an escape, written out
};

// Receives each row of a COPY read; returns false to stop.
using CopyRowHandler = std::function<bool(const CopyRow& row)>;

// Streams the rows of `select` from the server with COPY (...) TO STDOUT on the calling thread's
// connection (inside its transaction, when there is one), handing each to `handler` as it
// arrives: far less work for the server and the station than fetching the rows a batch at a
// time. When the handler stops, the server is asked to cancel the rest (which, inside a
// transaction, leaves it failed: roll it back). On the station's file it refuses with an error.
StationError CopyRows(const QString& select, const CopyRowHandler& handler,
                      CopyFormat format = CopyFormat::Text);

} // namespace zelkora::db
