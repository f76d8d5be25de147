#pragma once

#include "checkin/labeldatasettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace zelkora {

// What the entry window starts with for an expected visitor whose code was scanned: the name and
// answers planned, the host, and the expected visit that Check In marks arrived.
struct EntryPrefill {
    QString name;
    std::array<QString, 2> answers;
    QVariant hostId; // the host directory's row, when known
    QString hostName;
    qint32 expectedVisitId = 0;
    // Check In at once when the label type needs nothing more from the desk (no picture, no ID
    // scan); otherwise the window waits for them.
    bool commitAtOnce = false;
};

// The name list of the entry window with the day's still expected visitors of label type
// `labelIndex` first, each name once. When they cannot be read the list stays as it is (logged).
QStringList ExpectedNamesFirst(const QStringList& names, int labelIndex, const QDate& day);

} // namespace zelkora
