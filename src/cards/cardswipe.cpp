#include "cards/cardswipe.h"

#include "db/accessdatabase.h"
#include "db/visitwrites.h"
#include "devices/clock.h"
#include "foundation/badgecode.h"
#include "foundation/log.h"
#include "foundation/visitcode.h"
#include "notify/visitevents.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/errorcodes.h"

#include <QDateTime>

namespace zelkora {

namespace {

constexpr int kLabelTypeCount = cVRAXSettings::kLabelTypeCount;
// The label index of a card row, when it names one of the seven label types.
std::optional<int> labelIndexOf(const QVariant& stored) {
    bool ok = false;
    const int index = stored.toInt(&ok);
    if (stored.isNull() || !ok || index < 0 || index >= kLabelTypeCount)
        return std::nullopt;
    return index;
}

CardSwipeResult invalidCard() {
    return {};
}

CardSwipeResult failed(const StationError& error) {
    WriteLog(QStringLiteral("ProcessCardSwipe failed: ") + QString::number(error.number) +
             QStringLiteral(" ") + error.description + QStringLiteral(" ") + error.source);
    CardSwipeResult result;
    result.outcome = CardSwipeResult::Outcome::DatabaseError;
    result.error = error;
    return result;
}

// A swipe whose COMMIT went unanswered: the server decides what the visitor is told, once it can
// be asked. Stored: the swipe did what `result` says (a check-in gets its ID); not stored: nothing
// was done; unknown: the desk is told so, never that nothing was stored.
StationError settleUnanswered(const StationError& error, CardSwipeResult& result,
                              const QString& writeKey, const QDateTime& now) {
    if (error.number != kErrInDoubt)
        return error;
    StationError asked;
    qint32 id = result.badgeId.toInt();
    const db::WriteOutcome outcome = result.outcome == CardSwipeResult::Outcome::CheckedIn
                                         ? db::FindAddedVisit(writeKey, &id, &asked)
                                         : db::FindClosedVisit(id, now, &asked);
    switch (outcome) {
    case db::WriteOutcome::Stored:
        WriteLog(QStringLiteral("ProcessCardSwipe: the COMMIT went unanswered, but visit %1 is "
                                "stored.")
                     .arg(id));
        result.badgeId = id;
        return {};
    case db::WriteOutcome::NotStored:
        return db::NotStoredAfterAll(error);
    case db::WriteOutcome::Unknown:
        break;
    }
    return error;
}

// A scanned badge: its visit, when still open, is checked out at the clock's time. The look-up
// and the change form one transaction, as for a card.
CardSwipeResult processBadgeScan(qint32 badgeId) {
    CardSwipeResult result;
    const QDateTime now = Clock::current().now();
    const StationError error = db::RunInTransaction([&]() -> StationError {
        db::RecordSet open;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral(
                    "SELECT Name,BadgeName FROM Labels WHERE ID=? AND LogOutTime Is Null"),
                &open, {badgeId});
            e.isError() || open.isEmpty())
            return e;
        result.outcome = CardSwipeResult::Outcome::CheckedOut;
        result.badgeId = badgeId;
        // The good-bye window shows the visitor's name; a visit stored without one shows its
        // badge title instead, as an empty name is what marks an invalid card.
        result.cardHolderName = open.value(0, 0).toString();
        if (result.cardHolderName.isEmpty())
            result.cardHolderName = open.value(0, 1).toString();
        if (result.cardHolderName.isEmpty())
            result.cardHolderName = QStringLiteral("ID # ") + QString::number(badgeId);
        if (StationError e = db::CloseVisit(badgeId, now); e.isError())
            return e;
        return notify::QueueCheckOutNotices(badgeId, now);
    });
    if (const StationError e = settleUnanswered(error, result, {}, now); e.isError())
        return failed(e);
    if (result.outcome != CardSwipeResult::Outcome::CheckedOut) {
        WriteLog(QStringLiteral("ProcessCardSwipe: badge ") + QString::number(badgeId) +
                 QStringLiteral(" has no open visit"));
        return invalidCard();
    }
    return result;
}

} // namespace

QString LabelTitleFromSettings(int labelIndex) {
    if (labelIndex < 0 || labelIndex >= kLabelTypeCount)
        return {};
    return GetSetting(cVRAXSettings::LabelKey(labelIndex + 1, cVRAXSettings::LabelField::Title));
}

CardSwipeResult ProcessCardSwipe(const QString& cardText, const BadgeTitleSource& badgeTitle) {
    // An empty number would store a null Field4: a visit no later swipe could ever close.
    if (cardText.isEmpty())
        return invalidCard();
    if (const std::optional<qint32> badgeId = BadgeIdFromCode(cardText))
        return processBadgeScan(*badgeId);
    if (const QString code = VisitCodeFromTyped(cardText); !code.isEmpty()) {
        CardSwipeResult result;
        result.outcome = CardSwipeResult::Outcome::VisitCode;
        result.visitCode = code;
        return result;
    }

    db::RecordSet card;
    if (const StationError error = db::RunSQLReturnRS(
            QStringLiteral(
                "SELECT FirstName,LastName,LabelTypeID FROM PredefinedList WHERE RFCardID=?"),
            &card, {cardText});
        error.isError())
        return failed(error);
    if (card.isEmpty())
        return invalidCard();

    CardSwipeResult result;
    result.cardHolderName =
        card.value(0, 0).toString() + QLatin1Char(' ') + card.value(0, 1).toString();
    const std::optional<int> labelIndex = labelIndexOf(card.value(0, 2));
    const QDateTime now = Clock::current().now();
    bool badLabelType = false;
    QString writeKey;

    // The look-up of the open visit and its change form one transaction, so another station on
    // the same file cannot check the same card in or out in between; on a server, swipes of other
    // cards run beside it.
    const StationError error = db::RunInTransaction(
        [&]() -> StationError {
            db::RecordSet open;
            if (StationError e = db::RunSQLReturnRS(
                    QStringLiteral("SELECT ID FROM Labels WHERE Field4=? AND LogOutTime Is Null "
                                   "ORDER BY LogInTime DESC, ID DESC"),
                    &open, {cardText});
                e.isError())
                return e;
            if (!open.isEmpty()) {
                result.badgeId = open.value(0, 0);
                result.outcome = CardSwipeResult::Outcome::CheckedOut;
                if (StationError e = db::CloseVisit(result.badgeId.toInt(), now); e.isError())
                    return e;
                return notify::QueueCheckOutNotices(result.badgeId.toInt(), now);
            }
            // A card whose label type is none of the seven has no button to take a title from and
            // would open a visit of no label type; it cannot check in.
            if (!labelIndex) {
                badLabelType = true;
                return {};
            }
            db::NewVisit visit;
            visit.typeId = *labelIndex;
            visit.badgeName = badgeTitle ? badgeTitle(*labelIndex) : QString();
            visit.name = result.cardHolderName;
            visit.logInTime = now;
            visit.cardNumber = cardText;
            // A holder's two names together may be longer than the column.
            visit.cutLongNames = true;
            const db::AddedVisit added = db::AddVisit(visit);
            result.badgeId = added.error.isError() ? QVariant() : QVariant(added.id);
            result.outcome = CardSwipeResult::Outcome::CheckedIn;
            writeKey = added.writeKey;
            return added.error;
        },
        db::WriteScope::ofCard(cardText));
    if (const StationError e = settleUnanswered(error, result, writeKey, now); e.isError())
        return failed(e);
    if (badLabelType) {
        WriteLog(QStringLiteral("ProcessCardSwipe: the card's label type ") +
                 card.value(0, 2).toString() + QStringLiteral(" is none of the seven"));
        return invalidCard();
    }
    return result;
}

QString CardSwipeErrorText(const StationError& error) {
    return QStringLiteral("An error was fired when processing the RFID card:\r\n\r\n") +
           QString::number(error.number) + QStringLiteral("  ") + error.description;
}

CardSwipe::CardSwipe(BadgeTitleSource badgeTitle)
    : m_badgeTitle(std::move(badgeTitle)) {}

CardSwipe::KeyResult CardSwipe::keyPressed(int key, Qt::KeyboardModifiers modifiers,
                                           const QString& text) {
    // Shortcuts belong to the window; Shift (capitals) and the keypad are typing.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_buffer.isEmpty())
            return {};
        return {true, ProcessCardSwipe()};
    }
    // Keys that type no character keep their meaning for the focused control (Tab moves the
    // focus); a control character is never part of a card number.
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    m_buffer += text;
    return {true, std::nullopt};
}

CardSwipeResult CardSwipe::ProcessCardSwipe() {
    const QString cardText = m_buffer;
    m_buffer.clear();
    return zelkora::ProcessCardSwipe(cardText, m_badgeTitle);
}

} // namespace zelkora
