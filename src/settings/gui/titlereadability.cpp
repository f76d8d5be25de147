/*
 * Estimates the largest point size at which a label type's title fits the home screen's button and
 * the badge's title box, and turns those sizes into a warning. TitleSizesFor pairs HomeTitleFit's
 * result with badgePoints. TitleReadabilityWarning compares both sizes with the readable minimums.
 * MakeTitleWarning ties a label to the title and description edits so the warning updates on every
 * change.
 */
#include "settings/gui/titlereadability.h"

#include "checkin/label/fitfieldfont.h"
#include "checkin/label/labelfields.h"
#include "windowkit/textfit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>

namespace zelkora {

namespace {

// Twips per point, and the measuring size: text measured at 100 pixels scales linearly.
constexpr double kTwipsPerPoint = 20;
constexpr int kMeasurePixels = 100;

// The largest size at which `title` fits the badge's title box on one line, as the badge's
// own fitting grows or shrinks it between its margins.
double badgePoints(const QString& title) {
    // Measures the title once at 100 pixels and scales. For example, an advance of 250 pixels
    // gives 2.5 × 20 = 50 twips per point, so a box 2000 twips wide after its margin allows 40
    // points. The smaller of the width and height limits wins, and the 1e-6 floor keeps an empty
    // title from dividing by zero.
    const label::LabelField field = label::SecurityLabelFields::design().txtBadgeName;
    const label::FitSettings margins;
    QFont font(field.fontName);
    font.setBold(field.bold);
    font.setPixelSize(kMeasurePixels);
    const QFontMetricsF metrics(font);
    const double widthPerPoint = metrics.horizontalAdvance(title) / kMeasurePixels * kTwipsPerPoint;
    const double heightPerPoint = metrics.height() / kMeasurePixels * kTwipsPerPoint;
    const double byWidth = (field.geometry.width - static_cast<double>(margins.marginX)) /
                           std::max(widthPerPoint, 1e-6);
    const double byHeight = (field.geometry.height - static_cast<double>(margins.marginY)) /
                            std::max(heightPerPoint, 1e-6);
    return std::min(byWidth, byHeight);
}

} // namespace

TitleSizes TitleSizesFor(const QString& title, bool withDescription) {
    const CaptionFit home = HomeTitleFit(title, withDescription);
    return {home.points, home.wrapped, badgePoints(title)};
}

// A blank title gives no warning. A non-empty description, even one of spaces, counts as present,
// and each place that falls below its minimum is named, joined by " and ".
QString TitleReadabilityWarning(const QString& title, const QString& description) {
    if (title.trimmed().isEmpty())
        return {};
    const TitleSizes sizes = TitleSizesFor(title, !description.isEmpty());
    QStringList places;
    if (sizes.homePoints < kReadableHomeTitlePoints)
        places.append(QStringLiteral("on the home screen's button"));
    if (sizes.badgePoints < kReadableBadgeTitlePoints)
        places.append(QStringLiteral("on the badge"));
    if (places.isEmpty())
        return {};
    return QStringLiteral("This title is too long to read well %1: it will be shrunk to fit. "
                          "A shorter title reads better.")
        .arg(places.join(QStringLiteral(" and ")));
}

QLabel* MakeTitleWarning(QWidget* parent, QLineEdit* title, QLineEdit* description) {
    auto* warning = new QLabel(parent);
    warning->setObjectName(QStringLiteral("lblTitleWarning"));
    warning->setWordWrap(true);
    // Plain text, so a title's characters are never read as markup.
    warning->setTextFormat(Qt::PlainText);
    QPalette palette = warning->palette();
    palette.setColor(QPalette::WindowText, QColor(0xa0, 0x30, 0x00));
    warning->setPalette(palette);
    warning->hide();
    // Either edit may be null and then counts as empty text. Each non-null edit's textChanged is
    // connected with the warning as context, so the connection ends when the warning is deleted,
    // and the call after the loop sets the starting text and visibility.
    const auto update = [warning, title, description] {
        const QString text = TitleReadabilityWarning(title ? title->text() : QString(),
                                                     description ? description->text() : QString());
        warning->setText(text);
        warning->setAccessibleName(text);
        warning->setVisible(!text.isEmpty());
    };
    for (QLineEdit* edit : {title, description}) {
        if (edit)
            QObject::connect(edit, &QLineEdit::textChanged, warning, update);
    }
    update();
    return warning;
}

} // namespace zelkora
