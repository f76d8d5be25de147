/*
 * Puts the day's expected visitors at the head of the name list. A failed read is logged and the
 * list is kept as given. Names already expected, compared without regard to case, are not repeated
 * after them.
 */
#include "checkin/entryprefill.h"

#include "db/expectedvisits.h"
#include "foundation/log.h"

namespace zelkora {

QStringList ExpectedNamesFirst(const QStringList& names, int labelIndex, const QDate& day) {
    QStringList expected;
    if (const StationError e = db::ExpectedNamesForDay(labelIndex, day, &expected); e.isError()) {
        WriteLog(QStringLiteral("The day's expected visitors were not read: ") + e.description);
        return names;
    }
    expected.removeDuplicates();
    QStringList merged = expected;
    for (const QString& name : names) {
        if (!expected.contains(name, Qt::CaseInsensitive))
            merged << name;
    }
    return merged;
}

} // namespace zelkora
