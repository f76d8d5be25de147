#pragma once

#include "util/error.h"
#include "util/errorcodes.h"

#include <QString>

namespace zelkora::db {

// Error numbers of the data layer (util/errorcodes.h). Engine failures keep the engine's own
// result code (for SQLite: 5 busy, 8 read-only, 19 and its extended codes constraints, ...); the
// cases callers tell apart get the numbers the station has always used for them.
using zelkora::kErrCannotOpen;
using zelkora::kErrDataLayer;
using zelkora::kErrDataMoving;
using zelkora::kErrItemNotFound;
using zelkora::kErrNoTable;
using zelkora::kErrNotADatabase;
using zelkora::kErrServerDown;
using zelkora::kErrTypeMismatch;
using zelkora::kErrValueTooLong;
using zelkora::kErrWriteConflict;

// The module name in every data-layer error source.
inline constexpr char kModuleName[] = "DAL--Database";

// The source text of a data-layer error: the error's own source, "<br>", "[DAL--Database]  ",
// the routine text `routine(text, ...)`, " [on <host> version <major.minor.revision>]".
QString ComposeSource(const QString& ownSource, const QString& routine, const QString& text);

// `error` with its source replaced by ComposeSource(error.source, routine, text).
StationError Raised(StationError error, const QString& routine, const QString& text);

// An error of the layer itself (not of the engine), source the program's file name.
StationError LayerError(long number, const QString& description);

} // namespace zelkora::db
