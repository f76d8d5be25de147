/*
 * Turns visit events into outbox rows. ReadVisitEventSettings reads the texts and limits from the
 * program's settings section, and StoredVisitFacts reads a visit's row from Labels together with
 * its label type's texts. QueueCheckOutNotices queues host notices at check-out when that is
 * enabled. QueueOverstayNotices finds open visits past their type's expected minutes and hands
 * each to queueOverstay. In one transaction, queueOverstay inserts a mark into OverstayNotices and
 * queues notices for the host and the reception address only when that insert added a row.
 */
#include "notify/visitevents.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "notify/outbox.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "util/product.h"

#include <QHash>
#include <QSysInfo>

namespace zelkora::notify {

namespace {

QString labelSetting(int labelType, cVRAXSettings::LabelField field) {
    // Label types count from 0 here and setting keys from 1: type 0 reads label 1's key.
    return GetSetting(cVRAXSettings::LabelKey(labelType + 1, field));
}

// The desk's settings with the texts of another occasion: the label type's "Tell host" still
// decides whether its host is told, the photo never goes.
NoticeSettings withTexts(NoticeSettings settings, const QString& subject, const QString& body) {
    // `settings` is a copy taken by value; only its texts and the photo flags change.
    settings.subject = subject;
    settings.body = body;
    settings.includePhoto.fill(false);
    return settings;
}

} // namespace

QString ExpectedMinutesKey(int labelType) {
    // For example, type 0 gives "Label1ExpectedMinutes".
    return QStringLiteral("Label%1ExpectedMinutes").arg(labelType + 1);
}

VisitEventSettings ReadVisitEventSettings() {
    const QHash<QString, QString> values = SettingsStore(QString::fromLatin1(kProgramTitle))
                                               .readSection(QString::fromLatin1(kSettingsSection));
    // A missing key falls back to the encoded default, so stored and default texts both pass
    // through DecodeTemplate.
    const auto text = [&values](const char* key, const char* fallback) {
        return DecodeTemplate(
            values.value(QLatin1String(key), EncodeTemplate(QLatin1String(fallback))));
    };
    VisitEventSettings s;
    // Only the exact text "1" turns check-out notices on.
    s.notifyOnCheckOut = values.value(QLatin1String(kNotifyOnCheckOutKey)) == QLatin1String("1");
    s.checkOutSubject = text(kCheckOutSubjectKey, kDefaultCheckOutSubject);
    s.checkOutBody = text(kCheckOutBodyKey, kDefaultCheckOutBody);
    s.overstaySubject = text(kOverstaySubjectKey, kDefaultOverstaySubject);
    s.overstayBody = text(kOverstayBodyKey, kDefaultOverstayBody);
    s.reception = values.value(QLatin1String(kReceptionKey)).trimmed();
    for (int t = 0; t < kLabelTypes; ++t) {
        bool ok = false;
        const int minutes = values.value(ExpectedMinutesKey(t)).trimmed().toInt(&ok);
        // A blank, non-numeric, zero or negative value becomes 0, which turns off the overstay
        // check for that type.
        s.expectedMinutes[static_cast<size_t>(t)] = ok && minutes > 0 ? minutes : 0;
    }
    return s;
}

StationError StoredVisitFacts(qint32 visitId, VisitFacts* facts, bool* found) {
    *found = false;
    // `found` is set false first, so an error or a missing row leaves it false and `facts`
    // unchanged.
    db::RecordSet rows;
    if (StationError e = db::RunSQLReturnRS(
            QStringLiteral(
                "SELECT Name, TypeID, Field1, Field2, LogInTime FROM Labels WHERE ID = ?"),
            &rows, {visitId});
        e.isError() || rows.isEmpty())
        return e;
    *found = true;
    VisitFacts f;
    f.visitId = visitId;
    f.visitorName = rows.value(0, 0).toString();
    // A NULL type becomes -1, which skips the type's title and company below.
    f.labelType = rows.value(0, 1).isNull() ? -1 : rows.value(0, 1).toInt();
    f.time = db::DateFromStored(rows.value(0, 4));
    f.desk = QSysInfo::machineHostName();
    if (f.labelType >= 0 && f.labelType < kLabelTypes) {
        using Field = cVRAXSettings::LabelField;
        f.labelTypeName = labelSetting(f.labelType, Field::Title);
        // The company is in Field1 or Field2, at column 2 plus the question's index; a negative
        // index leaves it empty.
        const qsizetype q = CompanyQuestion({labelSetting(f.labelType, Field::Info1Title),
                                             labelSetting(f.labelType, Field::Info2Title)});
        if (q >= 0)
            f.company = rows.value(0, 2 + static_cast<int>(q)).toString();
    }
    *facts = std::move(f);
    return {};
}

StationError QueueCheckOutNotices(qint32 visitId, const QDateTime& when, int* queued) {
    // Zeroed first, so every early return reports nothing queued.
    if (queued)
        *queued = 0;
    const VisitEventSettings events = ReadVisitEventSettings();
    if (!events.notifyOnCheckOut)
        return {};
    const std::optional<NoticeRecipient> host = RecipientOfVisit(visitId);
    // A visit without a known host queues nothing and is no error.
    if (!host)
        return {};
    VisitFacts facts;
    bool found = false;
    if (StationError e = StoredVisitFacts(visitId, &facts, &found); e.isError() || !found)
        return e;
    // The notice tells the check-out time given, not the check-in time read from the row.
    facts.time = when;
    facts.event = QStringLiteral("checkout");
    return QueueVisitNotices(
        withTexts(ReadNoticeSettings(), events.checkOutSubject, events.checkOutBody), facts, *host,
        when, queued);
}

namespace {

// Marks visit `visitId` as told of and queues its notices, in one transaction. Another desk that
// marked it first (or a visit closed meanwhile) leaves nothing to do.
StationError queueOverstay(qint32 visitId, const NoticeSettings& settings,
                           const VisitEventSettings& events, const QDateTime& now, bool* told) {
    *told = false;
    // Inside one transaction the mark and the notices are stored together; an error from any step
    // returns from the lambda before the later steps.
    return db::RunInTransaction(
        [&]() -> StationError {
            db::ExecResult marked;
            // The SELECT yields a row only for a visit that is still open, and ON CONFLICT skips
            // an existing mark. Either way rowsAffected is 0, and the lambda returns with no error
            // and `told` still false.
            if (StationError e = db::RunSQL(
                    QStringLiteral("INSERT INTO OverstayNotices (VisitID, Noticed) SELECT ID, ? "
                                   "FROM Labels WHERE ID = ? AND LogOutTime IS NULL ON CONFLICT "
                                   "DO NOTHING"),
                    {db::DateText(now), visitId}, &marked);
                e.isError() || marked.rowsAffected == 0)
                return e;
            *told = true;
            VisitFacts facts;
            bool found = false;
            if (StationError e = StoredVisitFacts(visitId, &facts, &found); e.isError() || !found)
                return e;
            facts.event = QStringLiteral("overstay");
            const NoticeSettings texts =
                withTexts(settings, events.overstaySubject, events.overstayBody);
            // With no host known, an empty recipient skips the host's notices.
            const NoticeRecipient host = RecipientOfVisit(visitId).value_or(NoticeRecipient{});
            if (!host.name.isEmpty() || !host.email.isEmpty()) {
                NoticeSettings toHost = texts;
                // The expected length is the choice to tell of overstays, whatever the type
                // says of check-ins.
                toHost.notifyHost.fill(true);
                if (StationError e = QueueVisitNotices(toHost, facts, host, now); e.isError())
                    return e;
            }
            // The reception copy needs both an address and a configured mail server; without them
            // the host's notices still stand.
            if (events.reception.isEmpty() || !settings.mail.configured())
                return {};
            NewNotice mail;
            mail.visitId = visitId;
            mail.kind = QLatin1String(kKindEmail);
            mail.recipient = events.reception;
            mail.recipientName = QLatin1String(kReceptionName);
            mail.subject = FillTemplate(texts.subject, facts, host);
            mail.body = FillTemplate(texts.body, facts, host);
            // Added in the same transaction as the mark.
            return AddNotice(mail, now);
        },
        db::WriteScope::newRows());
}

} // namespace

StationError QueueOverstayNotices(const QDateTime& now, int* visits) {
    // Counts only the visits actually told, not the ones found.
    if (visits)
        *visits = 0;
    const VisitEventSettings events = ReadVisitEventSettings();
    QList<qint32> due;
    for (int t = 0; t < kLabelTypes; ++t) {
        const int minutes = events.expectedMinutes[static_cast<size_t>(t)];
        if (minutes <= 0)
            continue;
        // Only overstays begun within the day: a visit left open for days (a forgotten check-out,
        // a restored database) is no news to its host.
        const QDateTime endOfStay = now.addSecs(-60LL * minutes);
        db::RecordSet rows;
        if (StationError e = db::RunSQLReturnRS(
                QStringLiteral("SELECT ID FROM Labels WHERE LogOutTime IS NULL AND TypeID = ? AND "
                               "LogInTime <= ? AND LogInTime > ? AND NOT EXISTS (SELECT 1 FROM "
                               "OverstayNotices "
                               "WHERE OverstayNotices.VisitID = Labels.ID) ORDER BY ID"),
                &rows, {t, db::DateText(endOfStay), db::DateText(endOfStay.addDays(-1))});
            e.isError())
            return e;
        for (int row = 0; row < rows.rowCount(); ++row)
            due << rows.value(row, 0).toInt();
    }
    if (due.isEmpty())
        return {};
    const NoticeSettings settings = ReadNoticeSettings();
    // Each visit gets its own transaction. An error stops the loop, and the visits already told
    // stay queued.
    for (const qint32 id : std::as_const(due)) {
        bool told = false;
        if (StationError e = queueOverstay(id, settings, events, now, &told); e.isError())
            return e;
        if (told && visits)
            ++*visits;
    }
    return {};
}

} // namespace zelkora::notify
