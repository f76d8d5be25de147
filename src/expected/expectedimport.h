#pragma once

#include "db/expectedvisits.h"
#include "util/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelkora::expected {

// The settings store key of the company's mail domain ("example.com"): calendar attendees
// outside it are visitors.
inline constexpr char kCompanyMailDomainSetting[] = "CompanyMailDomain";

// The title of label index 0..6, to recognise a label type named in an import.
using LabelTitles = std::function<QString(int labelIndex)>;

// What an import read: the visits to add (codes not yet drawn) and, one line each, the rows it
// skipped and why ("Line 4: the date is missing or not a date (yyyy-mm-dd).").
struct ImportResult {
    QList<db::ExpectedVisit> visits;
    QStringList skipped;
};

// Reads CSV text with a header row naming the columns, in any order and letter case: Date
// (yyyy-mm-dd, required), From and To (HH:MM), LastName (required), FirstName, Company, EMail,
// LabelType (1 to 7 or a label type's title; empty: `defaultLabel`), Host, HostEMail, Answer1,
// Answer2 and Notes. Fields may be quoted as spreadsheets write them. A file without a LastName
// or Date column is refused as a whole.
StationError ParseExpectedCsv(const QString& text, int defaultLabel, const LabelTitles& titles,
                              ImportResult* result);

// Reads an iCalendar file (meeting invitations): for each event, every attendee whose address is
// outside `companyDomain` (or its sub-domains) becomes an expected visitor of label type
// `labelIndex` on the event's day and times, with the organiser as host. Attendees inside the
// domain are colleagues, not visitors, and are not reported as skipped. A file that is no
// calendar is refused as a whole.
StationError ParseExpectedCalendar(const QByteArray& ics, const QString& companyDomain,
                                   int labelIndex, ImportResult* result);

// Whether `address` looks like an e-mail address: one "@", a dot in the domain, no blanks.
bool LooksLikeEMail(const QString& address);

// Splits a display name into first and last name: "Last, First" or "First Middle Last".
void SplitDisplayName(const QString& name, QString* first, QString* last);

} // namespace zelkora::expected
