// The imports of expected visitors: CSV rows good and bad, and calendar invitations.
#include "expected/expectedimport.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

using expected::ImportResult;

// Returns the seven label titles for indices 0 to 6. The CSV parser matches a LabelType column
// against them.
QString title(int index) {
    static const char* titles[] = {"Visitor",  "Contractor", "Vendor", "Employee",
                                   "Delivery", "Interview",  "Guest"};
    return QLatin1String(titles[index]);
}

// Wraps ParseExpectedCsv with 0 as the second argument and `title` for label names. It expects no
// overall error, so single bad rows appear only in `skipped`.
ImportResult parseCsv(const QString& text) {
    ImportResult result;
    EXPECT_FALSE(expected::ParseExpectedCsv(text, 0, title, &result).isError());
    return result;
}

TEST(ExpectedCsvTest, EachRowIsTakenOrSkippedWithItsReason) {
    const QString header =
        QStringLiteral("Date,From,To,LastName,FirstName,Company,EMail,LabelType,Host,Answer1\r\n");
    struct Case {
        const char* row;
        const char* skipped; // a piece of the reason; null when the row is taken
    } cases[] = {
        {"2026-12-15,09:00,10:30,Okafor,Sam,Brightwater,sam@bw.example,3,Ann Lee,Audit", nullptr},
        {"2026-12-15,,,Okafor,,,,,,", nullptr},
        {"2026-12-15,9:00,,\"Okafor, Jr.\",Sam,,,vendor,,", nullptr},
        {",09:00,10:00,Okafor,Sam,,,,,", "the date is missing"},
        {"15/12/2026,09:00,10:00,Okafor,Sam,,,,,", "not a date"},
        {"2026-12-15,09:00,10:00,,Sam,,,,,", "the last name is missing"},
        {"2026-12-15,nine,10:00,Okafor,Sam,,,,,", "not a time of day"},
        {"2026-12-15,11:00,10:00,Okafor,Sam,,,,,", "ends before it begins"},
        {"2026-12-15,,,Okafor,Sam,,,8,,", "none of the seven"},
        {"2026-12-15,,,Okafor,Sam,,,Astronaut,,", "none of the seven"},
        {"2026-12-15,,,Okafor,Sam,,sam at bw,,,", "no e-mail address"},
        {"2026-12-15,,,Okafor,Sam", "5 fields where the header has 10"},
    };
    for (const Case& c : cases) {
        const ImportResult result =
            parseCsv(header + QLatin1String(c.row) + QStringLiteral("\r\n"));
        if (c.skipped == nullptr) {
            EXPECT_EQ(result.visits.size(), 1) << c.row;
            EXPECT_TRUE(result.skipped.isEmpty()) << c.row;
        } else {
            EXPECT_TRUE(result.visits.isEmpty()) << c.row;
            ASSERT_EQ(result.skipped.size(), 1) << c.row;
            EXPECT_TRUE(result.skipped.first().startsWith(QStringLiteral("Line 2: "))) << c.row;
            EXPECT_TRUE(result.skipped.first().contains(QLatin1String(c.skipped)))
                << c.row << " / " << result.skipped.first().toStdString();
        }
    }
}

TEST(ExpectedCsvTest, AFileReadsIntoVisitsAndNamesTheLinesItSkipped) {
    // Column names match regardless of letter case and order. A quoted field keeps its line break,
    // and the blank line is skipped without a reason.
    const ImportResult result =
        parseCsv(QStringLiteral("lastname,DATE,Notes,labeltype\n"
                                "Okafor,2026-12-15,\"Parking, gate 2\nthen left\",Guest\n"
                                "\n"
                                "Brandt,2026-13-01,,\n"
                                "Brandt,2026-12-16,,2\n"));
    ASSERT_EQ(result.visits.size(), 2);
    EXPECT_EQ(result.visits[0].lastName, QStringLiteral("Okafor"));
    EXPECT_EQ(result.visits[0].notes, QStringLiteral("Parking, gate 2\nthen left"));
    EXPECT_EQ(result.visits[0].labelIndex, 6);
    EXPECT_FALSE(result.visits[0].from.isValid());
    // "2" reads as label index 1. The Okafor row's "Guest" reads as index 6, and it has no From
    // column, so its start time stays invalid.
    EXPECT_EQ(result.visits[1].day, QDate(2026, 12, 16));
    EXPECT_EQ(result.visits[1].labelIndex, 1);
    // The quoted line break does not shift the line numbers of later rows.
    EXPECT_EQ(result.skipped, QStringList{QStringLiteral(
                                  "Line 5: the date is missing or not a date (yyyy-mm-dd).")});
}

TEST(ExpectedCsvTest, AFileWithoutTheRequiredColumnsIsRefused) {
    // Empty text, a header with neither Date nor LastName, and a header with Date alone are all
    // refused as a whole. So both columns are required, and no visit is returned.
    for (const char* text : {"", "Name,When\nOkafor,2026-12-15\n", "Date\n2026-12-15\n"}) {
        ImportResult result;
        EXPECT_TRUE(expected::ParseExpectedCsv(QLatin1String(text), 0, title, &result).isError())
            << text;
        EXPECT_TRUE(result.visits.isEmpty());
    }
}

// Wraps the given events in a VCALENDAR envelope with CRLF line ends, as the calendar parser
// expects.
QByteArray calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

// Attendees at the given domain or a subdomain of it count as inside. The domain is matched
// regardless of letter case, so only Sam and the nameless supplier address become visits. The
// organiser becomes their host, the summary their notes, and the passed label index 4 their label
// type.
TEST(ExpectedCalendarTest, OutsideAttendeesBecomeVisitorsOfTheOrganiser) {
    const QByteArray ics =
        calendar("BEGIN:VEVENT\r\nUID:1@test\r\nSUMMARY:Contract review\r\n"
                 "DTSTART:20261215T093000\r\nDTEND:20261215T110000\r\n"
                 "ORGANIZER;CN=Ann Lee:mailto:ann.lee@corp.example\r\n"
                 "ATTENDEE;CN=Ann Lee:mailto:ann.lee@corp.example\r\n"
                 "ATTENDEE;CN=Bo Chen:mailto:bo.chen@eu.corp.example\r\n"
                 "ATTENDEE;CN=\"Okafor, Sam\":mailto:sam@brightwater.example\r\n"
                 "ATTENDEE:mailto:jo.brandt@supplier.example\r\n"
                 "ATTENDEE;CN=No Address:invalid:nomail\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:2@test\r\nSUMMARY:Internal\r\nDTSTART;VALUE=DATE:20261216\r\n"
                 "ORGANIZER:mailto:ann.lee@corp.example\r\nATTENDEE:mailto:bo.chen@corp.example\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:3@test\r\nSUMMARY:Dropped\r\nSTATUS:CANCELLED\r\n"
                 "DTSTART:20261217T100000\r\nATTENDEE:mailto:x@outside.example\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:4@test\r\nSUMMARY:No start\r\n"
                 "ATTENDEE:mailto:x@outside.example\r\nEND:VEVENT\r\n");
    ImportResult result;
    ASSERT_FALSE(
        expected::ParseExpectedCalendar(ics, QStringLiteral("Corp.Example"), 4, &result).isError());
    ASSERT_EQ(result.visits.size(), 2);
    const db::ExpectedVisit& sam = result.visits[0];
    // The quoted CN "Okafor, Sam" is split like a display name, with the part before the comma as
    // the last name.
    EXPECT_EQ(sam.firstName, QStringLiteral("Sam"));
    EXPECT_EQ(sam.lastName, QStringLiteral("Okafor"));
    EXPECT_EQ(sam.email, QStringLiteral("sam@brightwater.example"));
    EXPECT_EQ(sam.day, QDate(2026, 12, 15));
    EXPECT_EQ(sam.from, QTime(9, 30));
    EXPECT_EQ(sam.to, QTime(11, 0));
    EXPECT_EQ(sam.hostName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(sam.hostEMail, QStringLiteral("ann.lee@corp.example"));
    EXPECT_EQ(sam.labelIndex, 4);
    EXPECT_EQ(sam.notes, QStringLiteral("Contract review"));
    // Without a name the address's local part stands for it.
    EXPECT_EQ(result.visits[1].lastName, QStringLiteral("jo.brandt"));

    const QStringList skipped = result.skipped;
    // The four reasons come in file order. First is the attendee without a mailto address, then
    // the event with only inside attendees, the cancelled event, and the event without DTSTART.
    ASSERT_EQ(skipped.size(), 4) << skipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(skipped[0].contains(QStringLiteral("No Address has no e-mail address")));
    EXPECT_TRUE(skipped[1].contains(QStringLiteral("\"Internal\": no attendee is from outside")));
    EXPECT_TRUE(skipped[2].contains(QStringLiteral("\"Dropped\": the meeting is cancelled")));
    EXPECT_TRUE(skipped[3].contains(QStringLiteral("\"No start\": it has no start")));
}

TEST(ExpectedCalendarTest, AUtcMeetingIsExpectedAtTheDesksTime) {
    // A trailing Z marks the times as UTC.
    const QByteArray ics = calendar("BEGIN:VEVENT\r\nUID:1@test\r\nDTSTART:20260715T080000Z\r\n"
                                    "DTEND:20260715T090000Z\r\n"
                                    "ATTENDEE:mailto:sam@brightwater.example\r\nEND:VEVENT\r\n");
    ImportResult result;
    ASSERT_FALSE(
        expected::ParseExpectedCalendar(ics, QStringLiteral("corp.example"), 0, &result).isError());
    ASSERT_EQ(result.visits.size(), 1);
    // The expected values go through the same UTC-to-local conversion. The test then holds in any
    // time zone, including one where the day itself moves.
    const QDateTime local = QDateTime(QDate(2026, 7, 15), QTime(8, 0), Qt::UTC).toLocalTime();
    EXPECT_EQ(result.visits[0].from, local.time());
    EXPECT_EQ(result.visits[0].day, local.date());
}

TEST(ExpectedCalendarTest, WhatIsNoCalendarOrHasNoDomainIsRefused) {
    struct Case {
        QByteArray ics;
        QString domain;
    } cases[] = {
        {"", QStringLiteral("corp.example")},
        {"Date,LastName\n2026-12-15,Okafor\n", QStringLiteral("corp.example")},
        {"BEGIN:VEVENT\r\nDTSTART:20261215T093000\r\nEND:VEVENT\r\n",
         QStringLiteral("corp.example")},
        {calendar(""), QString()},
    };
    for (const Case& c : cases) {
        ImportResult result;
        EXPECT_TRUE(expected::ParseExpectedCalendar(c.ics, c.domain, 0, &result).isError())
            << c.ics.constData();
        EXPECT_TRUE(result.visits.isEmpty());
    }
    ImportResult empty;
    // An empty calendar with a domain is no error. It yields one explanatory line in `skipped` and
    // no visits.
    ASSERT_FALSE(
        expected::ParseExpectedCalendar(calendar(""), QStringLiteral("corp.example"), 0, &empty)
            .isError());
    EXPECT_EQ(empty.skipped, QStringList{QStringLiteral("The calendar holds no meeting.")});
}

TEST(DisplayNameTest, NamesSplitIntoFirstAndLast) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    } cases[] = {{"Sam Okafor", "Sam", "Okafor"},
                 {"Okafor, Sam", "Sam", "Okafor"},
                 {"Mary Ann  van Dyke", "Mary Ann van", "Dyke"},
                 {"Cher", "", "Cher"}};
    // A comma means "last, first". Otherwise the last word is the last name, and the rest is the
    // first name with runs of blanks collapsed to one. A single word becomes the last name alone.
    for (const Case& c : cases) {
        QString first;
        QString last;
        expected::SplitDisplayName(QLatin1String(c.name), &first, &last);
        EXPECT_EQ(first, QLatin1String(c.first)) << c.name;
        EXPECT_EQ(last, QLatin1String(c.last)) << c.name;
    }
}

} // namespace
} // namespace zelkora
