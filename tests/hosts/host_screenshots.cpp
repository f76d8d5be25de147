// Renders the host directory to PNG files in the folder given, in a throwaway station and
// settings folder: entry-host.png (the entry form's host question listing the hosts typed so
// far) and hosts.png (the Hosts window).
#include "checkin/gui/labeldatawindow.h"
#include "db/accessdatabase.h"
#include "db/hosts.h"
#include "db/schema.h"
#include "hosts/gui/hostswindow.h"
#include "hosts/hostmatcher.h"
#include "settings/settingsstore.h"
#include "settings/vraxsettings.h"
#include "support/screenshotstation.h"
#include "support/synthetic.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace zelkora;

namespace {

// The window with its open list drawn where it lies over the window.
QImage withPopup(QWidget& window, QWidget* popup) {
    // grab() paints only the window; a completer popup is a separate top-level widget, so it has
    // to be painted on afterwards.
    QImage image = window.grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter p(&image);
        // The offset between the two global positions places the popup: for example, a popup at
        // global (120, 340) over a window at (100, 100) is drawn at (20, 240).
        const QPoint at = popup->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
        p.drawPixmap(at, popup->grab());
    }
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    int code = 0;
    // Without a folder the program ends at once with the exit code that StartScreenshotStation
    // left in code.
    const std::optional<QString> folder =
        test::StartScreenshotStation(argc, argv, "host_screenshots", home, &code);
    if (!folder)
        return code;
    const QString out = *folder;
    const struct {
        const char* first;
        const char* last;
        const char* department;
    } people[] = {{"Anna", "Svensson", "Sales"},    {"Samir", "Haddad", "Facilities"},
                  {"Jürgen", "Müller", "Finance"},  {"Sara", "Lindqvist", "Sales"},
                  {"Élodie", "Durand", "Research"}, {"Tom", "Sato", "Legal"}};
    for (const auto& person : people) {
        db::Host host;
        host.firstName = QString::fromUtf8(person.first);
        host.lastName = QString::fromUtf8(person.last);
        host.department = QString::fromUtf8(person.department);
        // Each host's mail address is built from its folded first name; if any host cannot be
        // added, the run exits with 1.
        host.eMail = hosts::FoldForMatch(host.firstName) + QStringLiteral("@example.com");
        qint32 id = 0;
        if (db::AddHost(host, &id).isError())
            return 1;
    }

    cVRAXSettings s;
    if (s.LoadValues().isError())
        return 1;
    s.setLabel1Title(QStringLiteral("Visitor"));
    s.setLabel1Info1Title(QStringLiteral("Company"));
    s.setLabel1Info1Printed(true);
    s.setLabel1Info2Title(QStringLiteral("Host"));
    s.setLabel1Info2Printed(true);
    s.setLabel1Info2Required(true);
    // Setting "2" for label 1 makes the second question, titled Host, the one whose answer box
    // offers the hosts added above.
    if (s.SaveValues().isError() || !SaveSetting(HostQuestionKey(1), QStringLiteral("2")))
        return 1;

    CheckInServices services;
    services.camera = [] { return std::make_unique<test::SyntheticFrameSource>(); };
    services.scanner = [] { return std::make_unique<test::SyntheticIdScanner>(); };
    {
        // The entry window has its own scope, so it is gone before the Hosts window is shown and
        // grabbed.
        LabelDataWindow window(nullptr, services);
        if (window.InitLabelData(0).isError())
            return 1;
        window.show();
        window.findChild<QComboBox*>(QStringLiteral("cmbName"))
            ->setEditText(QStringLiteral("Alex Morgan"));
        window.findChild<QLineEdit*>(QStringLiteral("txtInfo1Answer"))
            ->setText(QStringLiteral("Northwind Traders"));
        auto* host = window.findChild<QLineEdit*>(QStringLiteral("txtInfo2Answer"));
        host->setFocus();
        // Typing "sa" lets the completer list the matching hosts, and processEvents lets the popup
        // appear before the grab.
        QTest::keyClicks(host, QStringLiteral("sa"));
        QApplication::processEvents();
        if (!withPopup(window, host->completer()->popup())
                 .save(out + QStringLiteral("entry-host.png")))
            return 1;
    }
    HostsWindow hosts(nullptr);
    if (hosts.reload().isError())
        return 1;
    hosts.show();
    QApplication::processEvents();
    if (!hosts.grab().save(out + QStringLiteral("hosts.png")))
        return 1;
    // Each image has been saved by now; a failed save would already have ended the run with 1.
    db::ReleaseConnection();
    return 0;
}
