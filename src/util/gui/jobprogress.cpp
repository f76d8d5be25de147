#include "util/gui/jobprogress.h"

#include "util/job.h"

#include <QEventLoop>
#include <QProgressDialog>

namespace zelkora {

namespace {

// The bar's steps: a total of millions of rows still moves it smoothly.
constexpr int kSteps = 1000;

} // namespace

JobProgress::JobProgress(Job& job, JobProgressDialog dialog)
    : m_job(job)
    , m_spec(std::move(dialog)) {
    connect(&m_job, &Job::progressed, this, &JobProgress::update);
    if (!m_spec.label)
        return;
    m_dialog = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, kSteps,
                                                 m_spec.owner);
    // A new dialog shows itself after a while; this one shows when its total is known.
    m_dialog->reset();
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Zelkora"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    connect(m_dialog.get(), &QProgressDialog::canceled, &m_job, &Job::cancel);
    if (m_spec.expected > m_spec.threshold)
        showDialog(m_spec.expected);
}

JobProgress::JobProgress(Job& job)
    : JobProgress(job, JobProgressDialog{}) {}

JobProgress::~JobProgress() = default;

StationError OutcomeOf(const JobRun<StationError>& run) {
    if (run.failure.isError() || !run.result)
        return run.failure;
    return *run.result;
}

StationError RunUnderWaitCursor(std::function<StationError(JobControl&)> work) {
    return OutcomeOf(RunWithProgress({}, std::move(work)));
}

void JobProgress::showDialog(qint64 total) {
    m_total = total;
    m_shown = true;
    const QString label = m_spec.label(total);
    m_dialog->setLabelText(label);
    m_dialog->setAccessibleName(label);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
    m_dialog->show();
    // The loop that holds input back ends, so that the dialog's Cancel can be pressed.
    if (m_loop)
        m_loop->quit();
}

bool JobProgress::dialogCancelled() const {
    // cancel() called on the dialog emits nothing; its state tells.
    return m_dialog && m_dialog->wasCanceled();
}

void JobProgress::update(qint64 done, qint64 total, const QString& text) {
    if (!m_dialog)
        return;
    if (dialogCancelled()) {
        m_job.cancel();
        return;
    }
    if (!m_shown && total > m_spec.threshold)
        showDialog(total);
    if (!m_shown)
        return;
    if (!text.isEmpty() && text != m_dialog->labelText()) {
        m_dialog->setLabelText(text);
        m_dialog->setAccessibleName(text);
    }
    m_dialog->setValue(static_cast<int>(m_total > 0 ? qMin(done, m_total) * kSteps / m_total : 0));
}

void JobProgress::wait() {
    while (m_job.isRunning()) {
        QEventLoop loop;
        connect(&m_job, &Job::finished, &loop, &QEventLoop::quit);
        m_loop = &loop;
        loop.exec(m_shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
    }
    m_cancelled = cancelled();
    m_dialog.reset();
}

bool JobProgress::cancelled() const {
    return m_cancelled || m_job.isCancelled() || dialogCancelled();
}

} // namespace zelkora
