// The iCalendar half of the imports (expectedimport.h), on libical.
#include "expected/expectedimport.h"
#include "util/errorcodes.h"

#include <libical/ical.h>
#include <memory>

namespace zelkora::expected {

namespace {

// Lets unique_ptr free the parsed calendar tree with icalcomponent_free on every return path.
struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// The address of a "mailto:" value, letter case kept; empty for anything else.
QString mailAddress(const char* value) {
    const QString text = QString::fromUtf8(value ? value : "").trimmed();
    if (!text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return {};
    return text.mid(7).trimmed();
}

QString commonName(icalproperty* property) {
    // Only the first CN parameter is read; a property without one gives an empty name.
    icalparameter* cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER);
    return cn ? QString::fromUtf8(icalparameter_get_cn(cn)).trimmed() : QString();
}

bool insideDomain(const QString& address, const QString& domain) {
    const QString host = address.section(QLatin1Char('@'), -1).toLower();
    const QString own = domain.trimmed().toLower();
    return !own.isEmpty() && (host == own || host.endsWith(QLatin1Char('.') + own));
}

// An event time as the desk's wall-clock reading: a UTC or zoned time is moved into the local
// zone, a floating time or a date is taken as it stands.
QDateTime wallTime(const icaltimetype& time) {
    if (icaltime_is_null_time(time))
        return {};
    if (time.is_date)
        return QDateTime(QDate(time.year, time.month, time.day), QTime(), Qt::UTC);
    const icaltimezone* zone = icaltime_get_timezone(time);
    // No zone and not UTC means a floating time, whose fields are used unchanged.
    if (zone == nullptr && !icaltime_is_utc(time))
        return QDateTime(QDate(time.year, time.month, time.day),
                         QTime(time.hour, time.minute, time.second), Qt::UTC);
    // Zoned and UTC times go through seconds since the epoch and come back as local time; 14:00Z
    // on a desk at UTC+2 reads 16:00.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(
        static_cast<qint64>(icaltime_as_timet_with_zone(time, zone)), Qt::LocalTime);
    // Rewrapped as UTC so the local reading is kept as it stands, the same way the floating case
    // above is stored.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

StationError ParseExpectedCalendar(const QByteArray& ics, const QString& companyDomain,
                                   int labelIndex, ImportResult* result) {
    *result = {};
    // insideDomain matches nothing for an empty domain, so every attendee would become a visitor;
    // the whole parse is refused instead.
    if (companyDomain.trimmed().isEmpty())
        return {kErrInvalidCall,
                QStringLiteral("The company's mail domain is not set: without it no attendee can "
                               "be told from a colleague."),
                QStringLiteral("ParseExpectedCalendar")};
    // The parser takes a NUL-terminated string.
    const QByteArray text = ics + '\0';
    const std::unique_ptr<icalcomponent, ComponentDeleter> root(
        icalparser_parse_string(text.constData()));
    // Rejecting here leaves result empty.
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return {kErrInvalidCall, QStringLiteral("The file is no iCalendar file."),
                QStringLiteral("ParseExpectedCalendar")};
    // Counts every VEVENT, including cancelled and skipped ones, so "Event 3" names the third
    // event in the file.
    int number = 0;
    for (icalcomponent* event =
             icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        ++number;
        const char* summaryText = icalcomponent_get_summary(event);
        const QString summary = QString::fromUtf8(summaryText ? summaryText : "");
        const QString name = summary.isEmpty() ? QStringLiteral("Event %1").arg(number)
                                               : QStringLiteral("\"%1\"").arg(summary);
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
            result->skipped << name + QStringLiteral(": the meeting is cancelled.");
            continue;
        }
        const QDateTime start = wallTime(icalcomponent_get_dtstart(event));
        if (!start.isValid()) {
            result->skipped << name + QStringLiteral(": it has no start.");
            continue;
        }
        const QDateTime end = wallTime(icalcomponent_get_dtend(event));
        db::ExpectedVisit planned;
        planned.day = start.date();
        planned.labelIndex = labelIndex;
        // The summary is cut to the column size rather than skipped, unlike the CSV import.
        planned.notes = summary.left(db::kExpectedNotesSize);
        if (start.time().isValid()) {
            // Seconds are dropped from the window's start.
            planned.from = QTime(start.time().hour(), start.time().minute());
            // A meeting running past midnight is expected until the end of its first day.
            if (end.isValid() && end.date() == start.date() && end.time() > start.time())
                planned.to = QTime(end.time().hour(), end.time().minute());
        }
        if (icalproperty* organizer =
                icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY)) {
            // An organizer that is no mailto value gives an empty host address; the common name,
            // or else that address, becomes the host name.
            planned.hostEMail = mailAddress(icalproperty_get_organizer(organizer));
            planned.hostName = commonName(organizer);
            if (planned.hostName.isEmpty())
                planned.hostName = planned.hostEMail;
        }
        int visitors = 0;
        for (icalproperty* attendee =
                 icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY);
             attendee; attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            const QString address = mailAddress(icalproperty_get_attendee(attendee));
            const QString display = commonName(attendee);
            // An attendee without a usable address gets its own skip line, and the event's other
            // attendees are still read.
            if (address.isEmpty() || !LooksLikeEMail(address)) {
                result->skipped << name +
                                       QStringLiteral(": the attendee %1 has no e-mail address.")
                                           .arg(display.isEmpty() ? QStringLiteral("?") : display);
                continue;
            }
            // Colleagues inside the company domain and the organizer are passed over silently;
            // every other attendee becomes a visit copied from planned.
            if (insideDomain(address, companyDomain) ||
                address.compare(planned.hostEMail, Qt::CaseInsensitive) == 0)
                continue;
            db::ExpectedVisit visit = planned;
            visit.email = address;
            SplitDisplayName(display.isEmpty() ? address.section(QLatin1Char('@'), 0, 0) : display,
                             &visit.firstName, &visit.lastName);
            // Names are cut to the column size, not rejected.
            visit.firstName = visit.firstName.left(db::kExpectedNameSize);
            visit.lastName = visit.lastName.left(db::kExpectedNameSize);
            result->visits << visit;
            ++visitors;
        }
        // An event whose attendees were all colleagues, the organizer or without an address adds
        // one skip line.
        if (visitors == 0)
            result->skipped << name + QStringLiteral(": no attendee is from outside the company.");
    }
    // Returns success even when nothing was imported; the skip list carries the reasons.
    if (number == 0)
        result->skipped << QStringLiteral("The calendar holds no meeting.");
    return {};
}

} // namespace zelkora::expected
