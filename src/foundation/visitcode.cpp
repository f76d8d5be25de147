/*
 * Turns typed or scanned text into a stored visit code: it trims and upper-cases the text, then
 * accepts it only when the prefix, the length and every later character match the header's
 * constants.
 */
#include "foundation/visitcode.h"

namespace zelkora {

QString VisitCodeFromTyped(const QString& typed) {
    const QString code = typed.trimmed().toUpper();
    const QLatin1String prefix(kVisitCodePrefix);
    if (code.size() != prefix.size() + kVisitCodeLength || !code.startsWith(prefix))
        return {};
    const QLatin1String alphabet(kVisitCodeAlphabet);
    for (qsizetype i = prefix.size(); i < code.size(); ++i) {
        if (!alphabet.contains(code.at(i)))
            return {};
    }
    return code;
}

} // namespace zelkora
