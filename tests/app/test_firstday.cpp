/*
 * Tests the first-day flow, both from the home screen's offer and through FirstDayWindow on its
 * own. The offer leads through the password gate, the new-password window and the three-step
 * guide, each opened as a nested modal window. ModalScript drives them by polling for the active
 * modal widget and running queued steps whose object name matches. The type and press helpers fill
 * or click named children when they exist. The fixture seeds a welcome line and Label2Printer, so
 * tests can tell stored values from untouched ones.
 */
#include "app/gui/mainwindow.h"
#include "app/gui/passwordwindow.h"
#include "app/home/adminpassword.h"
#include "app/home/passwordgate.h"
#include "settings/gui/firstdaywindow.h"
#include "settings/settingsstore.h"
#include "support/controls.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

namespace zelkora {
namespace {

using test::child;

// twoPrinters() lists these two names, so combo index 1 selects "Office".
const QStringList kPrinters{QStringLiteral("Badges"), QStringLiteral("Office")};

// Services whose environment lists the two printers, with every other field at its default.
DefaultsWindowServices twoPrinters() {
    DefaultsWindowServices services;
    services.environment = [] {
        DefaultsEnvironment env;
        env.printers = kPrinters;
        return env;
    };
    return services;
}

// Answers the modal windows a flow opens, in order: each step waits until a modal window of its
// name is on top, then acts on it. Steps left over when the flow ends fail the test.
class ModalScript final {
public:
    using Act = std::function<void(QWidget*)>;

    // A zero interval fires on each pass of whichever event loop is running, including a modal
    // dialog's own exec() loop.
    ModalScript() {
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Waits without acting while no step is left, no modal is up, the last handled window
            // is still on top, or the top window's name is not the next step's.
            if (m_steps.empty() || modal == nullptr || modal == m_last ||
                modal->objectName() != QLatin1String(m_steps.front().first))
                return;
            // Remembering the window keeps one still on top from being acted on twice.
            m_last = modal;
            // The act is copied and popped before it runs, because it may open another modal whose
            // loop polls this timer again.
            const Act act = m_steps.front().second;
            m_steps.pop_front();
            act(modal);
        });
        m_poll.start();
    }
    ~ModalScript() {
        // GoogleTest builds the message only on failure, so front() is read only when steps
        // remain. It names the first window that never appeared.
        EXPECT_TRUE(m_steps.empty()) << "no window " << m_steps.front().first << " was shown";
    }

    // Window names are kept as pointers, so they must outlive the script; string literals do.
    void then(const char* window, Act act) { m_steps.emplace_back(window, std::move(act)); }

private:
    QTimer m_poll;
    QWidget* m_last = nullptr;
    std::deque<std::pair<const char*, Act>> m_steps;
};

// Does nothing when no line edit of that name exists.
void type(QWidget* window, const char* name, const QString& text) {
    if (auto* line = child<QLineEdit>(*window, name))
        line->setText(text);
}

// Does nothing when no button of that name exists, so a missing button shows up as a later failed
// expectation.
void press(QWidget* window, const char* name) {
    if (auto* button = child<QPushButton>(*window, name))
        button->click();
}

class FirstDayTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        ASSERT_TRUE(SaveSetting(QStringLiteral("WelcomeLine1"), QStringLiteral("Welcome to")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("WelcomeLine2"), QStringLiteral("Old Name")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label2Printer"), QStringLiteral("Badges")));
    }

    // Reads a stored setting by key.
    static QString stored(const char* key) { return GetSetting(QLatin1String(key)); }

    test::ScriptedPrompter prompter;
};

// The first administrator, from the home screen's offer: the built-in password, a new one typed
// twice, then the guide; afterwards only the new password opens anything.
TEST_F(FirstDayTest, TheHomeScreensOfferLeadsFromTheBuiltInPasswordThroughTheGuide) {
    MainWindow::Dependencies deps;
    // The rights test passes.
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    deps.screen = [] { return home::ScreenMetrics{1024 * 15, 768 * 15, 15, 15}; };
    // The guide runs the real RunFirstDayGuide with two printers and must report no error.
    deps.firstDayGuide = [](QWidget* owner) {
        EXPECT_FALSE(RunFirstDayGuide(owner, twoPrinters()).isError());
    };
    MainWindow home(std::move(deps));
    home.Load();
    home.show();
    auto* offer = child<QPushButton>(home, "cmdSetPassword");
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    // The offer must be at least 44 pixels tall and lie wholly inside its parent.
    EXPECT_GE(offer->height(), 44);
    EXPECT_TRUE(offer->parentWidget()->rect().contains(offer->geometry()));

    const QString password = QStringLiteral("Front desk 2026");
    {
        // The script is scoped, so its destructor checks that all three windows appeared before
        // the assertions below run.
        ModalScript script;
        script.then("frmPassword", [](QWidget* w) {
            type(w, "txtPassword", QLatin1String(kAdminPassword));
            press(w, "cmdOK");
        });
        script.then("frmNewPassword", [&](QWidget* w) {
            type(w, "txtNewPassword", password);
            type(w, "txtRepeatPassword", password);
            press(w, "cmdOK");
        });
        // Three Next presses with no Skip: the company step, the printer set to "Office", then two
        // titles.
        script.then("frmFirstDay", [](QWidget* w) {
            type(w, "txtWelcomeLine2", QStringLiteral("Brakkenhol Logistics"));
            type(w, "txtSchoolName", QStringLiteral("Brakkenhol Logistics GmbH"));
            press(w, "cmdNext");
            child<QComboBox>(*w, "cmbPrinter")->setCurrentIndex(1);
            press(w, "cmdNext");
            type(w, "txtTitle1", QStringLiteral("Visitor"));
            type(w, "txtTitle2", QStringLiteral("Contractor"));
            press(w, "cmdNext");
        });
        // click() returns only after the gate, the new-password window and the guide have all
        // closed.
        offer->click();
    }

    ASSERT_TRUE(SiteAdminPasswordSet());
    QFile file(AdminPasswordFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray hash = file.readAll();
    EXPECT_TRUE(hash.startsWith("$argon2id$"));
    EXPECT_FALSE(hash.contains(password.toUtf8()));
    // The built-in password stops opening as soon as the new one is stored.
    EXPECT_FALSE(IsAdminPassword(QLatin1String(kAdminPassword)));
    EXPECT_TRUE(IsAdminPassword(password));
    // The offer hides once a site password exists.
    EXPECT_FALSE(offer->isVisible());

    EXPECT_EQ(stored("WelcomeLine2"), QStringLiteral("Brakkenhol Logistics"));
    EXPECT_EQ(stored("CompanyName"), QStringLiteral("Brakkenhol Logistics GmbH"));
    // The chosen printer becomes both the report printer and Label1Printer.
    EXPECT_EQ(stored("ReportPrinter"), QStringLiteral("Office"));
    EXPECT_EQ(stored("Label1Printer"), QStringLiteral("Office"));
    // A label type that already had a printer keeps it.
    EXPECT_EQ(stored("Label2Printer"), QStringLiteral("Badges"));
    EXPECT_EQ(stored("Label1Title"), QStringLiteral("Visitor"));
    EXPECT_EQ(stored("Label2Title"), QStringLiteral("Contractor"));
    // The home screen shows what the guide stored without a restart.
    EXPECT_EQ(child<QLabel>(home, "lblHeaderLine2")->text(),
              QStringLiteral("Brakkenhol Logistics"));
    // Button index 1 is the second label type, which shows the new Label2Title.
    EXPECT_EQ(home.buttonTitle(1), QStringLiteral("Contractor"));
}

// The gate refused (a wrong password) or the new password cancelled: no guide, nothing stored.
TEST_F(FirstDayTest, NoGuideWithoutANewPassword) {
    int guides = 0;
    MainWindow::Dependencies deps;
    deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
    // Counts guide runs instead of showing the guide.
    deps.firstDayGuide = [&guides](QWidget*) { ++guides; };
    MainWindow home(std::move(deps));
    home.show();
    auto* offer = child<QPushButton>(home, "cmdSetPassword");
    ASSERT_NE(offer, nullptr);
    {
        ModalScript script;
        // A wrong password ends the flow at the gate, so no new-password step is queued.
        script.then("frmPassword", [](QWidget* w) {
            type(w, "txtPassword", QStringLiteral("guess"));
            press(w, "cmdOK");
        });
        offer->click();
    }
    {
        ModalScript script;
        script.then("frmPassword", [](QWidget* w) {
            type(w, "txtPassword", QLatin1String(kAdminPassword));
            press(w, "cmdOK");
        });
        // Cancel in the new-password window ends the flow before the guide.
        script.then("frmNewPassword", [](QWidget* w) { press(w, "cmdCancel"); });
        offer->click();
    }
    EXPECT_EQ(guides, 0);
    EXPECT_FALSE(SiteAdminPasswordSet());
    // The offer stays visible because no site password was stored.
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(stored("WelcomeLine2"), QStringLiteral("Old Name"));
}

// Every step says inside the window what to do, and each way through stores what it should.
TEST_F(FirstDayTest, StepsSkipsAndCancel) {
    const struct {
        const char* name;
        // Per step: 'n' Next (with the step's fields filled), 's' Skip, 'c' Cancel.
        const char* presses;
        // What each case must leave stored once the window closes.
        bool companyStored, printerStored, titlesStored;
    } cases[] = {
        {"all three", "nnn", true, true, true},
        {"company skipped", "snn", false, true, true},
        {"printer skipped", "nsn", true, false, true},
        {"titles skipped", "nns", true, true, false},
        {"everything skipped", "sss", false, false, false},
        {"cancelled at the end", "nnc", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reset on every pass, because earlier cases change them.
        ASSERT_TRUE(SaveSetting(QStringLiteral("WelcomeLine2"), QStringLiteral("Old Name")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("ReportPrinter"), QStringLiteral("Badges")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label3Title"), QStringLiteral("Delivery")));
        FirstDayWindow window(twoPrinters());
        ASSERT_FALSE(window.load().isError());
        window.show();
        // Fields open filled with the stored values.
        EXPECT_EQ(child<QLineEdit>(window, "txtWelcomeLine2")->text(), QStringLiteral("Old Name"));
        EXPECT_EQ(child<QLineEdit>(window, "txtTitle3")->text(), QStringLiteral("Delivery"));
        EXPECT_EQ(child<QComboBox>(window, "cmbPrinter")->currentText(), QStringLiteral("Badges"));
        QStringList instructions;
        // Presses are read up to the terminating NUL, and the window's step index must follow the
        // loop index.
        for (int step = 0; c.presses[step] != '\0'; ++step) {
            EXPECT_EQ(window.step(), step);
            const QString instruction = child<QLabel>(window, "lblInstruction")->text();
            EXPECT_FALSE(instruction.isEmpty());
            // Each step's instruction is different from every earlier one.
            EXPECT_FALSE(instructions.contains(instruction));
            instructions << instruction;
            EXPECT_TRUE(child<QLabel>(window, "lblStep")
                            ->text()
                            .startsWith(QStringLiteral("Step %1 of 3").arg(step + 1)));
            // Every field is filled on every step, so only the step being passed can decide what
            // is stored.
            type(&window, "txtWelcomeLine2", QStringLiteral("New Name"));
            child<QComboBox>(window, "cmbPrinter")->setCurrentIndex(1);
            type(&window, "txtTitle3", QStringLiteral("Courier"));
            press(&window, c.presses[step] == 'n'   ? "cmdNext"
                           : c.presses[step] == 's' ? "cmdSkip"
                                                    : "cmdCancel");
        }
        // "nnc" stores nothing despite two Next presses, so nothing is saved until the last step
        // finishes.
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(stored("WelcomeLine2"),
                  c.companyStored ? QStringLiteral("New Name") : QStringLiteral("Old Name"));
        EXPECT_EQ(stored("ReportPrinter"),
                  c.printerStored ? QStringLiteral("Office") : QStringLiteral("Badges"));
        EXPECT_EQ(stored("Label3Title"),
                  c.titlesStored ? QStringLiteral("Courier") : QStringLiteral("Delivery"));
    }
}

// Back returns to an earlier step with what was typed there still in place.
TEST_F(FirstDayTest, BackKeepsWhatWasTyped) {
    FirstDayWindow window(twoPrinters());
    ASSERT_FALSE(window.load().isError());
    window.show();
    // Back is disabled on the first step.
    EXPECT_FALSE(child<QPushButton>(window, "cmdBack")->isEnabled());
    type(&window, "txtWelcomeLine2", QStringLiteral("Typed Before"));
    press(&window, "cmdNext");
    press(&window, "cmdNext");
    // On the last step Next reads "Finish".
    EXPECT_EQ(child<QPushButton>(window, "cmdNext")->text(), QStringLiteral("Finish"));
    press(&window, "cmdBack");
    press(&window, "cmdBack");
    // Two Back presses return from the last step to the company step.
    EXPECT_EQ(window.step(), FirstDayWindow::CompanyStep);
    EXPECT_EQ(child<QLineEdit>(window, "txtWelcomeLine2")->text(), QStringLiteral("Typed Before"));
    press(&window, "cmdNext");
    press(&window, "cmdNext");
    press(&window, "cmdNext");
    // The text kept across the Back presses is what gets stored on Finish.
    EXPECT_EQ(stored("WelcomeLine2"), QStringLiteral("Typed Before"));
}

// A station without a printer queue yet: the printer step says what to do instead, and going on
// stores no printer.
TEST_F(FirstDayTest, WithoutPrintersThePrinterStepSaysSo) {
    for (const bool printers : {true, false}) {
        SCOPED_TRACE(printers ? "printers" : "none");
        DefaultsWindowServices services = twoPrinters();
        if (!printers)
            services.environment = [] { return DefaultsEnvironment{}; };
        FirstDayWindow window(services);
        ASSERT_FALSE(window.load().isError());
        window.show();
        press(&window, "cmdNext");
        // The no-printer label shows only when the environment lists no printers.
        EXPECT_EQ(child<QLabel>(window, "lblNoPrinter")->isVisible(), !printers);
        press(&window, "cmdNext");
        press(&window, "cmdNext");
        EXPECT_FALSE(window.isVisible());
        // Even with printers listed, going on without choosing one leaves Label1Printer empty.
        EXPECT_EQ(stored("Label1Printer"), QString());
    }
}

} // namespace
} // namespace zelkora
