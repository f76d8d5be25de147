#include "util/gui/jobprogress.h"

#include "util/job.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <limits>

namespace zelkora {

namespace {

// The bar's steps: a total of millions of rows still moves it smoothly.
constexpr int kSteps = 1000;

} // namespace

JobProgress::JobProgress(Job& job, QWidget* owner, qint64 threshold, qint64 expected,
                         std::function<QString(qint64 total)> label)
    : m_job(job)
    , m_owner(owner)
    , m_threshold(threshold)
    , m_label(std::move(label)) {
    connect(&m_job, &Job::progressed, this, &JobProgress::update);
    if (expected > m_threshold)
        showDialog(expected);
}

JobProgress::JobProgress(Job& job)
    : JobProgress(job, nullptr, std::numeric_limits<qint64>::max(), -1, {}) {}

StationError RunUnderWaitCursor(std::function<StationError(JobControl&)> work) {
    StationError result;
    Job job;
    JobProgress progress(job);
    job.start([work = std::move(work)](JobControl& control) { return work(control); },
              [&result](StationError done) { result = std::move(done); });
    progress.wait();
    return job.failure().isError() ? job.failure() : result;
}

JobProgress::~JobProgress() = default;

void JobProgress::showDialog(qint64 total) {
    m_total = total;
    const QString label = m_label(total);
    m_dialog =
        std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, kSteps, m_owner);
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setAccessibleName(label);
    m_dialog->setWindowTitle(QStringLiteral("Zelkora"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
    m_dialog->show();
    connect(m_dialog.get(), &QProgressDialog::canceled, &m_job, &Job::cancel);
    // The loop that holds input back ends, so that the dialog's Cancel can be pressed.
    if (m_loop)
        m_loop->quit();
}

void JobProgress::update(qint64 done, qint64 total) {
    if (!m_dialog && total > m_threshold)
        showDialog(total);
    if (!m_dialog)
        return;
    // cancel() called on the dialog emits nothing; its state tells.
    if (m_dialog->wasCanceled()) {
        m_job.cancel();
        return;
    }
    m_dialog->setValue(static_cast<int>(m_total > 0 ? qMin(done, m_total) * kSteps / m_total : 0));
}

void JobProgress::wait() {
    while (m_job.isRunning()) {
        QEventLoop loop;
        connect(&m_job, &Job::finished, &loop, &QEventLoop::quit);
        m_loop = &loop;
        loop.exec(m_dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
    }
    m_cancelled = m_job.isCancelled() || (m_dialog && m_dialog->wasCanceled());
    m_dialog.reset();
}

bool JobProgress::cancelled() const {
    return m_cancelled || m_job.isCancelled() || (m_dialog && m_dialog->wasCanceled());
}

} // namespace zelkora
