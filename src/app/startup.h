#pragma once

#include "util/error.h"

#include <functional>

namespace zelkora {

class ServerWait;
class WindowRegistry;

// Registers every window the home screen opens: the entry form, the check-out window and, behind
// the administrator password, Default Settings, RFID Card Management, Reports, Restore Backup and
// Personal Data. Closing Default Settings applies changed Database settings at once
// (ApplyDatabaseSettings with `recovery`).
void RegisterStationWindows(WindowRegistry& registry, ServerWait* recovery = nullptr);

// Puts changed Database settings in force while the station runs: the new engine or server (or
// the station's own file again), its schema created on an empty server and brought to its
// version, with the wait cursor meanwhile. Nothing happens when the settings name the database in
// force. A failure is told; when the new server cannot be reached its settings stay in force,
// every action says the server is away, and `recovery` (when given) readies the database once
// the server answers.
void ApplyDatabaseSettings(ServerWait* recovery);

// Start-up's database step: the one-time label-type conversion (until the setting
// "Conversion1Date" is written), then the schema version. Shows the message of a failure (the
// database cannot be found, the version cannot be read, or another error) and returns false when
// start-up must end.
bool BringDatabaseUpToDate();

// Waits for the database server after `error` (kErrServerDown); true once it answers, false when
// the person gave up.
using ServerWaitStep = std::function<bool(const StationError& error)>;

// Start-up's database steps: BringDatabaseUpToDate (a server's schema is created first when its
// database has none), then the automatic logout. When a step finds the server away and
// `waitForServer` is given, it is waited for and the steps run again; any other failure (or the
// server away without `waitForServer`) is told and ends start-up (false).
bool PrepareStationDatabase(const ServerWaitStep& waitForServer);

// The start-up of the station, in order: refuse a second copy, prepare the station folder (with
// its database file on the first start), start the diagnostic log, bring the database to its
// current version, close overdue visits, and with a display show the home screen until the
// station is closed, with the data's schedule (retention purge, scheduled backup) running
// meanwhile. With a display a database server that is away is waited for in a window that keeps
// trying (PrepareStationDatabase); without one its message ends the start. Returns the process
// exit code.
int Main(bool interactive);

// The exit code of a station that ended to start its scanner afresh (SANE stuck in a call); the
// kiosk session starts it again.
inline constexpr int kRestartForScanner = 75;

} // namespace zelkora
