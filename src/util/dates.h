#pragma once

#include <QDateTime>
#include <QString>

namespace zelkora {

// The wall-clock reading of `when`: its local date and time, kept as a naive value (Qt::UTC, so
// that no daylight-saving rule shifts it or makes a time in the skipped spring hour invalid).
// A value that is already naive (Qt::UTC) is returned as it is. Stored visit times are naive
// texts; every date-time read from or written to them goes through this.
QDateTime wallClock(const QDateTime& when);

// The general date form of the system locale: short date with a four-digit year, a blank and the
// long time without time zone, for example "12/3/2010 9:05:07 AM" in US English; at midnight the
// date alone ("12/10/2026").
QString generalDate(const QDateTime& when);

} // namespace zelkora
