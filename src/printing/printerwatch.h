#pragma once

// PrinterWatch: keeps the health of the label types' queues current for the desk, asking the
// scheduler on a worker thread so that a slow or absent scheduler never freezes a window.

#include "printing/printerhealth.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

namespace zelkora {
class Job;
}

namespace zelkora::printing {

class PrinterWatch final : public QObject {
    Q_OBJECT
public:
    // The queues of one label type.
    struct Queues {
        QString printer;    // empty: the default queue
        QString fallback;   // empty: none
        bool prints = true; // false for a label type that prints nothing: it is not asked about
    };

    explicit PrinterWatch(HealthReader read, QObject* parent = nullptr);
    ~PrinterWatch() override;

    // The label types to watch, by label index; the last answers are dropped.
    void setQueues(QList<Queues> queues);
    // Asks every `intervalMs` from now on, and once at once.
    void start(int intervalMs = 30000);
    // Asks now unless a round is under way; updated() follows.
    void poll();

    // Where label type `index`'s badge goes as last read; nullopt before the first answer and
    // for label types that print nothing.
    std::optional<BadgeQueue> status(int index) const;

Q_SIGNALS:
    // A round of answers arrived.
    void updated();

private:
    HealthReader m_read;
    QList<Queues> m_queues;
    QList<std::optional<BadgeQueue>> m_status;
    QTimer m_timer;
    Job* m_job = nullptr;
    quint64 m_generation = 0;
};

} // namespace zelkora::printing
