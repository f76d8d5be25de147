// The main window's scaling, buttons and layout: measures its controls, lets the home layout
// compute, and applies the results.

#include "app/gui/mainwindow.h"
#include "app/gui/mainwindow_parts.h"
#include "app/gui/printernotices.h"
#include "app/home/homelayout.h"
#include "controls/vitrel/vitrel.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "foundation/stationfolder.h"
#include "settings/inifile.h"
#include "settings/vraxsettings.h"

#include <QImageReader>
#include <QLabel>
#include <algorithm>

namespace zelkora {

using controls::Vitrel;

namespace {

// Turns a layout value into whole pixels through home::Nearest and then an int conversion. Every
// setter of the layout target goes through it, so the home layout's fractional results reach Qt as
// ints.
int whole(double pixels) {
    return static_cast<int>(home::Nearest(pixels));
}

// Stretches the picture to the size that home::ScaledPictureSize gives for this screen and
// vertical factor v, without keeping its aspect ratio. When that size has a zero or negative width
// or height, the picture comes back unchanged rather than as a null pixmap.
QPixmap resized(const QPixmap& picture, const home::ScreenMetrics& screen, double v) {
    const QSize size = home::ScaledPictureSize(picture.size(), screen, v);
    if (size.isEmpty())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The window as the home layout sees it, in pixels of the inner area.
class MainWindowLayoutTarget final : public home::LayoutTarget {
public:
    // Holds only a reference, so the target must not outlive the window. LoadLayout keeps it on
    // its stack for the one home::LoadLayout call.
    explicit MainWindowLayoutTarget(MainWindow& window)
        : m_window(window) {}

    // Both inner sizes are read from the backdrop widget, so the home layout works in the
    // backdrop's current pixels, not in the design size.
    double innerWidth() const override { return m_window.m_backdrop->width(); }
    double innerHeight() const override { return m_window.m_backdrop->height(); }

    // Reads the widget's current size, so a size set earlier in the same load is what a later step
    // measures.
    double width(home::Element element) const override {
        return m_window.elementWidget(element)->width();
    }
    double height(home::Element element) const override {
        return m_window.elementWidget(element)->height();
    }

    double fontSize(home::Element element, int line) const override {
        if (const Vitrel* button = asButton(element))
            return (line == 0 ? button->line1Font() : button->line2Font()).pointSizeF();
        return m_window.elementWidget(element)->font().pointSizeF();
    }

    // Moves the element vertically only; its x stays as it is.
    void setTop(home::Element element, double top) override {
        QWidget* widget = m_window.elementWidget(element);
        widget->move(widget->x(), whole(top));
    }

    // Moves the element horizontally only; its y stays as it is.
    void setLeft(home::Element element, double left) override {
        QWidget* widget = m_window.elementWidget(element);
        widget->move(whole(left), widget->y());
    }

    // A negative width from the layout becomes 0; the height stays as it is.
    void setWidth(home::Element element, double width) override {
        QWidget* widget = m_window.elementWidget(element);
        widget->resize(std::max(0, whole(width)), widget->height());
    }

    // A negative height from the layout becomes 0; the width stays as it is.
    void setHeight(home::Element element, double height) override {
        QWidget* widget = m_window.elementWidget(element);
        widget->resize(widget->width(), std::max(0, whole(height)));
    }

    // Point sizes below 1 become 1. For a button, the chosen line's font is read, changed and set
    // back through that line's setter. Any other element is taken as a label, as elementWidget
    // maps the headers, logo and graphic. The first header line then grows to the font's line
    // height if it is shorter; it never shrinks.
    void setFontSize(home::Element element, int line, int points) override {
        points = std::max(1, points);
        if (Vitrel* button = asButton(element)) {
            QFont font = line == 0 ? button->line1Font() : button->line2Font();
            font.setPointSize(points);
            if (line == 0)
                button->setLine1Font(font);
            else
                button->setLine2Font(font);
            return;
        }
        auto* label = static_cast<QLabel*>(m_window.elementWidget(element));
        QFont font = label->font();
        font.setPointSize(points);
        label->setFont(font);
        // The first header line has no height of its own in the layout file.
        if (element == home::Element::HeaderLine1)
            fitHeaderHeight(label);
    }

    // Sets a button's title to the text it already has, so the button takes it up again.
    // Non-button elements are ignored.
    void refreshLine1(home::Element element) override {
        if (Vitrel* button = asButton(element))
            button->setLine1Caption(button->line1Caption());
    }

private:
    // Offsets the element from Button0 to get a button index. For the headers, logo and graphic
    // the index is negative, and the callers test the result, so pictureButton must give null
    // there.
    Vitrel* asButton(home::Element element) const {
        const int index = static_cast<int>(element) - static_cast<int>(home::Element::Button0);
        return m_window.pictureButton(index);
    }

    MainWindow& m_window;
};

// The four fixed elements map to their own widgets. Every other element is taken as a button by
// its offset from Button0.
QWidget* MainWindow::elementWidget(home::Element element) const {
    switch (element) {
    case home::Element::HeaderLine1:
        return m_header1;
    case home::Element::HeaderLine2:
        return m_header2;
    case home::Element::CompanyLogo:
        return m_logo;
    case home::Element::CenterGraphic:
        return m_graphic;
    default:
        return pictureButton(static_cast<int>(element) - static_cast<int>(home::Element::Button0));
    }
}

// Puts each element back at its design place, which is measured on the 813-pixel design width.
// Only positions change; sizes stay as they were.
void MainWindow::applyDesignLayout() {
    m_header1->move(design::HeaderLine1Place());
    m_header2->move(design::HeaderLine2Place());
    m_logo->move(design::CompanyLogoPlace());
    m_graphic->move(design::CenterGraphicPlace());
    for (int i = 0; i < home::kButtonCount; ++i)
        m_buttons.at(static_cast<std::size_t>(i))->move(design::ButtonPlace(i));
}

// Sets m_vertical from the screen, then replaces the mouse-over and mouse-out pictures of both
// pairs and the centre graphic with scaled copies. A second call would therefore scale the already
// scaled pictures.
void MainWindow::SizeToScreen() {
    const home::ScreenMetrics screen = screenMetrics();
    m_vertical = home::VerticalScale(screen);
    for (std::size_t pair = 0; pair < 2; ++pair) {
        m_mouseOver.at(pair) = resized(m_mouseOver.at(pair), screen, m_vertical);
        m_mouseOut.at(pair) = resized(m_mouseOut.at(pair), screen, m_vertical);
    }
    m_centerGraphic = resized(m_centerGraphic, screen, m_vertical);
    // The graphic label takes the scaled picture's size, so later centring and layout measure the
    // new width.
    m_graphic->setPixmap(m_centerGraphic);
    m_graphic->resize(m_centerGraphic.size());
}

// The settings are still used after a load error, so the buttons get whatever values could be
// read. The message is modal-style, with the final argument true as elsewhere.
void MainWindow::InitButtons() {
    cVRAXSettings settings;
    if (const StationError error = settings.LoadValues(); error.isError()) {
        // The buttons still show what could be read; the message names the key.
        WriteLog(QStringLiteral("InitButtons: ") + error.description);
        ShowMessage(ErrorMessageText(error), MsgOk | MsgCritical, {}, true);
    }
    const int mainGraphic = settings.MainGraphic();
    m_scannerModel = settings.DefaultScanner();

    // The pictures go back to mouse-out, so no button is hovered any more.
    m_hover.reset();
    // Buttons 0 to m_lastButtonIndex inclusive get the mouse-out picture of their pair. The
    // checkout button additionally hides its title.
    for (int i = 0; i <= m_lastButtonIndex; ++i) {
        Vitrel* button = m_buttons.at(static_cast<std::size_t>(i));
        button->setAutoAdjustLabels(false);
        button->setBackStyle(Vitrel::Transparent);
        button->setPicture(m_mouseOut.at(static_cast<std::size_t>(pairOf(i))));
        if (i == home::kCheckoutButton)
            button->setLine1Visible(false);
    }

    // The main graphic setting decides the logo. Hide hides it, and Keep leaves it untouched. Load
    // reads the company logo file from the application folder and sizes the label to the image.
    switch (home::LogoActionFor(mainGraphic)) {
    case home::LogoAction::Hide:
        m_logo->hide();
        break;
    case home::LogoAction::Load: {
        QImageReader reader(GetAppPath() + QLatin1String(home::kCompanyLogoFileName));
        const QImage logo = reader.read();
        // A missing or unreadable logo leaves the logo as it was.
        if (!logo.isNull()) {
            m_logo->setPixmap(QPixmap::fromImage(logo));
            m_logo->resize(logo.size());
            m_logo->show();
        }
        break;
    }
    case home::LogoAction::Keep:
        break;
    }

    // The graphic is shown and centred on the backdrop's width, keeping its y; the first header is
    // centred the same way further down.
    const double inner = m_backdrop->width();
    m_graphic->show();
    m_graphic->move(home::CentredGraphicLeft(inner, m_graphic->width()), m_graphic->y());

    // Label numbers start at 1 and map to buttons 0 to kLabelButtonCount - 1. A hidden description
    // keeps its old text; only its visibility changes.
    for (int number = 1; number <= home::kLabelButtonCount; ++number) {
        const home::ButtonCaption caption = home::CaptionForLabelType(
            settings.LabelTitle(number), settings.LabelDescription(number));
        Vitrel* button = m_buttons.at(static_cast<std::size_t>(number - 1));
        button->setLine1Caption(caption.line1);
        if (caption.line2Visible) {
            button->setLine2Caption(caption.line2);
            button->setLine2Visible(true);
        } else {
            button->setLine2Visible(false);
        }
    }

    // The notices object is created on the first call that has a printer health source and is
    // parented to the window. Later calls only watch the label buttons again with the new
    // settings.
    if (m_deps.printerHealth) {
        if (!m_printerNotices)
            m_printerNotices = new HomePrinterNotices(m_deps.printerHealth, this);
        QList<QWidget*> labelButtons;
        for (int i = 0; i < home::kLabelButtonCount; ++i)
            labelButtons.append(m_buttons.at(static_cast<std::size_t>(i)));
        m_printerNotices->watch(settings, labelButtons);
    }

    // Fitting waits until fitHomeTexts has run once elsewhere. Its first run records the current
    // font sizes and header heights as the full ones, so running it early would take these
    // unfitted values as full.
    m_header1->setText(settings.WelcomeLine1());
    m_header2->setText(settings.WelcomeLine2());
    m_header1->move(home::CentredHeaderLeft(inner, m_header1->width()), m_header1->y());
    if (m_laidOut)
        fitHomeTexts();
}

// Each read sets the section and key on the one ini object and returns its value, and a missing
// key reads as an empty string. The lambda captures ini by reference, so it is valid only during
// this call.
void MainWindow::LoadLayout() {
    cInifile ini;
    ini.setPath(GetAppPath() + QLatin1String(home::kLayoutFileName));
    ini.setDefault(QString());
    const home::LayoutReader read = [&ini](const QString& section, const QString& key) {
        ini.setSection(section);
        ini.setKey(key);
        return ini.Value();
    };
    MainWindowLayoutTarget target(*this);
    // On success nothing is reported. On error the log gets the description and source, and the
    // user sees the error number and then a general message, as two separate messages.
    const StationError error = home::LoadLayout(read, target, screenMetrics(), m_vertical);
    if (!error.isError())
        return;
    WriteLog(QStringLiteral("LoadLayout stopped: ") + error.description + QStringLiteral(" ") +
             error.source);
    ShowMessage(QString::number(error.number), MsgOk, {}, true);
    ShowMessage(QStringLiteral("An error occurred while reading the configuration file."),
                MsgCritical, {}, false);
}

} // namespace zelkora
