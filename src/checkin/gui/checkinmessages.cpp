#include "checkin/gui/checkinmessages.h"

#include "foundation/message.h"

namespace zelkora {

CheckInCommit::Outcome RunCheckIn(CheckInCommit& commit, bool checkOut, const EntryValues& entry,
                                  const EntryPictures& pictures) {
    const CheckInCommit::Outcome outcome = commit.run(checkOut, entry, pictures);
    switch (outcome) {
    case CheckInCommit::Outcome::Invalid:
        ShowMessage(commit.invalidMessage(), MsgOk | MsgExclamation);
        break;
    case CheckInCommit::Outcome::Failed: {
        const CheckInCommit::FailureText failure = commit.failureText();
        ShowMessage(failure.text, MsgOk | MsgCritical, failure.title);
        break;
    }
    case CheckInCommit::Outcome::Done:
        break;
    }
    return outcome;
}

} // namespace zelkora
