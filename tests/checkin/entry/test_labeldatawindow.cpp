// The entry window offscreen: its configurations, field rules, validation order, the capture
// areas and their enabling rules, and the commit through its buttons.
#include "checkin/gui/checkinmessages.h"
#include "checkin/gui/labeldatawindow.h"
#include "controls/fitfield/autosizetextbox.h"
#include "db/dbtestsupport.h"
#include "foundation/programstate.h"
#include "settings/vraxsettings.h"
#include "support/controls.h"
#include "support/fixedclock.h"
#include "support/scriptedprompter.h"
#include "support/synthetic.h"
#include "windowkit/formplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace zelkora {
namespace {

using test::child;
// Fixture in which each test writes the settings of label type 1 to the database and then opens
// the window with test doubles for camera, scanner and printer. The camera and scanner factories
// keep a pointer to the source they create, so a test can drive that source and inspect it
// afterwards.
class LabelDataWindowTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A camera that cannot start clears webCamAvailable, and the next window then hides the
        // photo area. Both SetUp and TearDown set it back to true so one test cannot change
        // another.
        programState().webCamAvailable = true;
        // startSucceeds reads cameraWorks when the window calls the factory, so a test must set
        // cameraWorks before open(). The same holds for scannerSources below.
        services.camera = [this] {
            auto source = std::make_unique<test::SyntheticFrameSource>();
            source->startSucceeds = cameraWorks;
            camera = source.get();
            return source;
        };
        services.scanner = [this] {
            auto source = std::make_unique<test::SyntheticIdScanner>();
            source->sources = scannerSources;
            scanner = source.get();
            return source;
        };
        // The printer is shared with the window, so tests read its recorded prints after a commit.
        services.printer = printer;
    }
    void TearDown() override {
        programState().webCamAvailable = true;
        DatabaseTest::TearDown();
    }

    // Label type 1 as `arrange` leaves it; the rest of the settings at their defaults.
    void configure(const std::function<void(cVRAXSettings&)>& arrange) {
        cVRAXSettings settings;
        // An ASSERT inside this void helper returns only from the helper; the calling test carries
        // on with whatever was saved.
        ASSERT_FALSE(settings.LoadValues().isError());
        arrange(settings);
        ASSERT_FALSE(settings.SaveValues().isError());
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value, so the window is returned
    // even when loading reports an error. labelIndex 0 is label type 1.
    std::unique_ptr<LabelDataWindow> open(int labelIndex = 0) {
        auto window = std::make_unique<LabelDataWindow>(nullptr, services);
        EXPECT_FALSE(window->InitLabelData(labelIndex).isError());
        return window;
    }

    static QPushButton* button(const LabelDataWindow& w, const char* name) {
        return child<QPushButton>(w, name);
    }
    // Only the TabFocus bit is tested: a widget with Qt::StrongFocus counts as a tab stop, while
    // one with only Qt::ClickFocus does not.
    static bool tabStop(const QWidget* widget) { return widget->focusPolicy() & Qt::TabFocus; }

    // Counts stored visits; 0 means no commit wrote a row.
    int rowCount() {
        return rawColumn(QStringLiteral("SELECT COUNT(*) FROM Labels")).value(0).toInt();
    }
    QStringList messages() const {
        QStringList texts;
        for (const MessageRequest& m : prompter.messages)
            texts << m.text;
        return texts;
    }

    CheckInServices services;
    // Each test gets a fresh fixture, so prints always starts empty.
    std::shared_ptr<test::RecordingBadgePrinter> printer =
        std::make_shared<test::RecordingBadgePrinter>();
    // These point at sources owned by the window, stay null until the window calls a factory, and
    // are valid only while that window is alive.
    test::SyntheticFrameSource* camera = nullptr;
    test::SyntheticIdScanner* scanner = nullptr;
    bool cameraWorks = true;
    QStringList scannerSources;
    test::ScriptedPrompter prompter;
    test::FixedClock clock{at("2010-12-03 09:05:07")};
};

// Title set without AllowTitleChange, Info1 marked printed, and Info2 answers made of spaces only.
// The preload list "A\r\nB\r\n" splits into "A", "B" and a trailing empty entry.
TEST_F(LabelDataWindowTest, SimpleLabelType) {
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1Info1Title(QStringLiteral("Host"));
        s.setLabel1Info1Printed(true);
        s.setLabel1Info2Title(QStringLiteral("Car"));
        s.setLabel1Info2Answers(QStringLiteral("   "));
        s.setLabel1PreloadList(QStringLiteral("A\r\nB\r\n"));
    });
    auto w = open();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmLabelData"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Create Security Badge"));

    auto* name = child<QComboBox>(*w, "cmbName");
    // Three items: the two names plus the empty entry after the final CR LF.
    EXPECT_EQ(name->count(), 3);
    EXPECT_EQ(name->itemText(2), QString()) << "a list ending in CR LF has an empty last entry";
    EXPECT_EQ(name->currentText(), QString());
    // With no name prefix set, the label keeps its leading space; in FullLabelType, prefix
    // "Contractor's" gives "Contractor's Name:".
    EXPECT_EQ(child<QLabel>(*w, "lblName")->text(), QStringLiteral(" Name:"));

    auto* title = child<controls::AutoSizeTextbox>(*w, "txtBadgeName");
    EXPECT_EQ(title->Text(), QStringLiteral("Visitor"));
    EXPECT_FALSE(title->isEnabled()) << "a set title without AllowTitleChange is fixed";
    EXPECT_FALSE(tabStop(title->textField()));

    auto* noName = child<QCheckBox>(*w, "chkNoName");
    EXPECT_FALSE(noName->isHidden());
    // The No Name box is visible but disabled because AllowNoName is off, and quantity stays
    // locked at 1 until No Name is checked.
    EXPECT_FALSE(noName->isEnabled());
    EXPECT_FALSE(tabStop(noName));
    EXPECT_FALSE(child<QLineEdit>(*w, "txtQty")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*w, "txtQty")->text(), QStringLiteral("1"));

    EXPECT_EQ(child<QLabel>(*w, "lblField1")->text(), QStringLiteral("Host (printed)"));
    EXPECT_EQ(child<QLabel>(*w, "lblField2")->text(), QStringLiteral("Car"));
    // No answers, or only spaces: free text over the hidden list.
    for (const char* text : {"txtInfo1Answer", "txtInfo2Answer"})
        EXPECT_FALSE(child<QLineEdit>(*w, text)->isHidden()) << text;
    for (const char* list : {"cmbField1Answer", "cmbField2Answer"})
        EXPECT_TRUE(child<QComboBox>(*w, list)->isHidden()) << list;
    // The free-text field takes exactly the place of the hidden answer list.
    EXPECT_EQ(child<QLineEdit>(*w, "txtInfo2Answer")->geometry(),
              child<QComboBox>(*w, "cmbField2Answer")->geometry());

    EXPECT_TRUE(button(*w, "cmdCheckOut")->isHidden());
    EXPECT_FALSE(tabStop(button(*w, "cmdCheckOut")));
    EXPECT_TRUE(button(*w, "cmdCheckIn")->isEnabled());
    EXPECT_TRUE(child<QLabel>(*w, "txtMessageBoard")->isHidden());
    // Neither device: the narrow window.
    EXPECT_TRUE(child<QLabel>(*w, "picWebCam2")->isHidden());
    EXPECT_TRUE(child<QLabel>(*w, "picIDCard")->isHidden());
    // Neither device mode is set, so the width matches the layout computed with both the ID and
    // photo areas off. The pixel width is that twips width divided by twips per pixel, rounded.
    EXPECT_EQ(w->layoutResult().windowWidth,
              LayOutLabelData(DefaultLabelDataDesign(), false, false).windowWidth);
    EXPECT_EQ(w->width(), qRound(w->layoutResult().windowWidth / TwipsPerPixelX(w.get())));
    EXPECT_EQ(w->property("scaleWidth").toInt(), 10890);
}

// Texts from settings are shown as typed: markup in a question title is not rendered.
TEST_F(LabelDataWindowTest, RichTextInSettingsShowsAsText) {
    // The title combines bold markup with an image tag; if the label interpreted it, the displayed
    // text would differ from what was stored.
    const QString markup = QStringLiteral("<b>Host</b><img src=\"/etc/passwd\">");
    configure([&](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1Info1Title(markup);
        s.setLabel1Info2Title(QStringLiteral("<i>Car</i>"));
        s.setLabel1NameLabelPrefix(QStringLiteral("<u>Guest</u>"));
        s.setLabel1MessageBoard(QStringLiteral("<h1>Hello</h1>"));
    });
    auto w = open();
    EXPECT_EQ(child<QLabel>(*w, "lblField1")->text(), markup);
    // Qt's default AutoText format would guess rich text from markup, so every label that shows
    // text must be set to PlainText.
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

TEST_F(LabelDataWindowTest, FullLabelType) {
    // The two sources differ only in letter case; selection must pick index 1, the exact match.
    scannerSources = {QStringLiteral("docketport 665"), QStringLiteral("DocketPORT 665")};
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Contractor"));
        s.setLabel1AllowTitleChange(true);
        s.setLabel1AllowNoName(true);
        s.setLabel1NameLabelPrefix(QStringLiteral("Contractor's"));
        s.setLabel1MessageBoard(QStringLiteral("Report to the site office."));
        s.setLabel1IncludeCheckinAndCheckout(true);
        s.setLabel1Info1Title(QStringLiteral("Company"));
        s.setLabel1Info1Answers(QStringLiteral("Acme\r\nGlobex"));
        s.setLabel1Info2Displayed(false);
        // Mode 2 for both devices makes them optional: the areas are shown, but Check In is
        // enabled without a photo or scan.
        s.setLabel1WebCamMode(2);
        s.setLabel1ScannerMode(2);
    });
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Check In/Out"));
    EXPECT_FALSE(button(*w, "cmdCheckOut")->isHidden());
    EXPECT_EQ(child<QLabel>(*w, "lblName")->text(), QStringLiteral("Contractor's Name:"));
    EXPECT_TRUE(child<controls::AutoSizeTextbox>(*w, "txtBadgeName")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*w, "chkNoName")->isEnabled());
    EXPECT_FALSE(child<QLabel>(*w, "txtMessageBoard")->isHidden());

    auto* list = child<QComboBox>(*w, "cmbField1Answer");
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QString()) << "nothing is picked at open";
    // With Info2Displayed off, its label, list and text field are all hidden.
    EXPECT_TRUE(child<QLabel>(*w, "lblField2")->isHidden());
    EXPECT_TRUE(child<QComboBox>(*w, "cmbField2Answer")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(*w, "txtInfo2Answer")->isHidden());

    // The exact model name (letter case counts) was selected; both areas are shown.
    EXPECT_TRUE(w->scannerReady());
    EXPECT_EQ(scanner->selected, 1);
    EXPECT_FALSE(child<QLabel>(*w, "picIDCard")->isHidden());
    EXPECT_FALSE(button(*w, "cmdScanID")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*w, "chkAdvSettings")->isHidden());
    EXPECT_FALSE(child<QLabel>(*w, "picWebCam2")->isHidden());
    EXPECT_EQ(camera->starts, 1);
    EXPECT_TRUE(button(*w, "cmdCheckIn")->isEnabled()) << "optional devices do not wait";
    const LabelDataLayout& l = w->layoutResult();
    EXPECT_TRUE(l.idAreaShown && l.photoAreaShown);
    // The frame's pixel height is the layout's twips height divided by twips per pixel, rounded.
    EXPECT_EQ(child<QGroupBox>(*w, "frmOptionalData")->height(),
              qRound(l.optionalFrame.height / TwipsPerPixelY(w.get())));

    // Rejecting the window stops the camera once and closes the scanner once.
    w->reject();
    EXPECT_EQ(camera->stops, 1);
    EXPECT_EQ(scanner->closes, 1);
}

TEST_F(LabelDataWindowTest, EveryControlHasAnAccessibleName) {
    scannerSources = {QStringLiteral("DocketPORT 665")};
    configure([](cVRAXSettings& s) {
        s.setLabel1WebCamMode(2);
        s.setLabel1ScannerMode(2);
        s.setLabel1IncludeCheckinAndCheckout(true);
    });
    auto w = open();
    int checked = 0;
    // Only widgets whose object name starts with one of these prefixes are checked; everything
    // else is skipped.
    for (const QWidget* widget : w->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        static const QStringList kinds{QStringLiteral("cmb"), QStringLiteral("chk"),
                                       QStringLiteral("txt"), QStringLiteral("cmd"),
                                       QStringLiteral("pic"), QStringLiteral("pct"),
                                       QStringLiteral("frm"), QStringLiteral("fra")};
        if (std::none_of(kinds.cbegin(), kinds.cend(),
                         [&](const QString& kind) { return name.startsWith(kind); }))
            continue;
        ++checked;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << name.toStdString();
    }
    // At least 20 matches guards against a filter that matches almost nothing and lets the test
    // pass on an empty loop.
    EXPECT_GE(checked, 20);
}

TEST_F(LabelDataWindowTest, NoNameSwapsNameAndQuantity) {
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Guest"));
        s.setLabel1AllowNoName(true);
    });
    auto w = open();
    auto* name = child<QComboBox>(*w, "cmbName");
    auto* qty = child<QLineEdit>(*w, "txtQty");
    // Checking No Name replaces the typed name with a placeholder, disables the name and enables
    // quantity. Unchecking re-enables the name but keeps the placeholder rather than restoring
    // "Ann".
    name->setEditText(QStringLiteral("Ann"));
    child<QCheckBox>(*w, "chkNoName")->click();
    EXPECT_EQ(name->currentText(), QStringLiteral("Name will not be printed"));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(qty->isEnabled());
    child<QCheckBox>(*w, "chkNoName")->click();
    EXPECT_EQ(name->currentText(), QStringLiteral("Name will not be printed"));
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(qty->isEnabled());
}

TEST_F(LabelDataWindowTest, QuantitySelectsItsTextOnFocus) {
    configure([](cVRAXSettings& s) { s.setLabel1AllowNoName(true); });
    auto w = open();
    // The window is shown and activated so focus events are delivered; processEvents then lets the
    // focus handling finish before the selection is read.
    w->show();
    QApplication::setActiveWindow(w.get());
    child<QCheckBox>(*w, "chkNoName")->click();
    auto* qty = child<QLineEdit>(*w, "txtQty");
    qty->setText(QStringLiteral("12"));
    qty->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(qty->selectedText(), QStringLiteral("12"));
}

// Each click fixes the previous error, so exactly one message appears per click, in order: title,
// non-numeric quantity, negative quantity, Host holding only spaces, and the Badge colour list
// with nothing picked. The sixth click succeeds.
TEST_F(LabelDataWindowTest, ValidationMessagesInOrder) {
    configure([](cVRAXSettings& s) {
        s.setLabel1AllowNoName(true);
        s.setLabel1Info1Title(QStringLiteral("Host"));
        s.setLabel1Info1Required(true);
        s.setLabel1Info2Title(QStringLiteral("Badge colour"));
        s.setLabel1Info2Required(true);
        s.setLabel1Info2Answers(QStringLiteral("Red\r\nBlue"));
    });
    auto w = open();
    auto* checkIn = button(*w, "cmdCheckIn");
    auto* title = child<controls::AutoSizeTextbox>(*w, "txtBadgeName");
    // An empty title stays editable even though AllowTitleChange is not set.
    EXPECT_TRUE(title->isEnabled()) << "an empty title is editable";

    // The name is filled in first so that the empty title, not the name, produces the first
    // message.
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann"));
    checkIn->click(); // empty title
    child<QCheckBox>(*w, "chkNoName")->click();
    title->setText(QStringLiteral("Guest"));
    child<QLineEdit>(*w, "txtQty")->setText(QStringLiteral("many"));
    checkIn->click();
    child<QLineEdit>(*w, "txtQty")->setText(QStringLiteral("-2"));
    checkIn->click();
    child<QLineEdit>(*w, "txtQty")->setText(QStringLiteral("2"));
    child<QLineEdit>(*w, "txtInfo1Answer")->setText(QStringLiteral("  "));
    checkIn->click();
    child<QLineEdit>(*w, "txtInfo1Answer")->setText(QStringLiteral("Bob"));
    checkIn->click(); // nothing picked in the list
    child<QComboBox>(*w, "cmbField2Answer")->setCurrentIndex(1);
    checkIn->click();

    EXPECT_EQ(messages(), (QStringList{
                              QStringLiteral("You must enter a value in the Title field."),
                              QStringLiteral("You must enter a numeric value in the Qty field."),
                              QStringLiteral("You must enter a positive value in the Qty field."),
                              QStringLiteral("You must enter a value for the Host field."),
                              QStringLiteral("You must enter a value for the Badge colour field."),
                          }));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_EQ(printer->prints.size(), 1);
    EXPECT_EQ(printer->prints.at(0).info.BadgeCount, 2);
    // PrintedInfo2 stays empty even though a colour was picked in the list.
    EXPECT_EQ(printer->prints.at(0).info.PrintedInfo2, QString());
    // The No Name run prints two badges but stores no visit row, unlike the named check-ins
    // elsewhere in this file.
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(LabelDataWindowTest, EmptyNameIsTheFirstMessage) {
    configure([](cVRAXSettings&) {});
    auto w = open();
    button(*w, "cmdCheckIn")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You must enter a value in the Name field.")});
    // The empty-name message carries code 48; the scanner error below carries 0.
    EXPECT_EQ(prompter.messages.at(0).code, 48);
}

TEST_F(LabelDataWindowTest, TypedTextCannotExceedTheColumns) {
    configure([](cVRAXSettings& s) {
        // The title from settings is 80 characters long and editable; the window shows only its
        // first 50.
        s.setLabel1Title(QString(80, QLatin1Char('T')));
        s.setLabel1AllowTitleChange(true);
    });
    auto w = open();
    auto* name = child<QComboBox>(*w, "cmbName");
    name->setFocus();
    // Seventy typed characters leave 50 in the name field, and the stored Name is also 50 long.
    QTest::keyClicks(name->lineEdit(), QString(70, QLatin1Char('n')));
    EXPECT_EQ(name->currentText().size(), 50);
    EXPECT_EQ(child<controls::AutoSizeTextbox>(*w, "txtBadgeName")->Text().size(), 50);
    EXPECT_EQ(child<QLineEdit>(*w, "txtInfo1Answer")->maxLength(), 50);

    button(*w, "cmdCheckIn")->click();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(rawColumn(QStringLiteral("SELECT length(Name) FROM Labels")).value(0).toInt(), 50);
}

// A required camera (mode 1) disables both Check In and Check Out until a picture is taken. The
// same button toggles between freezing a frame ("Restart Video") and restarting the video ("Take
// Picture"); restarting disables the buttons again.
TEST_F(LabelDataWindowTest, RequiredWebCamGatesTheButtons) {
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1WebCamMode(1);
        s.setLabel1IncludeCheckinAndCheckout(true);
    });
    auto w = open();
    auto* take = button(*w, "cmdTakePicture");
    EXPECT_FALSE(button(*w, "cmdCheckIn")->isEnabled());
    EXPECT_FALSE(button(*w, "cmdCheckOut")->isEnabled());
    ASSERT_TRUE(camera->running);
    camera->emitFrame(test::TestPicture({640, 480}, Qt::darkGreen));
    EXPECT_FALSE(child<QLabel>(*w, "picWebCam2")->pixmap().isNull());

    take->click();
    EXPECT_TRUE(w->pictureTaken());
    EXPECT_FALSE(camera->running);
    EXPECT_EQ(take->text(), QStringLiteral("Restart Video"));
    EXPECT_TRUE(button(*w, "cmdCheckIn")->isEnabled());
    EXPECT_TRUE(button(*w, "cmdCheckOut")->isEnabled());

    take->click();
    EXPECT_FALSE(w->pictureTaken());
    EXPECT_TRUE(camera->running);
    EXPECT_EQ(take->text(), QStringLiteral("Take Picture"));
    EXPECT_FALSE(button(*w, "cmdCheckIn")->isEnabled());

    // After a new frame is taken, the commit saves the photo to a file whose path the commit
    // reports.
    camera->emitFrame(test::TestPicture({640, 480}, Qt::darkRed));
    take->click();
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    button(*w, "cmdCheckIn")->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    const QString photo = w->checkInCommit()->photoPath();
    EXPECT_TRUE(QFileInfo::exists(photo)) << photo.toStdString();
}

// The camera double fails to start, and the window clears webCamAvailable while opening.
TEST_F(LabelDataWindowTest, CameraThatCannotStartHidesThePhotoAreaNextTime) {
    cameraWorks = false;
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1WebCamMode(1);
    });
    {
        // The first window after start still shows the area; the empty picture can be frozen.
        auto first = open();
        // The first window still shows the photo area. Freezing with no frame enables Check In,
        // and the commit succeeds with an empty photo path.
        EXPECT_FALSE(child<QLabel>(*first, "picWebCam2")->isHidden());
        EXPECT_FALSE(programState().webCamAvailable);
        button(*first, "cmdTakePicture")->click();
        EXPECT_TRUE(button(*first, "cmdCheckIn")->isEnabled());
        child<QComboBox>(*first, "cmbName")->setEditText(QStringLiteral("Ann"));
        button(*first, "cmdCheckIn")->click();
        EXPECT_EQ(first->result(), QDialog::Accepted) << "no frame means no photo, not a failure";
        EXPECT_TRUE(first->checkInCommit()->photoPath().isEmpty());
    }
    // The scope above destroyed the first window, so this window is built after webCamAvailable
    // was cleared. It hides the photo area and its button, and Check In stays disabled because the
    // required picture cannot be taken.
    auto second = open();
    EXPECT_TRUE(child<QLabel>(*second, "picWebCam2")->isHidden());
    EXPECT_TRUE(button(*second, "cmdTakePicture")->isHidden());
    EXPECT_FALSE(child<QLabel>(*second, "lblWebCam")->isEnabled());
    EXPECT_FALSE(button(*second, "cmdCheckIn")->isEnabled()) << "only Cancel is possible";
}

TEST_F(LabelDataWindowTest, RequiredScanGatesTheButtonsAndReportsScannerErrors) {
    scannerSources = {QStringLiteral("DocketPORT 665")};
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1ScannerMode(1);
        // Default scanner 5 is past the end of a one-model list, so the first model is used.
        s.setDefaultScanner(5); // past the end of the model list: the first model
    });
    auto w = open();
    EXPECT_TRUE(w->scannerReady());
    EXPECT_FALSE(button(*w, "cmdCheckIn")->isEnabled());

    // The shown code is the error minus kScannerErrorBase, and the newline in the text becomes two
    // spaces: base+21 with "Cover open\nClose it" shows "21: Cover open  Close it".
    scanner->failure = {capture::kScannerErrorBase + 21, QStringLiteral("Cover open\nClose it"),
                        QStringLiteral("TwainPRO")};
    button(*w, "cmdScanID")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("21: Cover open  Close it")});
    EXPECT_EQ(prompter.messages.at(0).code, 0);
    scanner->failure = {capture::kScannerErrorBase + 1000, QStringLiteral("x"),
                        QStringLiteral("TwainPRO")};
    button(*w, "cmdScanID")->click();
    // base+1000 adds no message, so the count stays at the single earlier message.
    EXPECT_EQ(prompter.messages.size(), 1) << "code 1000 shows nothing";

    scanner->failure = {};
    button(*w, "cmdScanID")->click();
    // A scan with no failure acquires once, using area right 3.5 and bottom 2.2 without the
    // scanner's dialog. Only the emitted image marks the ID as scanned and enables Check In.
    EXPECT_EQ(scanner->acquisitions, 1);
    EXPECT_DOUBLE_EQ(scanner->area.right, 3.5);
    EXPECT_DOUBLE_EQ(scanner->area.bottom, 2.2);
    EXPECT_FALSE(scanner->showDialog);
    scanner->emitImage(test::TestPicture({350, 220}, Qt::lightGray));
    EXPECT_TRUE(w->idScanned());
    EXPECT_TRUE(button(*w, "cmdCheckIn")->isEnabled());
    EXPECT_FALSE(child<QLabel>(*w, "picIDCard")->pixmap().isNull());
}

TEST_F(LabelDataWindowTest, ScannerNotFoundHidesTheIdArea) {
    // No source matches the configured model, so no scanner is selected. The ID area is hidden,
    // and the required scan keeps Check In disabled.
    scannerSources = {QStringLiteral("Some Other Scanner")};
    configure([](cVRAXSettings& s) { s.setLabel1ScannerMode(1); });
    auto w = open();
    EXPECT_FALSE(w->scannerReady());
    EXPECT_TRUE(child<QLabel>(*w, "picIDCard")->isHidden());
    EXPECT_TRUE(button(*w, "cmdScanID")->isHidden());
    EXPECT_FALSE(button(*w, "cmdCheckIn")->isEnabled());
    w->reject();
    // Only a scanner that was selected gets closed.
    EXPECT_EQ(scanner->closes, 0) << "a scanner that was never selected is not closed";
}

// A failed print still stores the visit row, and the window stays open with everything locked
// except Check Out and Cancel. The retry prints that stored visit without writing a second row.
TEST_F(LabelDataWindowTest, PrintFailureLocksTheEntryAndTheRetryPrintsTheStoredVisit) {
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1IncludeCheckinAndCheckout(true);
    });
    auto w = open();
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    printer->failing = true;
    button(*w, "cmdCheckOut")->click();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Please make sure you have a printer selected in the "
                                         "Default Settings screen.") +
                          QLatin1String(kBadgeFailureChoices)});
    EXPECT_EQ(w->result(), 0);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_FALSE(child<QComboBox>(*w, "cmbName")->isEnabled());
    EXPECT_FALSE(button(*w, "cmdCheckIn")->isEnabled());
    EXPECT_TRUE(button(*w, "cmdCheckOut")->isEnabled());
    EXPECT_TRUE(button(*w, "cmdCancel")->isEnabled());

    printer->failing = false;
    button(*w, "cmdCheckOut")->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(printer->prints.size(), 1);
}

TEST_F(LabelDataWindowTest, TheLabelTypesBarcodeSettingReachesItsBadge) {
    configure([](cVRAXSettings& s) {
        s.setLabel1Title(QStringLiteral("Visitor"));
        s.setLabel1PrintBarcode(true);
        // Label type 2 has the opposite setting, which shows that only the opened label type's
        // setting reaches the badge.
        s.setLabel2PrintBarcode(false);
    });
    auto w = open();
    child<QComboBox>(*w, "cmbName")->setEditText(QStringLiteral("Ann Able"));
    button(*w, "cmdCheckIn")->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_EQ(printer->prints.size(), 1);
    EXPECT_TRUE(printer->prints.at(0).info.PrintBarcode);
    // A barcode badge carries a positive BadgeID.
    EXPECT_GT(printer->prints.at(0).info.BadgeID, 0);
}

TEST_F(LabelDataWindowTest, KeyboardEnterChecksInAndEscapeCancels) {
    configure([](cVRAXSettings& s) { s.setLabel1Title(QStringLiteral("Visitor")); });
    auto w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    auto* name = child<QComboBox>(*w, "cmbName");
    name->setFocus();
    QTest::keyClicks(name->lineEdit(), QStringLiteral("Ann"));
    // Return in the name field commits the window; the combo box gets no new item.
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(name->count(), 0) << "Enter commits; it does not add to the list";

    auto other = open();
    other->show();
    QApplication::setActiveWindow(other.get());
    // Escape rejects and hides the window and stores nothing.
    QTest::keyClick(other.get(), Qt::Key_Escape);
    EXPECT_EQ(other->result(), QDialog::Rejected);
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(LabelDataWindowTest, OpenLabelDataShowsTheWindowModallyOrReportsTheLoad) {
    // Index 7 is reported as an error.
    EXPECT_TRUE(OpenLabelData(7, nullptr, services).isError());
    configure([](cVRAXSettings& s) { s.setLabel3Title(QStringLiteral("Vendor")); });
    QString shownTitle;
    // OpenLabelData blocks until its modal window closes, so a zero-delay timer queued beforehand
    // runs inside that modal loop. It reads the shown title and presses Cancel.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shownTitle = child<controls::AutoSizeTextbox>(*modal, "txtBadgeName")->Text();
        child<QPushButton>(*modal, "cmdCancel")->click();
    });
    // Index 2 opens label type 3, whose title "Vendor" is shown; after Cancel, no row is stored.
    EXPECT_FALSE(OpenLabelData(2, nullptr, services).isError());
    EXPECT_EQ(shownTitle, QStringLiteral("Vendor"));
    EXPECT_EQ(rowCount(), 0);
}

} // namespace
} // namespace zelkora
