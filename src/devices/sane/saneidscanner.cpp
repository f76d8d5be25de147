#include "devices/sane/saneidscanner.h"

#include "devices/sane/saneconvert.h"
#include "foundation/log.h"

#include <QMetaObject>
#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sane/saneopts.h>
#include <thread>
#include <vector>

namespace zelkora::capture::sane {

namespace {

// Bytes asked of sane_read at a time.
constexpr SANE_Int kReadChunk = 64 * 1024;
// A scan of more frames than a three-pass colour scan is not a card.
constexpr int kMostFrames = 3;
// A card at 1200 dpi in colour and 16 bits is about 130 MB; nothing a card scan needs is larger.
constexpr qsizetype kMostBytes = qsizetype{256} * 1024 * 1024;

// How long a failed scan waits for the backend's reader to get going before it is cancelled.
constexpr std::chrono::milliseconds kReaderSettle{500};

// Ends a scan that failed before its end was read. Backends that read on a thread of their own
// stop that thread abruptly on sane_cancel; caught while it is still starting (allocating its
// buffers), it leaves a lock of the C library held and the next scan, or any call into the
// library, hangs for the rest of the run. The reader is past its start once its first bytes
// wait to be read (the select descriptor is readable, or closed when it is done already);
// backends that offer no descriptor get a pause in which a reader starts. A scan that failed
// costs that much more, never a stuck scanner.
void cancelFailedScan(SANE_Handle handle) {
    SANE_Int fd = -1;
    if (sane_get_select_fd(handle, &fd) == SANE_STATUS_GOOD && fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(kReaderSettle.count()));
    } else {
        std::this_thread::sleep_for(kReaderSettle);
    }
    sane_cancel(handle);
}

bool selectFrom(const QList<SaneDevice>& devices, int index, std::optional<SaneDevice>* selected) {
    if (index < 0 || index >= devices.size())
        return false;
    *selected = devices.at(index);
    return true;
}

std::optional<QString> modelOf(const QList<SaneDevice>& devices, int index) {
    if (index < 0 || index >= devices.size())
        return std::nullopt;
    return devices.at(index).model;
}

// An option of an open scanner, looked up by name each time (a setting may reload the list).
struct Option {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* descriptor = nullptr;
};

std::optional<Option> findOption(SANE_Handle handle, const QString& name) {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    const QByteArray wanted = name.toUtf8();
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d && d->name && wanted == d->name)
            return Option{i, d};
    }
    return std::nullopt;
}

bool usable(const SANE_Option_Descriptor& d) {
    return SANE_OPTION_IS_ACTIVE(d.cap) && SANE_OPTION_IS_SETTABLE(d.cap);
}

QString refused(const QString& name) {
    return QStringLiteral("The scanner refused the setting \"") + name + QStringLiteral("\".");
}

// Sets numeric option `name` as near to `wanted` as it allows; absent or fixed options are left
// alone. `set` receives the value the scanner took.
StationError setNumber(SANE_Handle handle, const QString& name, double wanted,
                       double* set = nullptr) {
    const std::optional<Option> option = findOption(handle, name);
    if (!option || !usable(*option->descriptor) ||
        option->descriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return {};
    std::optional<SANE_Word> word = OptionWord(*option->descriptor, wanted);
    if (!word)
        return {};
    const SANE_Value_Type type = option->descriptor->type;
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, &*word, &info);
    if (status != SANE_STATUS_GOOD)
        return StatusError(status, refused(name));
    if (set)
        *set = WordValue(*word, type); // SANE writes back the value it took when inexact
    return {};
}

// Sets string option `name` to `value` when the scanner offers that value.
StationError setString(SANE_Handle handle, const QString& name, const QString& value) {
    const std::optional<Option> option = findOption(handle, name);
    if (!option || !usable(*option->descriptor) || option->descriptor->type != SANE_TYPE_STRING)
        return {};
    const SANE_Option_Descriptor& d = *option->descriptor;
    const QByteArray bytes = value.toUtf8();
    if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST && d.constraint.string_list) {
        bool offered = false;
        for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s)
            offered = offered || bytes == *s;
        if (!offered)
            return {};
    }
    if (bytes.size() >= d.size)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(d.size), '\0');
    std::memcpy(buffer.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
    if (status != SANE_STATUS_GOOD)
        return StatusError(status, refused(name));
    return {};
}

StationError setOption(SANE_Handle handle, const QString& name, const QString& value) {
    const std::optional<Option> option = findOption(handle, name);
    if (!option)
        return {};
    if (option->descriptor->type == SANE_TYPE_STRING)
        return setString(handle, name, value);
    bool number = false;
    const double wanted = value.toDouble(&number);
    if (option->descriptor->type == SANE_TYPE_BOOL) {
        if (!usable(*option->descriptor))
            return {};
        SANE_Bool flag =
            (number ? wanted != 0 : value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                ? SANE_TRUE
                : SANE_FALSE;
        const SANE_Status status =
            sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, &flag, nullptr);
        return status == SANE_STATUS_GOOD ? StationError{} : StatusError(status, refused(name));
    }
    return number ? setNumber(handle, name, wanted) : StationError{};
}

// The unit of the scan-area options: millimetres, or pixels on a few scanners.
double areaValue(SANE_Handle handle, const char* name, double millimetres, double resolution) {
    const std::optional<Option> option = findOption(handle, QLatin1String(name));
    if (option && option->descriptor->unit == SANE_UNIT_PIXEL)
        return millimetres / kMillimetresPerInch * resolution;
    return millimetres;
}

} // namespace

// The scanner object's side on the SANE thread.
struct SaneIdScanner::Device {
    SANE_Handle handle = nullptr;
    QString openName;

    // Where results go: the scanner's receiver on the UI thread, or nothing once it is gone.
    std::mutex mutex;
    QObject* receiver = nullptr;
    // The running scan's cancel flag; closeSource sets it.
    std::shared_ptr<std::atomic<bool>> cancel;

    void close() {
        if (!handle)
            return;
        sane_close(handle);
        handle = nullptr;
        openName.clear();
        SaneSession::instance().countOpened(-1);
    }
};

struct SaneIdScanner::Result {
    int generation = 0;
    QImage image;
    StationError error;
    QString settings;                     // what the scanner was set to, for the log
    std::optional<SaneDevice> foundAgain; // the scanner as the new search lists it
};

namespace {

struct ScanRequest {
    QString deviceName;
    // After a failed scan: the scanner is looked up again by its model in the new search's list,
    // as a scanner plugged in again gets a new device name.
    QString lookUpModel;
    ScanArea area;
    SaneScanOptions options;
};

// One scan on the SANE thread.
void scan(SaneIdScanner::Device& device, const ScanRequest& request,
          const std::atomic<bool>& cancel, QImage* image, StationError* error, QString* settings) {
    if (cancel.load()) { // closed before its turn came
        *error = StatusError(SANE_STATUS_CANCELLED, QString());
        return;
    }
    if (device.handle && device.openName != request.deviceName)
        device.close();
    if (!device.handle) {
        const QByteArray name = request.deviceName.toUtf8();
        SANE_Handle handle = nullptr;
        const SANE_Status status = sane_open(name.constData(), &handle);
        if (status != SANE_STATUS_GOOD) {
            *error = StatusError(status, QStringLiteral("The scanner could not be opened."));
            return;
        }
        device.handle = handle;
        device.openName = request.deviceName;
        SaneSession::instance().countOpened(1);
    }
    SANE_Handle handle = device.handle;

    const SaneScanOptions& o = request.options;
    if (o.colour) {
        if (StationError e = setString(handle, QLatin1String(SANE_NAME_SCAN_MODE),
                                       QLatin1String(SANE_VALUE_SCAN_MODE_COLOR));
            e.isError()) {
            *error = e;
            return;
        }
    }
    double resolution = o.resolution;
    if (StationError e =
            setNumber(handle, QLatin1String(SANE_NAME_SCAN_RESOLUTION), o.resolution, &resolution);
        e.isError()) {
        *error = e;
        return;
    }
    for (const auto& [name, value] : o.extraOptions) {
        if (StationError e = setOption(handle, name, value); e.isError()) {
            *error = e;
            return;
        }
    }
    // Top left first, then bottom right: the area grows from the corner and never turns over.
    const struct {
        const char* name;
        double inches;
    } corners[] = {{SANE_NAME_SCAN_TL_X, request.area.left},
                   {SANE_NAME_SCAN_TL_Y, request.area.top},
                   {SANE_NAME_SCAN_BR_X, request.area.right},
                   {SANE_NAME_SCAN_BR_Y, request.area.bottom}};
    QStringList area;
    for (const auto& corner : corners) {
        const double millimetres = corner.inches * kMillimetresPerInch;
        double taken = millimetres;
        if (StationError e =
                setNumber(handle, QLatin1String(corner.name),
                          areaValue(handle, corner.name, millimetres, resolution), &taken);
            e.isError()) {
            *error = e;
            return;
        }
        area << QString::number(taken, 'g', 4);
    }
    *settings = QStringLiteral("resolution ") + QString::number(resolution, 'g', 5) +
                QStringLiteral(" dpi, area ") + area.join(QStringLiteral(", "));

    QList<ScanFrame> frames;
    qsizetype total = 0;
    std::vector<SANE_Byte> buffer(kReadChunk);
    for (int pass = 0; pass < kMostFrames; ++pass) {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) {
            cancelFailedScan(handle);
            *error = StatusError(status, QStringLiteral("The scan could not be started."));
            return;
        }
        ScanFrame frame;
        status = sane_get_parameters(handle, &frame.parameters);
        if (status != SANE_STATUS_GOOD) {
            cancelFailedScan(handle);
            *error = StatusError(status, QStringLiteral("The scan could not be started."));
            return;
        }
        // A scan the window no longer wants is still read to its end, and dropped: a card
        // scanner stopped mid-feed can keep the card, and backends that read on a thread of
        // their own stop it abruptly on sane_cancel, which right after sane_start can leave a
        // lock of the C library held and hang the whole program.
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), kReadChunk, &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                cancelFailedScan(handle);
                *error = StatusError(status, QStringLiteral("The scan could not be read."));
                return;
            }
            total += length;
            if (total > kMostBytes) {
                cancelFailedScan(handle);
                *error = ScannerError(kScannerCodeUnreadablePicture,
                                      QStringLiteral("The scanned picture is too large."));
                return;
            }
            if (!cancel.load())
                frame.data.append(reinterpret_cast<const char*>(buffer.data()), length);
        }
        if (cancel.load()) {
            sane_cancel(handle);
            *error = StatusError(SANE_STATUS_CANCELLED, QString());
            return;
        }
        const bool last = frame.parameters.last_frame;
        frames.append(std::move(frame));
        if (last)
            break;
    }
    sane_cancel(handle); // ends the scan, as SANE asks after every one
    *image = ScanImage(frames);
    if (image->isNull()) {
        const SANE_Parameters& p = frames.first().parameters;
        *error = ScannerError(kScannerCodeUnreadablePicture,
                              QStringLiteral("The scanned picture could not be read.\nFormat %1, "
                                             "depth %2, %3 frame(s)")
                                  .arg(p.format)
                                  .arg(p.depth)
                                  .arg(frames.size()));
    }
}

} // namespace

// ---- SaneScannerSources

SaneScannerSources::SaneScannerSources(std::chrono::milliseconds searchBound)
    : m_bound(searchBound) {}

bool SaneScannerSources::open() {
    const std::optional<QList<SaneDevice>> devices = SaneSession::instance().devices(m_bound);
    if (!devices) {
        WriteLog(QStringLiteral("Scanner search (SANE) did not answer within %1 ms")
                     .arg(m_bound.count()));
        return false;
    }
    m_devices = *devices;
    if (m_devices.isEmpty())
        WriteLog(QStringLiteral("No scanner found (SANE)"));
    for (const SaneDevice& device : m_devices)
        WriteLog(QStringLiteral("Scanner found: ") + device.description());
    return true;
}

int SaneScannerSources::sourceCount() {
    return static_cast<int>(m_devices.size());
}

std::optional<QString> SaneScannerSources::sourceName(int index) {
    return modelOf(m_devices, index);
}

bool SaneScannerSources::selectSource(int index) {
    return selectFrom(m_devices, index, &m_selected);
}

// ---- SaneIdScanner

SaneIdScanner::SaneIdScanner(SaneScanOptions options)
    : m_options(std::move(options))
    , m_device(std::make_shared<Device>()) {
    m_device->receiver = &m_receiver;
}

SaneIdScanner::~SaneIdScanner() {
    closeSource();
    // A window that found no scanner asks for a fresh search, so that a scanner switched on
    // after the start is there for the next window; it costs that window nothing.
    if (!m_selected)
        SaneSession::instance().discover();
    const std::lock_guard lock(m_device->mutex);
    m_device->receiver = nullptr;
}

bool SaneIdScanner::open() {
    SaneSession& session = SaneSession::instance();
    const std::optional<QList<SaneDevice>> devices = session.devices(m_options.searchBound);
    if (!devices)
        return false;
    m_devices = *devices;
    return true;
}

int SaneIdScanner::sourceCount() {
    return static_cast<int>(m_devices.size());
}

std::optional<QString> SaneIdScanner::sourceName(int index) {
    return modelOf(m_devices, index);
}

bool SaneIdScanner::selectSource(int index) {
    if (!selectFrom(m_devices, index, &m_selected))
        return false;
    WriteLog(QStringLiteral("Scanner selected: ") + m_selected->description());
    return true;
}

StationError SaneIdScanner::openSource() {
    if (!m_selected)
        return ScannerError(kScannerCodeNoScannerSelected,
                            QStringLiteral("No scanner is selected.\nThe scanner model was not "
                                           "found when the window opened."));
    // The scanner itself is opened by the first scan, on the SANE thread.
    return {};
}

StationError SaneIdScanner::setScanArea(const ScanArea& area) {
    if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top)
        return StatusError(SANE_STATUS_INVAL, QStringLiteral("The scan area is empty."));
    m_area = area;
    m_areaSet = true;
    return {};
}

StationError SaneIdScanner::setShowDialog(bool show) {
    if (show)
        WriteLog(QStringLiteral("SANE scanners have no dialog of their own; scanning without one"));
    return {};
}

StationError SaneIdScanner::startAcquisition() {
    if (StationError e = openSource(); e.isError())
        return e;
    if (m_scanning)
        return StatusError(SANE_STATUS_DEVICE_BUSY, QStringLiteral("A scan is already running."));
    ScanRequest request{m_selected->name, m_lastFailed ? m_selected->model : QString(),
                        m_areaSet ? m_area : kIdCardArea, m_options};
    const int generation = ++m_generation;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(m_device->mutex);
        m_device->cancel = cancel;
    }
    m_scanning = true;
    m_sourceOpen = true;
    WriteLog(QStringLiteral("About to scan on ") + m_selected->description());
    SaneSession::instance().post(
        [device = m_device, request, cancel, generation, owner = this]() mutable {
            Result result;
            result.generation = generation;
            if (!request.lookUpModel.isEmpty()) {
                // The search started by the failure ran before this task: its list is there.
                const std::optional<QList<SaneDevice>> devices =
                    SaneSession::instance().devices(std::chrono::milliseconds(0));
                for (const SaneDevice& d : devices.value_or(QList<SaneDevice>()))
                    if (d.model == request.lookUpModel) {
                        request.deviceName = d.name;
                        result.foundAgain = d;
                        break;
                    }
            }
            scan(*device, request, *cancel, &result.image, &result.error, &result.settings);
            if (result.error.isError() && !cancel->load()) {
                // The scanner may have gone (unplugged, switched off): the next scan opens it
                // afresh, from a new search.
                device->close();
                SaneSession::instance().rediscover();
            }
            const std::lock_guard lock(device->mutex);
            // The receiver is the scanner's own member: the call runs only while it, and so the
            // scanner, exists (a destroyed receiver drops the calls queued to it).
            if (device->receiver)
                QMetaObject::invokeMethod(
                    device->receiver, [owner, result] { owner->finished(result); },
                    Qt::QueuedConnection);
        });
    return {};
}

void SaneIdScanner::finished(const Result& result) {
    if (result.generation != m_generation)
        return; // a scan the window no longer waits for
    m_scanning = false;
    if (result.foundAgain && result.foundAgain->name != m_selected->name) {
        m_selected = result.foundAgain;
        WriteLog(QStringLiteral("Scanner found again: ") + m_selected->description());
    }
    m_lastFailed = result.error.isError();
    if (!result.settings.isEmpty())
        WriteLog(QStringLiteral("Scanner set to ") + result.settings);
    if (result.error.isError()) {
        WriteLog(
            QStringLiteral("Scan failed: ") +
            QString::number(result.error.number - kScannerErrorBase) + QStringLiteral(" ") +
            QString(result.error.description).replace(QLatin1Char('\n'), QStringLiteral("  ")));
        deliverError(result.error);
        return;
    }
    WriteLog(
        QStringLiteral("Scan done: %1 x %2").arg(result.image.width()).arg(result.image.height()));
    deliverImage(result.image);
}

void SaneIdScanner::closeSource() {
    ++m_generation;
    m_scanning = false;
    if (!m_sourceOpen)
        return;
    m_sourceOpen = false;
    {
        const std::lock_guard lock(m_device->mutex);
        if (m_device->cancel)
            m_device->cancel->store(true);
    }
    SaneSession::instance().post([device = m_device] { device->close(); });
}

} // namespace zelkora::capture::sane
