#pragma once

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zelkora {

// The "Database" group of the Default Settings dialog: the PostgreSQL server the station shares
// with the other desks (host, port, database, user, password, TLS mode; settingtable::kDatabase),
// and "Test connection". An empty host keeps the station's own SQLite file. Saved settings take
// effect when the dialog closes.
class DatabaseGroup final : public QGroupBox {
    Q_OBJECT
public:
    explicit DatabaseGroup(QWidget* parent = nullptr);

    // Reads the settings into the fields.
    void load();
    // Writes the fields to the settings; false with `error` when the store cannot be written.
    bool save(QString* error);
    // Connects to the server the fields name and tells the person what happened.
    void testConnection();

private:
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QComboBox* m_tls;
    QLineEdit* m_caFile;
    QPushButton* m_test;
    bool m_passwordEdited = false;
};

} // namespace zelkora
