/*
 * Turns file bytes into text: each piece is decoded as UTF-8, or wholly as Latin-1 when it is not
 * valid UTF-8. decodeText and splitLines work on a whole file's text, while decodeLines splits the
 * raw bytes first and decodes each line alone, keeping its bytes and line end.
 */
#include "util/textfile.h"

#include <QStringDecoder>

namespace zelkora {

namespace {

QString utf8OrLatin1(QByteArrayView bytes) {
    // Stateless: no partial sequence is carried over between calls, so each piece is judged on its
    // own bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Latin-1 maps every byte to a character, so the fallback cannot fail; a lone byte 0xE9
    // becomes "é".
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace

QString decodeText(const QByteArray& bytes) {
    QString text = utf8OrLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one line end: the LF is skipped so it makes no empty line. "a\r\nb" gives "a",
        // "b", while "a\r\rb" gives "a", "", "b".
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line end is one more line; "a\n" gives only "a", and empty text gives no
    // lines.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QList<TextLine> decodeLines(const QByteArray& bytes, bool* bom) {
    // CR and LF are the same single bytes in UTF-8 and Latin-1, so the bytes split as the text.
    const QByteArrayView byteOrderMark(kUtf8ByteOrderMark);
    const bool hasBom = bytes.startsWith(byteOrderMark);
    if (bom)
        *bom = hasBom;
    QList<TextLine> lines;
    const auto add = [&lines](QByteArrayView line, QByteArrayView end) {
        lines.append({line.toByteArray(), end.toByteArray(), utf8OrLatin1(line)});
    };
    const QByteArrayView all(bytes);
    qsizetype start = hasBom ? byteOrderMark.size() : 0;
    const qsizetype size = all.size();
    for (qsizetype i = start; i < size; ++i) {
        const char c = all.at(i);
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype endLength = (c == '\r' && i + 1 < size && all.at(i + 1) == '\n') ? 2 : 1;
        add(all.sliced(start, i - start), all.sliced(i, endLength));
        // Moves past the LF of a CR LF, so the next line starts after both bytes.
        i += endLength - 1;
        start = i + 1;
    }
    if (start < size)
        add(all.sliced(start), {});
    return lines;
}

} // namespace zelkora
