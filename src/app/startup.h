#pragma once

namespace zelkora {

class WindowRegistry;

// Registers every window the home screen opens: the entry form, the check-out window and, behind
// the administrator password, Default Settings, RFID Card Management and Reports.
void RegisterStationWindows(WindowRegistry& registry);

// The start-up of the station, in order: refuse a second copy, prepare the station folder (with
// its database on the first start), start the diagnostic log, bring the database to its current
// version, close overdue visits, and with a display show the home screen until the station is
// closed. Returns the process exit code.
int Main(bool interactive);

} // namespace zelkora
