// Everything fits and every window scales: the settings' long texts at three screen sizes, the
// station-wide scale and its touch targets, the title warning and report fields.

#include "app/gui/mainwindow.h"
#include "app/gui/passwordwindow.h"
#include "app/gui/rollcallwindow.h"
#include "app/gui/welcomewindow.h"
#include "app/gui/windowopener.h"
#include "cards/gui/cardswindow.h"
#include "checkin/gui/labeldatawindow.h"
#include "checkout/gui/timecapturewindow.h"
#include "controls/vitrel/vitrel.h"
#include "db/dbtestsupport.h"
#include "expected/gui/expectedvisitdialog.h"
#include "expected/gui/expectedvisitorswindow.h"
#include "hosts/gui/hostswindow.h"
#include "printing/gui/reportpreview.h"
#include "printing/pagedreport.h"
#include "reports/criteria/gui/reportswindow.h"
#include "reports/summary/reportdrawing.h"
#include "settings/gui/defaultswindow.h"
#include "settings/gui/firstdaywindow.h"
#include "settings/gui/titlereadability.h"
#include "settings/settingsstore.h"
#include "support/pdftext.h"
#include "support/scriptedprompter.h"
#include "viewers/documentviewer.h"
#include "viewers/pictureviewer.h"
#include "windowkit/fitbutton.h"
#include "windowkit/textfit.h"
#include "windowkit/uiscale.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace zelkora {
namespace {

// The long texts.
const QString kLongCompany =
    QStringLiteral("Brakkenhol Industrial Manufacturing & Logistics International GmbH");
// The same title is saved for label types 1 and 2 in SetUp, heads the roll call and expected visit
// title lists, and must come back whole from buttonTitle(0).
const QString kLongTitle = QStringLiteral("Contractors and Maintenance Personnel");
// Reused as the card holder's, the expected visit's and the cards window's last name, so each
// window meets the same long word.
const QString kLongLastName = QStringLiteral("Vandersloot-Abernathy-Kowalczyk"); // 30 characters

// The name only labels SCOPED_TRACE output; the pixels are what homeScreen turns into screen
// metrics.
struct Screen {
    const char* name;
    QSize pixels;
};
// The home screen test builds a fresh window at each of these three sizes in turn.
const Screen kScreens[] = {
    {"1024 x 768", {1024, 768}},
    {"1920 x 1080", {1920, 1080}},
    {"3840 x 2160", {3840, 2160}},
};

// Answers yes to every canOpen and opens nothing, returning a default-constructed StationError, so
// anything the home screen tries to open has no effect during the tests.
class NoWindows final : public WindowOpener {
public:
    bool canOpen(StationWindow) const override { return true; }
    StationError open(StationWindow, QWidget*, int) override { return {}; }
};

// Why `label`'s text does not show whole in it, empty when it does: one line wider than the
// label, or wrapped text (or a word of it) larger than the label.
std::string cutText(const QLabel* label) {
    // contentsRect leaves out the frame and margins, so the text is measured against the space it
    // is actually drawn in.
    const QRect room = label->contentsRect();
    const QFontMetricsF metrics(label->font());
    const QString text = label->text();
    // An empty text cannot be cut, so it gives the same empty answer as a text that fits.
    if (text.isEmpty())
        return {};
    // Unwrapped text is one line, so only its advance width matters. The 0.5 px allowance absorbs
    // rounding between float metrics and integer geometry: 300.4 px fits in 300 px, but 300.6 px
    // does not.
    if (!label->wordWrap()) {
        if (metrics.horizontalAdvance(text) > room.width() + 0.5)
            return label->objectName().toStdString() + " \"" + text.toStdString() +
                   "\": one line of " + std::to_string(metrics.horizontalAdvance(text)) +
                   " px in " + std::to_string(room.width());
        return {};
    }
    // Measured at the label's width with a practically unlimited height. A single word longer than
    // the width makes the rectangle wider than the room, and too many lines make it taller.
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, text);
    // Either dimension past the room plus the 0.5 px allowance is reported, with both sizes in the
    // message.
    if (wrapped.width() > room.width() + 0.5 || wrapped.height() > room.height() + 0.5)
        return label->objectName().toStdString() + ": wrapped " + std::to_string(wrapped.width()) +
               "x" + std::to_string(wrapped.height()) + " in " + std::to_string(room.width()) +
               "x" + std::to_string(room.height());
    return {};
}

// What `window` shows cut: every visible label, push button, check box and radio button whose
// text is wider (or, wrapped, higher) than its place, by name and sizes.
std::vector<std::string> cutTexts(const QWidget* window) {
    std::vector<std::string> cut;
    // isVisibleTo skips labels on pages that are not current, which is why onEveryPage switches
    // pages. Rich text is skipped because plain-text metrics do not match how it renders.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() ||
            Qt::mightBeRichText(label->text()))
            continue;
        if (std::string why = cutText(label); !why.empty())
            cut.push_back(why);
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // The ampersand only marks a mnemonic and is not drawn, so leaving it in would overstate
        // the width.
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        double needed = QFontMetricsF(button->font()).horizontalAdvance(text);
        // The whole button width is only a placeholder; each handled kind replaces it with its
        // style's contents rectangle, and other kinds are skipped.
        double room = button->width();
        // A FitButton draws its own shrunk and broken text, so the check measures what fittedLines
        // returns at the point size it reports, not the original one-line text.
        if (dynamic_cast<const FitButton*>(button)) {
            // Drawn as fitted: each of its lines at the fitted size, all within the contents.
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            double points = 0;
            const QString lines = FitButton::fittedLines(text, button->font(), contents.width(),
                                                         contents.height(), &points);
            QFont fitted = button->font();
            fitted.setPointSizeF(points);
            // The lines already contain their breaks, so no wrap flag is given; the huge rectangle
            // only keeps the measurement from being clipped.
            const QRectF drawn = QFontMetricsF(fitted).boundingRect(
                QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, lines);
            if (drawn.width() > contents.width() + 0.5 || drawn.height() > contents.height() + 0.5)
                cut.push_back(
                    button->objectName().toStdString() + " \"" + text.toStdString() + "\": drawn " +
                    std::to_string(drawn.width()) + "x" + std::to_string(drawn.height()) + " in " +
                    std::to_string(contents.width()) + "x" + std::to_string(contents.height()));
            // A FitButton has been judged by its drawn size and must not also face the one-line
            // width test below.
            continue;
        }
        // For check boxes and radio buttons the contents rectangle excludes the indicator.
        // option.text is filled so the style computes that rectangle for this text.
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
            room = button->style()
                       ->subElementRect(check ? QStyle::SE_CheckBoxContents
                                              : QStyle::SE_RadioButtonContents,
                                        &option, button)
                       .width();
        } else if (qobject_cast<const QPushButton*>(button)) {
            // For push buttons the contents rectangle excludes the frame and padding the style
            // adds around the label.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            room = button->style()
                       ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                       .width();
        } else {
            // Any other button kind is left unmeasured.
            continue;
        }
        // Same 0.5 px allowance as the labels: a text is reported only when it overruns by more
        // than rounding.
        if (needed > room + 0.5)
            cut.push_back(button->objectName().toStdString() + " \"" + text.toStdString() +
                          "\": " + std::to_string(needed) + " px in " + std::to_string(room));
    }
    return cut;
}

// Shows `page` and every page that holds it, in tab widgets and stacks.
void showPage(QWidget* page) {
    // Walks up from the page to the top, so nested pages end up current at every level. A
    // QTabWidget keeps its pages in an inner QStackedWidget, so when the stack's parent is a tab
    // widget the switch goes through it and the tab bar follows.
    for (QWidget* w = page; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
            else
                stack->setCurrentWidget(w);
        }
    }
}

// Every page of `window` in turn (the window itself when it has none), each with `check`.
void onEveryPage(QWidget* window, const std::function<void(const std::string& page)>& check) {
    // The window is checked first as it opens, before any stack is switched away from its first
    // page.
    check(window->objectName().toStdString());
    // findChildren searches recursively, so stacks inside tab widgets and nested stacks are each
    // walked. Afterwards each stack is left showing its last page.
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
        for (int i = 0; i < stack->count(); ++i) {
            showPage(stack->widget(i));
            // Lets the layouts of the newly shown page settle before its widgets are measured.
            QApplication::processEvents();
            check(stack->widget(i)->objectName().toStdString() + " (" + std::to_string(i) + ")");
        }
    }
}

// What a finger presses on `window` lower than `target` pixels: buttons, boxes and fields.
std::vector<std::string> smallTargets(const QWidget* window, int target) {
    std::vector<std::string> small;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // A line edit whose parent is a spin box or combo box is part of that control, which is
        // measured itself, so it is not counted twice.
        const bool pressed = qobject_cast<const QAbstractButton*>(w) ||
                             qobject_cast<const QComboBox*>(w) ||
                             qobject_cast<const QAbstractSpinBox*>(w) ||
                             (qobject_cast<const QLineEdit*>(w) &&
                              !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
                              !qobject_cast<const QComboBox*>(w->parentWidget()));
        // A visible control at least `target` pixels high passes; only the height is checked,
        // never the width.
        if (!pressed || !w->isVisibleTo(window) || w->height() >= target)
            continue;
        small.push_back(w->metaObject()->className() + std::string(" ") +
                        w->objectName().toStdString() + ": " + std::to_string(w->height()) + " px");
    }
    return small;
}

// Why `window` does not say inside, above its controls, what it is for (a kiosk shows no
// titles); empty when it does.
std::string missingInstruction(const QWidget* window) {
    const QLabel* said = nullptr;
    // Both names are tried, and a visible, non-empty lblHeading replaces an lblInstruction found
    // first.
    for (const char* name : {"lblInstruction", "lblHeading"}) {
        if (const auto* label = window->findChild<QLabel*>(QLatin1String(name));
            label && label->isVisibleTo(window) && !label->text().isEmpty())
            said = label;
    }
    if (!said)
        return "no instruction";
    // The label's top in window coordinates, so controls in different parents can be compared with
    // it.
    const int top = said->mapTo(window, QPoint(0, 0)).y();
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        // Any visible control that takes focus and starts at or above the instruction's top fails,
        // including one level with it; the first one found is named.
        if (control->isVisibleTo(window) && control->focusPolicy() != Qt::NoFocus &&
            control->mapTo(window, QPoint(0, 0)).y() <= top)
            return control->objectName().toStdString() + " above the instruction";
    }
    return {};
}

// Whether `window` shows a button that leaves it: Cancel or Close.
bool showsAWayOut(const QWidget* window) {
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        // The ampersand is dropped so "&Cancel" matches. The comparison is exact, so a button like
        // "Cancel visit" does not count.
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        if (button->isVisibleTo(window) &&
            (text == QLatin1String("Cancel") || text == QLatin1String("Close")))
            return true;
    }
    return false;
}

// Each test starts from a test database holding long settings texts. The windows read these texts
// from the store when they load, so the checks meet them.
class FitTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        save(QStringLiteral("WelcomeLine1"), QStringLiteral("Welcome to"));
        save(QStringLiteral("WelcomeLine2"), kLongCompany);
        save(QStringLiteral("Label1Title"), kLongTitle);
        save(QStringLiteral("Label1Description"), QStringLiteral("Works on site for a day"));
        save(QStringLiteral("Label2Title"), kLongTitle);
        // Label type 2 has the long title and no description, so its button shows a single
        // caption.
        save(QStringLiteral("Label2Description"), QString());
        save(QStringLiteral("Label3Title"), QStringLiteral("Visitor"));
        save(QStringLiteral("Label3Description"),
             QStringLiteral("Meetings, interviews, deliveries and every other guest"));
    }
    void TearDown() override {
        // Resets the application-wide scale so a scale applied by one test does not change fonts
        // and metrics in the next.
        ApplyUiScale(qApp, 1.0);
        DatabaseTest::TearDown();
    }
    static void save(const QString& key, const QString& value) {
        // An ASSERT inside a helper fails the test but returns only from save itself; the caller
        // carries on.
        ASSERT_TRUE(SaveSetting(key, value));
    }

    // The dependencies let the home screen pass its admin, close and rights checks without
    // prompting. The screen metrics are the pixel size times 15, so 1024 x 768 reports 15360 x
    // 11520 alongside 15 and 15.
    std::unique_ptr<MainWindow> homeScreen(QSize pixels) {
        MainWindow::Dependencies deps;
        deps.opener = &opener;
        deps.adminGate = [] { return true; };
        deps.mayClose = [] { return true; };
        deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
        deps.screen = [pixels] {
            return home::ScreenMetrics{pixels.width() * 15.0, pixels.height() * 15.0, 15, 15};
        };
        auto window = std::make_unique<MainWindow>(std::move(deps));
        // Load runs before the window is handed back, so callers find the settings texts already
        // in the captions.
        window->Load();
        return window;
    }

    // The window keeps the opener's address, so each window built by homeScreen must be destroyed
    // before the fixture.
    NoWindows opener;
    // The default settings test compares this prompter's message count to confirm that no message
    // box appears.
    test::ScriptedPrompter prompter;
};

TEST_F(FitTest, UiScaleFollowsTheScreenUnlessTheSettingOverridesIt) {
    struct Case {
        const char* setting;
        QSize screen;
        double scale;
    };
    // An empty setting or "auto" follows the screen, and a screen smaller than the design still
    // gives 1.0. A parseable value within bounds wins, with surrounding spaces ignored, as in " 2
    // ". Out-of-bounds or unparseable values fall back to the screen's scale: 1920 x 1080 gives
    // 1090 / 778, about 1.401.
    const Case cases[] = {
        {"", {1024, 768}, 1.0},
        {"", {800, 600}, 1.0}, // never smaller than the design
        {"", {1920, 1080}, 1090.0 / 778},
        {"auto", {3840, 2160}, 2170.0 / 778},
        {"1.5", {1024, 768}, 1.5},
        {" 2 ", {3840, 2160}, 2.0},
        {"9", {1920, 1080}, 1090.0 / 778},   // beyond the bounds: the screen's
        {"0.1", {1920, 1080}, 1090.0 / 778}, // likewise
        {"big", {1920, 1080}, 1090.0 / 778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_NEAR(UiScaleFor(QLatin1String(c.setting), c.screen), c.scale, 1e-9);
    }
    // Start-up reads the setting from the store and scales the station with it.
    save(QLatin1String(kUiScaleSetting), QStringLiteral("1.5"));
    // The store now holds "1.5", so start-up applies and returns it, and CurrentUiScale reports it
    // until TearDown resets the scale.
    EXPECT_DOUBLE_EQ(ApplyStationUiScale(qApp), 1.5);
    EXPECT_DOUBLE_EQ(CurrentUiScale(), 1.5);

    // The target is not strictly proportional to the scale: 44 at 1.0 and at about 1.4, and 88 at
    // about 2.79.
    EXPECT_EQ(TouchTarget(ScreenUiScale({1024, 768})), 44);
    EXPECT_EQ(TouchTarget(ScreenUiScale({1920, 1080})), 44);
    EXPECT_EQ(TouchTarget(ScreenUiScale({3840, 2160})), 88);
}

TEST_F(FitTest, HomeScreenShowsLongSettingsTextsWholeAtEveryScreenSize) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        auto window = homeScreen(screen.pixels);
        for (const char* name : {"lblHeaderLine1", "lblHeaderLine2"}) {
            const auto* header = window->findChild<QLabel*>(QLatin1String(name));
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(cutText(header), "");
            EXPECT_TRUE(window->rect().contains(header->geometry())) << name;
        }
        // The header grows with the screen instead of staying at its design width.
        EXPECT_GT(window->findChild<QLabel*>(QStringLiteral("lblHeaderLine2"))->width(),
                  screen.pixels.width() * 9 / 10);
        // The first three picture buttons, whose titles SetUp saved: two long and one short.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const controls::Vitrel* button = window->pictureButton(i);
            QList<QRect> shown;
            for (const QLabel* caption : button->findChildren<QLabel*>()) {
                // Hidden captions are skipped, such as the empty description of label type 2, and
                // so is the label named Picture1.
                if (caption->isHidden() || caption->objectName() == QLatin1String("Picture1"))
                    continue;
                EXPECT_EQ(cutText(caption), "");
                EXPECT_TRUE(button->rect().contains(caption->geometry()))
                    << caption->objectName().toStdString();
                shown.append(caption->geometry());
            }
            // A wrapped title keeps clear of the description below it.
            if (shown.size() == 2) {
                EXPECT_FALSE(shown.at(0).intersects(shown.at(1)));
            }
        }
        // A caption with room keeps the size the layout gave it.
        EXPECT_EQ(window->pictureButton(2)->line1Font().pointSizeF(),
                  window->pictureButton(4)->line1Font().pointSizeF());
        // The long title reaches the button unchanged, not elided or shortened.
        EXPECT_EQ(window->buttonTitle(0), kLongTitle);
    }
}

TEST_F(FitTest, ScaledWindowsOfferTouchTargetsAtFullHd) {
    // Back to 1.0 first, so the point size read is the unscaled design size whatever scale was
    // applied before.
    ApplyUiScale(qApp, 1.0);
    const double designPoints = QApplication::font().pointSizeF();
    const double scale = ScreenUiScale({1920, 1080});
    ApplyUiScale(qApp, scale);
    // Text grows with the scale.
    EXPECT_NEAR(QApplication::font().pointSizeF(), designPoints * scale, 0.01);

    // Built after the scale is applied and shown, so its buttons get real geometry from the scaled
    // style.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Title"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    // 44 is the TouchTarget the first test expects at full HD.
    for (const QAbstractButton* button : box.buttons()) {
        EXPECT_GE(button->height(), 44) << button->text().toStdString();
        EXPECT_GE(button->width(), 44) << button->text().toStdString();
    }

    auto window = homeScreen({1920, 1080});
    QMenuBar* bar = window->menuBar();
    // Menu actions are not widgets, so their heights come from actionGeometry of the bar and of
    // each menu. Separators and hidden entries are skipped.
    for (QAction* action : bar->actions()) {
        EXPECT_GE(bar->actionGeometry(action).height(), 44) << action->text().toStdString();
        if (QMenu* menu = action->menu()) {
            for (QAction* entry : menu->actions()) {
                if (!entry->isSeparator() && entry->isVisible()) {
                    EXPECT_GE(menu->actionGeometry(entry).height(), 44)
                        << entry->text().toStdString();
                }
            }
        }
    }

    // The form is never shown, so sizeHint is checked rather than the actual height.
    QWidget form;
    QCheckBox check(QStringLiteral("Printed?"), &form);
    QComboBox combo(&form);
    combo.addItem(QStringLiteral("Default Paper Size"));
    for (const QWidget* control : std::initializer_list<const QWidget*>{&check, &combo}) {
        EXPECT_GE(control->sizeHint().height(), 44) << control->metaObject()->className();
    }
    // The print preview's page buttons, page number and zoom.
    test::PagedReport report(3);
    printing::ReportPreview preview(report, printing::PrinterSettings{}, QStringLiteral("Report"));
    ASSERT_FALSE(preview.begin().isError());
    preview.show();
    const QList<QWidget*> pressed = preview.findChildren<QWidget*>();
    int checked = 0;
    for (const QWidget* control : pressed) {
        // Class names are matched with inherits, so subclasses inside the preview count too;
        // hidden controls are skipped.
        if (!control->isVisible() ||
            !(control->inherits("QAbstractButton") || control->inherits("QAbstractSpinBox") ||
              control->inherits("QComboBox")))
            continue;
        // The count guards against a loop that finds nothing and passes without checking anything.
        ++checked;
        EXPECT_GE(control->height(), 44) << control->accessibleName().toStdString();
    }
    EXPECT_GT(checked, 0);
    // The check box's own box grows too, not just the row around it.
    EXPECT_GE(check.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &check), 22);
}

TEST_F(FitTest, WelcomeWindowShowsALongCardHolderNameWhole) {
    // One name is long through its many parts. The other holds a single word that word wrap cannot
    // split, so cutText reports it unless the label gives that word room.
    const QString names[] = {
        QStringLiteral("Maximiliane Theodora ") + kLongLastName + QStringLiteral(" von Brakkenhol"),
        QStringLiteral("Wolfeschlegelsteinhausenbergerdorffvoralternwarengewissenhaftschafers "
                       "Hubert"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        CardSwipeResult swipe;
        swipe.outcome = CardSwipeResult::Outcome::CheckedIn;
        swipe.cardHolderName = name;
        WelcomeWindow window(swipe);
        window.show();
        QApplication::processEvents();
        // The label is looked up after processEvents, so its layout has settled before it is
        // measured.
        const auto* shown = window.findChild<QLabel*>(QStringLiteral("lblUserName"));
        ASSERT_NE(shown, nullptr);
        // The name must be shown exactly, not elided to make it fit.
        EXPECT_EQ(shown->text(), name);
        EXPECT_EQ(cutText(shown), "");
        window.accept();
    }
}

// Run by CTest on screens of 1024 x 768, 1920 x 1080 and 3840 x 2160 (test_fit_<size>), each
// with the scale of its screen, so windows meet the screen they would at a desk.
TEST_F(FitTest, WindowsShowTheirTextsWholeOnThisScreen) {
    // Longer texts are saved for this test only, on top of those from SetUp.
    save(QStringLiteral("Label1NameLabelPrefix"),
         QStringLiteral("Contractor's or Maintenance Technician's"));
    save(QStringLiteral("Label1Info1Title"), QStringLiteral("Company you are working for today"));
    save(QStringLiteral("Label1Info2Title"), QStringLiteral("Work order or purchase order number"));
    struct Window {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        // The newer windows' touch targets and visible way out are checked too.
        bool touch = false;
    };
    RollCallStart start;
    // The roll call must exist before its window is built; the factory below captures `start` by
    // reference and reads it when it runs.
    ASSERT_FALSE(StartOrJoinRollCall(QStringLiteral("desk-1"), false, {}, &start).isError());
    // Seven titles: only the first three are filled and the rest are empty.
    const QStringList titles = {kLongTitle,
                                QStringLiteral("Visitor"),
                                QStringLiteral("Delivery"),
                                QString(),
                                QString(),
                                QString(),
                                QString()};
    // Each entry is a factory, not a window, so every window is built inside the loop below after
    // the screen's scale has been applied.
    const Window windows[] = {
        {"Default Settings",
         [] {
             auto window = std::make_unique<DefaultsWindow>();
             // An EXPECT inside a factory records a failed load but still returns the window, so
             // its texts are checked anyway.
             EXPECT_FALSE(window->load().isError());
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"RFID cards",
         [] {
             auto window = std::make_unique<CardsWindow>();
             window->load();
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"entry form",
         [] {
             auto window = std::make_unique<LabelDataWindow>(nullptr, CheckInServices{});
             EXPECT_FALSE(window->InitLabelData(0).isError());
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"report criteria",
         [] {
             auto window = std::make_unique<ReportsWindow>();
             EXPECT_FALSE(window->load().isError());
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"time capture", [] { return std::unique_ptr<QWidget>(new TimeCaptureWindow()); }},
        {"password", [] { return std::unique_ptr<QWidget>(new PasswordWindow()); }},
        {"hosts", [] { return std::unique_ptr<QWidget>(new HostsWindow(nullptr)); }, true},
        {"expected visitors",
         [] {
             auto window = std::make_unique<ExpectedVisitorsWindow>();
             EXPECT_FALSE(window->refresh().isError());
             return std::unique_ptr<QWidget>(std::move(window));
         },
         true},
        {"expected visit",
         [&titles] {
             db::ExpectedVisit visit;
             visit.day = QDate(2026, 12, 14);
             visit.lastName = kLongLastName;
             visit.company = kLongCompany;
             return std::unique_ptr<QWidget>(new ExpectedVisitDialog(visit, titles));
         },
         true},
        {"roll call",
         [&start] {
             RollCallWindow::Options options;
             options.stationName = kLongCompany;
             options.titles = {kLongTitle, QStringLiteral("Visitor")};
             options.desk = QStringLiteral("desk-1");
             // The server listens only on the loopback address, and port 0 lets the system pick a
             // free port.
             options.server.options.address = QHostAddress::LocalHost;
             options.server.options.port = 0;
             // A callback that always answers false.
             options.allowEnd = [](QWidget*) { return false; };
             return std::unique_ptr<QWidget>(
                 new RollCallWindow(start.rollCall, std::move(options)));
         },
         true},
        {"first day",
         [] {
             auto window = std::make_unique<FirstDayWindow>(
                 DefaultsWindowServices{[] { return DefaultsEnvironment{}; }});
             EXPECT_FALSE(window->load().isError());
             return std::unique_ptr<QWidget>(std::move(window));
         },
         true},
        {"help document",
         [] {
             return std::unique_ptr<QWidget>(
                 new viewers::DocumentViewer(QStringLiteral("Help General")));
         },
         true},
        {"photos",
         [] {
             return std::unique_ptr<QWidget>(new viewers::PictureViewer(QStringLiteral("Photos")));
         },
         true},
    };
    // The screen this test process runs on, which differs from one CTest run to the next.
    const QSize pixels = QGuiApplication::primaryScreen()->geometry().size();
    SCOPED_TRACE(std::to_string(pixels.width()) + " x " + std::to_string(pixels.height()));
    // The scale is applied once, before any factory runs, so every window is built at this
    // screen's scale.
    ApplyUiScale(qApp, ScreenUiScale(pixels));
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        window->show();
        QApplication::processEvents();
        // The cut-text check runs on every page. The touch-target check runs on every page, but
        // only for windows marked touch.
        onEveryPage(window.get(), [&](const std::string& page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(cutTexts(window.get()), std::vector<std::string>());
            if (w.touch) {
                // The target follows the current scale; at full HD it is 44 px.
                EXPECT_EQ(smallTargets(window.get(), TouchTarget(CurrentUiScale())),
                          std::vector<std::string>());
            }
        });
        // These two checks run once, on the pages left current by onEveryPage, which for each
        // stack is its last page.
        if (w.touch) {
            EXPECT_TRUE(showsAWayOut(window.get()));
            EXPECT_EQ(missingInstruction(window.get()), "");
        }
        // The window stays on its screen.
        EXPECT_LE(window->width(), pixels.width());
        EXPECT_LE(window->height(), pixels.height());
        // Default Settings' pages fit without scrolling either way.
        if (auto* scroll = window->findChild<QAbstractScrollArea*>(QStringLiteral("scrSettings"))) {
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
    }
}

TEST_F(FitTest, CardWindowFieldsKeepTheirRoomBesideALongNameAndTitle) {
    // Checked at the design scale and at the full HD scale, with a fresh window for each.
    for (const double scale : {1.0, ScreenUiScale({1920, 1080})}) {
        SCOPED_TRACE(scale);
        ApplyUiScale(qApp, scale);
        CardsWindow window;
        auto* types = window.findChild<QComboBox*>(QStringLiteral("cboBadgeType"));
        auto* located = window.findChild<QComboBox*>(QStringLiteral("cboFilterSelection"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(located, nullptr);
        // The long item widens the combo box's size hint, which competes for room with the fields
        // in the same layout.
        types->addItem(kLongTitle + QStringLiteral(" of the Northern Plant"));
        window.findChild<QLineEdit*>(QStringLiteral("txtLastName"))->setText(kLongLastName);
        window.show();
        // Shrinking to the minimum size hint gives each field the least room the layout allows.
        window.resize(window.minimumSizeHint());
        QApplication::processEvents();
        for (const char* name : {"txtRFCardID", "txtLastName", "txtFIrstName"}) {
            const auto* field = window.findChild<QLineEdit*>(QLatin1String(name));
            // Ten average characters in the field's own, already scaled, font.
            const int tenCharacters = QFontMetrics(field->font()).averageCharWidth() * 10;
            EXPECT_GE(field->width(), tenCharacters) << name;
        }
    }
}

TEST_F(FitTest, DefaultSettingsWarnsOfATitleTooLongToRead) {
    const QString endless =
        QStringLiteral("Contractors, Subcontractors and Facility Maintenance Personnel of the "
                       "Northern and Southern Plants");
    struct Case {
        QString title;
        QString description;
        bool warns;
    };
    // Short and empty titles never warn; the long title warns with and without a description.
    const Case cases[] = {
        {QStringLiteral("Visitor"), QStringLiteral("Meetings and guests"), false},
        {QStringLiteral("Contractor"), QString(), false},
        {QString(), QString(), false},
        {endless, QString(), true},
        {endless, QStringLiteral("On site"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Only whether the warning is empty is compared here; its wording is checked below.
        EXPECT_EQ(!TitleReadabilityWarning(c.title, c.description).isEmpty(), c.warns);
    }
    // The long title shrinks on both: the warning names each place.
    const QString both = TitleReadabilityWarning(endless, QString());
    EXPECT_TRUE(both.contains(QStringLiteral("home screen")));
    EXPECT_TRUE(both.contains(QStringLiteral("badge")));

    DefaultsWindow window;
    // The window loads from the store, which holds the texts SetUp saved.
    ASSERT_FALSE(window.load().isError());
    window.show();
    auto* title = window.findChild<QLineEdit*>(QStringLiteral("txtTitle"));
    auto* warning = window.findChild<QLabel*>(QStringLiteral("lblTitleWarning"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(warning, nullptr);
    // Only messages shown after this point count, so anything earlier is ignored.
    const auto shownBefore = prompter.messages.size();
    title->setText(QStringLiteral("Visitor"));
    // Checked straight after setText with no event processing, so the warning must follow the text
    // immediately.
    EXPECT_FALSE(warning->isVisible());
    title->setText(endless);
    EXPECT_TRUE(warning->isVisible());
    // The label shows the same text the function gives for the window's current description.
    EXPECT_EQ(warning->text(),
              TitleReadabilityWarning(
                  endless, window.findChild<QLineEdit*>(QStringLiteral("txtDescription"))->text()));
    // A line in the dialog, never a message box.
    EXPECT_EQ(prompter.messages.size(), shownBefore);
}

TEST_F(FitTest, ReportFieldTooNarrowForANameEndsInAnEllipsis) {
    // Installed before drawing, so the fonts in the PDF are the ones the report uses.
    reportdrawing::installFontSubstitutes();
    const QString pdf = QDir(stationDir()).filePath(QStringLiteral("field.pdf"));
    const QString name = QStringLiteral("Wolfeschlegelsteinhausenbergerdorff-Abernathy, "
                                        "Maximiliane Theodora");
    {
        QPdfWriter writer(pdf);
        writer.setPageLayout(reportdrawing::letterPageLayout());
        QPainter painter(&writer);
        const reportdrawing::Scale s(writer);
        // The name gets a field 2000 wide; "Short Name" gets 9000 wide, 600 lower.
        reportdrawing::drawField(painter, s, 0, 0, 2000, 300, name, reportdrawing::font(10));
        reportdrawing::drawField(painter, s, 0, 600, 9000, 300, QStringLiteral("Short Name"),
                                 reportdrawing::font(10));
    }
    const QList<test::PdfWord> words = test::PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty());
    QString first;
    QString second;
    double right = 0;
    // The smallest yMin is the top of the first field's line; words starting within 10 of it
    // belong to that field.
    double top = words.first().yMin;
    for (const test::PdfWord& word : words)
        top = std::min(top, word.yMin);
    for (const test::PdfWord& word : words) {
        // The second field lies 600 twips, or 30 points, lower, well outside the 10-point band.
        if (word.yMin < top + 10) {
            first += word.text + QLatin1Char(' ');
            // The rightmost edge of the first field's words is compared with the field's right
            // edge below.
            right = std::max(right, word.xMax);
        } else {
            second += word.text + QLatin1Char(' ');
        }
    }
    // U+2026 is the horizontal ellipsis that marks the cut name.
    EXPECT_TRUE(first.contains(QChar(0x2026))) << first.toStdString();
    // The field is 2000 twips (100 points) wide, from the page's left margin.
    EXPECT_LE(right, (reportdrawing::kSideMargin + 2000) / 20.0 + 1);
    // The wide field shows its short text whole and unchanged.
    EXPECT_EQ(second.trimmed(), QStringLiteral("Short Name"));
}

} // namespace
} // namespace zelkora
