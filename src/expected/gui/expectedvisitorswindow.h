#pragma once

#include "db/expectedvisits.h"
#include "expected/expectedreport.h"
#include "util/error.h"

#include <QDialog>
#include <QList>

class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zelkora {

// The desk's window of expected visitors "frmExpectedVisitors", open to every receptionist (no
// password): today's and upcoming visits to add, edit, cancel, import from CSV or a calendar
// file and invite; the day's view of who has not arrived yet (a no-show once the window has
// ended, by the station's clock); and the report of expected, arrived and no-shows by day and
// host with its preview, print and export.
class ExpectedVisitorsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ExpectedVisitorsWindow(QWidget* parent = nullptr);

    // Reads the lists again; an error is returned for the caller to report.
    StationError refresh();

    // The visits listed (today's and upcoming) and the day's view, for tests and support.
    const QList<db::ExpectedVisit>& listed() const { return m_listed; }
    const QList<db::ExpectedVisit>& awaited() const { return m_awaited; }
    QTableWidget* visitTable() const { return m_table; }
    QTableWidget* dayTable() const { return m_day; }

    // The buttons' work on the selected visit, or on a file chosen by the caller.
    void addVisit();
    void editVisit();
    // Queues the invitation of a newly added visit that has an e-mail address.
    void invite(const db::ExpectedVisit& visit);
    // The directory's host whose address the visit names, when the desk typed the host.
    void linkDirectoryHost(db::ExpectedVisit* visit);
    void cancelVisit();
    void importFile(const QString& path, bool calendar);
    void saveInvitation(const QString& folder);

private:
    void chooseImport(bool calendar);
    void chooseInvitationFolder();
    // The report's lines for the chosen days; false (the desk told) when they cannot be read.
    bool readReport(QList<expected::ExpectedReportLine>* lines);
    void viewReport();
    void exportReport();
    const db::ExpectedVisit* selected() const;
    void fillTables();

    QList<db::ExpectedVisit> m_listed;
    QList<db::ExpectedVisit> m_awaited;
    QStringList m_titles;
    QTabWidget* m_tabs;
    QTableWidget* m_table;
    QTableWidget* m_day;
    QDateEdit* m_reportFrom;
    QDateEdit* m_reportTo;
};

// The window over `owner`, shown modally until it closes; a list that cannot be read is
// returned without the window being shown.
StationError OpenExpectedVisitors(QWidget* owner);

} // namespace zelkora
