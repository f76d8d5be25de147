#pragma once

#include "util/error.h"
#include "util/gui/hourglass.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QEventLoop;
class QProgressDialog;
class QWidget;

namespace zelkora {

class Job;
class JobControl;

// The window side of a Job: the wait cursor while it runs and, for work over a threshold, a
// window-modal progress dialog ("dlgProgress") with Cancel over `owner`. wait() returns once the
// job has delivered; the event loop runs meanwhile, as under a modal dialog, so the windows keep
// painting. Until the dialog shows, input waits for the job's end, so the window is not entered
// twice.
class JobProgress final : public QObject {
    Q_OBJECT
public:
    // `label` gives the dialog's text for a total. The dialog shows once the total (`expected`
    // when known before the start, else the first total the work reports) is above `threshold`.
    JobProgress(Job& job, QWidget* owner, qint64 threshold, qint64 expected,
                std::function<QString(qint64 total)> label);
    // The wait cursor alone: work that shows no progress.
    explicit JobProgress(Job& job);
    ~JobProgress() override;

    // Runs the event loop until the job has delivered its result, then closes the dialog.
    void wait();
    // The job was cancelled: by the dialog (its button, Escape, or its cancel() slot) or
    // directly. A result delivered after a cancel is to be dropped.
    bool cancelled() const;

private:
    void update(qint64 done, qint64 total);
    void showDialog(qint64 total);

    Job& m_job;
    QWidget* m_owner;
    qint64 m_threshold;
    std::function<QString(qint64)> m_label;
    cHourglass m_hourglass;
    std::unique_ptr<QProgressDialog> m_dialog;
    qint64 m_total = 0;
    bool m_cancelled = false;
    QEventLoop* m_loop = nullptr;
};

// Runs `work` on a job under the wait cursor alone and waits for it, the windows painting
// meanwhile. Returns the work's outcome, or the job's own failure (an exception in the work).
StationError RunUnderWaitCursor(std::function<StationError(JobControl&)> work);

} // namespace zelkora
