// The host directory: the type-ahead's matching, the host file's good and bad rows, the hosts and
// visit links in the database (on both engines), and what the check-in, the retention purge and
// one person's export and erasure do with a visit's host.
#include "checkin/checkincommit.h"
#include "db/dbtestsupport.h"
#include "db/hosts.h"
#include "db/sqldialect.h"
#include "hosts/hostcsv.h"
#include "hosts/hostmatcher.h"
#include "maintenance/personaldata.h"
#include "maintenance/retention.h"
#include "support/synthetic.h"

#include <QDir>
#include <QFile>

namespace zelkora {
namespace {

db::Host host(const char* first, const char* last, const char* department, const char* eMail = "") {
    db::Host h;
    // The id, phone and source keep db::Host's defaults; the matcher cases rely on a new host
    // being active, since only the one host set inactive is left out of the results.
    h.firstName = QString::fromUtf8(first);
    h.lastName = QString::fromUtf8(last);
    h.department = QString::fromUtf8(department);
    h.eMail = QString::fromUtf8(eMail);
    return h;
}

// ---- The type-ahead

TEST(HostMatcher, FoldsAccentsAndLetterCase) {
    // Each case pairs raw text with the form the matcher compares. Folding lowercases the text and
    // drops accents. Letters such as ß, Æ and the fi ligature become two plain letters, so
    // "Straße" folds to "strasse" and "Ærø" folds to "aero".
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Müller", "muller"}, {"ÉLODIE", "elodie"}, {"Øberg", "oberg"},    {"Straße", "strasse"},
        {"Łukasz", "lukasz"}, {"Ærø", "aero"},      {"ﬁnance", "finance"}, // a ligature
        {"Nguyễn", "nguyen"},
    };
    // The streamed input names the failing case, because the expectation alone shows only the two
    // folded strings.
    for (const auto& c : cases)
        EXPECT_EQ(hosts::FoldForMatch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded))
            << c.text;
}

TEST(HostMatcher, FindsActiveHostsByFirstNameLastNameOrDepartment) {
    // The fifth host, Mueller of Finance, is made inactive below. It shows that inactive hosts are
    // hidden and that "mueller" does not reach "Müller", whose folded form is "muller".
    QList<db::Host> all{host("Jürgen", "Müller", "Finance"), host("Anna", "Svensson", "Sales"),
                        host("Élodie", "Durand", "Research & Development"),
                        host("Mark", "Anders", "Facilities"), host("Gone", "Mueller", "Finance")};
    // Ids follow list positions from 1. The expected lists name hosts by place: 1 Müller, 2
    // Svensson, 3 Durand, 4 Anders and 5 the inactive Mueller.
    for (int i = 0; i < all.size(); ++i)
        all[i].id = i + 1;
    all[4].active = false;
    // The matcher gets every host, the inactive one included; leaving out inactive hosts happens
    // inside match().
    const hosts::HostMatcher matcher(all);
    // Each typed text is paired with the ids expected, in ascending order. For "an", Anna matches
    // by first name and Anders by last name, while no department word starts with "an".
    const struct {
        const char* typed;
        QList<qint32> found;
    } cases[] = {
        {"", {1, 2, 3, 4}},   // nothing typed: every active host
        {"mul", {1}},         // last name, accent ignored
        {"MÜL", {1}},         // letter case ignored, accent typed
        {"jurg", {1}},        // first name
        {"fin", {1}},         // department; the inactive host of Finance is not offered
        {"an", {2, 4}},       // the start of a first name or a last name
        {"anna sales", {2}},  // several words, each must match
        {"sales anna", {2}},  // in any order
        {"anna finance", {}}, // a word matching nobody's
        {"dev", {3}},         // a later word of the department
        {"nna", {}},          // the middle of a word is no match
        {"  elodie  ", {3}},  // blanks around
        {"durand-x", {}},     // every typed part must match
        {"mueller", {}},      // only the inactive host has it
    };
    for (const auto& c : cases) {
        QList<qint32> ids;
        // Only the ids are compared, so a failure shows which hosts came back. The quoted input in
        // the message makes blanks visible, as in "  elodie  ".
        for (const db::Host& h : matcher.match(QString::fromUtf8(c.typed)))
            ids << h.id;
        EXPECT_EQ(ids, c.found) << '"' << c.typed << '"';
    }
    // The second argument caps the result: an empty query offers the four active hosts, cut here
    // to two.
    EXPECT_EQ(matcher.match(QString(), 2).size(), 2); // the limit
}

// ---- The host file

TEST(HostCsv, KeepsGoodRowsAndSaysWhyEachBadRowWasSkipped) {
    const QByteArray file =
        "Department,Last Name,first-name,E-Mail,Phone,Room\r\n"            // line 1
        "Finance,Müller,Jürgen,j.mueller@example.test,+49 30 1234,12\r\n"  // 2 good
        "Sales,Svensson,Anna,,,\r\n"                                       // 3 good, no e-mail
        "Sales,,Nobody,nobody@example.test,,\r\n"                          // 4 no last name
        "Sales,Extra,Fields,e@example.test,1,2,3\r\n"                      // 5 too many fields
        "Sales,Bad,Mail,not-an-address,,\r\n"                              // 6 not an address
        "Finance,Twice,Again,J.Mueller@example.test,,\r\n"                 // 7 same e-mail
        "\"Research, Development\",\"Du \"\"Dudu\"\" Rand\",Élodie,,,\r\n" // 8 good, quoted
        "Sales," +
        QByteArray(51, 'x') +
        ",Long,,,\r\n"                      // 9 too long
        "\r\n"                              // 10 blank: ignored
        "Legal,Short,Row\r\n"               // 11 fewer fields: ok
        "\"Legal\nTeam\",Multi,Line,,,\r\n" // 12-13 good
        "Legal,Open,\"quote,,,\r\n";        // 14 never closed
    hosts::CsvHosts read;
    // The read as a whole succeeds despite the bad rows; each bad row goes to skipped instead of
    // becoming the call's error.
    ASSERT_FALSE(hosts::ReadHostsCsv(file, &read).isError());
    // There is no byte-order mark, but the bytes are valid UTF-8, so that is the encoding
    // reported.
    EXPECT_EQ(read.encoding, QStringLiteral("UTF-8"));
    QStringList names;
    // Fields are joined with '|' so one comparison checks every field of every host; the Room
    // column is read but not compared.
    for (const db::Host& h : read.hosts)
        names << h.firstName + QLatin1Char('|') + h.lastName + QLatin1Char('|') + h.department +
                     QLatin1Char('|') + h.eMail + QLatin1Char('|') + h.phone;
    // Hosts keep file order. Doubled quotes in "Du ""Dudu"" Rand" become single quotes, and the
    // comma in "Research, Development" stays inside the field. Row 11 maps Row to the first name
    // and Legal to the department.
    EXPECT_EQ(names, (QStringList{
                         QStringLiteral("Jürgen|Müller|Finance|j.mueller@example.test|+49 30 1234"),
                         QStringLiteral("Anna|Svensson|Sales||"),
                         QStringLiteral("Élodie|Du \"Dudu\" Rand|Research, Development||"),
                         QStringLiteral("Row|Short|Legal||"),
                         QStringLiteral("Line|Multi|Legal\nTeam||"),
                     }));
    // lines runs parallel to hosts and gives the file line where each kept row starts, so the row
    // spanning 12 and 13 is reported as 12.
    EXPECT_EQ(read.lines, (QList<int>{2, 3, 8, 11, 12}));
    QStringList skipped;
    for (const hosts::SkippedRow& row : read.skipped)
        skipped << QStringLiteral("%1: %2").arg(row.line).arg(row.reason);
    EXPECT_EQ(skipped, (QStringList{
                           QStringLiteral("4: no last name"),
                           QStringLiteral("5: 7 fields where the header names 6"),
                           QStringLiteral("6: \"not-an-address\" is not an e-mail address"),
                           QStringLiteral("7: the e-mail address J.Mueller@example.test is on an "
                                          "earlier row"),
                           QStringLiteral("9: LastName is longer than 50 characters"),
                           QStringLiteral("14: a quoted field is not closed"),
                       }));
}

TEST(HostCsv, DetectsTheEncodingAndTheSeparator) {
    // Cases cover a semicolon separator, a byte-order mark with a quoted comma, and bytes that are
    // not valid UTF-8 and are read as Latin-1. The last case has a single column with lone CR line
    // ends, which leaves the department empty.
    const struct {
        QByteArray bytes;
        const char* encoding;
        const char* lastName;
        const char* department;
    } cases[] = {
        {"LastName;FirstName;Department\nMüller;Jürgen;Finance\n", "UTF-8", "Müller", "Finance"},
        {"\xEF\xBB\xBFSurname,Department\nMüller,\"Einkauf, Süd\"\n", "UTF-8", "Müller",
         "Einkauf, Süd"},
        {"LastName;Department\nM\xFCller;Gesch\xE4"
         "ftsf\xFChrung\n",
         "Latin-1", "Müller", "Geschäftsführung"},
        {"LastName\rM\xFCller\r", "Latin-1", "Müller", ""},
    };
    // Each case must give exactly one host; the ASSERT in the loop stops the test at the first
    // case that gives another count.
    for (const auto& c : cases) {
        hosts::CsvHosts read;
        ASSERT_FALSE(hosts::ReadHostsCsv(c.bytes, &read).isError()) << c.bytes.constData();
        EXPECT_EQ(read.encoding, QLatin1String(c.encoding));
        ASSERT_EQ(read.hosts.size(), 1) << c.bytes.constData();
        EXPECT_EQ(read.hosts[0].lastName, QString::fromUtf8(c.lastName));
        EXPECT_EQ(read.hosts[0].department, QString::fromUtf8(c.department));
    }
}

TEST(HostCsv, AFileWithoutALastNameColumnIsRefusedWhole) {
    // The three inputs are empty bytes, a bare "Name" column and "First Name" with "Mail". None
    // has a column taken for the last name, so each is refused.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Name,Department\nAnn,Sales\n"),
                                    QByteArray("First Name,Mail\nAnn,ann@example.test\n")}) {
        hosts::CsvHosts read;
        const StationError error = hosts::ReadHostsCsv(bytes, &read);
        EXPECT_TRUE(error.isError()) << bytes.constData();
        // A refused file stores no host, not even a well-formed row such as "Ann,Sales".
        EXPECT_TRUE(read.hosts.isEmpty());
    }
}

// ---- The database

class HostDirectoryTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The tables of the schema's upgrade, which one person's search reads.
        ASSERT_FALSE(db::RunSQL(db::Dialect().createPredefinedListTable()).isError());
        ASSERT_FALSE(db::RunSQL(db::Dialect().createSettingsTable()).isError());
    }
    // id starts at 0, so a failed add that leaves it unset returns 0. EXPECT lets the test go on
    // and fail later on that id.
    static qint32 add(db::Host h) {
        qint32 id = 0;
        EXPECT_FALSE(db::AddHost(h, &id).isError());
        return id;
    }
    // Names come in the order ListHosts returns them, as "First Last" from displayName.
    static QStringList listed(bool activeOnly) {
        QList<db::Host> all;
        EXPECT_FALSE(db::ListHosts(activeOnly, &all).isError());
        QStringList names;
        for (const db::Host& h : all)
            names << h.displayName();
        return names;
    }
    // The visit is logged in at 09:00 and closed at 10:00 of the given day, all inside one
    // transaction. The lambda returns the first error it meets, so no later step runs after a
    // failure.
    qint32 closedVisit(const QString& name, const char* day, qint32 hostId) {
        db::NewVisit visit;
        visit.name = name;
        visit.badgeName = QStringLiteral("Visitor");
        // The day and time are joined into one text for at(), for example "2026-03-01 09:00:00".
        visit.logInTime = at(QByteArray(QByteArray(day) + " 09:00:00").constData());
        qint32 id = 0;
        EXPECT_FALSE(db::RunInTransaction([&]() -> StationError {
                         const db::AddedVisit added = db::AddVisit(visit);
                         if (added.error.isError())
                             return added.error;
                         id = added.id;
                         // A hostId of 0 adds no link, which gives a visit without a host.
                         if (hostId > 0) {
                             if (StationError e = db::LinkVisitHost(id, hostId); e.isError())
                                 return e;
                         }
                         return db::CloseVisit(
                             id, at(QByteArray(QByteArray(day) + " 10:00:00").constData()));
                     }).isError());
        return id;
    }
    int links() {
        // Counts the links of all visits, so a test can see which links remain after a purge or an
        // erasure.
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM VisitHosts")).value(0).toInt();
    }
    QString importFile(const QByteArray& bytes) {
        // The file is removed first so it holds only the bytes given here, even when a test
        // imports several times.
        const QString path = root() + QStringLiteral("/hosts.csv");
        QFile::remove(path);
        writeFile(path, bytes);
        return path;
    }
};

TEST_F(HostDirectoryTest, HostsAreListedByNameAndMadeInactiveNotDeleted) {
    // Hosts are added out of order, and the listing sorts them by last name then first name: Al
    // Berg, Åsa Berg, Zoe Zed. Al's empty department is accepted.
    const qint32 zed = add(host("Zoe", "Zed", "Sales", "zoe@example.test"));
    add(host("Åsa", "Berg", "Finance"));
    add(host("Al", "Berg", ""));
    EXPECT_EQ(listed(true), (QStringList{QStringLiteral("Al Berg"), QStringLiteral("Åsa Berg"),
                                         QStringLiteral("Zoe Zed")}));
    // Deactivating hides Zoe from the active list, yet all three hosts remain in the full list.
    ASSERT_FALSE(db::SetHostActive(zed, false).isError());
    EXPECT_EQ(listed(true), (QStringList{QStringLiteral("Al Berg"), QStringLiteral("Åsa Berg")}));
    EXPECT_EQ(listed(false).size(), 3);

    std::optional<db::Host> found;
    // FindHost also returns an inactive host, with its active flag false.
    ASSERT_FALSE(db::FindHost(zed, &found).isError());
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->active);
    found->phone = QStringLiteral("+1 555 0100");
    found->active = true;
    // One UpdateHost stores both the new phone and the return to active.
    ASSERT_FALSE(db::UpdateHost(*found).isError());
    qint32 byMail = 0;
    ASSERT_FALSE(db::FindHostByEMail(QStringLiteral("ZOE@example.test"), &byMail).isError());
    EXPECT_EQ(byMail, zed);

    // An unknown id is an error for both SetHostActive and UpdateHost, not a change of no rows
    // that passes silently.
    EXPECT_TRUE(db::SetHostActive(9999, false).isError());
    db::Host missing = *found;
    missing.id = 9999;
    EXPECT_TRUE(db::UpdateHost(missing).isError());
    db::Host tooLong = host("A", "B", "C");
    // The name limit is enforced by AddHost itself, not only by the file reader: one character
    // over kHostNameSize is refused.
    tooLong.lastName = QString(db::kHostNameSize + 1, QLatin1Char('x'));
    qint32 id = 0;
    EXPECT_TRUE(db::AddHost(tooLong, &id).isError());
}

TEST_F(HostDirectoryTest, AVisitKeepsItsHostAndTheLinkGoesWithTheVisit) {
    const qint32 anna = add(host("Anna", "Svensson", "Sales", "anna@example.test"));
    // Two visits link Anna: one from 2026 and one from 2020. The third visit has no host, so there
    // are two links.
    const qint32 kept = closedVisit(QStringLiteral("Kept Visitor"), "2026-03-01", anna);
    const qint32 old = closedVisit(QStringLiteral("Old Visitor"), "2020-01-01", anna);
    const qint32 none = closedVisit(QStringLiteral("No Host"), "2026-03-01", 0);
    EXPECT_EQ(links(), 2);

    // An inactive host is still the visit's host.
    ASSERT_FALSE(db::SetHostActive(anna, false).isError());
    std::optional<db::VisitHost> found;
    // FindVisitHost gives the host's joined name, e-mail, department and active flag, even for an
    // inactive host.
    ASSERT_FALSE(db::FindVisitHost(kept, &found).isError());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Anna Svensson"));
    EXPECT_EQ(found->eMail, QStringLiteral("anna@example.test"));
    EXPECT_EQ(found->department, QStringLiteral("Sales"));
    EXPECT_FALSE(found->active);
    // For a visit with no link, the reused optional is reset to empty.
    ASSERT_FALSE(db::FindVisitHost(none, &found).isError());
    EXPECT_FALSE(found);

    // The purge removes the old visit, and with it its link.
    maintenance::RetentionRules rules{};
    // With a limit of 365 days, the 2020 visit is long expired on 2026-03-10, while the 2026-03-01
    // visit is nine days old and stays.
    rules[0].keepVisitsDays = 365;
    maintenance::PurgeCounts purged;
    ASSERT_FALSE(maintenance::PurgeExpired(rules, at("2026-03-10 12:00:00"), &purged).isError());
    EXPECT_EQ(purged.visits, 1);
    // Only the kept visit's link remains; the visit without a host never had one.
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT VisitID FROM VisitHosts")), QVariantList{kept});
    ASSERT_FALSE(db::FindVisitHost(old, &found).isError());
    EXPECT_FALSE(found);
}

TEST_F(HostDirectoryTest, APersonsExportNamesTheHostAndTheErasureTakesTheLink) {
    const qint32 anna = add(host("Anna", "Svensson", "Sales", "anna@example.test"));
    // Both visitors share one host, but only Ann is searched.
    const qint32 visit = closedVisit(QStringLiteral("Ann Able"), "2026-03-01", anna);
    closedVisit(QStringLiteral("Ben Other"), "2026-03-01", anna);
    maintenance::PersonRecords found;
    ASSERT_FALSE(maintenance::FindPerson(QStringLiteral("Ann Able"), {}, &found).isError());
    // Exactly one visit is found, so Ben's visit does not match Ann's search.
    ASSERT_EQ(found.visits.size(), 1);
    // The visit's host appears as the name followed by the e-mail address in angle brackets.
    EXPECT_EQ(found.visits[0].host, QStringLiteral("Anna Svensson <anna@example.test>"));

    QString exportedTo;
    // exportedTo receives the folder the export wrote under root(), which holds visits.txt.
    ASSERT_FALSE(
        maintenance::ExportPerson(found.picked(), root(), at("2026-03-10 12:00:00"), &exportedTo)
            .isError());
    // visits.txt has CRLF line ends and tab-separated fields: the header ends with the Host column
    // and Ann's row ends with the host text.
    const QStringList lines =
        QString::fromUtf8(readFile(exportedTo + QStringLiteral("/visits.txt")))
            .split(QStringLiteral("\r\n"));
    // At least a header and one row must exist before lines[0] and lines[1] are read.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tHost"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tAnna Svensson <anna@example.test>")))
        << lines[1].toStdString();

    // The erasure takes only Ann's visit link; Ben's link and the host's directory row stay.
    ASSERT_FALSE(maintenance::ErasePerson(found.picked()).isError());
    std::optional<db::VisitHost> host;
    ASSERT_FALSE(db::FindVisitHost(visit, &host).isError());
    EXPECT_FALSE(host);
    EXPECT_EQ(links(), 1); // the other visitor's stays
    EXPECT_EQ(listed(false),
              QStringList{QStringLiteral("Anna Svensson")}); // the host stays in the directory
}

TEST_F(HostDirectoryTest, TheCheckInStoresThePickedHostWithTheVisit) {
    const qint32 anna = add(host("Anna", "Svensson", "Sales", "anna@example.test"));
    LabelDataSettings settings;
    // No label is printed, so the recording printer is never needed for the outcomes checked.
    settings.PrintLabel = false;
    settings.questions[0] = {QStringLiteral("Host"), {}, false, true, true, false};
    // Question 0 is the host question, and with free text off its answer must be a host picked
    // from the list.
    settings.hostQuestion = 0;
    settings.hostFreeText = false;

    EntryValues entry;
    entry.name = QStringLiteral("Ann Able");
    entry.badgeName = QStringLiteral("Visitor");
    // The typed answer names the host, but entry.hostId is left at its default, so nothing was
    // picked.
    entry.answers = {QStringLiteral("Anna Svensson"), {}};
    entry.answerShown = {true, false};
    test::RecordingBadgePrinter printer;

    // A name typed but not picked is refused when the label type wants a host of the list.
    CheckInCommit refused(settings, &printer, {});
    // The refused run reports Invalid and writes no link.
    EXPECT_EQ(refused.run(false, entry, {}), CheckInCommit::Outcome::Invalid);
    EXPECT_EQ(refused.invalidMessage(),
              QStringLiteral("You must choose a host from the list for the Host field."));
    EXPECT_EQ(links(), 0);

    // With Anna's id picked, the run completes. The link is stored under the visit's badgeId, and
    // Labels.Field1 keeps the answer text.
    entry.hostId = anna;
    CheckInCommit commit(settings, &printer, {});
    ASSERT_EQ(commit.run(false, entry, {}), CheckInCommit::Outcome::Done);
    std::optional<db::VisitHost> found;
    ASSERT_FALSE(db::FindVisitHost(commit.badgeId(), &found).isError());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->hostId, anna);
    EXPECT_EQ(
        rawColumn(QStringLiteral("SELECT Field1 FROM Labels WHERE ID = ?"), {commit.badgeId()}),
        QVariantList{QStringLiteral("Anna Svensson")});

    // Free text where the label type allows it: stored as the answer, with no host.
    settings.hostFreeText = true;
    // Free text is now allowed and no host is picked, so the answer is stored without any link and
    // the link count stays at one.
    entry.hostId = 0;
    entry.answers[0] = QStringLiteral("Someone at the front desk");
    CheckInCommit free(settings, &printer, {});
    ASSERT_EQ(free.run(false, entry, {}), CheckInCommit::Outcome::Done);
    ASSERT_FALSE(db::FindVisitHost(free.badgeId(), &found).isError());
    EXPECT_FALSE(found);
    EXPECT_EQ(links(), 1);
}

TEST_F(HostDirectoryTest, ImportAddsThenUpdatesByEMailInOneTransaction) {
    hosts::CsvImportReport report;
    ASSERT_FALSE(hosts::ImportHostsCsv(importFile("LastName,FirstName,EMail,Department\n"
                                                  "Svensson,Anna,anna@example.test,Sales\n"
                                                  "Berg,Al,,Finance\n"
                                                  ",Nobody,,\n"),
                                       &report)
                     .isError());
    EXPECT_EQ(report.added, 2);
    EXPECT_EQ(report.updated, 0);
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_EQ(report.skipped[0].line, 4);

    qint32 anna = 0;
    ASSERT_FALSE(db::FindHostByEMail(QStringLiteral("anna@example.test"), &anna).isError());
    // Anna is deactivated before the second import, which matches her by an e-mail differing only
    // in letter case. The update changes her last name and department, and the active listing
    // shows it also makes her active again.
    ASSERT_FALSE(db::SetHostActive(anna, false).isError());
    ASSERT_FALSE(hosts::ImportHostsCsv(importFile("LastName,FirstName,EMail,Department\n"
                                                  "Svensson-Berg,Anna,ANNA@example.test,Legal\n"),
                                       &report)
                     .isError());
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(listed(true),
              (QStringList{QStringLiteral("Al Berg"), QStringLiteral("Anna Svensson-Berg")}));

    // A host the directory sync keeps is left as the directory has it.
    db::Host kept = host("Dir", "Ector", "IT", "dir@example.test");
    // A host from the LDAP source with an external id, matched here by e-mail, is skipped with a
    // reason and left as stored.
    kept.source = QLatin1String(db::kHostSourceLdap);
    kept.externalId = QStringLiteral("uid=dir,ou=people,dc=example,dc=test");
    add(kept);
    ASSERT_FALSE(
        hosts::ImportHostsCsv(importFile("LastName,EMail\nRenamed,dir@example.test\n"), &report)
            .isError());
    // The counts show only this import, so the report is reset by each import rather than added
    // to.
    EXPECT_EQ(report.added + report.updated, 0);
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_EQ(report.skipped[0].reason,
              QStringLiteral("the host dir@example.test is kept by the directory"));

    // Stopped half-way, nothing of the file is stored.
    ASSERT_TRUE(hosts::ImportHostsCsv(importFile("LastName\nOne\nTwo\nThree\n"), &report,
                                      [](qint64 done, qint64) { return done < 2; })
                    .isError());
    // The full list, inactive hosts included, is unchanged from before the stopped import.
    EXPECT_EQ(listed(false), (QStringList{QStringLiteral("Al Berg"), QStringLiteral("Dir Ector"),
                                          QStringLiteral("Anna Svensson-Berg")}));
}

TEST_F(HostDirectoryTest, ImportReadsNoLinkAndNoFolder) {
    // The paths are a symbolic link to a valid file, a folder and a missing file. Each is refused,
    // and its error names the path. Even the link's target row Able is not stored.
    const QString target = importFile("LastName\nAble\n");
    const QString link = root() + QStringLiteral("/link.csv");
    ASSERT_TRUE(QFile::link(target, link));
    hosts::CsvImportReport report;
    for (const QString& path : QStringList{link, root(), root() + QStringLiteral("/missing.csv")}) {
        const StationError error = hosts::ImportHostsCsv(path, &report);
        EXPECT_TRUE(error.isError()) << path.toStdString();
        EXPECT_TRUE(error.description.contains(path)) << error.description.toStdString();
    }
    EXPECT_TRUE(listed(false).isEmpty());
}

} // namespace
} // namespace zelkora
