/*
 * Matches what the desk types against active hosts. Each host's first name, last name and
 * department are folded (compatibility decomposition, marks dropped, a few letters spelled out,
 * case folded) and split into words once, when the matcher is built. A query is folded the same
 * way, and each typed word need only begin one stored word.
 */
#include "hosts/hostmatcher.h"

#include <QRegularExpression>

namespace zelkora::hosts {

namespace {

QStringList foldedWords(const QString& text) {
    // Blanks, hyphens, both apostrophes, periods, commas, slashes and brackets split words, so
    // "O'Brien-Smith" gives "o", "brien" and "smith".
    static const QRegularExpression separators(QStringLiteral("[\\s\\-'’.,/()]+"));
    return FoldForMatch(text).split(separators, Qt::SkipEmptyParts);
}

} // namespace

QString FoldForMatch(const QString& text) {
    // KD splits "ü" into "u" plus a combining mark, which the loop drops: "Müller" becomes
    // "Muller", and case folding then makes it "muller".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        switch (c.unicode()) {
        case 0x00DF: // ß
        case 0x1E9E: // ẞ
            folded += QStringLiteral("ss");
            continue;
        case 0x00D8: // Ø
        case 0x00F8: // ø
            folded += QLatin1Char('o');
            continue;
        case 0x0141: // Ł
        case 0x0142: // ł
            folded += QLatin1Char('l');
            continue;
        case 0x0110: // Đ
        case 0x0111: // đ
            folded += QLatin1Char('d');
            continue;
        case 0x00C6: // Æ
        case 0x00E6: // æ
            folded += QStringLiteral("ae");
            continue;
        case 0x0152: // Œ
        case 0x0153: // œ
            folded += QStringLiteral("oe");
            continue;
        default:
            break;
        }
        folded += c;
    }
    return folded.toCaseFolded();
}

HostMatcher::HostMatcher(const QList<db::Host>& hosts) {
    for (const db::Host& host : hosts) {
        if (!host.active)
            continue;
        Entry entry{host, foldedWords(host.firstName)};
        entry.words << foldedWords(host.lastName) << foldedWords(host.department);
        m_entries.append(std::move(entry));
    }
}

QList<db::Host> HostMatcher::match(const QString& typed, int limit) const {
    const QStringList wanted = foldedWords(typed);
    QList<db::Host> found;
    for (const Entry& entry : m_entries) {
        // Checked before each entry, so a limit of zero or less returns nothing.
        if (found.size() >= limit)
            break;
        // An empty query makes all_of true, so every entry is taken up to the limit. "mü sal"
        // finds Müller of Sales because "mu" begins "muller" and "sal" begins "sales".
        const bool all = std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString& word) {
            return std::any_of(entry.words.cbegin(), entry.words.cend(),
                               [&](const QString& own) { return own.startsWith(word); });
        });
        if (all)
            found.append(entry.host);
    }
    return found;
}

} // namespace zelkora::hosts
