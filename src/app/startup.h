#pragma once

namespace zelkora {

class WindowRegistry;

// Registers every window the home screen opens: the entry form, the check-out window and, behind
// the administrator password, Default Settings, RFID Card Management, Reports, Restore Backup and
// Personal Data.
void RegisterStationWindows(WindowRegistry& registry);

// Start-up's database step: the one-time label-type conversion (until the setting
// "Conversion1Date" is written), then the schema version. Shows the message of a failure (the
// database cannot be found, the version cannot be read, or another error) and returns false when
// start-up must end.
bool BringDatabaseUpToDate();

// The start-up of the station, in order: refuse a second copy, prepare the station folder (with
// its database on the first start), start the diagnostic log, bring the database to its current
// version, close overdue visits, and with a display show the home screen until the station is
// closed, with the data's schedule (retention purge, scheduled backup) running meanwhile. Returns
// the process exit code.
int Main(bool interactive);

} // namespace zelkora
