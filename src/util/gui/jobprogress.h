#pragma once

#include "util/error.h"
#include "util/gui/hourglass.h"
#include "util/job.h"

#include <QObject>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QEventLoop;
class QProgressDialog;
class QWidget;

namespace zelkora {

// The progress dialog of a job: window-modal over `owner`, with Cancel, shown once the total
// (`expected` when known before the start, else the first total the work reports) is above
// `threshold`. `label` gives its text for that total; a text the work reports with its progress
// replaces it. Without a label there is no dialog, only the wait cursor.
struct JobProgressDialog {
    QWidget* owner = nullptr;
    qint64 threshold = std::numeric_limits<qint64>::max();
    qint64 expected = -1;
    std::function<QString(qint64 total)> label;
};

// The window side of a Job: the wait cursor while it runs and the progress dialog
// ("dlgProgress") of `dialog`. wait() returns once the job has delivered; the event loop runs
// meanwhile, as under a modal dialog, so the windows keep painting. Until the dialog shows,
// input waits for the job's end, so the window is not entered twice.
class JobProgress final : public QObject {
    Q_OBJECT
public:
    JobProgress(Job& job, JobProgressDialog dialog);
    // The wait cursor alone: work that shows no progress.
    explicit JobProgress(Job& job);
    ~JobProgress() override;

    // Runs the event loop until the job has delivered its result, then closes the dialog.
    void wait();
    // The job was cancelled: by the dialog (its button, Escape, or its cancel() slot) or
    // directly. A result delivered after a cancel may be whole or cut short.
    bool cancelled() const;

private:
    void update(qint64 done, qint64 total, const QString& text);
    void showDialog(qint64 total);
    bool dialogCancelled() const;

    Job& m_job;
    JobProgressDialog m_spec;
    cHourglass m_hourglass;
    // Made at the start, hidden until the total is known to be over the threshold, so that a
    // cancel the owner asks for before then is kept.
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_shown = false;
    qint64 m_total = 0;
    bool m_cancelled = false;
    QEventLoop* m_loop = nullptr;
};

// What work run by RunWithProgress ended with.
template <typename Result>
struct JobRun {
    std::optional<Result> result; // what the work returned; none when it threw
    StationError failure;         // Job::kErrFailed with what the work threw
    bool cancelled = false;       // Cancel was asked for; a result may still be whole
};

// Runs `work(JobControl&)` on a job and waits for it under the wait cursor and the progress
// dialog of `dialog` (none by default), the windows painting meanwhile.
template <typename Work>
auto RunWithProgress(JobProgressDialog dialog, Work work)
    -> JobRun<std::invoke_result_t<Work&, JobControl&>> {
    using Result = std::invoke_result_t<Work&, JobControl&>;
    JobRun<Result> run;
    Job job;
    JobProgress progress(job, std::move(dialog));
    job.start(std::move(work), [&run](Result result) { run.result = std::move(result); });
    progress.wait();
    run.failure = job.failure();
    run.cancelled = progress.cancelled();
    return run;
}

// The outcome of work that returns one: the work's, or its failure when it threw.
StationError OutcomeOf(const JobRun<StationError>& run);

// Runs `work` on a job under the wait cursor alone and waits for it, the windows painting
// meanwhile. Returns the work's outcome, or the job's own failure (an exception in the work).
StationError RunUnderWaitCursor(std::function<StationError(JobControl&)> work);

} // namespace zelkora
