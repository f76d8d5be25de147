/*
 * Polls the health of each label type's queues in a worker Job, one round at a time, and keeps the
 * last round's answers for status(). Both the timer and direct calls go through poll(), which does
 * nothing while m_job is set. setQueues raises m_generation, so a round started before it cannot
 * overwrite the new status list.
 */
#include "printing/printerwatch.h"

#include "util/job.h"

namespace zelkora::printing {

PrinterWatch::PrinterWatch(HealthReader read, QObject* parent)
    : QObject(parent)
    , m_read(std::move(read)) {
    connect(&m_timer, &QTimer::timeout, this, &PrinterWatch::poll);
}

PrinterWatch::~PrinterWatch() = default;

void PrinterWatch::setQueues(QList<Queues> queues) {
    m_queues = std::move(queues);
    // Sized to the new list, with every entry nullopt until a round answers.
    m_status = QList<std::optional<BadgeQueue>>(m_queues.size());
    // A round asked about the old queues: its answers are dropped.
    ++m_generation;
}

void PrinterWatch::start(int intervalMs) {
    m_timer.start(intervalMs);
    poll();
}

void PrinterWatch::poll() {
    if (m_job || !m_read)
        return;
    m_job = new Job(this);
    const quint64 generation = m_generation;
    m_job->start(
        [read = m_read, queues = m_queues](JobControl&) {
            QList<std::optional<BadgeQueue>> answers;
            for (const Queues& q : queues) {
                if (q.prints)
                    answers.append(ChooseBadgeQueue(q.printer, q.fallback, read));
                else
                    answers.append(std::nullopt);
            }
            return answers;
        },
        [this, generation](QList<std::optional<BadgeQueue>> answers) {
            if (generation == m_generation) {
                m_status = std::move(answers);
                Q_EMIT updated();
            }
        });
    // Clearing m_job here is what lets the next poll() start a new round.
    connect(m_job, &Job::finished, this, [this] {
        m_job->deleteLater();
        m_job = nullptr;
    });
}

std::optional<BadgeQueue> PrinterWatch::status(int index) const {
    // value() gives nullopt for an index out of range.
    return m_status.value(index);
}

} // namespace zelkora::printing
