// The home screen's printer notices: a label type whose queue is stopped or out of labels shows
// it on its button, one whose fallback takes over says so, and the notice goes once the queue
// is well again. The queues' health comes from a double, asked on the watch's worker.
#include "app/gui/mainwindow.h"
#include "controls/vitrel/vitrel.h"
#include "foundation/log.h"
#include "settings/settingsstore.h"
#include "support/testenv.h"

#include <QLabel>
#include <QMutex>
#include <QTest>

namespace zelkora {
namespace {

class PrinterNoticesTest : public test::StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        const char* titles[] = {"Visitor badges", "Contractors", "Delivery"};
        for (int n = 1; n <= 3; ++n)
            ASSERT_TRUE(
                SaveSetting(QStringLiteral("Label%1Title").arg(n), QLatin1String(titles[n - 1])));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label1Printer"), QStringLiteral("TwinTurbo")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label2Printer"), QStringLiteral("Zebra")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label2FallbackPrinter"), QStringLiteral("Spare")));
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label3Printer"), QStringLiteral("Brother")));
        // Label type 4 has no title: no button, nothing asked.
        ASSERT_TRUE(SaveSetting(QStringLiteral("Label4Printer"), QStringLiteral("Hidden")));
    }

    void setProblem(const QString& queue, printing::PrinterProblem problem) {
        QMutexLocker lock(&m_mutex);
        m_problems[queue] = problem;
    }
    QStringList asked() {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

    std::unique_ptr<MainWindow> window() {
        MainWindow::Dependencies deps;
        deps.rightsTest = [] { return RightsTestResult{true, {}, {}}; };
        deps.printerHealth = [this](const QString& queue) {
            QMutexLocker lock(&m_mutex);
            m_asked << queue;
            return printing::PrinterHealth{
                queue, m_problems.value(queue, printing::PrinterProblem::None), {}};
        };
        auto w = std::make_unique<MainWindow>(std::move(deps));
        w->Load();
        return w;
    }

private:
    QMutex m_mutex;
    QMap<QString, printing::PrinterProblem> m_problems;
    QStringList m_asked;
};

TEST_F(PrinterNoticesTest, AffectedButtonsShowTheirPrintersProblem) {
    setProblem(QStringLiteral("TwinTurbo"), printing::PrinterProblem::OutOfMedia);
    setProblem(QStringLiteral("Zebra"), printing::PrinterProblem::Stopped);
    auto w = window();
    QTRY_VERIFY(!w->printerNotice(0).isEmpty());
    EXPECT_EQ(w->printerNotice(0),
              QStringLiteral("Visitor badges: printer TwinTurbo is out of labels"));
    EXPECT_EQ(w->printerNotice(1), QStringLiteral("Contractors: printer Zebra is stopped; badges "
                                                  "print on printer Spare"));
    EXPECT_TRUE(w->printerNotice(2).isEmpty());
    EXPECT_FALSE(asked().contains(QStringLiteral("Hidden")));

    // The notice sits inside its button, readable (not cut to nothing).
    const controls::Vitrel* button = w->pictureButton(0);
    auto* label = button->findChild<QLabel*>(QStringLiteral("lblPrinterNotice0"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(w.get()));
    EXPECT_TRUE(button->rect().contains(label->geometry()));
    EXPECT_GE(label->height(), label->fontMetrics().height());
}

TEST_F(PrinterNoticesTest, TheNoticeGoesWhenThePrinterIsWellAgain) {
    setProblem(QStringLiteral("Brother"), printing::PrinterProblem::Offline);
    auto w = window();
    QTRY_COMPARE(w->printerNotice(2), QStringLiteral("Delivery: printer Brother is offline"));
    setProblem(QStringLiteral("Brother"), printing::PrinterProblem::None);
    // The settings saved again re-read the buttons and ask at once.
    w->InitButtons();
    QTRY_VERIFY(w->printerNotice(2).isEmpty());
}

} // namespace
} // namespace zelkora
