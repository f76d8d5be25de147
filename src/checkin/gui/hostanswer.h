#pragma once

#include "db/hosts.h"
#include "hosts/hostmatcher.h"

#include <QObject>

class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace zelkora {

// Turns an answer box into the type-ahead of the host directory: as the desk types, the active
// hosts found by name or department are listed under the box; picking one puts the host's name in
// the box and keeps the host's key. Typing again forgets the pick.
class HostAnswer final : public QObject {
    Q_OBJECT
public:
    // Owned by `box`, and goes with it (its list too).
    HostAnswer(QLineEdit* box, const QList<db::Host>& hosts);

    // The picked host's key while the box still holds its name; 0 otherwise.
    qint32 hostId() const;
    // Picks the host as the list would (for the window's tests and a pre-filled form).
    void pick(const db::Host& host);

private:
    void typed(const QString& text);
    void pickNamed(qint32 id, const QString& name);

    QLineEdit* m_box;
    hosts::HostMatcher m_matcher;
    QStandardItemModel* m_model;
    QCompleter* m_completer;
    qint32 m_hostId = 0;
    QString m_pickedName;
};

} // namespace zelkora
