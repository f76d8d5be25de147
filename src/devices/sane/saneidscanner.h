#pragma once

#include "devices/idscanner.h"
#include "devices/sane/sanesession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace zelkora::capture::sane {

// How the station scans on SANE.
struct SaneScanOptions {
    // How long the source list may wait for the device search when none has finished yet.
    std::chrono::milliseconds searchBound{2000};
    // The resolution asked for, in dots per inch; the scanner's nearest one is used.
    double resolution = 200;
    // Colour scans when the scanner offers the "Color" mode.
    bool colour = true;
    // Further options of the scanner's own, set by name before each scan when the scanner has
    // them (for example the "source" of a sheet-fed scanner); a string, or a number for numeric
    // options.
    QList<std::pair<QString, QString>> extraOptions;
};

// The source list on SANE: the scanners of the session's last device search, named by their
// model ("DocketPORT 665", "frontend-tester"). Usable on any thread: the home screen's look-up at
// load runs it on a worker. Each open() logs the scanners found.
class SaneScannerSources final : public ScannerSources {
public:
    explicit SaneScannerSources(std::chrono::milliseconds searchBound = std::chrono::seconds(2));

    bool open() override;
    int sourceCount() override;
    std::optional<QString> sourceName(int index) override;
    bool selectSource(int index) override;

    std::optional<SaneDevice> selected() const { return m_selected; }

private:
    std::chrono::milliseconds m_bound;
    QList<SaneDevice> m_devices;
    std::optional<SaneDevice> m_selected;
};

// The entry window's scanner on SANE. The source list is that of SaneScannerSources; a scan
// opens the selected scanner (once, until closeSource), sets its mode, resolution and the scan
// area in the scanner's own units and ranges, and reads the picture, all on the session's SANE
// thread; the picture or the failure reaches the handlers on the thread that made the scanner
// (the UI thread). SANE shows no dialog of its own, so setShowDialog(true) scans without one.
class SaneIdScanner final : public IdScanner {
public:
    explicit SaneIdScanner(SaneScanOptions options = {});
    ~SaneIdScanner() override;

    bool open() override;
    int sourceCount() override;
    std::optional<QString> sourceName(int index) override;
    bool selectSource(int index) override;

    StationError openSource() override;
    StationError setScanArea(const ScanArea& area) override;
    StationError setShowDialog(bool show) override;
    StationError startAcquisition() override;
    void closeSource() override;

    std::optional<SaneDevice> selectedDevice() const { return m_selected; }
    // A scan has been started and its picture or failure has not arrived yet.
    bool isScanning() const { return m_scanning; }
    // The scanner is opened (from the first scan until closeSource).
    bool isSourceOpen() const { return m_sourceOpen; }

    struct Device;
    struct Result;

private:
    void finished(const Result& result);

    SaneScanOptions m_options;
    QList<SaneDevice> m_devices;
    std::optional<SaneDevice> m_selected;
    ScanArea m_area;
    bool m_areaSet = false;
    bool m_sourceOpen = false;
    bool m_scanning = false;
    bool m_lastFailed = false; // the next scan looks the scanner up in a new search
    int m_generation = 0;
    std::shared_ptr<Device> m_device; // the SANE handle, touched only on the SANE thread
    QObject m_receiver;               // lives on the UI thread; results are queued to it
};

} // namespace zelkora::capture::sane
