/*
 * Checks the home screen's main window, run without its real dialogs. A fixture writes
 * solid-colour button pictures, a layout file and label settings into the station folder. It then
 * builds a MainWindow whose dependencies are lambdas reading and counting the fixture's own
 * fields, so a test steers the password, close and rights answers just by assigning those fields.
 * RecordingOpener stands in for the window opener and keeps every request, and the shared prompter
 * collects each message the window shows. Tests call Load and then act through clicks, key
 * presses, menu actions, focus signals or close. They check geometry, captions, colours, requests,
 * messages and the global program state.
 */
#include "app/gui/debugwindow.h"
#include "app/gui/mainwindow.h"
#include "app/gui/windowopener.h"
#include "app/home/homelayout.h"
#include "controls/vitrel/vitrel.h"
#include "devices/sane/saneidscanner.h"
#include "devices/scanner.h"
#include "foundation/log.h"
#include "foundation/programstate.h"
#include "settings/settingsstore.h"
#include "support/sanetest.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>

namespace zelkora {
namespace {

using controls::Vitrel;

// Screen sizes here use 15 units per pixel, the same scale RendersAtItsScreenSize uses when it
// builds its metrics. So this is 12045 / 15 = 803 by 8795 / 15 = 586.33 pixels, which the window
// rounds down to 803 x 586.
constexpr home::ScreenMetrics kDesignScreen{12195 - 150, 8945 - 150, 15, 15};
// Exactly 1920 x 1080 pixels at 15 units per pixel.
constexpr home::ScreenMetrics kFullHd{1920 * 15, 1080 * 15, 15, 15};

// Every window the home screen asks for, with what it was asked.
class RecordingOpener final : public WindowOpener {
public:
    // The fields are stored as window, label index, owner, which is not the argument order of
    // open, so tests read them by name.
    struct Request {
        StationWindow window;
        int labelIndex;
        QWidget* owner;
    };

    // Every window counts as openable unless a test lists it in unavailable. The main window asks
    // again only when refreshWindowAvailability runs.
    bool canOpen(StationWindow window) const override { return !unavailable.contains(window); }
    // Records the request before running the hook and returns result afterwards. A hook that saves
    // a setting therefore acts as the dialog would, before the main window sees open return and
    // rebuilds its buttons.
    StationError open(StationWindow window, QWidget* owner, int labelIndex) override {
        requests.append({window, labelIndex, owner});
        if (onOpen)
            onOpen();
        return result;
    }

    QList<StationWindow> unavailable;
    QList<Request> requests;
    // Returned unchanged by every open. A test gives it code 13 and a message naming a key, so the
    // main window has an open failure to report.
    StationError result;
    // Runs inside open while the dialog would be showing. It is empty unless a test assigns it.
    std::function<void()> onOpen;
};

// Solid pictures, one colour per image, so a test can tell which one a button shows.
const QColor kOut0(0, 0, 200), kOver0(200, 0, 0), kOut1(0, 150, 0), kOver1(220, 220, 0);

// The fields at the bottom are what the dependency lambdas read or count. Each test gets a fresh
// fixture, so counters start at zero and answers start as true.
class MainWindowTest : public test::StationTest {
protected:
    // The pictures come in two sizes, 151 x 89 for the label buttons' pair and 136 x 51 for the
    // check-out pair. Resetting the log here and in TearDown keeps one test's log state out of the
    // next.
    void SetUp() override {
        StationTest::SetUp();
        ResetLog();
        writePicture("artwork/MouseOut0.png", {151, 89}, kOut0);
        writePicture("artwork/MouseOver0.png", {151, 89}, kOver0);
        writePicture("artwork/MouseOut1.png", {136, 51}, kOut1);
        writePicture("artwork/MouseOver1.png", {136, 51}, kOver1);
        writePicture("artwork/CenterGraphic.png", {300, 300}, QColor(0, 120, 120));
        writeLayout();
        const char* titles[] = {"Visitor", "Contractor",  "Delivery", "Interview",
                                "Vendor",  "Event Guest", "Staff"};
        const char* descriptions[] = {"Meetings and guests", "Works on site", "",
                                      "Job candidates",      "Sales visits",  "Seminars",
                                      "Forgot your card?"};
        // Settings keys count from Label1 while button indices and layout sections count from 0.
        // Label1Title is therefore what buttonTitle(0) returns. The third description is empty, so
        // the Delivery button gets no second caption line.
        for (int n = 1; n <= 7; ++n) {
            save(QStringLiteral("Label%1Title").arg(n), QLatin1String(titles[n - 1]));
            save(QStringLiteral("Label%1Description").arg(n), QLatin1String(descriptions[n - 1]));
        }
        save(QStringLiteral("WelcomeLine1"), QStringLiteral("Welcome to"));
        save(QStringLiteral("WelcomeLine2"), QStringLiteral("Brightwater Labs"));
    }
    void TearDown() override {
        ResetLog();
        StationTest::TearDown();
    }

    // A failing ASSERT_TRUE inside a void helper returns from the helper only, and the calling
    // test goes on with its next line.
    void save(const QString& key, const QString& value) { ASSERT_TRUE(SaveSetting(key, value)); }

    // QImage::save does not create folders, so the path's folder is made first for names such as
    // "artwork/...".
    void writePicture(const char* name, QSize size, const QColor& color) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QDir().mkpath(QFileInfo(stationDir() + QLatin1String(name)).absolutePath());
        ASSERT_TRUE(image.save(stationDir() + QLatin1String(name)));
    }

    // The delivered arrangement; `drop` removes one key ("Section/Key").
    void writeLayout(const QString& drop = {}) {
        QByteArray text;
        auto section = [&](const char* name,
                           std::initializer_list<std::pair<const char*, int>> keys) {
            text += "[" + QByteArray(name) + "]\r\n";
            for (const auto& [key, value] : keys) {
                if (drop == QLatin1String(name) + QLatin1Char('/') + QLatin1String(key))
                    continue;
                text += QByteArray(key) + "=" + QByteArray::number(value) + "\r\n";
            }
        };
        section("HeaderLine1", {{"Top", 14}});
        section("HeaderLine2", {{"Top", 50}, {"Left", 0}, {"Width", 800}, {"Height", 52}});
        section("CompanyLogo", {{"Top", 122}, {"Left", 0}});
        section("CenterLogo", {{"Top", 206}, {"Left", 0}});
        // Rows 0 to 3 fill the left column and rows 4 to 6 fill the right column from the same
        // tops. The check-out button sits below them on the right.
        const int tops[] = {122, 225, 328, 431, 122, 225, 328};
        for (int i = 0; i < 7; ++i) {
            const QByteArray name = "Label" + QByteArray::number(i);
            section(name.constData(), {{"Top", tops[i]}, {"Left", i < 4 ? -290 : 290}});
        }
        section("Checkout", {{"Top", 450}, {"Left", 290}});
        writeFile(stationDir() + QStringLiteral("orvsecurity.ini"), text);
    }

    // The screen is captured by value, so each window keeps the metrics it was built with. Every
    // other lambda captures this and reads the fixture's fields when called, not when the window
    // is built.
    std::unique_ptr<MainWindow> makeWindow(home::ScreenMetrics screen = kDesignScreen) {
        MainWindow::Dependencies deps;
        deps.opener = &opener;
        deps.adminGate = [this] {
            ++adminAsked;
            return adminAnswer;
        };
        deps.mayClose = [this] {
            ++closeAsked;
            return closeAnswer;
        };
        deps.rightsTest = [this] {
            return RightsTestResult{rightsPass, rightsProblem, rightsNotices};
        };
        deps.screen = [screen] { return screen; };
        deps.openDocument = [this](const QString& path) { documents.append(path); };
        deps.showAbout = [this](QWidget* owner) { aboutOwners.append(owner); };
        return std::make_unique<MainWindow>(std::move(deps));
    }

    // Load is where layout, settings, button set-up and the rights test happen. Tests that inspect
    // a finished window go through this helper.
    std::unique_ptr<MainWindow> loadedWindow(home::ScreenMetrics screen = kDesignScreen) {
        auto window = makeWindow(screen);
        window->Load();
        return window;
    }

    // Every test picture is one solid colour, so the middle pixel tells which of the four pictures
    // a button currently shows.
    static QColor centreColour(const Vitrel* button) {
        const QImage image = button->picture().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    // The event goes straight to the widget without moving the real cursor. Its global position is
    // mapped from the widget so that both positions agree.
    static void moveMouseOver(QWidget* widget, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // The press carries LeftButton in its button state and the release carries none, as a real
    // click does. Both land on the widget's centre.
    static void click(QWidget* widget) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    // Only a key press is sent; no release follows it.
    static void pressEnter(QWidget* widget) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(widget, &press);
    }

    // findChild returns nullptr when no object has that name, and callers dereference the result
    // directly.
    static QAction* action(MainWindow& window, const char* name) {
        return window.findChild<QAction*>(QLatin1String(name));
    }

    static QWidget* element(MainWindow& window, const char* name) {
        return window.findChild<QWidget*>(QLatin1String(name));
    }

    // Tests read the text, title, code and owned flag of each entry in its messages list and clear
    // the list when a loop reuses it.
    test::ScriptedPrompter prompter;
    RecordingOpener opener;
    int adminAsked = 0;
    bool adminAnswer = true;
    int closeAsked = 0;
    bool closeAnswer = true;
    bool rightsPass = true;
    QString rightsProblem;
    QStringList rightsNotices;
    QStringList documents;
    QList<QWidget*> aboutOwners;
};

// Full HD top for button 0 is 122 × 1090 / 596.33 ≈ 223. Its left is 960 − 290 × 1930 / 813 − 138
// ≈ 134. The check-out left is 960 + 688 − 249 / 2 ≈ 1524. The header's left edge is 1920 / 50 =
// 38.4, so 38, and its width is 1920 − 76 = 1844.
TEST_F(MainWindowTest, LayoutFollowsTheScreen) {
    struct Placed {
        QRect button0, button3, button6, checkout;
        QRect header1, header2, graphic;
        int line1Points;
    };
    struct Case {
        const char* name;
        home::ScreenMetrics screen;
        QSize window;
        Placed expected;
    };
    // Design size: both factors 1, the inner width is the screen's 803, so C = 402 and B = 76.
    // 1920 x 1080: V = 1090 / 596.33, H = 1930 / 813, C = 960, B = 138.
    // The header lines span the window less a fiftieth (at least 8 px) each side.
    const Case cases[] = {
        {"design size",
         kDesignScreen,
         {803, 586},
         {{36, 122, 151, 89},
          {36, 431, 151, 89},
          {616, 328, 151, 89},
          {624, 450, 136, 51},
          {16, 14, 771, 0},
          {16, 50, 771, 52},
          {252, 206, 300, 300},
          13}},
        {"1920 x 1080",
         kFullHd,
         {1920, 1080},
         {{134, 223, 276, 163},
          {134, 788, 276, 163},
          {1510, 600, 276, 163},
          {1524, 823, 249, 93},
          {38, 26, 1844, 0},
          {38, 91, 1844, 95},
          {686, 377, 548, 548},
          23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter is shared by both cases, so earlier messages are cleared before each window
        // loads.
        prompter.messages.clear();
        auto window = loadedWindow(c.screen);
        EXPECT_EQ(window->size(), c.window);
        EXPECT_TRUE(prompter.messages.isEmpty());
        const Placed& e = c.expected;
        EXPECT_EQ(window->pictureButton(0)->geometry(), e.button0);
        EXPECT_EQ(window->pictureButton(3)->geometry(), e.button3);
        EXPECT_EQ(window->pictureButton(6)->geometry(), e.button6);
        EXPECT_EQ(window->pictureButton(7)->geometry(), e.checkout);
        // The first header line's expected height is 0, so only its position and width are
        // compared.
        const QWidget* header1 = element(*window, "lblHeaderLine1");
        EXPECT_EQ(header1->pos(), e.header1.topLeft());
        EXPECT_EQ(header1->width(), e.header1.width());
        EXPECT_EQ(element(*window, "lblHeaderLine2")->geometry(), e.header2);
        EXPECT_EQ(element(*window, "imgMainGraphic")->geometry(), e.graphic);
        // Caption fonts scale with the screen, from 13 points at design size to 23 points at Full
        // HD.
        EXPECT_EQ(window->pictureButton(1)->line1Font().pointSize(), e.line1Points);
        EXPECT_TRUE(window->bFormCanBeShown());
    }
}

// With Label3/Left missing, buttons 3 to 6 fall back to their design places. Those places differ
// slightly from what the file gives, for example 40 against 36 and 620 against 616, which is how
// the test tells fallback from file placement.
TEST_F(MainWindowTest, LayoutErrorLeavesTheRestAtDesignPlaces) {
    writeLayout(QStringLiteral("Label3/Left"));
    auto window = loadedWindow();

    EXPECT_EQ(window->pictureButton(0)->pos(), QPoint(36, 122));
    EXPECT_EQ(window->pictureButton(2)->pos(), QPoint(36, 328));
    EXPECT_EQ(window->pictureButton(7)->pos(), QPoint(624, 450));
    // Design places of buttons 3 to 6.
    EXPECT_EQ(window->pictureButton(3)->pos(), QPoint(40, 431));
    EXPECT_EQ(window->pictureButton(4)->pos(), QPoint(620, 122));
    EXPECT_EQ(window->pictureButton(6)->pos(), QPoint(620, 328));

    // The error comes as two messages in order: first a bare number with code 0, owned by the
    // window, then the configuration text with code 16 and no owner.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("13"));
    EXPECT_EQ(prompter.messages[0].code, 0);
    EXPECT_TRUE(prompter.messages[0].owned);
    EXPECT_EQ(prompter.messages[1].text,
              QStringLiteral("An error occurred while reading the configuration file."));
    EXPECT_EQ(prompter.messages[1].code, 16);
    EXPECT_FALSE(prompter.messages[1].owned);
    // Loading went on to the rights test.
    EXPECT_TRUE(window->bFormCanBeShown());
}

TEST_F(MainWindowTest, ButtonsAndHeaderFollowTheSettings) {
    auto window = loadedWindow();
    const Vitrel* visitor = window->pictureButton(0);
    EXPECT_EQ(visitor->line1Caption(), QStringLiteral("Visitor"));
    EXPECT_EQ(visitor->line2Caption(), QStringLiteral("Meetings and guests"));
    EXPECT_TRUE(visitor->line2Visible());
    // An empty description gives a single caption line, centred on the button.
    const Vitrel* delivery = window->pictureButton(2);
    EXPECT_EQ(delivery->line1Caption(), QStringLiteral("Delivery"));
    EXPECT_FALSE(delivery->line2Visible());
    const QPoint line1 = delivery->captionPosition(0);
    const QSize size = delivery->findChild<QLabel*>(QStringLiteral("Label1"))->size();
    // Both sides are in units of 15 per pixel and the tolerance is 15, so the lone caption's
    // vertical centre must lie within one pixel of the button's centre.
    EXPECT_NEAR(line1.y() + size.height() * 15 / 2.0, delivery->height() * 15 / 2.0, 15);
    // The check-out button shows only its picture.
    EXPECT_FALSE(window->pictureButton(7)->line1Visible());
    // buttonTitle counts from 0, so index 4 returns the Label5Title setting.
    EXPECT_EQ(window->buttonTitle(4), QStringLiteral("Vendor"));

    EXPECT_EQ(static_cast<QLabel*>(element(*window, "lblHeaderLine1"))->text(),
              QStringLiteral("Welcome to"));
    EXPECT_EQ(static_cast<QLabel*>(element(*window, "lblHeaderLine2"))->text(),
              QStringLiteral("Brightwater Labs"));
    EXPECT_EQ(action(*window, "mnuUtilitiesManageCards")->text(),
              QStringLiteral("RFID &Card Management"));
    EXPECT_EQ(window->menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
}

// MainGraphic 0 hides the logo. Value 1 loads CompLogo.bmp at its own 200 x 70 size when the file
// exists. Any other case leaves the logo visible at 0 x 0, and none of them shows a message.
TEST_F(MainWindowTest, CompanyLogoFollowsMainGraphic) {
    struct Case {
        const char* name;
        const char* mainGraphic;
        bool logoFile;
        bool hidden;
        QSize size;
    };
    const Case cases[] = {
        {"0 hides it", "0", true, true, {0, 0}},
        {"1 shows the file", "1", true, false, {200, 70}},
        {"1 without the file keeps the design state", "1", false, false, {0, 0}},
        {"2 keeps the design state", "2", true, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is removed before every case so that a case without a logo file really finds
        // none.
        QFile::remove(stationDir() + QStringLiteral("CompLogo.bmp"));
        if (c.logoFile)
            writePicture("CompLogo.bmp", {200, 70}, Qt::white);
        save(QStringLiteral("MainGraphic"), QLatin1String(c.mainGraphic));
        prompter.messages.clear();
        auto window = loadedWindow();
        const QWidget* logo = element(*window, "imgCompanyLogo");
        EXPECT_EQ(logo->isHidden(), c.hidden);
        EXPECT_EQ(logo->size(), c.size);
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
}

// A non-numeric MainGraphic stops reading at that key. WelcomeLine2, read before it, still shows,
// while label titles, read after it, stay empty. Loading still reaches the rights test.
TEST_F(MainWindowTest, UnreadableSettingIsReportedAndTheWindowRuns) {
    save(QStringLiteral("MainGraphic"), QStringLiteral("lots"));
    auto window = loadedWindow();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("MainGraphic")));
    EXPECT_EQ(prompter.messages[0].code, 16);
    // What was read before the bad key shows; the rest keeps its defaults.
    EXPECT_EQ(static_cast<QLabel*>(element(*window, "lblHeaderLine2"))->text(),
              QStringLiteral("Brightwater Labs"));
    EXPECT_EQ(window->buttonTitle(0), QString());
    EXPECT_TRUE(window->bFormCanBeShown());
}

// Buttons 2 and 5 both use the 0 pair of pictures. hoveredButton returns −1 when no button is
// highlighted, and at most one button shows its over picture at a time.
TEST_F(MainWindowTest, HoverMovesFromButtonToButtonAndBack) {
    auto window = loadedWindow();
    Vitrel* two = window->pictureButton(2);
    Vitrel* five = window->pictureButton(5);
    const QPoint inside(20, 20);
    EXPECT_EQ(window->hoveredButton(), -1);

    moveMouseOver(two, inside);
    EXPECT_EQ(window->hoveredButton(), 2);
    EXPECT_EQ(centreColour(two), kOver0);

    moveMouseOver(five, inside);
    EXPECT_EQ(window->hoveredButton(), 5);
    EXPECT_EQ(centreColour(two), kOut0);
    EXPECT_EQ(centreColour(five), kOver0);

    // Moving onto the background clears the highlight as well as moving onto another button does.
    moveMouseOver(element(*window, "picBackground"), QPoint(400, 10));
    EXPECT_EQ(window->hoveredButton(), -1);
    EXPECT_EQ(centreColour(five), kOut0);

    // The keyboard highlights the same way, and the check-out button uses its own pair.
    Q_EMIT window->pictureButton(7)->focusGained();
    EXPECT_EQ(window->hoveredButton(), 7);
    EXPECT_EQ(centreColour(window->pictureButton(7)), kOver1);
    moveMouseOver(element(*window, "lblHeaderLine1"), QPoint(5, 5));
    EXPECT_EQ(window->hoveredButton(), -1);
    EXPECT_EQ(centreColour(window->pictureButton(7)), kOut1);
}

// A click and an Enter key press both open LabelData with the button's own index and the window as
// owner. Check-out opens its own window with label index −1.
TEST_F(MainWindowTest, ButtonsAndMenusGoThroughTheOpener) {
    auto window = loadedWindow();
    click(window->pictureButton(3));
    pressEnter(window->pictureButton(6));
    click(window->pictureButton(7));
    ASSERT_EQ(opener.requests.size(), 3);
    EXPECT_EQ(opener.requests[0].window, StationWindow::LabelData);
    EXPECT_EQ(opener.requests[0].labelIndex, 3);
    EXPECT_EQ(opener.requests[0].owner, window.get());
    EXPECT_EQ(opener.requests[1].window, StationWindow::LabelData);
    EXPECT_EQ(opener.requests[1].labelIndex, 6);
    EXPECT_EQ(opener.requests[2].window, StationWindow::CheckOut);
    EXPECT_EQ(opener.requests[2].labelIndex, -1);

    // The Utilities entries ask the administrator password first.
    opener.requests.clear();
    // A refused password stops the entry before the opener is reached, and the gate has still been
    // asked once.
    adminAnswer = false;
    action(*window, "mnuUtilitiesReports")->trigger();
    EXPECT_EQ(adminAsked, 1);
    EXPECT_TRUE(opener.requests.isEmpty());
    adminAnswer = true;
    action(*window, "mnuUtilitiesManageCards")->trigger();
    action(*window, "mnuUtilitiesReports")->trigger();
    ASSERT_EQ(opener.requests.size(), 2);
    EXPECT_EQ(opener.requests[0].window, StationWindow::CardManagement);
    EXPECT_EQ(opener.requests[1].window, StationWindow::Reports);

    // The buttons are rebuilt when the Default Settings dialog closes.
    opener.onOpen = [this] { save(QStringLiteral("Label1Title"), QStringLiteral("Guest")); };
    action(*window, "mnuUtilitiesDefaults")->trigger();
    EXPECT_EQ(opener.requests.last().window, StationWindow::DefaultSettings);
    EXPECT_EQ(window->buttonTitle(0), QStringLiteral("Guest"));
    // One refused Reports, then ManageCards, Reports and Defaults, make 1 + 3 = 4 password
    // requests.
    EXPECT_EQ(adminAsked, 4);

    // A window that cannot load its settings is reported, naming the key.
    opener.onOpen = {};
    // A non-zero code with a message makes the main window show one message carrying that text, so
    // it names the failing key.
    opener.result = {
        13, QStringLiteral("Type mismatch: the setting \"Label4WebCamMode\" holds \"x\""), {}};
    prompter.messages.clear();
    click(window->pictureButton(3));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("Label4WebCamMode")));
}

TEST_F(MainWindowTest, RestorePersonalDataAndMoveToServerAreBehindThePassword) {
    const std::pair<const char*, StationWindow> entries[] = {
        {"mnuUtilitiesRestore", StationWindow::RestoreBackup},
        {"mnuUtilitiesPersonalData", StationWindow::PersonalData},
        {"mnuUtilitiesMoveToServer", StationWindow::MoveToServer},
    };
    auto window = loadedWindow();
    // With the password refused, each of the three entries asks once, so the count is 3 and
    // nothing opens.
    adminAnswer = false;
    for (const auto& [name, which] : entries)
        action(*window, name)->trigger();
    EXPECT_EQ(adminAsked, 3);
    EXPECT_TRUE(opener.requests.isEmpty());
    adminAnswer = true;
    for (const auto& [name, which] : entries)
        action(*window, name)->trigger();
    ASSERT_EQ(opener.requests.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(opener.requests[i].window, entries[i].second);

    // The move leaves the station on the server's data: the buttons are rebuilt from it.
    opener.onOpen = [this] { save(QStringLiteral("Label1Title"), QStringLiteral("Guest")); };
    action(*window, "mnuUtilitiesMoveToServer")->trigger();
    EXPECT_EQ(window->buttonTitle(0), QStringLiteral("Guest"));

    // Actions follow canOpen only after refreshWindowAvailability, so the call comes after the
    // list is set.
    opener.unavailable = {StationWindow::RestoreBackup, StationWindow::PersonalData,
                          StationWindow::MoveToServer};
    window->refreshWindowAvailability();
    for (const auto& [name, which] : entries)
        EXPECT_FALSE(action(*window, name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, HelpAndAbout) {
    // An empty log file is created before StartLog, and the logged lines are read back from that
    // file at the end.
    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), {});
    ASSERT_TRUE(StartLog());
    auto window = loadedWindow();
    action(*window, "mnuHelpFAQ")->trigger();
    action(*window, "mnuHelpGeneral")->trigger();
    action(*window, "mnuHelpAbout")->trigger();
    EXPECT_EQ(documents, QStringList({stationDir() + QStringLiteral("VRAX Help FAQs.pdf"),
                                      stationDir() + QStringLiteral("VRAX Help General.pdf")}));
    ASSERT_EQ(aboutOwners.size(), 1);
    EXPECT_EQ(aboutOwners[0], window.get());
    // Help and About never go through the password gate.
    EXPECT_EQ(adminAsked, 0);

    const QString log = QString::fromUtf8(readFile(stationDir() + QStringLiteral("orvdebug.txt")));
    const QStringList order = {
        QStringLiteral("About to GetFormPosition"), QStringLiteral("About to InitButtons"),
        QStringLiteral("About to open FAQ"), QStringLiteral("About to open General Help")};
    // Each line must appear at or after the previous match. Keeping the maximum means a missing
    // line, found at −1, fails its own check without pulling later searches back to the start.
    qsizetype at = 0;
    for (const QString& line : order) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString();
        at = std::max(at, found);
    }
}

// An empty WindowRegistry can open nothing, so every button and every Utilities entry starts
// disabled. The showAbout and openDocument dependencies are left unset here.
TEST_F(MainWindowTest, EntriesWithoutAWindowAreDisabled) {
    WindowRegistry registry;
    MainWindow::Dependencies deps;
    deps.opener = &registry;
    deps.screen = [] { return kDesignScreen; };
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    deps.adminGate = [this] {
        ++adminAsked;
        return true;
    };
    MainWindow window(deps);
    window.Load();
    for (int i = 0; i < home::kButtonCount; ++i)
        EXPECT_FALSE(window.pictureButton(i)->isEnabled()) << i;
    for (const char* name :
         {"mnuUtilitiesDefaults", "mnuUtilitiesManageCards", "mnuUtilitiesReports"})
        EXPECT_FALSE(action(window, name)->isEnabled()) << name;
    // Help and Exit do not depend on other windows.
    EXPECT_TRUE(action(window, "mnuHelpAbout")->isEnabled());
    EXPECT_TRUE(action(window, "mnuFileExit")->isEnabled());

    QList<int> opened;
    // Registering only LabelData enables the seven label buttons but not check-out.
    registry.registerWindow(StationWindow::LabelData, [&opened](QWidget*, int index) {
        opened.append(index);
        return StationError{};
    });
    window.refreshWindowAvailability();
    for (int i = 0; i < home::kLabelButtonCount; ++i)
        EXPECT_TRUE(window.pictureButton(i)->isEnabled()) << i;
    EXPECT_FALSE(window.pictureButton(7)->isEnabled());
    // The disabled check-out button and the disabled Reports entry do nothing, and they do not
    // even ask for the password. The only open recorded is button 1's.
    click(window.pictureButton(7));
    pressEnter(window.pictureButton(7));
    action(window, "mnuUtilitiesReports")->trigger();
    click(window.pictureButton(1));
    EXPECT_EQ(opened, QList<int>({1}));
    EXPECT_EQ(adminAsked, 0);
}

TEST_F(MainWindowTest, KeyboardAndAccessibility) {
    auto window = loadedWindow();
    // Tab goes from each button to the next.
    auto nextTabStop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    for (int i = 0; i + 1 < home::kButtonCount; ++i)
        EXPECT_EQ(nextTabStop(window->pictureButton(i)), window->pictureButton(i + 1)) << i;
    for (int i = 0; i < home::kButtonCount; ++i)
        EXPECT_EQ(window->pictureButton(i)->focusPolicy(), Qt::StrongFocus) << i;

    // A widget without an accessible interface yields an empty name, which the header and logo
    // checks would catch.
    auto name = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    };
    // The accessible name joins the two caption lines with a space. A button without a description
    // gives just its title, and check-out has its own fixed name.
    EXPECT_EQ(name(window->pictureButton(0)), QStringLiteral("Visitor Meetings and guests"));
    EXPECT_EQ(name(window->pictureButton(2)), QStringLiteral("Delivery"));
    EXPECT_EQ(name(window->pictureButton(7)), QStringLiteral("Check Out"));
    for (const char* control :
         {"lblHeaderLine1", "lblHeaderLine2", "imgCompanyLogo", "imgMainGraphic"})
        EXPECT_FALSE(name(element(*window, control)).isEmpty()) << control;
}

// Refusing the close keeps the other top-level window visible and saves no window size. An
// accepted close hides that window and stores frmMainWidth.
TEST_F(MainWindowTest, CloseAsksThePasswordAndClosesTheOtherWindows) {
    auto window = loadedWindow();
    QWidget other;
    other.setWindowTitle(QStringLiteral("debug"));
    other.show();

    closeAnswer = false;
    action(*window, "mnuFileExit")->trigger();
    EXPECT_EQ(closeAsked, 1);
    EXPECT_TRUE(other.isVisible());
    EXPECT_TRUE(GetSetting(QStringLiteral("frmMainWidth")).isEmpty());

    closeAnswer = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closeAsked, 2);
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(GetSetting(QStringLiteral("frmMainWidth")).isEmpty());
}

// Installing the debug window as the log sink lets its closing be written to the log during
// shutdown. The sink is reset before debug leaves scope so it no longer refers to the destroyed
// window.
TEST_F(MainWindowTest, ShutdownClosesTheDebugWindowAsTheProgram) {
    writeFile(stationDir() + QStringLiteral("orvdebug.txt"), {});
    writeFile(stationDir() + QStringLiteral("orvdebugwindow.txt"), {});
    DebugWindow debug;
    DebugListSink::install(&debug);
    ASSERT_TRUE(StartLog());
    auto window = loadedWindow();
    closeAnswer = true;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(debug.isVisible());
    EXPECT_TRUE(readFile(stationDir() + QStringLiteral("orvdebug.txt"))
                    .contains("\"frmDebug_QueryUnload = 1,"));
    DebugListSink::install(nullptr);
    ResetLog();
}

// A failed rights test leaves the form unshowable. The window then closes without consulting
// mayClose, even though closeAnswer is false.
TEST_F(MainWindowTest, FailedRightsTestHidesTheWindowAndClosesWithoutPassword) {
    rightsPass = false;
    auto window = loadedWindow();
    EXPECT_FALSE(window->bFormCanBeShown());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Failed to establish sufficient system rights.  Please run this "
                             "program with elevated privileges."));
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Critical Error"));
    EXPECT_EQ(prompter.messages[0].code, 16);
    closeAnswer = false;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closeAsked, 0);
}

// The cause is appended after a blank line, following the fixed message.
TEST_F(MainWindowTest, FailedRightsTestNamesTheCauseAfterItsMessage) {
    rightsPass = false;
    rightsProblem = QStringLiteral("The machine-wide registry file /m/HKEY_CLASSES_ROOT.json "
                                   "cannot be written (/m/HKEY_CLASSES_ROOT.json belongs to "
                                   "nobody): Permission denied.");
    auto window = loadedWindow();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Failed to establish sufficient system rights.  Please run this "
                             "program with elevated privileges.\n\n") +
                  rightsProblem);
}

// Notices come first, titled with the program name, whichever way the test goes. Only a failure
// adds a third, critical message.
TEST_F(MainWindowTest, RightsTestNoticesComeBeforeItsVerdict) {
    rightsNotices = {QStringLiteral("An Error occured: code '1013'"), QStringLiteral("second")};
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass ? "passed" : "failed");
        prompter.messages.clear();
        rightsPass = pass;
        auto window = loadedWindow();
        EXPECT_EQ(window->bFormCanBeShown(), pass);
        ASSERT_EQ(prompter.messages.size(), pass ? 2 : 3);
        EXPECT_EQ(prompter.messages[0].text, rightsNotices[0]);
        EXPECT_EQ(prompter.messages[1].text, rightsNotices[1]);
        EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Zelkora"));
        if (!pass) {
            EXPECT_EQ(prompter.messages[2].title, QStringLiteral("Critical Error"));
        }
    }
}

TEST_F(MainWindowTest, ScannerLookUpSetsTheProgramState) {
    // A single source is reported, and only index 0 has a name.
    class OneScanner final : public ScannerSources {
    public:
        bool open() override { return true; }
        int sourceCount() override { return 1; }
        std::optional<QString> sourceName(int index) override {
            return index == 0 ? std::optional<QString>(QStringLiteral("DocketPORT 665"))
                              : std::nullopt;
        }
        bool selectSource(int) override { return true; }
    };
    // The preset "other" must be replaced by the built-in model list when Load runs. programState
    // is global, so the test restores it at the end for later tests.
    programState().scannerModels = QStringList{QStringLiteral("other")};
    MainWindow::Dependencies deps;
    deps.screen = [] { return kDesignScreen; };
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    deps.scanners = [] { return std::make_unique<OneScanner>(); };
    MainWindow window(deps);
    window.Load();
    EXPECT_EQ(programState().scannerModels, QStringList{QStringLiteral("DocketPORT 665")});
    EXPECT_TRUE(programState().scannerPresent);

    // Without a scanner source factory, the present flag is cleared.
    deps.scanners = {};
    MainWindow without(deps);
    without.Load();
    EXPECT_FALSE(programState().scannerPresent);

    // A site's own scanner models follow "DocketPORT 665", exactly as written, one a line.
    ASSERT_TRUE(SaveSetting(QStringLiteral("ScannerModels"),
                            QStringLiteral("frontend-tester<BR><BR>Own Scanner 2")));
    MainWindow own(deps);
    own.Load();
    EXPECT_EQ(programState().scannerModels,
              (QStringList{QStringLiteral("DocketPORT 665"), QStringLiteral("frontend-tester"),
                           QStringLiteral("Own Scanner 2")}));
    programState().scannerModels = QStringList{QStringLiteral("DocketPORT 665")};
}

// The station's own look-up on SANE's test backend: present once a site names its model.
TEST_F(MainWindowTest, TheScannerPresentFlagFollowsTheSaneDevices) {
    if (test::UseSaneTestBackend().isEmpty())
        GTEST_SKIP() << "SANE's test.conf is not installed";
    MainWindow::Dependencies deps;
    deps.screen = [] { return kDesignScreen; };
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    deps.scanners = [] {
        return std::make_unique<capture::sane::SaneScannerSources>(std::chrono::seconds(10));
    };
    deps.scannerBound = std::chrono::seconds(10);
    MainWindow plain(deps);
    plain.Load();
    EXPECT_FALSE(programState().scannerPresent) << "no DocketPORT 665 among the test devices";

    // Naming the test backend's model as a site model is what makes a device count as present.
    // Both global fields are put back afterwards.
    save(QStringLiteral("ScannerModels"), QLatin1String(test::kSaneTestModel));
    save(QStringLiteral("DefaultScanner"), QStringLiteral("2"));
    MainWindow own(deps);
    own.Load();
    EXPECT_TRUE(programState().scannerPresent);
    programState().scannerModels = QStringList{QStringLiteral("DocketPORT 665")};
    programState().scannerPresent = false;
}

// Copies the staged installed defaults into the station folder, as a first start does.
bool provisionArtwork(const QString& station) {
    const QString data = QStringLiteral(ZELKORA_BUILD_DATA_DIR);
    if (!QFileInfo::exists(data + QStringLiteral("/artwork/MouseOut0.png")))
        return false;
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = station + QDir(data).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return false;
    }
    return true;
}

// Without staged artwork the fixture's pictures remain and a plain logo is written, so the test
// runs either way. The screenshots go to ZELKORA_SCREENSHOT_DIR, or to the test root when that
// variable is unset.
TEST_F(MainWindowTest, RendersAtItsScreenSize) {
    const bool staged = provisionArtwork(stationDir());
    save(QStringLiteral("WelcomeLine2"), QStringLiteral("Brightwater Labs"));
    save(QStringLiteral("MainGraphic"), QStringLiteral("1"));
    if (!staged)
        writePicture("CompLogo.bmp", {200, 70}, Qt::white);
    const QString out = qEnvironmentVariable("ZELKORA_SCREENSHOT_DIR", root());
    for (QSize size : {QSize(1920, 1080), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        // Metrics are built at 15 units per pixel, so the grabbed image must come out at exactly
        // the requested pixel size.
        auto window = loadedWindow({size.width() * 15.0, size.height() * 15.0, 15, 15});
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.size(), size);
        // Every button lies inside the screen.
        for (int i = 0; i < home::kButtonCount; ++i) {
            // Each button's rectangle is mapped into window coordinates before it is checked to
            // lie wholly inside the screen.
            const QRect button(window->pictureButton(i)->mapTo(window.get(), QPoint(0, 0)),
                               window->pictureButton(i)->size());
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(button)) << i;
        }
        EXPECT_TRUE(shot.save(
            out + QStringLiteral("/home-%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

} // namespace
} // namespace zelkora
