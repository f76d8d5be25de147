/*
 * Table tests for the text-file helpers. decodeText turns a whole file's bytes into text,
 * splitLines breaks text at every kind of line end, and decodeLines does both at once, line by
 * line, while reporting a byte order mark. The tables pin down the rules callers depend on: when
 * decoding falls back to Latin-1 for the whole file and when for one line, which line ends count,
 * and what an empty input yields.
 */
#include "util/textfile.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

TEST(DecodeText, Utf8OrLatin1) {
    // A byte order mark is dropped from the text. A UTF-8 sequence cut off at the end counts as
    // invalid, so that file falls back to Latin-1.
    const std::vector<DecodeCase> cases = {
        {"ascii", "Visitor", QStringLiteral("Visitor")},
        {"utf8", "J\xc3\xbcrgen M\xc3\xbcller", QStringLiteral("J\u00fcrgen M\u00fcller")},
        // A lone 0xFC is not UTF-8: the whole file is read as Latin-1.
        {"latin1", "J\xfcrgen", QStringLiteral("J\u00fcrgen")},
        // One bad byte late in the file still switches the whole file, earlier UTF-8 included.
        {"mixed", "\xc3\xa9t\xe9", QStringLiteral("\u00c3\u00a9t\u00e9")},
        {"bom", "\xef\xbb\xbfName", QStringLiteral("Name")},
        {"bomOnly", "\xef\xbb\xbf", QString()},
        {"empty", "", QString()},
        {"truncatedUtf8", "ab\xc3", QStringLiteral("ab\u00c3")},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(decodeText(c.bytes), c.expected) << c.name;
}

struct SplitCase {
    const char* name;
    const char* text;
    QStringList lines;
};

TEST(SplitLines, AllLineEnds) {
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const QString c = QStringLiteral("c");
    // A final line end adds no empty line, but each further end does: "\r\n" alone gives one empty
    // line, while the empty text gives no lines at all. "\n\r" is two ends, whereas "\r\r\n" is a
    // lone CR followed by a CRLF.
    const std::vector<SplitCase> cases = {
        {"crlf", "a\r\nb\r\nc\r\n", {a, b, c}},
        {"lf", "a\nb\nc\n", {a, b, c}},
        {"cr", "a\rb\rc\r", {a, b, c}},
        {"noFinalNewline", "a\r\nb\r\nc", {a, b, c}},
        {"mixed", "a\nb\r\nc\r", {a, b, c}},
        {"emptyLinesKept", "a\r\n\r\nb", {a, QString(), b}},
        {"lfCrIsTwoEnds", "a\n\rb", {a, QString(), b}},
        {"crCrLf", "a\r\r\nb", {a, QString(), b}},
        {"onlyNewline", "\r\n", {QString()}},
        {"empty", "", {}},
        {"singleLine", "a", {a}},
    };
    for (const SplitCase& sc : cases)
        EXPECT_EQ(splitLines(QString::fromLatin1(sc.text)), sc.lines) << sc.name;
}

// Each expected line holds its raw bytes without the line end, the end bytes themselves, and the
// decoded text.
struct LinesCase {
    const char* name;
    QByteArray bytes;
    bool bom;
    QList<TextLine> lines;
};

TEST(DecodeLines, EachLineDecodedOnItsOwn) {
    // Unlike decodeText, one Latin-1 line does not change how its UTF-8 neighbours decode. The
    // mark is reported through the flag and is kept out of the first line's bytes.
    const std::vector<LinesCase> cases = {
        {"a Latin-1 line among UTF-8 ones",
         "Soci\xc3\xa9t\xc3\xa9\r\nRen\xe9\nx",
         false,
         {{"Soci\xc3\xa9t\xc3\xa9", "\r\n", QStringLiteral("Soci\u00e9t\u00e9")},
          {"Ren\xe9", "\n", QStringLiteral("Ren\u00e9")},
          {"x", "", QStringLiteral("x")}}},
        {"byte order mark before a Latin-1 line",
         "\xef\xbb\xbf"
         "a\xe9\r\r\n",
         true,
         {{"a\xe9", "\r", QStringLiteral("a\u00e9")}, {"", "\r\n", QString()}}},
        {"byte order mark only", "\xef\xbb\xbf", true, {}},
        {"truncated UTF-8 sequence",
         "ab\xc3\n",
         false,
         {{"ab\xc3", "\n", QStringLiteral("ab\u00c3")}}},
    };
    for (const LinesCase& c : cases) {
        // Starts at the opposite of the expected value, so the check proves that decodeLines wrote
        // the flag.
        bool bom = !c.bom;
        const QList<TextLine> lines = decodeLines(c.bytes, &bom);
        EXPECT_EQ(bom, c.bom) << c.name;
        // ASSERT stops the case before the loop indexes past the end of a shorter list.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines.at(i).bytes, c.lines.at(i).bytes) << c.name << " " << i;
            EXPECT_EQ(lines.at(i).end, c.lines.at(i).end) << c.name << " " << i;
            EXPECT_EQ(lines.at(i).text, c.lines.at(i).text) << c.name << " " << i;
        }
    }
}

} // namespace
} // namespace zelkora
