/*
 * Runs several desk threads against the database through FaultProxy instances while the calling
 * thread injects faults, then reads every visit directly from the server and checks it against
 * what each desk was told. Each operation gets a moment of its own from a shared counter; the
 * moment is placed in the thread-local t_now, and the installed DeskClock reports it, so a row's
 * LogInTime or LogOutTime leads back to the single operation that wrote it. RunFaults first stores
 * the settings and cards, starts the proxies and points the data layer at them, then starts the
 * desks and injects faults. When a limit is reached it joins the desks, stops the proxies, totals
 * the outcomes, switches to the server itself and calls check. FormatFigures turns the totals into
 * text.
 */
#include "faults/faultrun.h"

#include "cards/cardswipe.h"
#include "checkout/autologout.h"
#include "checkout/checkoutlist.h"
#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "db/visitwrites.h"
#include "devices/clock.h"
#include "settings/settingsstore.h"
#include "util/errorcodes.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace zelkora::faults {

namespace {

// Each operation has a moment of its own: the desk's clock shows it while the operation runs, so
// every row the operation adds carries it as LogInTime and every visit it closes as LogOutTime.
// Moments are five minutes apart at 17 seconds past the minute; the automatic logout closes at
// whole hours, so its closings are told apart from every desk's.
thread_local QDateTime t_now;

// Because t_now is thread_local, the one clock object installed for the whole run reports each
// desk thread's own moment. Any thread without a moment gets the wall clock, and so does a desk
// after it clears t_now.
class DeskClock final : public Clock {
public:
    QDateTime now() const override {
        return t_now.isValid() ? t_now : QDateTime::currentDateTime();
    }
};

// Moment n is this plus n times 300 seconds, so moment 3 lies 15 minutes later and still at 17
// seconds past the minute. A desk moment can therefore never equal the whole-hour times that
// ruleCloseTime produces.
const QDateTime kFirstMoment(QDate(2024, 3, 1), QTime(0, 0, 17));
constexpr int kMomentSeconds = 300;

// The rules of the automatic logout: label types 1 to 3 close at a clock time, type 4 never.
constexpr int kRuleHours[] = {6, 12, 18};
// Visits and cards draw type ids 0 to 3. Ids 0 to 2 index kRuleHours, and id 3 falls outside it,
// so ruleCloseTime gives no time for it.
constexpr int kLabelTypes = 4;

enum class Kind { CheckIn, Swipe, CheckOut, AutoLogout };

// These names are the keys of FaultRunFigures::operations and the opening words of each violation.
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::CheckIn:
        return QStringLiteral("check-in");
    case Kind::Swipe:
        return QStringLiteral("swipe");
    case Kind::CheckOut:
        return QStringLiteral("check-out");
    case Kind::AutoLogout:
        return QStringLiteral("automatic logout");
    }
    return {};
}

QString toldName(Told told) {
    switch (told) {
    case Told::Stored:
        return QStringLiteral("stored");
    case Told::NotStored:
        return QStringLiteral("not stored");
    case Told::Unknown:
        return QStringLiteral("unknown");
    case Told::Nothing:
        return QStringLiteral("nothing to do");
    }
    return {};
}

// One entry per operation a desk ran, kept by that desk. check finds the operation's rows through
// `moment`, and RunFaults tallies `error` and `description`.
struct Operation {
    Kind kind = Kind::CheckIn;
    Told told = Told::NotStored;
    QString moment;      // the stored date text of the operation's moment
    QString name;        // a check-in's visitor name, unique to it
    QString card;        // a swipe's card number
    bool closes = false; // a check-in with its check-out, a swipe that checked out
    qint32 id = 0;       // the visit the desk was told it opened or closed
    long error = 0;
    QString description;
};

// No error gives Stored, kErrInDoubt gives Unknown, and any other error gives NotStored. Nothing
// is never returned here; the callers set it themselves.
Told toldOf(const StationError& error) {
    if (!error.isError())
        return Told::Stored;
    return error.number == kErrInDoubt ? Told::Unknown : Told::NotStored;
}

// Shared by every desk and the injecting thread. `moment` is the counter from which fetch_add
// hands out unique moment indices, `stop` ends the desks' loops, and `readsFailed` counts
// check-out look-ups that failed.
struct Shared {
    const FaultRunOptions* options = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int> moment{0};
    std::atomic<std::int64_t> readsFailed{0};
};

// Zero-padded to three digits: index 7 gives "C007" and index 123 gives "C123". prepare stores the
// same numbers.
QString cardNumber(int index) {
    return QStringLiteral("C%1").arg(index, 3, 10, QLatin1Char('0'));
}

// One desk: operations drawn at random until the run stops; what it was told of each.
std::vector<Operation> runDesk(int desk, Shared& shared) {
    std::vector<Operation> done;
    // Each desk gets its own reproducible stream: with seed 1, desk 2 starts from 1000005.
    std::mt19937_64 random(shared.options->seed * 1000003u + static_cast<std::uint64_t>(desk));
    // Returns a uniform value from 0 to below - 1, so below has to be positive.
    auto draw = [&random](int below) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, below - 1)(random));
    };
    int serial = 0;
    // Only checked between operations, so an operation already running finishes and is recorded
    // after stop is set.
    while (!shared.stop.load()) {
        // fetch_add makes the index unique across all desks. Index 12, for example, is 3600
        // seconds after kFirstMoment.
        const QDateTime now =
            kFirstMoment.addSecs(static_cast<qint64>(shared.moment.fetch_add(1)) * kMomentSeconds);
        // Set before any data-layer call, so that every time the operation writes is read from
        // DeskClock.
        t_now = now;
        Operation op;
        op.moment = db::DateText(now);
        // Values 0-39 give a swipe, 40-69 a check-in, 70-89 a check-out and 90-99 an automatic
        // logout, about 40/30/20/10 percent.
        const int pick = draw(100);
        if (pick < 40) {
            op.kind = Kind::Swipe;
            op.card = cardNumber(draw(shared.options->cards));
            const CardSwipeResult result =
                ProcessCardSwipe(op.card, [](int) { return QStringLiteral("Card"); });
            switch (result.outcome) {
            case CardSwipeResult::Outcome::CheckedIn:
            case CardSwipeResult::Outcome::CheckedOut:
                op.told = Told::Stored;
                op.closes = result.outcome == CardSwipeResult::Outcome::CheckedOut;
                op.id = result.badgeId.toInt();
                break;
            case CardSwipeResult::Outcome::InvalidCard:
            case CardSwipeResult::Outcome::VisitCode: // card numbers are never visit codes
                op.told = Told::Nothing;
                break;
            case CardSwipeResult::Outcome::DatabaseError:
                op.told = toldOf(result.error);
                op.error = result.error.number;
                op.description = result.error.description;
                break;
            }
        } else if (pick < 70) {
            // As the entry window stores a visit: one transaction, its check-out in it when the
            // label type checks in and out in one step.
            op.kind = Kind::CheckIn;
            // The desk number plus a per-desk serial, for example "d2-3" for desk 2's third
            // check-in. This makes the name unique, which lets check find the visit by name even
            // when the desk never learned its id.
            op.name = QStringLiteral("d%1-%2").arg(desk).arg(++serial);
            // One check-in in five closes in the same transaction. LogInTime and LogOutTime then
            // both hold this moment, which check requires.
            op.closes = draw(5) == 0;
            db::NewVisit visit;
            visit.typeId = draw(kLabelTypes);
            visit.badgeName = QStringLiteral("Visitor");
            visit.name = op.name;
            visit.logInTime = now;
            qint32 id = 0;
            const StationError error = db::RunInTransaction(
                [&]() -> StationError {
                    const db::AddedVisit added = db::AddVisit(visit);
                    if (added.error.isError())
                        return added.error;
                    id = added.id;
                    return op.closes ? db::CloseVisit(id, now) : StationError{};
                },
                db::WriteScope::newRows());
            op.told = toldOf(error);
            op.error = error.number;
            op.description = error.description;
            // A failed or in-doubt transaction leaves id 0. This also keeps it out of
            // closedStored, which counts only ids above 0.
            op.id = error.isError() ? 0 : id;
        } else if (pick < 90) {
            op.kind = Kind::CheckOut;
            op.closes = true;
            db::RecordSet open;
            // Draws among at most the eight open visits with the highest IDs. Several desks can
            // pick the same visit, which is why an already-closed visit is told Nothing and why
            // closedStored looks for double closings.
            if (db::RunSQLReturnRS(QStringLiteral("SELECT ID FROM Labels WHERE LogOutTime IS "
                                                  "NULL ORDER BY ID DESC LIMIT 8"),
                                   &open)
                    .isError()) {
                shared.readsFailed.fetch_add(1);
                // A failed look-up records no operation, so its moment is used up with no entry,
                // and the retry pause below is skipped.
                continue;
            }
            // No open visit to close: nothing is recorded.
            if (open.isEmpty())
                continue;
            op.id = open.value(draw(open.rowCount()), 0).toInt();
            bool alreadyClosed = false;
            const StationError error = CheckOutVisit(op.id, now, &alreadyClosed);
            op.told = toldOf(error);
            // Another desk closed it first. With Nothing, check expects no visit closed at this
            // moment.
            if (op.told == Told::Stored && alreadyClosed)
                op.told = Told::Nothing;
            op.error = error.number;
            op.description = error.description;
        } else {
            op.kind = Kind::AutoLogout;
            // Its closings carry rule times, not this moment; the loop over all rows in check
            // verifies them.
            const StationError error = RunAutoLogout();
            op.told = toldOf(error);
            op.error = error.number;
            op.description = error.description;
        }
        done.push_back(op);
        // Only after a failure or an in-doubt result is there a short pause before the next
        // operation.
        if (op.told == Told::NotStored || op.told == Told::Unknown)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // as a person tries again
    }
    // Releases this desk thread's data-layer connection before the thread ends.
    db::ReleaseConnection();
    t_now = QDateTime();
    return done;
}

// A stored visit. logIn and logOut pass through DateText just as Operation::moment does, so they
// compare equal as strings. typeId is -1 when TypeID is NULL.
struct Row {
    qint32 id = 0;
    QString name;
    QString card;
    int typeId = -1;
    QString logIn;
    QString logOut; // empty while open
};

// When the automatic logout closes an open visit of `row`'s label type; empty for a type
// without a rule.
QString ruleCloseTime(const Row& row) {
    // Type -1 (NULL), type 3 and any other id outside kRuleHours have no rule.
    if (row.typeId < 0 || row.typeId >= static_cast<int>(std::size(kRuleHours)))
        return {};
    const QDateTime in = QDateTime::fromString(row.logIn, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QDateTime close(in.date(), QTime(kRuleHours[row.typeId], 0));
    // The rule time falls on the check-in date, or on the next day when the check-in is not before
    // it. For type 1 (12:00), a check-in at 11:55:17 closes at 12:00:00 that day, and one at
    // 12:00:17 closes at 12:00:00 the next day.
    if (!(in < close))
        close = close.addDays(1);
    return close.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Checks what the server holds against what the desks were told.
bool check(const std::vector<Operation>& operations, FaultRunFigures* figures, QString* why) {
    db::RecordSet rows;
    // Reads every visit, including those closed by the automatic logout, which no desk records per
    // visit.
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral("SELECT ID, Name, Field4, TypeID, LogInTime, LogOutTime FROM Labels"),
            &rows);
        e.isError()) {
        *why = QStringLiteral("the server's visits cannot be read: ") + e.description;
        return false;
    }
    // Rows indexed by check-in moment, by check-out moment and by visitor name. openByCard counts
    // visits still open for each non-empty card number (Field4).
    QHash<QString, QList<Row>> byLogIn, byLogOut, byName;
    QHash<QString, int> openByCard;
    QList<Row> all;
    for (int i = 0; i < rows.rowCount(); ++i) {
        Row row{rows.value(i, 0).toInt(),
                rows.value(i, 1).toString(),
                rows.value(i, 2).toString(),
                rows.value(i, 3).isNull() ? -1 : rows.value(i, 3).toInt(),
                db::DateText(db::DateFromStored(rows.value(i, 4))),
                rows.value(i, 5).isNull() ? QString()
                                          : db::DateText(db::DateFromStored(rows.value(i, 5)))};
        all << row;
        byLogIn[row.logIn] << row;
        byName[row.name] << row;
        if (!row.logOut.isEmpty())
            byLogOut[row.logOut] << row;
        else if (!row.card.isEmpty())
            ++openByCard[row.card];
    }
    // Violations are appended to the caller's figures. The function returns false only when the
    // read fails.
    QStringList& bad = figures->violations;
    QHash<QString, const Operation*> byMoment;
    QHash<qint32, int> closedStored;
    for (const Operation& op : operations) {
        // Moments are unique, so each insert adds a new key.
        byMoment.insert(op.moment, &op);
        const QList<Row> in = byLogIn.value(op.moment);
        const QList<Row> out = byLogOut.value(op.moment);
        const QString what = QStringLiteral("%1 at %2 told %3 (%4 %5)")
                                 .arg(kindName(op.kind), op.moment, toldName(op.told))
                                 .arg(op.error)
                                 .arg(op.description.left(160));
        auto violation = [&](const QString& found) { bad << what + QStringLiteral(": ") + found; };
        // The number of visits opened or closed at this operation's moment. Since moments are
        // unique, only this operation or a faulty write can account for them.
        const int landed = static_cast<int>(in.size() + out.size());
        // When a visit is counted more than once here, more than one desk was told it closed that
        // visit.
        if (op.told == Told::Stored && op.closes && op.id > 0)
            ++closedStored[op.id];
        switch (op.kind) {
        case Kind::CheckIn: {
            const QList<Row> named = byName.value(op.name);
            // Stored requires exactly one visit with this name, the id the desk got, and this
            // moment as its check-in. A closing check-in also needs this moment as its check-out.
            if (op.told == Told::Stored) {
                if (named.size() != 1)
                    violation(QStringLiteral("%1 visits of %2").arg(named.size()).arg(op.name));
                else if (named[0].id != op.id || named[0].logIn != op.moment ||
                         (op.closes && named[0].logOut != op.moment))
                    violation(
                        QStringLiteral("visit %1 of %2 differs").arg(named[0].id).arg(op.name));
            } else if (op.told == Told::Unknown) {
                // In doubt, either nothing or the whole transaction may have landed: at most one
                // visit, and if it exists and closes, its check-out at this moment. The outcome is
                // tallied as landed or absent.
                if (named.size() > 1)
                    violation(QStringLiteral("%1 visits of %2").arg(named.size()).arg(op.name));
                else if (!named.isEmpty() && op.closes && named[0].logOut != op.moment)
                    violation(QStringLiteral("stored without its check-out"));
                (named.isEmpty() ? figures->unknownAbsent : figures->unknownLanded) += 1;
            } else if (!named.isEmpty() || !out.isEmpty()) {
                // A failed check-in must leave no visit of its name and close nothing at its
                // moment.
                violation(QStringLiteral("%1 visits of %2 stored").arg(named.size()).arg(op.name));
            }
            break;
        }
        case Kind::Swipe:
            // Stored requires exactly one change at this moment, and it has to be the desk's own.
            // A check-out swipe looks among the closed rows and a check-in swipe among the opened
            // ones, and the id and card must match.
            if (op.told == Told::Stored) {
                const QList<Row>& mine = op.closes ? out : in;
                if (landed != 1 || mine.size() != 1 || mine[0].id != op.id ||
                    mine[0].card != op.card)
                    violation(QStringLiteral("%1 visits opened and %2 closed at that moment")
                                  .arg(in.size())
                                  .arg(out.size()));
            } else if (op.told == Told::Unknown) {
                // In doubt, at most one visit may have changed.
                if (landed > 1)
                    violation(QStringLiteral("%1 visits changed").arg(landed));
                (landed == 0 ? figures->unknownAbsent : figures->unknownLanded) += 1;
            } else if (landed != 0) {
                violation(QStringLiteral("%1 visits changed").arg(landed));
            }
            break;
        case Kind::CheckOut:
            // Stored requires exactly one visit closed at this moment, and it must be the one the
            // desk picked.
            if (op.told == Told::Stored) {
                if (out.size() != 1 || out[0].id != op.id)
                    violation(QStringLiteral("visit %1 not closed at that moment").arg(op.id));
            } else if (op.told == Told::Unknown) {
                // In doubt, the only allowed change is the picked visit closed at this moment.
                if (out.size() > 1 || (out.size() == 1 && out[0].id != op.id))
                    violation(QStringLiteral("other visits closed"));
                (out.isEmpty() ? figures->unknownAbsent : figures->unknownLanded) += 1;
            } else if (!out.isEmpty()) {
                violation(QStringLiteral("visit %1 closed at that moment").arg(out[0].id));
            }
            break;
        case Kind::AutoLogout:
            break; // its closings are checked with every visit's below
        }
    }
    for (auto it = closedStored.cbegin(); it != closedStored.cend(); ++it) {
        if (it.value() > 1)
            bad << QStringLiteral("visit %1 closed twice: %2 desks were told they closed it")
                       .arg(it.key())
                       .arg(it.value());
    }
    // Every stored visit must have been opened by a check-in or swipe at its LogInTime.
    for (const Row& row : std::as_const(all)) {
        const Operation* opened = byMoment.value(row.logIn);
        if (!opened || (opened->kind != Kind::CheckIn && opened->kind != Kind::Swipe))
            bad << QStringLiteral("visit %1 (%2) checked in at %3 by no operation")
                       .arg(row.id)
                       .arg(row.name, row.logIn);
        if (row.logOut.isEmpty())
            continue;
        const Operation* closer = byMoment.value(row.logOut);
        // Any swipe may have closed it; a check-in only one with its check-out.
        const bool mayClose = closer && (closer->kind == Kind::Swipe ||
                                         closer->kind == Kind::CheckOut || closer->closes);
        // A check-out at a desk's moment needs an operation there that can close. A check-out at
        // any other time must match the automatic logout's rule time. For example, a type 2 visit
        // in at 19:05:17 may close at 18:00:00 the next day, but not at 17:00:00.
        if (closer ? !mayClose : row.logOut != ruleCloseTime(row))
            bad << QStringLiteral("visit %1 (%2, type %3, in at %4) closed at %5 by no operation")
                       .arg(row.id)
                       .arg(row.name)
                       .arg(row.typeId)
                       .arg(row.logIn, row.logOut);
    }
    // Any card with two or more visits still open is a violation.
    for (auto it = openByCard.cbegin(); it != openByCard.cend(); ++it) {
        if (it.value() > 1)
            bad << QStringLiteral("card %1 has %2 open visits").arg(it.key()).arg(it.value());
    }
    return true;
}

// The run's settings: the automatic logout's rules, and the cards.
bool prepare(const FaultRunOptions& options, QString* why) {
    QList<std::pair<QString, QString>> rules;
    // Labels 1 to 3 get rule type "1" with times "6:00", "12:00" and "18:00"; labels 4 to 7 get
    // type "0" and an empty time.
    for (int label = 1; label <= 7; ++label) {
        const bool ruled = label <= static_cast<int>(std::size(kRuleHours));
        rules.append({QStringLiteral("Label%1AutoLogoutType").arg(label),
                      ruled ? QStringLiteral("1") : QStringLiteral("0")});
        rules.append({QStringLiteral("Label%1AutoLogoutTime").arg(label),
                      ruled ? QStringLiteral("%1:00").arg(kRuleHours[label - 1]) : QString()});
    }
    if (!SaveSettings(rules, why))
        return false;
    // Card i gets label type i % 4 and its number as both LastName and RFCardID, so i = 5 gives
    // type 1 and "C005".
    for (int i = 0; i < options.cards; ++i) {
        if (StationError e = db::RunSQL(QStringLiteral("INSERT INTO PredefinedList (LabelTypeID, "
                                                       "FirstName, LastName, RFCardID) VALUES "
                                                       "(?, 'Card', ?, ?)"),
                                        {i % kLabelTypes, cardNumber(i), cardNumber(i)});
            e.isError()) {
            *why = QStringLiteral("the cards cannot be stored: ") + e.description;
            return false;
        }
    }
    return true;
}

} // namespace

bool RunFaults(const db::ServerConfig& server, const FaultRunOptions& options,
               FaultRunFigures* figures, QString* why) {
    *figures = FaultRunFigures{};
    // prepare writes straight to the server, before any proxy exists.
    db::UseServer(server);
    if (!prepare(options, why))
        return false;
    // One proxy for each server: the desks' connections to either are cut alike.
    std::vector<std::unique_ptr<FaultProxy>> proxies;
    QStringList ports;
    // The main port always gets a proxy; the standby gets one only when standbyPort is above 0.
    for (const int port : {server.port, options.standbyPort}) {
        if (port <= 0)
            continue;
        proxies.push_back(std::make_unique<FaultProxy>());
        // Returning here destroys any proxy already made, which stops it.
        if (!proxies.back()->start(server.hosts().value(0), port, why))
            return false;
        // Cuts of single connections: mostly right after a COMMIT reached the server, where the
        // desk cannot know whether it was stored.
        proxies.back()->setRandomCuts(0.004, 0.004, 0.12, options.seed + proxies.size());
        ports << QString::number(proxies.back()->port());
    }
    db::ServerConfig throughProxy = server;
    throughProxy.host = QStringList(ports.size(), QStringLiteral("127.0.0.1")).join(u',');
    throughProxy.setPorts(ports.join(u','));
    throughProxy.connectTimeoutSeconds = 2;
    // Drops the connection prepare opened, so the next query on this thread connects through the
    // proxies.
    db::ReleaseConnection();
    db::UseServer(throughProxy);
    auto proxyFigures = [&proxies] {
        FaultProxy::Figures sum;
        for (const auto& proxy : proxies)
            sum += proxy->figures();
        return sum;
    };

    DeskClock clock;
    // Installed before any desk starts and removed only after every desk has joined.
    Clock::install(&clock);
    Shared shared;
    shared.options = &options;
    // Sized up front; each thread writes only its own slot, so no lock is needed.
    std::vector<std::vector<Operation>> results(static_cast<size_t>(options.desks));
    std::vector<std::thread> desks;
    const auto start = std::chrono::steady_clock::now();
    for (int desk = 0; desk < options.desks; ++desk)
        desks.emplace_back([desk, &shared, &results] {
            results[static_cast<size_t>(desk)] = runDesk(desk, shared);
        });

    // A separate stream for fault injection, reproducible from the same seed.
    std::mt19937_64 random(options.seed ^ 0x5eed);
    // Without a restart callback, or without a failover callback or standby, the flag starts true
    // and that step never runs.
    bool restarted = !options.restartServer;
    bool failedOver = !options.failover || options.standbyPort <= 0;
    QString failure;
    // Counts cut connections, refusal windows, restarts and failovers together. The proxies'
    // random cuts count toward the limit too.
    auto injected = [&] {
        return proxyFigures().cutConnections + figures->refusalWindows + figures->restarts +
               figures->failovers;
    };
    for (;;) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 120)(random)));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The run ends at the fault target, at maxSeconds, or as soon as a restart or failover
        // fails.
        if (injected() >= options.faults || seconds >= options.maxSeconds || !failure.isEmpty())
            break;
        // Runs once, halfway: with faults = 200, the restart comes after 100 injected faults.
        if (!restarted && injected() >= options.faults / 2) {
            restarted = true;
            if (options.restartServer(&failure))
                ++figures->restarts;
            else
                failure = QStringLiteral("the server did not restart: ") + failure;
            continue;
        }
        // Runs once, at three quarters by integer division: faults = 200 or 201 both give 150.
        if (!failedOver && injected() >= options.faults * 3 / 4) {
            failedOver = true;
            if (options.failover(&failure))
                ++figures->failovers;
            else
                failure = QStringLiteral("the standby did not take over: ") + failure;
            continue;
        }
        // Values 0-2 cut every proxy's connections (30%) and 3 starts a refusal window on each
        // (10%). Values 4-9 inject nothing this round and leave only the random cuts.
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        for (const auto& proxy : proxies) {
            if (pick < 3)
                proxy->cutAll();
            else if (pick == 3)
                proxy->refuseFor(std::uniform_int_distribution<int>(50, 300)(random));
        }
        // Counted once per round, although each proxy draws its own window length of 50 to 300 ms.
        if (pick == 3)
            ++figures->refusalWindows;
    }
    // Each desk finishes its current operation before its thread returns.
    shared.stop = true;
    for (std::thread& desk : desks)
        desk.join();
    figures->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Clock::install(nullptr);
    // Stopped before their figures are read, so the totals are final.
    for (const auto& proxy : proxies)
        proxy->stop();
    figures->proxy = proxyFigures();
    figures->faults = injected();
    figures->readsFailed = shared.readsFailed.load();
    // A failed restart or failover ends the run without a check.
    if (!failure.isEmpty()) {
        *why = failure;
        return false;
    }

    std::vector<Operation> operations;
    for (const std::vector<Operation>& desk : results)
        operations.insert(operations.end(), desk.begin(), desk.end());
    for (const Operation& op : operations) {
        ++figures->operations[kindName(op.kind)][op.told];
        if (op.told == Told::NotStored || op.told == Told::Unknown) {
            ++figures->errors[op.error];
            // Replaces address-like text such as host:port/name with "S", so that messages
            // differing only by server are counted together; each reason is limited to 600
            // characters.
            static const QRegularExpression place(QStringLiteral("[0-9.]+:[0-9,.:]+/\\w+"));
            ++figures
                  ->reasons[QString(op.description).replace(place, QStringLiteral("S")).left(600)];
        }
    }
    // The check reads the server itself (the promoted standby after a failover), not through
    // the proxy.
    db::ServerConfig direct = server;
    // After a failover the standby holds the data, so the check reads it on standbyPort.
    if (figures->failovers > 0)
        direct.port = options.standbyPort;
    // Drops this thread's proxied connection so that check connects to the server itself.
    db::ReleaseConnection();
    db::UseServer(direct);
    return check(operations, figures, why);
}

// The maps are ordered, so kinds are listed by name and outcomes in the order of Told.
QString FormatFigures(const FaultRunFigures& f) {
    QStringList lines;
    lines << QStringLiteral("faults injected: %1 in %2 s").arg(f.faults).arg(f.seconds, 0, 'f', 1);
    lines << QStringLiteral("  connections cut: %1 (before a message %2, right after one %3, "
                            "right after COMMIT %4, all at once %5 times)")
                 .arg(f.proxy.cutConnections)
                 .arg(f.proxy.cutBefore)
                 .arg(f.proxy.cutAfter)
                 .arg(f.proxy.cutAfterCommit)
                 .arg(f.proxy.cutAllEvents);
    lines << QStringLiteral("  refusal windows: %1; server restarts: %2; failovers: %3; "
                            "connections the server did not take: %4")
                 .arg(f.refusalWindows)
                 .arg(f.restarts)
                 .arg(f.failovers)
                 .arg(f.proxy.targetDown);
    lines << QStringLiteral("  connections forwarded: %1, COMMITs forwarded: %2")
                 .arg(f.proxy.connections)
                 .arg(f.proxy.commits);
    std::int64_t total = 0;
    // Totals the outcomes of every kind, so skipped check-outs and failed look-ups are not
    // included.
    for (const auto& [kind, told] : f.operations)
        for (const auto& [outcome, count] : told)
            total += count;
    lines << QStringLiteral("operations: %1").arg(total);
    for (const auto& [kind, told] : f.operations) {
        QStringList parts;
        for (const auto& [outcome, count] : told)
            parts << QStringLiteral("%1 %2").arg(toldName(outcome)).arg(count);
        lines << QStringLiteral("  %1: %2").arg(kind, parts.join(QStringLiteral(", ")));
    }
    lines << QStringLiteral("  unknown outcomes: stored %1, not stored %2")
                 .arg(f.unknownLanded)
                 .arg(f.unknownAbsent);
    QStringList errors;
    for (const auto& [number, count] : f.errors)
        errors << QStringLiteral("%1 x%2").arg(number).arg(count);
    lines << QStringLiteral("  errors told: %1; look-ups failed: %2")
                 .arg(errors.join(QStringLiteral(", ")))
                 .arg(f.readsFailed);
    for (const auto& [reason, count] : f.reasons)
        lines << QStringLiteral("    x%1 %2").arg(count).arg(reason);
    lines << QStringLiteral("violations: %1").arg(f.violations.size());
    for (const QString& violation : f.violations)
        lines << QStringLiteral("  ") + violation;
    return lines.join(QLatin1Char('\n'));
}

} // namespace zelkora::faults
