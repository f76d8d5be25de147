/*
 * Exercises the window-placement helpers inside the station test environment, where settings are
 * read and written by GetSetting and SaveSetting. The helpers covered are centring a form from its
 * design size in twips, sizing a window to that design size grown to fit its layout, storing a
 * window's frame geometry as twips settings keyed by its object name, and swapping numeric ids in
 * captions for their texts. The last test saves a form's position to an ini file and loads it
 * back. Each test builds bare widgets, calls one helper and then checks the resulting geometry,
 * properties or stored values.
 */
#include "settings/inifile.h"
#include "settings/settingsstore.h"
#include "support/testenv.h"
#include "util/twips.h"
#include "windowkit/formplacement.h"
#include "windowkit/windowparts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace zelkora {
namespace {

using FormPlacementTest = test::StationTest;

// Expected positions use the frame size, and the 1-pixel tolerance absorbs the integer halving. A
// window 400 pixels wider than the screen gives (w - (w + 400)) / 2, which is -200 or less, so its
// origin goes negative.
TEST_F(FormPlacementTest, CentresOnTheScreenAndGoesNegativeWhenLarger) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget small;
    small.resize(200, 100);
    // The twips width passed in is expected back in the widget's scaleWidth property, not
    // converted to pixels.
    GetFormPosition(&small, 5955, 4005);
    EXPECT_EQ(small.property("scaleWidth").toInt(), 5955);
    EXPECT_NEAR(small.x(), (screen.width() - small.frameGeometry().width()) / 2, 1);
    EXPECT_NEAR(small.y(), (screen.height() - small.frameGeometry().height()) / 2, 1);

    QWidget huge;
    huge.resize(screen.width() + 400, screen.height() + 200);
    GetFormPosition(&huge, 17000, 8805);
    EXPECT_LT(huge.x(), 0);
    EXPECT_LT(huge.y(), 0);
}

// A window takes its design size, grown to what its layout needs where that is more.
TEST_F(FormPlacementTest, PlaceWindowGivesTheDesignSizeGrownToTheLayout) {
    QWidget roomy;
    PlaceWindow(&roomy, 5955, 4005);
    // Design pixels come from the twips size and the widget's own twips per pixel; at 15 twips per
    // pixel, 5955 becomes 397.
    const int designWidth = twipsToPixels(5955, TwipsPerPixelX(&roomy));
    const int designHeight = twipsToPixels(4005, TwipsPerPixelY(&roomy));
    EXPECT_EQ(roomy.size(), QSize(designWidth, designHeight));
    EXPECT_EQ(roomy.property("scaleHeight").toInt(), 4005);

    QWidget crowded;
    auto* layout = new QVBoxLayout(&crowded);
    auto* wide = new QLabel(&crowded);
    // The label's minimum width beats the design width by 300, so only the width grows; the height
    // stays at the design value.
    wide->setMinimumSize(designWidth + 300, 10);
    layout->addWidget(wide);
    PlaceWindow(&crowded, 5955, 4005);
    EXPECT_GE(crowded.width(), designWidth + 300);
    EXPECT_EQ(crowded.height(), designHeight);
}

TEST_F(FormPlacementTest, StoresPositionInTwipsUnlessMinimised) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmAbout"));
    window.setGeometry(10, 20, 300, 200);
    StoreFormPosition(&window);
    const double tx = TwipsPerPixelX(&window);
    // Width is stored as the frame width in pixels times twips per pixel, rounded, under the
    // object name followed by Width.
    EXPECT_EQ(GetSetting(QStringLiteral("frmAboutWidth")).toInt(),
              qRound(window.frameGeometry().width() * tx));
    EXPECT_FALSE(GetSetting(QStringLiteral("frmAboutLeft")).isEmpty());
    EXPECT_FALSE(GetSetting(QStringLiteral("frmAboutHeight")).isEmpty());

    const QString before = GetSetting(QStringLiteral("frmAboutWidth"));
    window.resize(600, 400);
    // A store made while minimised must leave the earlier width alone, so the 600-pixel resize
    // never reaches the settings.
    window.showMinimized();
    StoreFormPosition(&window);
    EXPECT_EQ(GetSetting(QStringLiteral("frmAboutWidth")), before);
}

// Only texts that are ids the caption table knows are replaced. Plain text like Print, the unknown
// id 9999 and a label with no tag stay as designed. A non-numeric tag leaves the button's text
// unchanged, yet its numeric tooltip is still replaced.
TEST_F(FormPlacementTest, LoadCaptionsReplacesOnlyKnownNumericIds) {
    QWidget window;
    window.setProperty("tag", QStringLiteral("1050"));
    window.setWindowTitle(QStringLiteral("design"));
    QMenuBar bar(&window);
    QMenu* file = bar.addMenu(QStringLiteral("1000"));
    QAction* exit = file->addAction(QStringLiteral("1001"));
    QAction* plain = file->addAction(QStringLiteral("Print"));
    QMenu* unknown = bar.addMenu(QStringLiteral("9999"));
    auto* version = new QLabel(QStringLiteral("design"), &window);
    version->setProperty("tag", 1047);
    auto* untagged = new QLabel(QStringLiteral("as designed"), &window);
    auto* button = new QPushButton(QStringLiteral("x"), &window);
    button->setProperty("tag", QStringLiteral("abc"));
    button->setToolTip(QStringLiteral("1053"));

    LoadCaptions(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zelkora"));
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(plain->text(), QStringLiteral("Print"));
    EXPECT_EQ(unknown->title(), QStringLiteral("9999"));
    EXPECT_EQ(version->text(), QStringLiteral("Search"));
    EXPECT_EQ(untagged->text(), QStringLiteral("as designed"));
    EXPECT_EQ(button->text(), QStringLiteral("x"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("&General"));
}

// Positions go out and come back through WidgetFormWindow in twips, pixels times twips per pixel,
// so a round trip restores the 300-pixel width and 100-pixel left.
TEST_F(FormPlacementTest, IniFileRestoresAWidgetClampedToTheScreen) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    WidgetFormWindow form(&window);
    cInifile ini;
    ini.setPath(root() + QStringLiteral("/layout.ini"));
    ini.setSection(QStringLiteral("frmTest"));
    ini.SaveFormPosition(form);
    ASSERT_TRUE(ini.success());

    window.setGeometry(0, 0, 50, 50);
    ini.LoadFormPosition(form, 100, 100);
    EXPECT_EQ(form.width(), 300 * form.twipsPerPixelX());
    EXPECT_EQ(form.left(), 100 * form.twipsPerPixelX());

    // A stored left far off screen comes back 4 pixels from the edge.
    ini.setKey(QStringLiteral("Left"));
    // Only the Left key is overwritten; loading it must pull the frame back onto the screen, 4
    // pixels from the screen's left edge.
    ini.setValue(QStringLiteral("-3000"));
    ini.LoadFormPosition(form, 100, 100);
    EXPECT_EQ(window.frameGeometry().x() - window.screen()->geometry().x(), 4);
}

} // namespace
} // namespace zelkora
