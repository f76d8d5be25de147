#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelkora {

// The UTF-8 byte order mark some editors put at the start of a file.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Text files the station reads are UTF-8, or Latin-1 when they are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

// Splits at CR LF, LF or a lone CR; a final line end gives no empty last line.
QStringList splitLines(const QString& text);

// One line of a text file: its bytes as read, its line end, and its text.
struct TextLine {
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n", "\n", "\r", or empty for a last line without one
    QString text;
};

// The lines of a file that is edited in place, split as splitLines() splits and each decoded on
// its own (UTF-8, or Latin-1 when the line is not valid UTF-8), so that one stray byte garbles
// no other line and a rewrite can put every untouched line back as it was. A UTF-8 byte order
// mark at the start belongs to no line; `bom` tells whether there was one.
QList<TextLine> decodeLines(const QByteArray& bytes, bool* bom = nullptr);

} // namespace zelkora
