/*
 * Computes the home screen's geometry without touching widgets. It derives scale factors from
 * screen metrics, picture sizes and centring rules. LoadLayout reads each layout-file section
 * through a LayoutReader and converts the values. It checks that each element stays centred inside
 * the window before writing positions and font sizes through a LayoutTarget. Sections go in a
 * fixed order, and the first error returns with the earlier elements already placed. Hover
 * bookkeeping, the scanner model list and a time-bounded scanner lookup on a worker thread sit
 * alongside.
 */
#include "app/home/homelayout.h"

#include "devices/scanner.h"
#include "foundation/log.h"
#include "util/errorcodes.h"

#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace zelkora::home {

namespace {

// A value of the layout file, converted as the layout needs it.
enum class Kind { Whole, Decimal };

// value is 0 whenever error is set.
struct Parsed {
    double value = 0;
    StationError error;
};

Parsed parseValue(const QString& text, Kind kind, const QString& section, const QString& key) {
    const QString source = QStringLiteral("LoadLayout [%1] %2").arg(section, key);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return {0, {kErrTypeMismatch, QStringLiteral("Type mismatch"), source}};
    if (kind == Kind::Whole) {
        // A whole number is a 16-bit integer, halves to even.
        const double whole = Nearest(number);
        // Bounds apply after rounding: 32767.4 becomes 32767, but 32767.5 rounds to 32768 and
        // overflows.
        if (whole < std::numeric_limits<qint16>::min() ||
            whole > std::numeric_limits<qint16>::max())
            return {0, {kErrOverflow, QStringLiteral("Overflow"), source}};
        return {whole, {}};
    }
    // A decimal must fit in a float's range; its fraction is kept.
    if (std::fabs(number) > FLT_MAX)
        return {0, {kErrOverflow, QStringLiteral("Overflow"), source}};
    return {number, {}};
}

// Reads the keys of one section; the first missing or bad one is the error.
class SectionReader {
public:
    SectionReader(const LayoutReader& read, QString section)
        : m_read(read)
        , m_section(std::move(section)) {}

    // Once a key fails, later gets return 0 without reading, so the first bad key's error
    // survives. Callers read all keys, then check error() once.
    double get(const char* key, Kind kind) {
        if (m_error.isError())
            return 0;
        const QString name = QLatin1String(key);
        Parsed parsed = parseValue(m_read(m_section, name), kind, m_section, name);
        m_error = parsed.error;
        return parsed.value;
    }

    const StationError& error() const { return m_error; }

private:
    // Held by reference: the reader must outlive this object.
    const LayoutReader& m_read;
    QString m_section;
    StationError m_error;
};

QString keySource(const QString& section, const char* key) {
    return QStringLiteral("LoadLayout [%1] %2").arg(section, QLatin1String(key));
}

StationError offWindow(const QString& section, const char* key) {
    return {kErrInvalidPropertyValue, QStringLiteral("Invalid property value"),
            keySource(section, key)};
}

// An element whose centre lies outside the window can be neither seen nor pressed.
bool centredInside(double position, double size, double extent) {
    // Bounds are inclusive. Example: position 100, size 50 and extent 120 give centre 125, which
    // is off the window.
    const double centre = position + size / 2;
    return std::isfinite(centre) && centre >= 0 && centre <= extent;
}

// The error for an element placed at `top` and (unless `left` is empty) `left` with its current
// size, when that would take it off the window; no error otherwise.
StationError checkPlace(const LayoutTarget& target, Element element, const QString& section,
                        double top, std::optional<double> left, double height) {
    if (!centredInside(top, height, target.innerHeight()))
        return offWindow(section, "Top");
    if (left && !centredInside(*left, target.width(element), target.innerWidth()))
        return offWindow(section, "Left");
    return {};
}

int scaledFont(double points, double v) {
    // Floors the result: 10 points at v 1.25 gives 12.5, so 12.
    return static_cast<int>(std::floor(points * v));
}

} // namespace

double Nearest(double x) {
    // In the default rounding mode halves go to even: 2.5 gives 2, 3.5 gives 4.
    return std::nearbyint(x);
}

double VerticalScale(const ScreenMetrics& screen) {
    // Example: 11520 twips high at 15 per pixel gives (768 + 10) / 596.33, about 1.305.
    const double tppY = Nearest(screen.twipsPerPixelY);
    return (screen.heightTwips / tppY + kBorderPixels) / (kDesignHeightTwips / tppY);
}

double HorizontalScale(const ScreenMetrics& screen) {
    // Unlike the vertical factor, twips per pixel is not rounded here.
    const double tppX = screen.twipsPerPixelX;
    return (screen.widthTwips / tppX + kBorderPixels) / (kDesignWidthTwips / tppX);
}

// Example: 100 by 50 pixels, 12 twips per pixel across, 15 down, v 1.2. Width 1200/15*1.2 is 96
// and height 750/15*1.2 is 60.
QSize ScaledPictureSize(QSize pixels, const ScreenMetrics& screen, double v) {
    // The picture's size in twips as a picture control reports it; the vertical twips per pixel
    // serves for both dimensions.
    const double tppY = Nearest(screen.twipsPerPixelY);
    const double widthTwips = pixels.width() * screen.twipsPerPixelX;
    const double heightTwips = pixels.height() * screen.twipsPerPixelY;
    return {static_cast<int>(Nearest(widthTwips / tppY * v)),
            static_cast<int>(Nearest(heightTwips / tppY * v))};
}

int CentredGraphicLeft(double innerWidth, double elementWidth) {
    return static_cast<int>(std::floor(innerWidth / 2 - elementWidth / 2));
}

int CentredHeaderLeft(double innerWidth, double elementWidth) {
    // Unlike CentredGraphicLeft, the window width is rounded half-to-even before the subtraction.
    return static_cast<int>(std::floor((Nearest(innerWidth) - elementWidth) / 2));
}

ButtonCaption CaptionForLabelType(const QString& title, const QString& description) {
    // line2 keeps the description even when hidden.
    return {title, description, !description.isEmpty()};
}

LogoAction LogoActionFor(int mainGraphic) {
    switch (mainGraphic) {
    case 0:
        return LogoAction::Hide;
    case 1:
        return LogoAction::Load;
    // Every value other than 0 and 1, negatives included, keeps the logo.
    default:
        return LogoAction::Keep;
    }
}

Element ButtonElement(int index) {
    // No range check; the index is 0 to 7.
    return static_cast<Element>(static_cast<int>(Element::Button0) + index);
}

StationError LoadLayout(const LayoutReader& read, LayoutTarget& target, const ScreenMetrics& screen,
                        double v) {
    // c is the rounded window centre. b is half of button 0's width, used as the half-width of
    // every label button. h is the horizontal factor; Top values scale by v.
    const double c = Nearest(target.innerWidth() / 2);
    const double b = Nearest(target.width(ButtonElement(0)) / 2);
    const double h = HorizontalScale(screen);

    {
        SectionReader s(read, QStringLiteral("HeaderLine1"));
        // Only Top is read; this header line's left edge is not touched here.
        const double top = s.get("Top", Kind::Whole);
        if (s.error().isError())
            return s.error();
        const Element e = Element::HeaderLine1;
        // The check uses the element's current height, while its top is scaled by v.
        if (StationError e1 =
                checkPlace(target, e, QStringLiteral("HeaderLine1"), top * v, {}, target.height(e));
            e1.isError())
            return e1;
        target.setTop(Element::HeaderLine1, top * v);
        target.setFontSize(Element::HeaderLine1, 0,
                           scaledFont(target.fontSize(Element::HeaderLine1, 0), v));
    }
    {
        SectionReader s(read, QStringLiteral("HeaderLine2"));
        const double top = s.get("Top", Kind::Whole);
        const double left = s.get("Left", Kind::Decimal);
        const double width = s.get("Width", Kind::Whole);
        const double height = s.get("Height", Kind::Whole);
        if (s.error().isError())
            return s.error();
        const Element e = Element::HeaderLine2;
        const QString section = QStringLiteral("HeaderLine2");
        // Width is whole and unscaled, so any width of 0 or less is refused; height is checked
        // after scaling by v.
        if (Nearest(width) < 1)
            return offWindow(section, "Width");
        if (Nearest(height * v) < 1)
            return offWindow(section, "Height");
        // Left is scaled by v, rounded, then by h. Example: left 10, v 1.2, h 1.3, c 500, width
        // 200 gives 12 * 1.3 + 500 - 100 = 415.6.
        const double placedLeft = Nearest(left * v) * h + c - width / 2;
        if (!centredInside(placedLeft, width, target.innerWidth()))
            return offWindow(section, "Left");
        // Checked with the new height, not the element's current one.
        if (!centredInside(top * v, height * v, target.innerHeight()))
            return offWindow(section, "Top");
        target.setTop(e, top * v);
        target.setWidth(e, width);
        target.setHeight(e, height * v);
        target.setFontSize(e, 0, scaledFont(target.fontSize(e, 0), v));
        target.setLeft(e, placedLeft);
    }
    // The check-out button, the logo and the centre graphic centre on their "Left".
    const std::pair<const char*, Element> centred[] = {
        {"Checkout", ButtonElement(kCheckoutButton)},
        {"CompanyLogo", Element::CompanyLogo},
        {"CenterLogo", Element::CenterGraphic},
    };
    for (const auto& [section, element] : centred) {
        SectionReader s(read, QLatin1String(section));
        const double top = s.get("Top", Kind::Whole);
        const double left = s.get("Left", Kind::Whole);
        if (s.error().isError())
            return s.error();
        // Centres on the element's current width. Example: c 500, h 1.3 and left -100 give 370
        // minus half the width.
        const double placedLeft = c + h * left - target.width(element) / 2;
        if (StationError e = checkPlace(target, element, QLatin1String(section), top * v,
                                        placedLeft, target.height(element));
            e.isError())
            return e;
        target.setTop(element, top * v);
        target.setLeft(element, placedLeft);
    }
    for (int i = 0; i < kLabelButtonCount; ++i) {
        const QString section = QStringLiteral("Label") + QString::number(i);
        SectionReader s(read, section);
        // Unlike the centred elements, label buttons take decimal Top and Left.
        const double top = s.get("Top", Kind::Decimal);
        const double left = s.get("Left", Kind::Decimal);
        if (s.error().isError())
            return s.error();
        const Element e = ButtonElement(i);
        const double placedLeft = c + h * left - b;
        if (StationError error =
                checkPlace(target, e, section, top * v, placedLeft, target.height(e));
            error.isError())
            return error;
        target.setTop(e, top * v);
        // Both caption lines scale, then refreshLine1 makes the button lay out its captions again
        // at the new sizes.
        for (int line = 0; line < 2; ++line)
            target.setFontSize(e, line, scaledFont(target.fontSize(e, line), v));
        target.refreshLine1(e);
        target.setLeft(e, placedLeft);
    }
    return {};
}

HoverState::Change HoverState::enter(int button) {
    // Re-entering the hovered button changes nothing, so both fields stay -1.
    if (button == m_hovered)
        return {};
    // restore is the previously hovered button, or -1 when none was hovered.
    const Change change{m_hovered, button};
    m_hovered = button;
    return change;
}

HoverState::Change HoverState::leave() {
    // Returns a change even when nothing was hovered; restore is then -1.
    const Change change{m_hovered, -1};
    m_hovered = -1;
    return change;
}

QStringList ScannerModelList(const QString& extraModels) {
    QStringList models{QStringLiteral("DocketPORT 665")};
    // Only CR LF separates entries; a lone LF stays inside one. Lines are not trimmed.
    for (const QString& line : extraModels.split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty())
            models.append(line);
    }
    return models;
}

bool SelectScannerWithin(const ScannerFactory& factory, int& modelNumber, const QStringList& models,
                         std::chrono::milliseconds bound) {
    // The same correction SelectScanner makes, done here so it holds even when the back end
    // does not answer in time.
    if (modelNumber <= 0 || modelNumber > models.size())
        modelNumber = 1;
    if (!factory)
        return false;

    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bool> found;
    };
    // Held through a shared_ptr so a detached worker keeps the state alive after this call
    // returns.
    auto shared = std::make_shared<Shared>();
    // The worker owns copies of everything it touches, so it may outlive this call.
    std::thread worker([shared, factory, model = modelNumber, models]() mutable {
        bool found = false;
        // A factory returning null counts as no scanner.
        if (std::unique_ptr<ScannerSources> sources = factory())
            found = SelectScanner(*sources, model, models);
        const std::lock_guard lock(shared->mutex);
        shared->found = found;
        shared->answered.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    // The predicate covers spurious wakeups and an answer that arrived before waiting began.
    if (shared->answered.wait_for(lock, bound, [&] { return shared->found.has_value(); })) {
        lock.unlock();
        worker.join();
        return *shared->found;
    }
    lock.unlock();
    // The late worker runs on, and its answer is discarded.
    worker.detach();
    WriteLog(QStringLiteral("SelectScanner did not answer within %1 ms").arg(bound.count()));
    return false;
}

} // namespace zelkora::home
