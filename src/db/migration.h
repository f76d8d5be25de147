#pragma once

#include "db/engine.h"
#include "util/error.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::db {

// One table compared: its rows and checksum (MD5 of the rows as text, in key order) on the file
// and on the server.
struct MigrationCheck {
    QString table;
    qint64 fileRows = 0;
    QByteArray fileChecksum; // hexadecimal
    qint64 serverRows = 0;
    QByteArray serverChecksum;
    bool same() const { return fileRows == serverRows && fileChecksum == serverChecksum; }
};

struct MigrationReport {
    StationError error;           // set when the copy failed, was refused or was cancelled
    bool refused = false;         // the server holds visits or cards, or the copy was made before
    bool cancelled = false;       // stopped on request; the server is as it was
    QList<MigrationCheck> checks; // the tables compared, the pictures ("VisitPictures") last
    QStringList lines;            // the same as text, a line per table, then what was left out
    // Entries of the pictures folder left out: links and other kinds of file, and files whose
    // name is that of no visit of the file (a foreign name, or a visit that is not there).
    int skippedLinks = 0;
    int skippedForeign = 0;
};

// How far a copy is: the table being copied or compared and its rows, and the rows of all tables
// (each row counts twice: copied, then read back).
struct MigrationProgress {
    QString table;
    qint64 tableDone = 0;
    qint64 tableRows = 0;
    qint64 done = 0;
    qint64 total = 0;
    bool comparing = false; // reading the copy back from the server
};

// What the caller of MigrateToServer hears and says while it works; both are called on the
// migrating thread, and either may be empty.
struct MigrationControl {
    // At the start and end of each table and every few hundred rows.
    std::function<void(const MigrationProgress&)> progress;
    // Checked before every row: true stops the copy and rolls it back.
    std::function<bool()> cancelled;
};

// What a station's own SQLite file holds, for the person deciding to move it.
struct StationFileCounts {
    qint64 visits = 0;
    qint64 openVisits = 0; // checked in, not yet out
    qint64 cards = 0;      // the card list's entries (PredefinedList)
};

// A folder of pictures from outside (a station's "photos", a backup's): only its regular files are
// read, each opened without following a link, so a link planted there never leads elsewhere.
class PictureFolder {
public:
    // Opens `path` itself without following a link; a folder that is not there holds no files.
    explicit PictureFolder(const QString& path);
    ~PictureFolder();
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // Why the folder cannot be read (it is a link, or no folder); no error when it is absent.
    const StationError& error() const { return m_error; }
    // The names of its regular files, in the order of their UTF-8 bytes; `others` counts the
    // entries left out: links, folders, devices, and names that are no UTF-8.
    QStringList files(int* others = nullptr) const;
    // The bytes of the regular file `name`; an error when it cannot be read or is too large for a
    // picture, and when it is a link or no regular file by now (then `notAFile` is set).
    StationError read(const QString& name, QByteArray* bytes, bool* notAFile = nullptr) const;

private:
    int m_fd = -1;
    QString m_path;
    StationError m_error;
};

// A picture file and the visit it belongs to.
struct PictureOfVisit {
    qint64 visit = 0;
    QString name;
};

// Of the picture files `names`, those that belong to a visit of the SQLite station file at
// `sqlitePath` by its ID and its name (PictureBelongsTo), by visit ID; `foreign` counts the
// others (a name of no visit, or of a visit of that ID but another person).
StationError MatchPicturesToVisits(const QString& sqlitePath, const QStringList& names,
                                   QList<PictureOfVisit>* matched, int* foreign = nullptr);

// Counts the visits and cards of the SQLite database at `sqlitePath`, whichever engine is in
// force.
StationError CountStationFile(const QString& sqlitePath, StationFileCounts* counts);

// Moves a station to the server: copies the visits, cards, label types and settings rows of the
// SQLite database at `sqlitePath` to `server` with their IDs (creating the schema there when it
// has none), and the pictures of its "photos" folder beside it (regular files named for a visit
// of the file by its ID and name; links and other names are left out and counted) into
// VisitPictures, compares the row count and a checksum of every table and of the pictures on both
// sides, and moves the ID sequences past the copied IDs. Refuses a server that already holds visits
// or cards, and a copy made before (the Settings row "MigratedFrom"). The copy and its comparison
// are one transaction: a failure, a difference or a cancel leaves the server's rows as they were.
// On success the server is in force (UseServer); otherwise the engine in force before stays.
MigrationReport MigrateToServer(const QString& sqlitePath, const ServerConfig& server,
                                const MigrationControl& control = {});

// Replaces the site's data on the server in force with a station file's (a backup's checked
// copy), in one transaction: the visits, cards and label types with their IDs, and the pictures
// of `photosFolder` (as MigrateToServer takes them) in place of the server's, compared on both
// sides as a move is. The server's Settings rows stay (its schema version, the site's own
// settings); the file's rows add only the settings the server does not have. Every ID sequence
// then moves past both every ID it handed out before and the highest ID copied, so no ID is
// handed out twice. A failure, a difference or a cancel leaves the server as it was.
MigrationReport ReplaceServerData(const QString& sqlitePath, const QString& photosFolder,
                                  const MigrationControl& control = {});

} // namespace zelkora::db
