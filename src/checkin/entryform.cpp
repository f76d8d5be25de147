/*
 * Turns a label type's settings into the entry window's control plan, checks what the user
 * entered, and tracks when Check In and Check Out may be pressed. ValidateEntry stops at the first
 * rule that fails and reads a nameless label's quantity with ToWholeNumber. CheckInButtonGate
 * keeps its picture and scan flags between its three event methods. It switches the buttons on
 * once every required capture is in, and off again when a required photo is dropped.
 */
#include "checkin/entryform.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace zelkora {

QStringList SplitAtCrLf(const QString& text) {
    // Checked first because splitting an empty text would give one empty piece instead of none;
    // "a\r\n\r\nb" gives three pieces with an empty middle one.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the space character is trimmed, unlike QString::trimmed: tabs and line breaks stay.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

namespace {

QuestionPlan planQuestion(const QuestionSettings& q, bool host) {
    QuestionPlan plan;
    plan.caption = q.Title;
    // The suffix is added before the Displayed check, so a hidden question's plan still carries
    // it.
    if (q.Printed)
        plan.caption += QStringLiteral(" (printed)");
    if (!q.Displayed)
        return plan;
    plan.labelShown = true;
    // A host question's box offers the directory's hosts as they are typed.
    if (host || TrimSpaces(q.Answers).isEmpty()) {
        plan.control = AnswerControl::Text;
    } else {
        plan.control = AnswerControl::List;
        plan.items = SplitAtCrLf(q.Answers);
    }
    return plan;
}

} // namespace

EntryFormPlan PlanEntryForm(const LabelDataSettings& s) {
    EntryFormPlan plan;
    plan.names = SplitAtCrLf(s.PreloadList);
    plan.badgeName = s.Title;
    plan.titleEditable = s.Title.isEmpty() || s.AllowTitleChange;
    plan.messageShown = !s.MessageBoard.isEmpty();
    plan.message = s.MessageBoard;
    plan.noNameEnabled = s.AllowNoName;
    plan.nameCaption = s.NameLabelPrefix + QStringLiteral(" Name:");
    plan.questions[0] = planQuestion(s.questions[0], s.hostQuestion == 0);
    plan.questions[1] = planQuestion(s.questions[1], s.hostQuestion == 1);
    plan.checkOutShown = s.IncludeCheckinAndCheckout;
    plan.windowCaption =
        QLatin1String(s.IncludeCheckinAndCheckout ? kCaptionCheckInOut : kCaptionCreateBadge);
    return plan;
}

std::optional<qint32> ToWholeNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The locale's format is tried first, then the C locale, so "2.5" still parses where the comma
    // is the decimal sign; it rounds to 2, and "3.5" rounds to 4.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    // The range is checked on the double because converting a value outside qint32 is undefined;
    // "3e9" gives nothing.
    if (rounded < static_cast<double>(std::numeric_limits<qint32>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

EntryValidation ValidateEntry(const LabelDataSettings& s, const EntryValues& entry) {
    EntryValidation result;
    if (entry.name.isEmpty()) {
        result.message = QStringLiteral("You must enter a value in the Name field.");
        return result;
    }
    if (entry.badgeName.isEmpty()) {
        result.message = QStringLiteral("You must enter a value in the Title field.");
        return result;
    }
    // The quantity is read only for nameless labels, so it stays 1 otherwise; "0.4" rounds to 0
    // and is refused as not positive.
    if (entry.noName) {
        const std::optional<qint32> quantity = ToWholeNumber(entry.quantityText);
        if (!quantity) {
            result.message = QStringLiteral("You must enter a numeric value in the Qty field.");
            return result;
        }
        if (*quantity < 1) {
            result.message = QStringLiteral("You must enter a positive value in the Qty field.");
            return result;
        }
        result.quantity = *quantity;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const QuestionSettings& q = s.questions.at(i);
        if (q.Required && entry.answerShown.at(i) && TrimSpaces(entry.answers.at(i)).isEmpty()) {
            result.message = QStringLiteral("You must enter a value for the ") + q.Title +
                             QStringLiteral(" field.");
            return result;
        }
        // When the host question takes only directory hosts, typed text with no picked host
        // (hostId 0) is refused; an empty answer passes here and is left to the Required check.
        if (s.hostQuestion == static_cast<int>(i) && !s.hostFreeText && entry.answerShown.at(i) &&
            entry.hostId == 0 && !TrimSpaces(entry.answers.at(i)).isEmpty()) {
            result.message = QStringLiteral("You must choose a host from the list for the ") +
                             q.Title + QStringLiteral(" field.");
            return result;
        }
    }
    return result;
}

CheckInButtonGate::CheckInButtonGate(qint16 webCamMode, qint16 scannerMode)
    : m_webCamMode(webCamMode)
    , m_scannerMode(scannerMode)
    , m_enabled(webCamMode != kDeviceRequired && scannerMode != kDeviceRequired) {}

void CheckInButtonGate::pictureFrozen() {
    m_pictureTaken = true;
    if (m_scannerMode != kDeviceRequired || m_idScanned)
        m_enabled = true;
}

void CheckInButtonGate::videoRestarted() {
    m_pictureTaken = false;
    // The gate is shut only when the web-cam is required; otherwise it stays as it was.
    if (m_webCamMode == kDeviceRequired)
        m_enabled = false;
}

void CheckInButtonGate::idImageArrived() {
    m_idScanned = true;
    if (m_webCamMode != kDeviceRequired || m_pictureTaken)
        m_enabled = true;
}

} // namespace zelkora
