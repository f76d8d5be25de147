#include "db/copyread.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/pgengine.h"

#include <QtEndian>
#include <cstring>
#include <libpq-fe.h>
#include <optional>

namespace zelkora::db {

namespace {

// The byte COPY's text form writes for the escape `\c`; a character it does not name stands for
// itself.
char escaped(char c) {
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c;
    }
}

// The first bytes of COPY's binary form.
constexpr char kBinarySignature[11] = {'P',  'G',    'C',  'O',  'P', 'Y',
                                       '\n', '\377', '\r', '\n', '\0'};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes out the field from `p` (at a backslash) to its tab or `end` into `out`, decoding the
// escapes; returns where the field ends.
const char* unescape(const char* p, const char* end, char** out) {
    char* o = *out;
    while (p < end && *p != '\t') {
        if (*p != '\\' || p + 1 == end) {
            *o++ = *p++;
            continue;
        }
        ++p;
        if (*p >= '0' && *p <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits)
                value = value * 8 + (*p++ - '0');
            *o++ = static_cast<char>(value);
        } else if (*p == 'x' && p + 1 < end && hexDigit(p[1]) >= 0) {
            int value = hexDigit(*++p);
            if (++p < end && hexDigit(*p) >= 0)
                value = value * 16 + hexDigit(*p++);
            *o++ = static_cast<char>(value);
        } else {
            *o++ = escaped(*p++);
        }
    }
    *out = o;
    return p;
}

// Reads one message of a COPY into `row`: true for a row, false for none (the binary form's
// end, or its header alone), nothing when the message is not in the form. The binary form begins
// with a header (its signature, flags and an extension) before the first row.
std::optional<bool> readMessage(const char* data, qsizetype size, bool binary, bool* headerRead,
                                CopyRow* row) {
    if (!binary)
        return row->parse(data, size) ? std::optional(true) : std::nullopt;
    if (!*headerRead) {
        constexpr qsizetype kHeader = sizeof kBinarySignature + 8;
        if (size < kHeader || std::memcmp(data, kBinarySignature, sizeof kBinarySignature) != 0)
            return std::nullopt;
        const qsizetype extension = qFromBigEndian<quint32>(data + kHeader - 4);
        if (extension > size - kHeader)
            return std::nullopt;
        data += kHeader + extension;
        size -= kHeader + extension;
        *headerRead = true;
    }
    if (size == 0 || (size == 2 && qFromBigEndian<qint16>(data) == -1))
        return false;
    return row->parseBinary(data, size) ? std::optional(true) : std::nullopt;
}

} // namespace

bool CopyRow::parse(const char* line, qsizetype length) {
    if (length <= 0 || line[length - 1] != '\n')
        return false;
    const char* end = line + length - 1;
    m_fields.clear();
    // A field written out is never longer than as sent, so the buffer never moves while the
    // fields point into it.
    if (m_unescaped.size() < length)
        m_unescaped.resize(length);
    char* out = m_unescaped.data();
    const char* p = line;
    for (;;) {
        const char* stop = p;
        while (stop < end && *stop != '\t' && *stop != '\\')
            ++stop;
        if (stop < end && *stop == '\\') {
            if (stop == p && stop + 1 < end && stop[1] == 'N' &&
                (stop + 2 == end || stop[2] == '\t')) {
                m_fields.append({nullptr, 0, true});
                stop += 2;
            } else {
                char* start = out;
                std::memcpy(out, p, static_cast<size_t>(stop - p));
                out += stop - p;
                stop = unescape(stop, end, &out);
                m_fields.append({start, out - start, false});
            }
        } else {
            m_fields.append({p, stop - p, false});
        }
        if (stop >= end)
            return true;
        p = stop + 1; // past the tab
    }
}

bool CopyRow::parseBinary(const char* tuple, qsizetype length) {
    m_fields.clear();
    if (length < 2)
        return false;
    const int count = qFromBigEndian<qint16>(tuple);
    const char* p = tuple + 2;
    const char* end = tuple + length;
    for (int i = 0; i < count; ++i) {
        if (end - p < 4)
            return false;
        const qint32 size = qFromBigEndian<qint32>(p);
        p += 4;
        if (size < 0) {
            m_fields.append({nullptr, 0, true});
            continue;
        }
        if (end - p < size)
            return false;
        m_fields.append({p, size, false});
        p += size;
    }
    return p == end;
}

StationError CopyRows(const QString& select, const CopyRowHandler& handler, CopyFormat format) {
    const QString routine = QStringLiteral("CopyRows");
    const bool binary = format == CopyFormat::Binary;
    const QString sql = QStringLiteral("COPY (") + select + QStringLiteral(") TO STDOUT") +
                        (binary ? QStringLiteral(" (FORMAT binary)") : QString());
    StationError error;
    ThreadConnection* connection = ThreadConnection::acquire(&error);
    if (!connection)
        return Raised(error, routine, select);
    EngineSession& session = connection->session();
    PGconn* conn = PgConnection(session);
    if (!conn)
        return Raised(
            LayerError(kErrDataLayer, QStringLiteral("A COPY read needs a database server.")),
            routine, select);

    if (PQsendQuery(conn, sql.toUtf8().constData()) != 1)
        return Raised(PgSessionError(session, nullptr, sql), routine, select);
    bool stopped = false;
    PGresult* started = PQgetResult(conn);
    if (!started)
        error = PgSessionError(session, nullptr, sql);
    if (started && PQresultStatus(started) == PGRES_COPY_OUT) {
        PQclear(started);
        CopyRow row;
        bool cancelled = false;
        bool headerRead = !binary;
        int length = 0;
        char* line = nullptr;
        while ((length = PQgetCopyData(conn, &line, 0)) >= 0) {
            if (!stopped) {
                std::optional<bool> parsed = readMessage(line, length, binary, &headerRead, &row);
                if (!parsed) {
                    error = LayerError(kErrDataLayer, QStringLiteral("The server sent a row that "
                                                                     "is not in COPY's form."));
                    stopped = true;
                } else if (*parsed && !handler(row)) {
                    stopped = true;
                }
            }
            if (stopped && !cancelled) {
                cancelled = true;
                // The rest is not wanted: the server stops sending it, and what it sent already
                // is read past below.
                if (PGcancel* cancel = PQgetCancel(conn)) {
                    char why[256];
                    PQcancel(cancel, why, sizeof why);
                    PQfreeCancel(cancel);
                }
            }
            PQfreemem(line);
        }
        if (length == -2 && !stopped)
            error = PgSessionError(session, nullptr, sql);
        started = PQgetResult(conn);
    }
    // The COPY's outcome, then the end of its results.
    for (PGresult* result = started; result; result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !stopped && !error.isError())
            error = PgSessionError(session, result, sql);
        PQclear(result);
    }
    if (error.isError())
        return Raised(error, routine, select);
    return {};
}

} // namespace zelkora::db
