#include "util/job.h"

#include <QMutexLocker>
#include <exception>

namespace zelkora {

void JobControl::progress(qint64 done, qint64 total) {
    m_done = done;
    m_total = total;
    // One report in flight at a time: the job's thread reads the newest values when it gets to
    // it. Sequentially consistent, so a value stored while a report is in flight is either read
    // by that report or posts the next one.
    if (!m_progressPosted.exchange(true))
        QMetaObject::invokeMethod(m_job, &Job::postProgress, Qt::QueuedConnection);
}

void JobControl::progress(qint64 done, qint64 total, const QString& text) {
    {
        QMutexLocker lock(&m_textMutex);
        m_text = text;
    }
    progress(done, total);
}

Job::Job(QObject* parent)
    : QObject(parent) {}

Job::~Job() {
    if (m_worker.joinable()) {
        cancel();
        m_worker.join();
    }
}

void Job::run(std::function<void(JobControl&)> work, std::function<void()> deliver) {
    Q_ASSERT(!m_running && !m_worker.joinable());
    m_running = true;
    m_deliver = std::move(deliver);
    m_worker = std::thread([this, work = std::move(work)]() mutable {
        try {
            work(m_control);
        } catch (const std::exception& e) {
            m_workerFailure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            m_workerFailure = QStringLiteral("The work failed.");
        }
        // Queued after the last progress report; the thread's own clean-up (its database
        // connection) runs after this, and workEnded() waits for it.
        QMetaObject::invokeMethod(this, &Job::workEnded, Qt::QueuedConnection);
    });
}

void Job::cancel() {
    m_control.m_cancelled = true;
}

void Job::postProgress() {
    m_control.m_progressPosted = false;
    if (!m_running)
        return;
    QString text;
    {
        QMutexLocker lock(&m_control.m_textMutex);
        text = m_control.m_text;
    }
    Q_EMIT progressed(m_control.m_done, m_control.m_total, text);
}

void Job::workEnded() {
    m_worker.join();
    const std::function<void()> deliver = std::exchange(m_deliver, {});
    if (m_workerFailure.isEmpty())
        deliver();
    else
        m_failure = StationError{kErrFailed, m_workerFailure, QStringLiteral("Job")};
    m_running = false;
    Q_EMIT finished();
}

void RunJobOnce(QObject* owner, std::function<StationError(JobControl&)> work,
                std::function<void(StationError)> done) {
    auto* job = new Job(owner);
    auto delivered = std::make_shared<bool>(false);
    QObject::connect(job, &Job::finished, job, [job, delivered, done] {
        if (!*delivered) // the work ended with an exception
            done(job->failure());
        job->deleteLater();
    });
    job->start(std::move(work), [delivered, done](StationError error) {
        *delivered = true;
        done(std::move(error));
    });
}

} // namespace zelkora
