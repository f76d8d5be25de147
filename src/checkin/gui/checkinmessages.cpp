#include "checkin/gui/checkinmessages.h"

#include "devices/prompter.h"
#include "foundation/log.h"
#include "foundation/message.h"

namespace zelkora {

namespace {

// Abort, Retry, Ignore with Abort the default: a prompt nobody answers leaves the entry locked
// with its retry button, as an OK did before.
constexpr int kAbortRetryIgnore = 2;

} // namespace

CheckInCommit::Outcome RunCheckIn(CheckInCommit& commit, bool checkOut, const EntryValues& entry,
                                  const EntryPictures& pictures) {
    for (;;) {
        const CheckInCommit::Outcome outcome = commit.run(checkOut, entry, pictures);
        switch (outcome) {
        case CheckInCommit::Outcome::Invalid:
            ShowMessage(commit.invalidMessage(), MsgOk | MsgExclamation);
            return outcome;
        case CheckInCommit::Outcome::Failed: {
            const CheckInCommit::FailureText failure = commit.failureText();
            if (!commit.badgeFailed()) {
                ShowMessage(failure.text, MsgOk | MsgCritical, failure.title);
                return outcome;
            }
            // The visit is stored and only its badge is missing: the desk prints it again or
            // lets the visitor in without one.
            const int answer = ShowMessage(failure.text + QLatin1String(kBadgeFailureChoices),
                                           kAbortRetryIgnore | MsgCritical, failure.title,
                                           {{AnswerIgnore, QLatin1String(kCheckInWithoutBadge)}});
            if (answer == AnswerRetry)
                continue;
            if (answer == AnswerIgnore) {
                WriteLog(QStringLiteral("Checked in without a badge, ID ") +
                         QString::number(commit.badgeId()) + QLatin1Char('.'));
                return CheckInCommit::Outcome::Done;
            }
            return outcome;
        }
        case CheckInCommit::Outcome::Done:
            return outcome;
        }
        return outcome;
    }
}

} // namespace zelkora
