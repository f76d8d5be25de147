/*
 * Tests Job, which runs a work function on a worker thread and hands its result to a delivery
 * function on the thread that started it, and RunJobOnce, a one-off form whose jobs are children
 * of an owner. Progress reports arrive as the progressed signal on the starting thread, and the
 * finished signal comes after the delivery. Cancel sets a flag that the work polls through
 * JobControl. An exception thrown by the work becomes the job's failure instead of a delivery.
 */
#include "util/job.h"

#include <QCoreApplication>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace zelkora {
namespace {

// Holds the work until the test cancels its job: the work reports that it waits, then spins on
// the cancel flag, so no timer decides the outcome.
int waitForCancel(JobControl& control) {
    // A total of -1 marks the total as unknown; the report lets a test wait on progressed to know
    // the work has begun.
    control.progress(0, -1);
    int turns = 0;
    while (!control.cancelled()) {
        ++turns;
        std::this_thread::yield();
    }
    return turns;
}

TEST(JobTest, RunsOnAWorkerAndDeliversOnTheStartingThread) {
    Job job;
    QSignalSpy finished(&job, &Job::finished);
    QThread* workedOn = nullptr;
    QThread* deliveredOn = nullptr;
    QString delivered;
    // start takes the work, which receives a JobControl, and a delivery, which receives the work's
    // return value.
    job.start(
        [&workedOn](JobControl&) {
            workedOn = QThread::currentThread();
            return QStringLiteral("forty-two");
        },
        [&](QString result) {
            deliveredOn = QThread::currentThread();
            delivered = std::move(result);
            EXPECT_TRUE(job.isRunning()); // the delivery comes before the job ends
        });
    EXPECT_TRUE(job.isRunning());
    // QSignalSpy::wait spins the event loop, which is what lets the delivery and finished reach
    // this thread.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_NE(workedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(delivered, QStringLiteral("forty-two"));
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(job.isCancelled());
    EXPECT_FALSE(job.failure().isError());
}

TEST(JobTest, ReportsProgressOnTheStartingThreadAndTheNewestLast) {
    Job job;
    QSignalSpy finished(&job, &Job::finished);
    QList<std::pair<qint64, qint64>> seen;
    QList<QThread*> threads;
    QObject::connect(&job, &Job::progressed, &job, [&](qint64 done, qint64 total) {
        seen.append({done, total});
        threads.append(QThread::currentThread());
    });
    job.start(
        [](JobControl& control) {
            for (qint64 done = 1; done <= 500; ++done)
                control.progress(done, 500);
            return true;
        },
        [](bool) {});
    ASSERT_TRUE(finished.wait(10000));
    // Reports faster than the thread takes them are merged; none goes backwards, none is lost
    // at the end.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), (std::pair<qint64, qint64>{500, 500}));
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1].first, seen[i].first);
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(JobTest, CancelStopsTheWorkWhichStillDelivers) {
    Job job;
    QSignalSpy progressed(&job, &Job::progressed);
    QSignalSpy finished(&job, &Job::finished);
    // Starts at -1, so a value of zero or more proves the delivery ran after the cancel.
    int turns = -1;
    job.start(waitForCancel, [&turns](int result) { turns = result; });
    ASSERT_TRUE(progressed.wait(10000)); // the work is under way
    EXPECT_TRUE(job.isRunning());
    job.cancel();
    EXPECT_TRUE(job.isCancelled());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GE(turns, 0);
    EXPECT_FALSE(job.isRunning());
}

TEST(JobTest, AnExceptionOfTheWorkIsAFailureAndNothingIsDelivered) {
    Job job;
    QSignalSpy finished(&job, &Job::finished);
    bool delivered = false;
    job.start([](JobControl&) -> int { throw std::runtime_error("disk on fire"); },
              [&delivered](int) { delivered = true; });
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(delivered);
    // The failure takes kErrFailed as its number and the exception's what() text as its
    // description.
    EXPECT_EQ(job.failure().number, Job::kErrFailed);
    EXPECT_EQ(job.failure().description, QStringLiteral("disk on fire"));
}

// A one-off job always answers: with the work's outcome, or with the failure of work that threw.
TEST(JobTest, AOneOffJobAnswersWithTheOutcomeOrTheFailureAndEndsItself) {
    QObject owner;
    const struct {
        const char* what;
        std::function<StationError(JobControl&)> work;
        long number;
        const char* description;
    } cases[] = {
        {"no error", [](JobControl&) { return StationError{}; }, 0, ""},
        {"an error",
         [](JobControl&) {
             return StationError{42, QStringLiteral("full"), QString()};
         },
         42, "full"},
        {"an exception",
         [](JobControl&) -> StationError { throw std::runtime_error("disk on fire"); },
         Job::kErrFailed, "disk on fire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<StationError> answer;
        // Each case reuses one owner; the answer comes through the callback, so the test polls
        // until it is set.
        RunJobOnce(&owner, c.work, [&answer](StationError e) { answer = std::move(e); });
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000));
        EXPECT_EQ(answer->number, c.number);
        EXPECT_EQ(answer->description, QLatin1String(c.description));
    }
    // Deferred deletions are flushed first, so an empty child list shows that each one-off job
    // scheduled its own deletion after answering.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(owner.findChildren<Job*>().isEmpty());
}

TEST(JobTest, DestroyingARunningJobCancelsItAndWaitsForTheWorker) {
    auto job = std::make_unique<Job>();
    QSignalSpy progressed(job.get(), &Job::progressed);
    // The flag is shared so that the worker holds its own reference to it.
    auto ended = std::make_shared<bool>(false);
    bool delivered = false;
    job->start(
        [ended](JobControl& control) {
            waitForCancel(control);
            *ended = true;
            return 0;
        },
        [&delivered](int) { delivered = true; });
    ASSERT_TRUE(progressed.wait(10000));
    // Destroying the job must cancel the spinning work and join the worker before returning, which
    // the next check relies on.
    job.reset();
    EXPECT_TRUE(*ended);               // the worker was joined, not left running
    QCoreApplication::processEvents(); // an ending already posted goes nowhere
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace zelkora
