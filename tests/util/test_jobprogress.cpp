#include "util/gui/jobprogress.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace zelkora {
namespace {

using namespace std::chrono_literals;

// Holds the work until the window's thread lets it go or the job is cancelled; a bound keeps a
// fault that loses the cancel from hanging the suite. True when the work saw the cancel.
bool holdUntil(JobControl& control, const std::atomic<bool>& released) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!released && !control.cancelled() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return control.cancelled();
}

JobProgressDialog dialogOver(QWidget* owner, qint64 expected) {
    return {.owner = owner, .threshold = 100, .expected = expected, .label = [](qint64 total) {
                return QStringLiteral("Counting %1 things...").arg(total);
            }};
}

QProgressDialog* progressDialog(QWidget& owner) {
    return owner.findChild<QProgressDialog*>(QStringLiteral("dlgProgress"));
}

Qt::CursorShape overrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;
}

// The work's result comes back on the starting thread; work that throws gives its failure and
// no result. Either way the wait cursor is gone afterwards and no dialog is left behind.
TEST(RunWithProgress, DeliversTheResultOrTheFailureOfTheWork) {
    QWidget owner;
    const struct {
        const char* what;
        std::function<int(JobControl&)> work;
        std::optional<int> result;
        long failure;
        const char* description;
    } cases[] = {
        {"a result", [](JobControl&) { return 42; }, 42, 0, ""},
        {"an exception", [](JobControl&) -> int { throw std::runtime_error("disk on fire"); },
         std::nullopt, Job::kErrFailed, "disk on fire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QThread* workedOn = nullptr;
        const JobRun<int> run =
            RunWithProgress(dialogOver(&owner, 5), [&c, &workedOn](JobControl& control) {
                workedOn = QThread::currentThread();
                return c.work(control);
            });
        EXPECT_NE(workedOn, QThread::currentThread());
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.failure.number, c.failure);
        EXPECT_EQ(run.failure.description, QLatin1String(c.description));
        EXPECT_FALSE(run.cancelled);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(progressDialog(owner), nullptr);
    }

    // Work that returns an outcome under the wait cursor alone: the outcome, or the failure.
    const struct {
        const char* what;
        std::function<StationError(JobControl&)> work;
        long number;
    } outcomes[] = {
        {"no error", [](JobControl&) { return StationError{}; }, 0},
        {"an error",
         [](JobControl&) {
             return StationError{42, QStringLiteral("full"), {}};
         },
         42},
        {"an exception",
         [](JobControl&) -> StationError { throw std::runtime_error("disk on fire"); },
         Job::kErrFailed},
    };
    for (const auto& c : outcomes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunUnderWaitCursor(c.work).number, c.number);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Below the threshold the person sees the wait cursor alone; above it, the dialog over the
// owner, whichever way the total became known.
TEST(RunWithProgress, ShowsTheDialogOnlyForATotalOverTheThreshold) {
    QWidget owner;
    owner.show();
    const struct {
        const char* what;
        qint64 expected;
        qint64 reported;
        bool shown;
    } cases[] = {
        {"a small total known before", 100, 100, false},
        {"a small total reported", -1, 100, false},
        {"a large total known before", 101, 101, true},
        {"a large total reported", -1, 101, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> released = false;
        std::atomic<bool> reported = false;
        bool checked = false;
        QTimer::singleShot(0, &owner, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&reported] { return reported.load(); }, 10000));
            // The report was posted before `reported` was set: take it now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QProgressDialog* dialog = progressDialog(owner);
            EXPECT_EQ(dialog && dialog->isVisible(), c.shown);
            EXPECT_EQ(overrideShape(), Qt::WaitCursor);
            if (c.shown) {
                EXPECT_EQ(dialog->labelText(), QStringLiteral("Counting 101 things..."));
                EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            }
            checked = true;
            released = true;
        });
        const JobRun<bool> run =
            RunWithProgress(dialogOver(&owner, c.expected), [&](JobControl& control) {
                control.progress(0, c.reported);
                reported = true;
                return holdUntil(control, released);
            });
        EXPECT_TRUE(checked);
        EXPECT_EQ(run.result, false);
        EXPECT_FALSE(run.cancelled);
        EXPECT_EQ(progressDialog(owner), nullptr);
    }
}

// A cancel reaches the work, however it was given; the work's result still comes back, with the
// run marked cancelled.
TEST(RunWithProgress, ACancelReachesTheWork) {
    QWidget owner;
    owner.show();
    const struct {
        const char* what;
        qint64 expected;
        std::function<void(QProgressDialog&)> cancel;
    } cases[] = {
        {"the Cancel button", 1000,
         [](QProgressDialog& dialog) {
             auto* button = dialog.findChild<QPushButton*>();
             ASSERT_NE(button, nullptr);
             ASSERT_TRUE(dialog.isVisible());
             button->click();
         }},
        {"the dialog's cancel()", 1000, [](QProgressDialog& dialog) { dialog.cancel(); }},
        // The owner cancels before the work has told its total: the dialog never shows.
        {"cancel() before the total is known", -1,
         [](QProgressDialog& dialog) {
             ASSERT_FALSE(dialog.isVisible());
             dialog.cancel();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool hidden = false;
        // Runs as the wait begins, before the work's first report arrives.
        QTimer::singleShot(0, &owner, [&] {
            QProgressDialog* dialog = progressDialog(owner);
            ASSERT_NE(dialog, nullptr);
            c.cancel(*dialog);
            hidden = !dialog->isVisible();
        });
        const std::atomic<bool> never = false;
        const JobRun<bool> run =
            RunWithProgress(dialogOver(&owner, c.expected), [&never](JobControl& control) {
                control.progress(0, 1000);
                // Reports keep coming, as from work in slices.
                for (qint64 done = 1; done < 1000 && !control.cancelled(); ++done) {
                    std::this_thread::sleep_for(1ms);
                    control.progress(done, 1000);
                }
                return holdUntil(control, never);
            });
        EXPECT_TRUE(hidden);
        EXPECT_EQ(run.result, true);
        EXPECT_TRUE(run.cancelled);
        EXPECT_FALSE(run.failure.isError());
    }
}

// Texts the work gives with its progress replace the dialog's label, and stay until the next;
// the bar follows the share done.
TEST(RunWithProgress, TheWorksTextsAndShareReachTheDialog) {
    QWidget owner;
    owner.show();
    struct Step {
        qint64 done;
        const char* text; // nullptr: progress without a text
        const char* label;
        int value; // of the dialog's 1000 steps
    };
    const Step steps[] = {
        {0, nullptr, "Counting 400 things...", 0},
        {100, "Copying Cards: 100 of 400 rows", "Copying Cards: 100 of 400 rows", 250},
        {300, nullptr, "Copying Cards: 100 of 400 rows", 750},
        {400, "Comparing Cards on the server", "Comparing Cards on the server", 1000},
    };
    std::atomic<int> reportedStep = -1;
    std::atomic<int> releasedStep = -1;
    int checkedSteps = 0;
    QTimer::singleShot(0, &owner, [&] {
        for (int i = 0; i < int(std::size(steps)); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(QTest::qWaitFor([&] { return reportedStep == i; }, 10000));
            QProgressDialog* dialog = progressDialog(owner);
            ASSERT_NE(dialog, nullptr);
            const QString label = QLatin1String(steps[i].label);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dialog->labelText() == label && dialog->value() == steps[i].value; },
                10000))
                << dialog->labelText().toStdString() << " at " << dialog->value();
            // A screen reader hears the text that shows.
            EXPECT_EQ(dialog->accessibleName(), label);
            ++checkedSteps;
            releasedStep = i;
        }
    });
    const JobRun<bool> run = RunWithProgress(dialogOver(&owner, 400), [&](JobControl& control) {
        for (int i = 0; i < int(std::size(steps)); ++i) {
            if (steps[i].text)
                control.progress(steps[i].done, 400, QLatin1String(steps[i].text));
            else
                control.progress(steps[i].done, 400);
            reportedStep = i;
            const auto giveUp = std::chrono::steady_clock::now() + 20s;
            while (releasedStep < i && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
        }
        return true;
    });
    EXPECT_EQ(checkedSteps, int(std::size(steps)));
    EXPECT_EQ(run.result, true);
    EXPECT_FALSE(run.cancelled);
}

} // namespace
} // namespace zelkora
