#pragma once

#include "db/engine.h"
#include "faults/faultproxy.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

namespace zelkora::faults {

// A run of several desks on one server through a FaultProxy that cuts their connections, then a
// check of what the server holds against what each desk was told.
struct FaultRunOptions {
    int desks = 4;
    int faults = 200;       // the run ends once this many faults were injected
    int maxSeconds = 60;    // or after this long, whatever was injected
    std::uint64_t seed = 1; // the same seed draws the same operations and cut points
    int cards = 12;         // the card numbers the desks swipe, shared by every desk
    // Stops the server and starts it again; called once, halfway through. Empty: no restart.
    std::function<bool(QString* why)> restartServer;
    // A streaming standby of the server, on this port of the same host: the desks list both
    // (each through a proxy of its own) and connect to whichever takes writes. 0: none.
    int standbyPort = 0;
    // Stops the server for good and promotes the standby; called once, at three quarters of
    // the faults. The check then reads the standby.
    std::function<bool(QString* why)> failover;
};

// What the desk was told of one operation.
enum class Told {
    Stored,    // it succeeded
    NotStored, // it failed: nothing was stored
    Unknown,   // kErrInDoubt: whether it was stored is not known
    Nothing,   // it succeeded without writing (a visit already closed, no open visit)
};

struct FaultRunFigures {
    FaultProxy::Figures proxy; // of both proxies with a standby
    std::int64_t faults = 0;   // connections cut + refusal windows + server restarts + failovers
    std::int64_t refusalWindows = 0; // times new connections were refused for a while
    std::int64_t restarts = 0;       // server restarts
    std::int64_t failovers = 0;      // standbys promoted after their primary stopped
    double seconds = 0;
    // Operations by kind ("check-in", "swipe", "check-out", "automatic logout") and what the desk
    // was told.
    std::map<QString, std::map<Told, std::int64_t>> operations;
    std::int64_t unknownLanded = 0;          // writes told as unknown that the server holds
    std::int64_t unknownAbsent = 0;          // writes told as unknown that it does not
    std::int64_t readsFailed = 0;            // look-ups of an open visit to check out that failed
    std::map<long, std::int64_t> errors;     // the error numbers of failed operations
    std::map<QString, std::int64_t> reasons; // their descriptions, server addresses left out
    QStringList violations;                  // each with the operation or row it concerns
};

// Runs the desks, each a thread with its own data-layer connection, through a proxy in front of
// `server` (its schema ready; the station folder and settings of the caller in force), and then
// checks the server directly. The desks swipe cards (ProcessCardSwipe), check visitors in
// (AddVisit in a transaction, some with their check-out as one step), check visits out
// (CheckOutVisit) and run the automatic logout (RunAutoLogout), while the proxy cuts connections
// at random points and inside COMMIT, cuts all at once and refuses new ones for a while, and the
// server is restarted once. False with `why` when the run could not be set up; violations are
// figures, not failures.
bool RunFaults(const db::ServerConfig& server, const FaultRunOptions& options,
               FaultRunFigures* figures, QString* why);

// The figures as lines for a person: faults injected, operations by outcome, violations.
QString FormatFigures(const FaultRunFigures& figures);

} // namespace zelkora::faults
