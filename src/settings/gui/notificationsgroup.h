#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QSpinBox;

namespace zelkora {

// The "Notifications" group of the Default Settings dialog: the mail server hosts are told
// through (server, port, security, sign-in, sender) with "Send test message", the webhook and its
// format, the texts with their placeholders, whether hosts are told of check-outs and reception's
// address for overstays with those notices' texts, and per label type (by its title) whether the
// host is told, whether the photo goes with it, and the visit's expected length. Below them, the
// notices that could not be delivered.
class NotificationsGroup final : public QGroupBox {
    Q_OBJECT
public:
    explicit NotificationsGroup(QWidget* parent = nullptr);

    void load();
    // Writes the fields to the settings; false with `error` when the store cannot be written.
    bool save(QString* error);
    // Sends a test message to the sender's own address on a worker and tells the outcome.
    void sendTest();

private:
    void loadUndelivered();
    void retrySelected();

    QLineEdit* m_host;
    QLineEdit* m_port;
    QComboBox* m_security;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_sender;
    QLineEdit* m_caFile;
    QPushButton* m_test;
    QLineEdit* m_webhook;
    QComboBox* m_format;
    QLineEdit* m_subject;
    QPlainTextEdit* m_body;
    QCheckBox* m_notifyOnCheckOut;
    QLineEdit* m_checkOutSubject;
    QPlainTextEdit* m_checkOutBody;
    QLineEdit* m_reception;
    QLineEdit* m_overstaySubject;
    QPlainTextEdit* m_overstayBody;
    QList<QLabel*> m_typeTitles;
    QList<QSpinBox*> m_expectedMinutes;
    QList<QCheckBox*> m_notifyHost;
    QList<QCheckBox*> m_includePhoto;
    QLabel* m_undeliveredCaption;
    QListWidget* m_undelivered;
    QPushButton* m_retry;
    QTabWidget* m_pages;
    QWidget* m_undeliveredPage;
    bool m_passwordEdited = false;
};

} // namespace zelkora
