/*
 * Assembles the parts of the schema that are the same on every engine from the dialect's virtual
 * column pieces: counter, text and date columns, prerequisites, added tables and indexes, and date
 * arithmetic. Every engine therefore gets the same tables, views, indexes and seed rows. The
 * upgrade's Settings and PredefinedList tables and the summary report's select are built the same
 * way.
 */
#include "db/sqldialect.h"

namespace zelkora::db {

QStringList SqlDialect::deliveredSchema() const {
    // Column order matches the Labels entry of StationTables, which a station copy fills.
    QStringList labels{QStringLiteral("ID") + counterColumn(),
                       QStringLiteral("TypeID INTEGER"),
                       textColumn(QStringLiteral("BadgeName"), 50, false),
                       textColumn(QStringLiteral("Name"), 50, false),
                       dateColumn(QStringLiteral("LogInTime")),
                       dateColumn(QStringLiteral("LogOutTime"))};
    // Ten text columns of at most 50 characters, named as they stand, including "Fiedl3".
    for (const char* field : {"Field1", "Field2", "Fiedl3", "Field4", "Field5", "Field6", "Field7",
                              "Field8", "Field9", "Field10"})
        labels << textColumn(QLatin1String(field), 50, false);

    // Engine prerequisites come first, because the tables below may depend on them.
    QStringList statements = schemaPrerequisites();
    statements << QStringLiteral("CREATE TABLE Labels (") + labels.join(QStringLiteral(", ")) +
                      QLatin1Char(')')
               << QStringLiteral("CREATE TABLE LabelTypes (ID") + counterColumn() +
                      QStringLiteral(", ") + textColumn(QStringLiteral("Description"), 50, false) +
                      QLatin1Char(')')
               // Reports and the check-out list select by check-in time; the card swipe and the
               // automatic logout look only at open visits.
               << QStringLiteral("CREATE INDEX Labels_LogInTime ON Labels (LogInTime)")
               << QStringLiteral("CREATE INDEX Labels_OpenByCard ON Labels (Field4, LogInTime) "
                                 "WHERE LogOutTime IS NULL")
               << QStringLiteral("CREATE INDEX Labels_OpenByType ON Labels (TypeID, LogInTime) "
                                 "WHERE LogOutTime IS NULL")
               << QStringLiteral("CREATE VIEW qButtons AS SELECT LabelTypes.Description AS "
                                 "\"LabelTypes.Description\" FROM LabelTypes ORDER BY "
                                 "LabelTypes.ID")
               << QStringLiteral("CREATE VIEW qGetLastLabelID AS SELECT Labels.ID FROM Labels "
                                 "ORDER BY Labels.ID DESC LIMIT 1")
               << QStringLiteral("CREATE VIEW qLabelSummaryReport AS ") +
                      labelSummaryReportSelect();
    // A fresh database already has the tables and indexes added after version 1, so the start-up
    // check finds nothing to add.
    for (const AddedIndex& table : addedTables())
        statements << table.create;
    for (const AddedIndex& index : addedIndexes())
        statements << index.create;
    // Seeds the seven default label types. qButtons orders by ID, so this insertion order becomes
    // the order of the buttons.
    for (const char* title :
         {"Visitor", "Contractor", "Vendor", "Employee", "Delivery", "Interview", "Guest"})
        statements << QStringLiteral("INSERT INTO LabelTypes (Description) VALUES ('%1')")
                          .arg(QLatin1String(title));
    return statements;
}

QString SqlDialect::createSettingsTable() const {
    // IF NOT EXISTS lets the upgrade run on a database that already has the table. Description is
    // required and limited to 50 characters; Value allows 255 and may be null.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS Settings (SettingID") + counterColumn() +
           QStringLiteral(", ") + textColumn(QStringLiteral("Description"), 50, true) +
           QStringLiteral(", ") + textColumn(QStringLiteral("Value"), 255, false) +
           QLatin1Char(')');
}

QString SqlDialect::createPredefinedListTable() const {
    // The names are required and limited to 30 characters. RFCardID is optional and limited to 15.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS PredefinedList (PredListID") +
           counterColumn() + QStringLiteral(", ") +
           textColumn(QStringLiteral("FirstName"), 30, true) + QStringLiteral(", ") +
           textColumn(QStringLiteral("LastName"), 30, true) +
           QStringLiteral(", LabelTypeID integer, ") +
           textColumn(QStringLiteral("RFCardID"), 15, false) + QLatin1Char(')');
}

QString SqlDialect::labelSummaryReportSelect() const {
    // Every Labels column except TypeID, followed by the minutes between check-in and check-out,
    // which are null while a visit is still open.
    return QStringLiteral("SELECT Labels.ID, Labels.BadgeName, Labels.Name, Labels.LogInTime, "
                          "Labels.LogOutTime, Labels.Field1, Labels.Field2, Labels.Fiedl3, "
                          "Labels.Field4, Labels.Field5, Labels.Field6, Labels.Field7, "
                          "Labels.Field8, Labels.Field9, Labels.Field10, ") +
           minutesBetween(QStringLiteral("Labels.LogInTime"), QStringLiteral("Labels.LogOutTime")) +
           QStringLiteral(" AS Minutes FROM Labels ORDER BY Labels.ID");
}

} // namespace zelkora::db
