/*
 * Tests the visit export: how the general date writer formats stored times, then the exported text
 * file itself. The fixture adds visits through the stored procedures or raw inserts, builds one
 * March 2024 query, and hands it to ExportReport or to ExportFile. ExportFile writes rows through
 * a progress callback and commit then puts the file in place. The tests check the exact bytes, the
 * progress calls and cancelling. They also check that a failure, a cancel or an uncommitted write
 * leaves the folder without a new export or leftover files.
 */
#include "db/dbtestsupport.h"
#include "reports/criteria/reportexport.h"
#include "util/dates.h"
#include "util/job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>

namespace zelkora {
namespace {

using reports::ExportReport;

// Each hour of one day and a few other dates are checked against generalDate, so the writer and
// that function cannot drift apart. The fixed expectation pins the default form: month/day/year
// with no leading zeros and a 12-hour clock with an unpadded hour.
TEST(GeneralDateWriterTest, WritesWhatGeneralDateWrites) {
    const reports::GeneralDateWriter writer;
    QStringList stored;
    for (int hour = 0; hour < 24; ++hour)
        stored << QStringLiteral("2024-03-04 %1:05:07").arg(hour, 2, 10, QLatin1Char('0'));
    stored << QStringLiteral("1999-12-31 23:59:59") << QStringLiteral("2010-12-03 09:05:07")
           << QStringLiteral("2024-10-10 12:00:00");
    for (const QString& text : stored) {
        SCOPED_TRACE(text.toStdString());
        // Output starts with a marker so the check proves append adds after existing text rather
        // than replacing it.
        QString out = QStringLiteral(">");
        writer.append(text, out);
        EXPECT_EQ(out, QLatin1Char('>') + generalDate(db::DateFromStored(text)));
    }
    QString out;
    writer.append(QStringLiteral("2010-12-03 09:05:07"), out);
    EXPECT_EQ(out, QStringLiteral("12/3/2010 9:05:07 AM"));
    // What is no stored date is written as it is.
    out.clear();
    // Text that DateFromStored cannot read is passed through untouched instead of being written as
    // an empty or invalid date.
    writer.append(QStringLiteral("soon"), out);
    EXPECT_EQ(out, QStringLiteral("soon"));
}

// The general date form writes a midnight value as the date alone, in every locale.
TEST(GeneralDateWriterTest, MidnightIsTheDateAlone) {
    const QString midnight = QStringLiteral("2026-12-10 00:00:00");
    QString out;
    reports::GeneralDateWriter().append(midnight, out);
    EXPECT_EQ(out, QStringLiteral("12/10/2026"));
    out.clear();
    const QLocale french(QStringLiteral("fr_FR"));
    // A writer given a locale and its own date and time formats drops the time part at midnight
    // just as the default one does.
    reports::GeneralDateWriter(french, QStringLiteral("dddd d MMMM yyyy"), QStringLiteral("H'h'mm"))
        .append(midnight, out);
    EXPECT_EQ(out, french.toString(QDate(2026, 12, 10), QStringLiteral("dddd d MMMM yyyy")));
}

// A writer with a locale and formats writes the date in the date format, one space, then the time
// in the time format.
TEST(GeneralDateWriterTest, FollowsOtherLocalesFormats) {
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"C", "d MMM yyyy", "HH:mm:ss"},         {"de_DE", "dd.MM.yyyy", "HH:mm:ss"},
        {"fr_FR", "dddd d MMMM yyyy", "H'h'mm"}, {"en_GB", "ddd dd/MM/yy", "h:mm:ss ap"},
        {"en_US", "yyyy-MM-dd 'at'", "hh:mm A"},
    };
    // None of these values is exactly midnight, even the one at hour 0, so every case gets its
    // time part.
    const QStringList stored = {QStringLiteral("2024-03-04 00:05:07"),
                                QStringLiteral("2024-12-29 12:30:00"),
                                QStringLiteral("2023-07-16 23:59:59")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QLatin1String(c.locale));
        const reports::GeneralDateWriter writer(locale, QLatin1String(c.date),
                                                QLatin1String(c.time));
        for (const QString& text : stored) {
            const QDateTime when = db::DateFromStored(text);
            QString out;
            writer.append(text, out);
            EXPECT_EQ(out, locale.toString(when.date(), QLatin1String(c.date)) + QLatin1Char(' ') +
                               locale.toString(when.time(), QLatin1String(c.time)));
        }
    }
}

// Each test gets its own database from DatabaseTest and an empty export folder under the test
// root.
class ReportExportTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        folder = root() + QStringLiteral("/export");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Adds a visit through qAddLabel and returns its new ID; when out is given the visit is then
    // logged out through qLogOut, while nullptr leaves it checked in. fields fill the additional
    // info columns in order.
    qlonglong visit(const QString& badge, const QString& name, const char* in, const char* out,
                    const QVariantList& fields = {}) {
        db::ExecResult result;
        StationError e =
            db::RunSP(QStringLiteral("qAddLabel"),
                      addLabelParameters(0, badge, name, QString::fromLatin1(in), fields), &result);
        EXPECT_FALSE(e.isError()) << e;
        const qlonglong id = result.returnedId.toLongLong();
        if (out) {
            EXPECT_FALSE(
                db::RunSP(QStringLiteral("qLogOut"), logOutParameters(QString::fromLatin1(out), id))
                    .isError());
        }
        return id;
    }
    // Many short visits in one transaction.
    void manyVisits(int count) {
        // One transaction keeps thousands of inserts quick; an insert that fails is not checked,
        // but the final COMMIT is.
        ASSERT_TRUE(rawExec(QStringLiteral("BEGIN")));
        for (int i = 0; i < count; ++i)
            rawExec(QStringLiteral("INSERT INTO Labels (TypeID, BadgeName, Name, LogInTime, "
                                   "LogOutTime) VALUES (0, 'Visitor', 'Visitor %1', "
                                   "'2024-03-04 10:00:00', '2024-03-04 11:00:00')")
                        .arg(i));
        ASSERT_TRUE(rawExec(QStringLiteral("COMMIT")));
        closeRaw();
    }
    // The March 2024 range takes in visits from 3/1 through 3/31, so a visit checked in on
    // 2024-04-01 is left out.
    static reports::ReportQuery allVisits() {
        reports::ReportCriteria criteria;
        criteria.startDate = QStringLiteral("3/1/2024");
        criteria.endDate = QStringLiteral("3/31/2024");
        return reports::BuildReportQuery(criteria, reports::ExportColumns());
    }
    // Hidden entries are listed too, so a leftover temporary file from an export would make the
    // checks fail.
    QStringList folderEntries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString folder;
};

TEST_F(ReportExportTest, WritesTheFileByteForByte) {
    visit(QStringLiteral("Visitor"), QStringLiteral("Ann Smith"), "2024-03-04 09:05:07",
          "2024-03-04 10:00:00", {QStringLiteral("Acme, Inc."), QString()});
    // Still in: no check-out time, no minutes.
    visit(QStringLiteral("Visitor's Guest"), QStringLiteral("Pat O'Neil"), "2024-03-04 13:30:00",
          nullptr, {QString(), QStringLiteral("Room 4")});
    // A tab or line break in an answer would split the visit's line.
    visit(QStringLiteral("Vendor"), QStringLiteral("Zoë Ünal"), "2024-03-05 23:59:00",
          "2024-03-06 00:01:00", {QStringLiteral("two\tparts"), QStringLiteral("line\r\nbreak")});
    visit(QStringLiteral("Visitor"), QStringLiteral("Too Late"), "2024-04-01 00:00:00", nullptr);

    // Starting at -1 shows that CountReportRows really set the total.
    qint64 total = -1;
    ASSERT_FALSE(reports::CountReportRows(allVisits(), &total).isError());
    EXPECT_EQ(total, 3);
    const reports::ExportOutcome outcome = ExportReport(allVisits(), folder, total);
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.rows, 3);
    // The export always gets this one file name inside the chosen folder.
    EXPECT_EQ(outcome.path, folder + QStringLiteral("/Orv_Security.txt"));

    // Header, then one CRLF line per visit, then an empty CRLF line. An empty answer leaves two
    // tabs side by side. Tab, CR and LF inside a value each become one space, so CR LF gives two.
    // Minutes: 9:05:07 to 10:00:00 gives 55, not 54, and 23:59 to 00:01 the next day gives 2. A
    // visit still in has empty check-out and minutes.
    const QByteArray expected =
        "ID\tLabel Name\tName\tCheck In Time\tCheck Out Time\tMinutes\tAdditional Info 1\t"
        "Additional Info 2\r\n"
        "1\tVisitor\tAnn Smith\t3/4/2024 9:05:07 AM\t3/4/2024 10:00:00 AM\t55\tAcme, Inc.\t\r\n"
        "2\tVisitor's Guest\tPat O'Neil\t3/4/2024 1:30:00 PM\t\t\t\tRoom 4\r\n"
        "3\tVendor\tZo\xc3\xab \xc3\x9cnal\t3/5/2024 11:59:00 PM\t3/6/2024 12:01:00 AM\t2\t"
        "two parts\tline  break\r\n"
        "\r\n";
    EXPECT_EQ(readFile(outcome.path), expected);
    // Only the export is left; no temporary file remains beside it.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Orv_Security.txt")});
}

// Values the station itself never stores, as another program may leave them in the file: text
// that is no valid UTF-8 and bytes in a text column. The file has what their texts always were.
TEST_F(ReportExportTest, TextThatIsNoUtf8AndBytesAreWrittenAsTheirTexts) {
    // Only SQLite lets such values be stored, so the test is skipped on the server.
    ZELKORA_SQLITE_ONLY("the server refuses text that is no UTF-8");
    const qlonglong id =
        visit(QStringLiteral("Visitor"), QStringLiteral("Ann"), "2024-03-04 09:05:07", nullptr);
    ASSERT_TRUE(rawExec(QStringLiteral("UPDATE Labels SET Name = CAST(X'5A6FEB' AS TEXT), "
                                       "Field1 = X'41420943', Field2 = X'C3A9' WHERE ID = %1")
                            .arg(id)));
    closeRaw();
    const reports::ExportOutcome outcome = ExportReport(allVisits(), folder);
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    // ExportHeaderLine gives the same header a real export writes, so the expectation only spells
    // out the row.
    EXPECT_EQ(readFile(outcome.path),
              reports::ExportHeaderLine() +
                  QByteArray("1\tVisitor\tZo\xef\xbf\xbd\t3/4/2024 9:05:07 AM\t\t\tAB "
                             "C\t\xc3\xa9\r\n\r\n"));
}

// A link planted at the export's name is replaced, not written through; the file is readable
// by its user only, and a NUL inside a value does not reach it.
TEST_F(ReportExportTest, ReplacesAPlantedLinkAndKeepsTheFilePrivate) {
    // The name holds a NUL between its two parts; the expected AnnLee shows it is dropped.
    visit(QStringLiteral("Visitor"), QStringLiteral("Ann") + QChar(0) + QStringLiteral("Lee"),
          "2024-03-04 09:05:07", nullptr);
    const QString target = root() + QStringLiteral("/precious.txt");
    writeFile(target, "keep me\n");
    // A symbolic link is planted where the export will be written, pointing at another file.
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/Orv_Security.txt")));

    const reports::ExportOutcome outcome = ExportReport(allVisits(), folder);
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    // The link target keeps its old contents, so the export replaced the link rather than writing
    // through it.
    EXPECT_EQ(readFile(target), QByteArray("keep me\n"));
    const QFileInfo file(outcome.path);
    EXPECT_FALSE(file.isSymLink());
    // The current-user bits are masked out, so only owner, group and other bits are compared; the
    // export must give read and write to its owner and nothing to anyone else.
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray text = readFile(outcome.path);
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_TRUE(text.contains("\tAnnLee\t"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Orv_Security.txt")});
}

TEST_F(ReportExportTest, MidnightTimesAreWrittenAsTheDateAlone) {
    visit(QStringLiteral("Visitor"), QStringLiteral("Ann"), "2024-03-04 00:00:00",
          "2024-03-05 00:00:00");
    const reports::ExportOutcome outcome = ExportReport(allVisits(), folder);
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    // Both times are midnight, so each is written as the date alone, and a full day gives 1440
    // minutes.
    EXPECT_TRUE(readFile(outcome.path).contains("\tAnn\t3/4/2024\t3/5/2024\t1440\t"))
        << readFile(outcome.path).constData();
}

TEST_F(ReportExportTest, NoRowsGiveTheHeaderAndTheLastLineEnd) {
    // A trailing slash on the folder still gives a path with a single separator.
    const reports::ExportOutcome outcome = ExportReport(allVisits(), folder + QLatin1Char('/'));
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    EXPECT_EQ(outcome.path, folder + QStringLiteral("/Orv_Security.txt"));
    EXPECT_EQ(readFile(outcome.path), reports::ExportHeaderLine() + "\r\n");
}

TEST_F(ReportExportTest, CancelledExportLeavesNoFile) {
    manyVisits(2500);
    QList<qint64> seen;
    const reports::ExportOutcome outcome =
        ExportReport(allVisits(), folder, 2500, [&](qint64 rows, qint64 total) {
            seen << rows;
            EXPECT_EQ(total, 2500);
            return rows < 2000;
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.error.isError());
    EXPECT_EQ(seen, (QList<qint64>{1000, 2000}));
    // Nothing is left in the folder, not even a partly written file.
    EXPECT_TRUE(folderEntries().isEmpty());

    // An earlier export stays as it was.
    writeFile(folder + QStringLiteral("/Orv_Security.txt"), "earlier");
    const reports::ExportOutcome again =
        ExportReport(allVisits(), folder, -1, [](qint64, qint64) { return false; });
    EXPECT_TRUE(again.cancelled);
    EXPECT_EQ(readFile(folder + QStringLiteral("/Orv_Security.txt")), QByteArray("earlier"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Orv_Security.txt")});

    // Cancelling on the last slice still writes nothing.
    const reports::ExportOutcome last =
        ExportReport(allVisits(), folder, -1, [](qint64 rows, qint64) { return rows < 2500; });
    EXPECT_TRUE(last.cancelled);
    EXPECT_EQ(readFile(folder + QStringLiteral("/Orv_Security.txt")), QByteArray("earlier"));
}

TEST_F(ReportExportTest, FailuresLeaveNoFile) {
    manyVisits(1500);
    // A folder that does not exist.
    const reports::ExportOutcome missing =
        ExportReport(allVisits(), folder + QStringLiteral("/nowhere"));
    // A folder that does not exist gives this error number, and its description names the export
    // file.
    EXPECT_EQ(missing.error.number, 75);
    EXPECT_TRUE(missing.error.description.contains(QLatin1String("Orv_Security.txt")));

    // A statement that fails after the header was written.
    reports::ReportQuery broken = allVisits();
    // Renaming a column makes the statement fail while rows are read, after the header is already
    // written.
    broken.sql.replace(QLatin1String("Field2"), QLatin1String("NoSuchField"));
    const reports::ExportOutcome failed = ExportReport(broken, folder);
    EXPECT_TRUE(failed.error.isError());
    EXPECT_FALSE(failed.cancelled);
    // The partly written file is removed, and a failure is not reported as a cancel.
    EXPECT_TRUE(folderEntries().isEmpty());
}

// The export as the report window runs it: rows written by a job's worker on a database
// connection of its own, closed before the delivery, and the file put in place on the UI thread.
TEST_F(ReportExportTest, AJobWritesOnItsOwnConnectionAndTheFileIsPutInPlaceAfterDelivery) {
    manyVisits(1500);
    // The raw connection is closed first so the baseline list of connections holds only the
    // fixture's own.
    closeRaw();
    const QStringList before = QSqlDatabase::connectionNames();
    reports::ExportFile file(folder);
    reports::ExportOutcome outcome;
    QStringList duringWork;
    QStringList atDelivery;
    Job job;
    QSignalSpy finished(&job, &Job::finished);
    job.start(
        [&](JobControl& control) {
            reports::ExportOutcome written =
                file.write(allVisits(), 1500, [&control](qint64 rows, qint64 total) {
                    control.progress(rows, total);
                    return !control.cancelled();
                });
            duringWork = QSqlDatabase::connectionNames();
            return written;
        },
        [&](reports::ExportOutcome written) {
            atDelivery = QSqlDatabase::connectionNames();
            outcome = std::move(written);
        });
    // The job delivers on the UI thread; the test waits up to ten seconds for it to finish.
    ASSERT_TRUE(finished.wait(10000));
    // The server's connections are no Qt SQL connections.
    EXPECT_EQ(duringWork.size(), before.size() + (test::TestsOnServer() ? 0 : 1));
    EXPECT_EQ(atDelivery, before);
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    EXPECT_EQ(outcome.rows, 1500);
    // Written, not yet in place: a late cancel still leaves no export behind.
    EXPECT_FALSE(folderEntries().contains(QStringLiteral("Orv_Security.txt")));
    // commit puts the written file in place under its export name.
    outcome = file.commit(std::move(outcome));
    ASSERT_FALSE(outcome.error.isError()) << outcome.error;
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Orv_Security.txt")});
    // Header, 1500 rows and the final empty line each end in CRLF.
    EXPECT_EQ(readFile(outcome.path).count("\r\n"), 1 + 1500 + 1);
}

} // namespace
} // namespace zelkora
