#pragma once

#include "util/error.h"
#include "util/errorcodes.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace zelkora {

class Job;

// What a job's work sees, from its worker thread: whether it was asked to stop, and where its
// progress goes.
class JobControl {
public:
    // True once Job::cancel() was called; the work should stop at its next slice and leave
    // nothing half-written.
    bool cancelled() const { return m_cancelled; }
    // Tells the job's thread how far the work is (`total` -1 when unknown); reports that come
    // faster than that thread takes them are merged, the newest wins.
    void progress(qint64 done, qint64 total);
    // As progress(done, total), with the words that say where the work is (a progress dialog's
    // label); the newest text stays until another one comes.
    void progress(qint64 done, qint64 total, const QString& text);

private:
    friend class Job;
    explicit JobControl(Job* job)
        : m_job(job) {}

    Job* m_job;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_progressPosted = false;
    std::atomic<qint64> m_done = 0;
    std::atomic<qint64> m_total = -1;
    mutable QMutex m_textMutex;
    QString m_text;
};

// One piece of long work on a worker thread of its own, so that the thread that starts it (the
// UI thread) keeps painting and taking input. The worker is a fresh thread per job: the data
// layer gives it a database connection of its own on first use and closes that connection when
// the thread ends, which the job waits for before it delivers. The result is delivered on the
// job's thread, through an event, followed by finished().
class Job final : public QObject {
    Q_OBJECT
public:
    explicit Job(QObject* parent = nullptr);
    // Cancels a running job and waits for its worker; nothing is delivered then.
    ~Job() override;

    // Error number of work that ended with an exception ("Internal error").
    static constexpr long kErrFailed = zelkora::kErrFailed;

    // Runs `work(JobControl&)` on the worker thread and then `deliver(result)` on this object's
    // thread. An exception escaping `work` delivers nothing; failure() tells what it was. A job
    // is started once.
    template <typename Work, typename Deliver>
    void start(Work work, Deliver deliver);

    // Asks the work to stop; the job still ends with its delivery and finished().
    void cancel();
    bool isCancelled() const { return m_control.cancelled(); }
    // From start() until the result was delivered.
    bool isRunning() const { return m_running; }
    // Error kErrFailed with what escaped the work; no error when nothing did.
    const StationError& failure() const { return m_failure; }

Q_SIGNALS:
    // The newest progress of the work, on this object's thread; `text` is the newest the work
    // gave, empty when it gave none.
    void progressed(qint64 done, qint64 total, const QString& text);
    // The work ended and its result was delivered.
    void finished();

private:
    friend class JobControl;
    void run(std::function<void(JobControl&)> work, std::function<void()> deliver);
    void postProgress();
    void workEnded();

    JobControl m_control{this};
    std::thread m_worker;
    std::function<void()> m_deliver;
    StationError m_failure;
    QString m_workerFailure; // written by the worker, read after it has been joined
    bool m_running = false;
};

// Runs `work` once on a Job of `owner` and calls `done` on the owner's thread with its outcome,
// or with the failure of work that threw: a caller always hears back. The job deletes itself.
void RunJobOnce(QObject* owner, std::function<StationError(JobControl&)> work,
                std::function<void(StationError)> done);

template <typename Work, typename Deliver>
void Job::start(Work work, Deliver deliver) {
    using Result = std::invoke_result_t<Work&, JobControl&>;
    auto result = std::make_shared<std::optional<Result>>();
    run([work = std::move(work),
         result](JobControl& control) mutable { result->emplace(work(control)); },
        [deliver = std::move(deliver), result]() mutable {
            if (*result)
                deliver(std::move(**result));
        });
}

} // namespace zelkora
