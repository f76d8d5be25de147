/*
 * Builds the "Database" group: seven fields naming a PostgreSQL server and a Test connection
 * button, filled from the settings store when constructed. load() reads each key, falling back to
 * SettingFallback's value. save() writes the trimmed field texts in one SaveSettings call; the
 * password is added only after the person typed into its box, so the stored one is not replaced by
 * the dots load() put there. testConnection() builds a db::ServerConfig from the fields as they
 * stand, saved or not, and runs "SELECT 1" on a worker under a wait cursor, then reports the
 * server version or the error.
 */
#include "settings/gui/databasegroup.h"

#include "db/accessdatabase.h"
#include "db/databasesettings.h"
#include "db/pgengine.h"
#include "foundation/message.h"
#include "settings/settingdescriptors.h"
#include "settings/settingsstore.h"
#include "util/gui/jobprogress.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zelkora {

namespace {

// A line edit under `parent` with the given objectName, the name other code uses to find it.
QLineEdit* line(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The stored text of `key`, or SettingFallback's value for that key when none is stored.
QString stored(const char* key) {
    const QString name = QLatin1String(key);
    return GetSetting(name, SettingFallback(name));
}

} // namespace

// The members are initialised in their declared order, which is also the order the fields are
// created in; load() runs last so every field and connection exists before values are put in.
DatabaseGroup::DatabaseGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Database"), parent)
    , m_host(line(this, "txtDatabaseHost"))
    , m_port(line(this, "txtDatabasePort"))
    , m_database(line(this, "txtDatabaseName"))
    , m_user(line(this, "txtDatabaseUser"))
    , m_password(line(this, "txtDatabasePassword"))
    , m_tls(new QComboBox(this))
    , m_caFile(line(this, "txtDatabaseCAFile"))
    , m_test(new QPushButton(QStringLiteral("Test connection"), this)) {
    setObjectName(QStringLiteral("fraDatabase"));
    m_host->setPlaceholderText(
        QStringLiteral("none: this station's own file; a primary and its standbys: db1,db2"));
    // One port, or one for each of several hosts (a primary and its standbys).
    m_port->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,5}( *, *[0-9]{1,5})*")), m_port));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("none: ~/.pgpass or the server's sign-in"));
    m_caFile->setPlaceholderText(QStringLiteral("none: encrypted, certificate not checked"));
    m_tls->setObjectName(QStringLiteral("cmbDatabaseTLS"));
    // The TLS list takes its entries from settingchoices::kTlsMode, so load() can only show a
    // stored mode that is one of them.
    m_tls->addItems(ChoiceTexts(settingchoices::kTlsMode));
    m_test->setObjectName(QStringLiteral("cmdTestConnection"));
    m_test->setAccessibleName(QStringLiteral("Test connection"));
    auto* form = new QFormLayout(this);
    // Each caption gives both the form label ("Port:") and the accessible name ("Database Port").
    const std::pair<const char*, QWidget*> rows[] = {
        {"Server", m_host},       {"Port", m_port}, {"Database", m_database}, {"User", m_user},
        {"Password", m_password}, {"TLS", m_tls},   {"CA file", m_caFile}};
    for (const auto& [caption, field] : rows) {
        field->setAccessibleName(QStringLiteral("Database ") + QLatin1String(caption));
        form->addRow(QLatin1String(caption) + QLatin1Char(':'), field);
    }
    form->addRow(m_test);
    // textEdited fires only for the person's typing, not for setText() in load(), so the flag
    // marks a password the person actually changed.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_test, &QPushButton::clicked, this, &DatabaseGroup::testConnection);
    load();
}

// Puts the stored values back into the fields, discarding what was typed since the last load.
void DatabaseGroup::load() {
    m_host->setText(stored("DatabaseHost"));
    m_port->setText(stored("DatabasePort"));
    m_database->setText(stored("DatabaseName"));
    m_user->setText(stored("DatabaseUser"));
    // The password is shown only as dots, and only when one is stored.
    m_password->setText(GetSetting(QStringLiteral("DatabasePassword")));
    // Cleared after the setText above, so an edit made before a reload no longer counts.
    m_passwordEdited = false;
    // findText gives -1 for a stored mode that is not in the list; "require" is shown then, and if
    // that is missing too, -1 leaves no entry chosen.
    const int tls = m_tls->findText(stored("DatabaseTLS"));
    m_tls->setCurrentIndex(tls < 0 ? m_tls->findText(QStringLiteral("require")) : tls);
    m_caFile->setText(stored("DatabaseCAFile"));
}

// Every text except the password is trimmed; the TLS entry is stored as the list's text. The
// result is SaveSettings' own, with `error` filled by it.
bool DatabaseGroup::save(QString* error) {
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("DatabaseHost"), m_host->text().trimmed()},
        {QStringLiteral("DatabasePort"), m_port->text().trimmed()},
        {QStringLiteral("DatabaseName"), m_database->text().trimmed()},
        {QStringLiteral("DatabaseUser"), m_user->text().trimmed()},
        {QStringLiteral("DatabaseTLS"), m_tls->currentText()},
        {QStringLiteral("DatabaseCAFile"), m_caFile->text().trimmed()},
    };
    // Without an edit DatabasePassword is left out of the write, so the stored password stays as
    // it was.
    if (m_passwordEdited)
        values.append({QStringLiteral("DatabasePassword"), m_password->text()});
    return SaveSettings(values, error);
}

// Tests what the fields say now, not the saved settings; only an unedited password is read again
// from the store.
void DatabaseGroup::testConnection() {
    db::ServerConfig config;
    config.host = m_host->text().trimmed();
    // With no server named there is nothing to connect to, so the person is told and no job runs.
    if (!config.isServer()) {
        ShowMessage(QStringLiteral("No server is named: this station keeps its visits in its own "
                                   "database file."),
                    MsgOk | MsgInformation, {}, true);
        return;
    }
    // setPorts gets the raw text, which the validator limits to one port or a comma-separated list
    // such as "5432, 5433".
    config.setPorts(m_port->text());
    config.database = m_database->text().trimmed();
    config.user = m_user->text().trimmed();
    const QString password =
        m_passwordEdited ? m_password->text() : GetSetting(QStringLiteral("DatabasePassword"));
    // An empty password is handed on as a null QString.
    config.password = password.isEmpty() ? QString() : password;
    config.caFile = m_caFile->text().trimmed();
    config.tlsMode = db::EffectiveTlsMode(m_tls->currentText(), config.caFile);
    // On a worker: a server that does not answer holds the connection up to its timeout.
    QString version;
    bool ok = false;
    // config is copied into the job; version and ok are written by the job and read only after
    // RunUnderWaitCursor returns its StationError.
    const StationError error = RunUnderWaitCursor([config, &version, &ok](JobControl&) {
        StationError failed;
        ok = db::PgAdminExecute(config, config.database, QStringLiteral("SELECT 1"), &failed,
                                &version);
        return failed;
    });
    // On success `version` holds what PgAdminExecute filled in, and describe() names the server
    // that answered.
    if (ok)
        ShowMessage(
            QStringLiteral("Connected to PostgreSQL %1 on %2.").arg(version, config.describe()),
            MsgOk | MsgInformation, {}, true);
    else
        ShowMessage(error.description, MsgOk | MsgExclamation, {}, true);
}

} // namespace zelkora
