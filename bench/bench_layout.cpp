// Times the home screen's layout load from a 10 MB layout file, the way the main window reads
// it: one INI object, one key at a time. bench_layout [--rounds N] [--megabytes M]
// (--visits is accepted and ignored, so the CI loop can run every bench_* alike).
#include "app/home/homelayout.h"
#include "benchsupport.h"
#include "settings/inifile.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace zelkora;
using zelkora::bench::fail;
using zelkora::bench::median;
using zelkora::bench::msSince;
using zelkora::bench::SteadyClock;

// The delivered layout's sections and keys, first in the file as an administrator's would be.
const char kLayout[] = "; Layout of the station's home screen.\r\n"
                       "[HeaderLine1]\r\nTop=14\r\n\r\n"
                       "[HeaderLine2]\r\nTop=50\r\nLeft=0\r\nWidth=800\r\nHeight=52\r\n\r\n"
                       "[CompanyLogo]\r\nTop=122\r\nLeft=0\r\n\r\n"
                       "[CenterLogo]\r\nTop=206\r\nLeft=0\r\n\r\n"
                       "[Label0]\r\nTop=122\r\nLeft=-290\r\n\r\n"
                       "[Label1]\r\nTop=225\r\nLeft=-290\r\n\r\n"
                       "[Label2]\r\nTop=328\r\nLeft=-290\r\n\r\n"
                       "[Label3]\r\nTop=431\r\nLeft=-290\r\n\r\n"
                       "[Label4]\r\nTop=122\r\nLeft=290\r\n\r\n"
                       "[Label5]\r\nTop=225\r\nLeft=290\r\n\r\n"
                       "[Label6]\r\nTop=328\r\nLeft=290\r\n\r\n"
                       "[Checkout]\r\nTop=450\r\nLeft=290\r\n\r\n";

// A window of fixed element sizes on a 1024 x 768 screen: the layout only needs to be placeable.
class FixedTarget : public home::LayoutTarget {
public:
    double innerWidth() const override { return 1034; }
    double innerHeight() const override { return 778; }
    double width(home::Element element) const override {
        return element == home::Element::HeaderLine1 ? 800 : 150;
    }
    double height(home::Element) const override { return 60; }
    double fontSize(home::Element, int) const override { return 12; }
    void setTop(home::Element, double) override {}
    void setLeft(home::Element, double) override {}
    void setWidth(home::Element, double) override {}
    void setHeight(home::Element, double) override {}
    void setFontSize(home::Element, int, int) override {}
    void refreshLine1(home::Element) override {}
};

void writeLayout(const QString& path, qint64 bytes) {
    QByteArray text = kLayout;
    text.reserve(bytes + 256);
    // Hand-edited bulk after the layout: many sections of many keys.
    for (int section = 0; text.size() < bytes; ++section) {
        text += "[Extra" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 20; ++key)
            text += "Key" + QByteArray::number(key) + "=a value of some forty characters here\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        fail("cannot write", path);
}

// One layout load as MainWindow::LoadLayout does it; returns its milliseconds.
double loadLayout(const QString& path) {
    const auto start = SteadyClock::now();
    cInifile ini;
    ini.setPath(path);
    ini.setDefault(QString());
    const home::LayoutReader read = [&ini](const QString& section, const QString& key) {
        ini.setSection(section);
        ini.setKey(key);
        return ini.Value();
    };
    FixedTarget target;
    home::ScreenMetrics screen;
    screen.widthTwips = 1024 * 15;
    screen.heightTwips = 768 * 15;
    const StationError error = home::LoadLayout(read, target, screen, home::VerticalScale(screen));
    const double ms = msSince(start);
    zelkora::bench::check(error, "LoadLayout");
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int rounds = 5;
    qint64 megabytes = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--visits") == 0)
            ++i; // no visits here
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("cannot make a temporary folder");
    const QString path = dir.filePath(QStringLiteral("orvsecurity.ini"));

    std::vector<double> first, recent, settled;
    for (int round = 0; round < rounds; ++round) {
        // A new file each round, so no round profits from the one before.
        writeLayout(path, megabytes * 1000 * 1000);
        first.push_back(loadLayout(path));
        recent.push_back(loadLayout(path));
    }
    // Parsed files are trusted on their stamp only once their last change is two seconds old;
    // until then each use compares the contents.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (int round = 0; round < rounds; ++round)
        settled.push_back(loadLayout(path));

    std::printf("layout: %lld MB file, %d rounds\n", static_cast<long long>(megabytes), rounds);
    std::printf("layout: first load (file parsed)             median %9.2f ms\n", median(first));
    std::printf("layout: next load, file changed just now     median %9.2f ms\n", median(recent));
    std::printf("layout: next load, file changed 2 s ago      median %9.2f ms\n", median(settled));
    return 0;
}
