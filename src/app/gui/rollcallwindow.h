#pragma once

#include "reports/evacuation/rollcall.h"
#include "reports/evacuation/rollcallserver.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace zelkora {

// The desk's view of the running roll call "frmRollCall": the same state every desk and phone
// sees, read from the database once a second; the link and QR code for the phones; the drill
// flag; a double-click marks a person from the desk. The desk serves the phone page while the
// window is open. End Roll Call asks for the administrator password; when everyone is
// accounted for the roll call ends by itself. Either way the report is saved beside the
// evacuation lists.
class RollCallWindow final : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString stationName;
        QStringList titles;
        QString desk;
        RollCallServerSettings server;
        // The password gate before End Roll Call (default: CheckAdminPassword over the window).
        std::function<bool(QWidget*)> allowEnd;
    };
    RollCallWindow(const RollCall& rollCall, Options options, QWidget* parent = nullptr);
    ~RollCallWindow() override;

    // Reads the roll call again when it changed (the timer does this every second).
    void refresh();
    // Asks for the password and ends the roll call.
    void endRollCall();

    const RollCall& rollCall() const { return m_rollCall; }
    QString link() const { return m_link; }
    QString reportPath() const { return m_reportPath; }
    quint16 serverPort() const { return m_server.port(); }

Q_SIGNALS:
    // The roll call ended (here or at another desk); the report's path when this desk saved it.
    void ended(const QString& reportPath);

private:
    void display(const RollCall& rollCall);
    void finish(bool endedHere);

    RollCall m_rollCall;
    Options m_options;
    RollCallServerHost m_server;
    QString m_link;
    QString m_reportPath;
    bool m_finished = false;
    QLabel* m_counts;
    QLabel* m_linkLabel;
    QLabel* m_qr;
    QLabel* m_status;
    QCheckBox* m_drill;
    QTableWidget* m_people;
    QPushButton* m_end;
    QTimer* m_timer;
};

// Opens the roll call's window over the top window of `owner`'s family (it stays when an entry
// window over the home screen closes); a second call brings the open one forward.
RollCallWindow* ShowRollCallWindow(const RollCall& rollCall, QWidget* owner);

} // namespace zelkora
