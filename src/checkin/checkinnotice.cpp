/*
 * Builds what a host is told of a checked-in visit and queues it as notices. QueueCheckInNotices
 * first finds the visit's recipient and reads the notice settings. It returns no error when there
 * is no host or the label type's notifyHost flag is off. Only then does it call CheckInFacts,
 * which uses the same settings' includePhoto flag to decide whether a shrunken JPEG of the frozen
 * web-cam photo goes along.
 */
#include "checkin/checkinnotice.h"

#include "capture/picturefiles.h"
#include "foundation/log.h"

#include <QImage>
#include <QSysInfo>

namespace zelkora {

namespace {
constexpr int kNoticePhotoWidth = 320;
} // namespace

notify::VisitFacts CheckInFacts(const LabelDataSettings& settings,
                                const notify::NoticeSettings& notices, qint32 visitId,
                                const EntryValues& entry, const EntryPictures& pictures,
                                const QDateTime& when) {
    notify::VisitFacts facts;
    facts.visitId = visitId;
    facts.visitorName = entry.name;
    QStringList titles;
    for (const auto& question : settings.questions)
        titles << question.Title;
    // Only a non-negative index from CompanyQuestion picks an answer; otherwise the company stays
    // empty.
    if (const qsizetype q = notify::CompanyQuestion(titles); q >= 0)
        facts.company = entry.answers[static_cast<size_t>(q)];
    facts.desk = QSysInfo::machineHostName();
    facts.time = when;
    facts.labelType = settings.labelIndex;
    facts.labelTypeName = settings.Title;
    const auto type = static_cast<size_t>(settings.labelIndex);
    // A label index past the end of includePhoto counts as no photo, as does a picture that is not
    // frozen or a null image.
    if (type < notices.includePhoto.size() && notices.includePhoto[type] && pictures.pictureTaken &&
        !pictures.photo.isNull()) {
        // A small picture: enough to know the visitor by, quick to encode at the desk and to
        // send. One that cannot be encoded leaves the notice without it; the visit is stored.
        const QImage small =
            pictures.photo.width() > kNoticePhotoWidth
                ? pictures.photo.scaledToWidth(kNoticePhotoWidth, Qt::SmoothTransformation)
                : pictures.photo;
        if (StationError e =
                capture::EncodeJpeg(small, &facts.photoJpeg, QStringLiteral("visitor.jpg"));
            e.isError()) {
            WriteLog(QStringLiteral("The notice goes without the photo: ") + e.description);
            // Cleared so that photoJpeg is empty whatever the failed encode wrote.
            facts.photoJpeg.clear();
        }
    }
    return facts;
}

StationError QueueCheckInNotices(const LabelDataSettings& settings, qint32 visitId,
                                 const EntryValues& entry, const EntryPictures& pictures,
                                 const QDateTime& when) {
    const std::optional<notify::NoticeRecipient> host = notify::RecipientOfVisit(visitId);
    if (!host)
        return {};
    const notify::NoticeSettings notices = notify::ReadNoticeSettings();
    const auto type = static_cast<size_t>(settings.labelIndex);
    // An index beyond notifyHost counts as off, like a false flag, and both return no error.
    if (type >= notices.notifyHost.size() || !notices.notifyHost[type])
        return {};
    return notify::QueueVisitNotices(
        notices, CheckInFacts(settings, notices, visitId, entry, pictures, when), *host, when);
}

} // namespace zelkora
