#pragma once

// Every error number the station reports, in one place. The numbers are the ones the station has
// always shown, so that a number in a message or a log means the same on every station: do not
// renumber them. Layers that named a number before keep that name as a using-declaration of the
// one here.

namespace zelkora {

// ---- The runtime's numbers, with the runtime's texts -------------------------------------------

inline constexpr long kErrInvalidCall = 5;         // "Invalid procedure call or argument"
inline constexpr long kErrOverflow = 6;            // "Overflow": a number out of its range
inline constexpr long kErrSubscriptOutOfRange = 9; // "Subscript out of range"
inline constexpr long kErrTypeMismatch = 13;       // "Type mismatch": a value of the wrong kind
inline constexpr long kErrCancelled = 18;          // "User interrupt occurred": the user stopped it
inline constexpr long kErrFailed = 51;             // "Internal error": work ended with an exception
inline constexpr long kErrFileNotFound = 53;       // "File not found"
inline constexpr long kErrFileAccess = 75;         // "Path/File access error": a file not written
inline constexpr long kErrPathNotFound = 76;       // "Path not found": a folder missing
inline constexpr long kErrInvalidPropertyValue = 380; // "Invalid property value"
inline constexpr long kErrNotAtRunTime = 382;         // a design-time-only property set at run time
inline constexpr long kErrPrinter = 482;         // "Printer error": the printer or a report failed
inline constexpr long kErrPrinterNotFound = 484; // no such printer or no printing system

// ---- The database -------------------------------------------------------------------------------

// Engine failures keep the engine's own result code (SQLite's); the server's failures take the
// SQLite code of the same kind.
inline constexpr long kErrDatabaseBusy = 5; // SQLite's "busy": another program holds the database
inline constexpr long kErrConstraint = 19;  // SQLite's "constraint failed"

// The cases callers tell apart get the numbers the station has always used for them.
inline constexpr long kErrCannotOpen = -2147467259;    // the database file cannot be opened
inline constexpr long kErrNoTable = -2147217865;       // no such table or stored query
inline constexpr long kErrItemNotFound = 3265;         // no view or stored query of that name
inline constexpr long kErrValueTooLong = 3163;         // a text longer than its column
inline constexpr long kErrNotADatabase = 3343;         // the file is not a database
inline constexpr long kErrWriteConflict = -2147217864; // a row changed since it was read
inline constexpr long kErrDataLayer = 3000;            // any other failure without an engine code
inline constexpr long kErrServerDown = 3151;           // the database server cannot be reached
inline constexpr long kErrDataMoving = 3152;    // the data moves to the server (ExclusiveDataLayer)
inline constexpr long kErrServerRefused = 3153; // the server refused the sign-in (password, role)
inline constexpr long kErrServerTls = 3154;     // no agreement on an encrypted connection
inline constexpr long kErrInDoubt = 3155;       // COMMIT's answer lost: stored or not is unknown
inline constexpr long kErrVisitClosed = 3156;   // the visit was closed by another desk first
inline constexpr long kErrExpectedTaken = 3157; // the expected visit is no longer awaited
inline constexpr long kErrDirectory = 3161;     // the staff directory (LDAP) refused or failed

// ---- Backups, restores and other work on the whole database ------------------------------------

inline constexpr long kErrNotABackup = 3044;      // no database in the folder, or not one of ours
inline constexpr long kErrNewerBackup = 3045;     // a schema this station cannot open
inline constexpr long kErrDamagedBackup = 3049;   // the copy fails the engine's checks
inline constexpr long kErrRestoreBusy = 3734;     // the station's database is in use elsewhere
inline constexpr long kErrLifecycleBusy = 3736;   // other data-lifecycle work holds the data
inline constexpr long kErrBackupInStation = 3737; // a backup folder in, at or above the station's

// ---- The machine-wide registry ------------------------------------------------------------------

// The last two are the object error base + 27049 and + 27050.
inline constexpr long kRegistryError = 26001; // a key or value not created, stored or deleted
inline constexpr long kRegistryWriteError = -2147194455;       // a value not written
inline constexpr long kRegistryEnumerationError = -2147194454; // a key's sub-keys not listed

// ---- The ID scanner ----------------------------------------------------------------------------

// Scanner errors are numbered from this base (the platform's object error base), each the base
// plus the scanner component's code, strictly inside the range above the base.
inline constexpr long kScannerErrorBase = -2147221504L; // 0x80040000 as a signed 32-bit value
inline constexpr long kScannerErrorRange = 0x10000;     // how many codes follow the base
// The component's codes; a SANE status keeps its own number (6 for a jammed feeder).
inline constexpr long kScannerCodeNoScanner = 1;           // no scanner is connected
inline constexpr long kScannerCodeNoScannerSelected = 101; // no scanner chosen in the settings
inline constexpr long kScannerCodeUnreadablePicture = 102; // the scan gave no picture to read
inline constexpr long kScannerCodeCancelled = 1000; // a cancelled scan, never worth a message

// ---- Notifications ------------------------------------------------------------------------------

inline constexpr long kErrNoticeNotSent = 3801; // a mail server or webhook did not take a notice

} // namespace zelkora
