/*
 * Drives a GStreamer camera behind the FrameSource interface. CameraSystem searches for cameras
 * and their formats on a detached thread. GstFrameSource builds a pipeline from the chosen device,
 * or a test source, through conversion to RGB into an appsink. The streaming-thread callbacks
 * onSample and onBusMessage each hold a Tap, which carries the shared Link and a generation
 * number. They store the newest frame or an error under the Link's mutex and queue a call to the
 * UI-thread receiver. takeFrame and pipelineEnded act only when that generation is still the
 * current one, so late news from a replaced pipeline is ignored.
 */
#include "devices/gstreamer/gstcamera.h"

#include "foundation/log.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <mutex>
#include <thread>
#include <utility>

namespace zelkora::capture::gst {

namespace {

// The part of the pipeline after the camera source: the picture converted to RGB and thinned out
// to the preview rate (%2); a camera that sends JPEG frames has them decoded first (%1).
constexpr char kPipelineTail[] =
    "%1videoconvert ! videorate drop-only=true max-rate=%2 ! "
    "video/x-raw,format=RGB ! appsink name=sink max-buffers=1 drop=true sync=false";

// Takes ownership of a GLib-allocated string: it converts the string, then frees it with g_free,
// so callers pass calls like gst_device_get_display_name straight in; null gives an empty QString.
QString takeString(gchar* text) {
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// The function-local static runs gst_init_check once, on whichever thread asks first (the search
// thread or the UI thread); a failed start is logged once and remembered, so later calls return
// false without retrying.
bool ensureGstreamer() {
    static const bool started = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) {
            WriteLog(QStringLiteral("GStreamer could not start: ") +
                     (error ? QString::fromUtf8(error->message) : QString()));
            g_clear_error(&error);
        }
        return ok;
    }();
    return started;
}

// Every fraction a caps field allows: one, a list of them, or the top of a range.
QList<std::pair<int, int>> rates(const GValue* value) {
    QList<std::pair<int, int>> found;
    if (!value)
        return found;
    // A fraction range contributes only its maximum, e.g. 1/1 to 30/1 gives {30, 1}; lists are
    // walked recursively; any other value type, or null, adds nothing, which formatsOf turns into
    // an unknown rate.
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        found.append(
            {gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)});
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            found.append(rates(gst_value_list_get_value(value, i)));
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        found.append(rates(gst_value_get_fraction_range_max(value)));
    }
    return found;
}

// The formats of a camera's caps: every fixed size with each of its frame rates.
QList<VideoFormat> formatsOf(const GstCaps* caps) {
    QList<VideoFormat> formats;
    if (!caps)
        return formats;
    // Each caps structure is one media type and size: image/jpeg becomes "MJPG", raw video keeps
    // its own format string, and anything else, or raw video without a fixed format string, is
    // skipped.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const QString media = QString::fromUtf8(gst_structure_get_name(s));
        QString pixels;
        if (media == QLatin1String("image/jpeg")) {
            pixels = QStringLiteral("MJPG");
        } else if (media == QLatin1String("video/x-raw")) {
            const gchar* name = gst_structure_get_string(s, "format");
            if (!name)
                continue;
            pixels = QString::fromUtf8(name);
        } else {
            continue;
        }
        int width = 0;
        int height = 0;
        // gst_structure_get_int fails for a range as well as for a missing field, so only
        // structures with a fixed width and height become formats.
        if (!gst_structure_get_int(s, "width", &width) ||
            !gst_structure_get_int(s, "height", &height))
            continue;
        QList<std::pair<int, int>> each = rates(gst_structure_get_value(s, "framerate"));
        // A structure with no usable rate still yields one format with rate 0/1, which
        // framesPerSecond reports as 0 and capsFor leaves unconstrained.
        if (each.isEmpty())
            each.append({0, 1});
        for (const auto& [numerator, denominator] : each) {
            const VideoFormat format{QSize(width, height), numerator, denominator, pixels};
            // Duplicates are found with VideoFormat's defaulted ==, which compares both rate parts
            // separately, so 30/1 and 60/2 stay as two entries.
            if (!formats.contains(format))
                formats.append(format);
        }
    }
    // Largest picture area first, then the higher rate; stable_sort keeps the caps order among
    // equals, so YUY2 and MJPG at 640 x 480, 30 fps stay in the order the camera listed them.
    // Areas are computed in qint64.
    std::stable_sort(formats.begin(), formats.end(),
                     [](const VideoFormat& a, const VideoFormat& b) {
                         const qint64 areaA = qint64{a.size.width()} * a.size.height();
                         const qint64 areaB = qint64{b.size.width()} * b.size.height();
                         if (areaA != areaB)
                             return areaA > areaB;
                         return a.framesPerSecond() > b.framesPerSecond();
                     });
    return formats;
}

// The caps that hold the camera to `format`.
GstCaps* capsFor(const VideoFormat& format) {
    // MJPG maps to image/jpeg with no format field; any other pixel format maps to video/x-raw,
    // with its format field only when the name is known.
    const bool jpeg = format.pixelFormat == QLatin1String("MJPG");
    GstCaps* caps = gst_caps_new_simple(jpeg ? "image/jpeg" : "video/x-raw", "width", G_TYPE_INT,
                                        format.size.width(), "height", G_TYPE_INT,
                                        format.size.height(), nullptr);
    if (!jpeg && !format.pixelFormat.isEmpty())
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, format.pixelFormat.toUtf8().constData(),
                            nullptr);
    // An unknown rate of 0 adds no framerate field, so the camera picks one; the denominator is
    // clamped to at least 1.
    if (format.rateNumerator > 0)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                            std::max(1, format.rateDenominator), nullptr);
    return caps;
}

} // namespace

// Only the exact value "test" selects the test picture; an unset or any other value gives Device.
CameraSource CameraSourceFromEnvironment() {
    return qgetenv("ZELKORA_CAMERA_SOURCE") == "test" ? CameraSource::TestPicture
                                                      : CameraSource::Device;
}

QList<VideoFormat> TestPictureFormats() {
    const QString yuy2 = QStringLiteral("YUY2");
    return {{QSize(1280, 720), 30, 1, yuy2}, {QSize(640, 480), 30, 1, yuy2},
            {QSize(640, 480), 15, 1, yuy2},  {QSize(320, 240), 30, 1, yuy2},
            {QSize(160, 120), 30, 1, yuy2},  {QSize(160, 120), 15, 1, yuy2}};
}

std::optional<VideoFormat> PreferredFormat(const QList<VideoFormat>& formats) {
    if (formats.isEmpty())
        return std::nullopt;
    // The distance is the absolute log of the area ratio to 640 x 480. So 1280 x 720 (ratio 3.0,
    // about 1.10) beats 320 x 240 (ratio 0.25, about 1.39), and a zero area gives infinity and
    // ranks last. Equal distances prefer non-MJPG, then the higher rate capped at 30, so 60 and 30
    // fps tie and min_element keeps the earlier one. From TestPictureFormats, 640 x 480 at 30 fps
    // wins.
    const QSize wanted(640, 480);
    const auto score = [&](const VideoFormat& f) {
        const double area = double(f.size.width()) * f.size.height();
        const double distance =
            std::abs(std::log(area / (double(wanted.width()) * wanted.height())));
        // Nearest size first; then uncompressed; then the faster (up to 30 frames a second).
        return std::make_tuple(distance, f.pixelFormat == QLatin1String("MJPG") ? 1 : 0,
                               -std::min(f.framesPerSecond(), 30.0));
    };
    return *std::min_element(
        formats.begin(), formats.end(),
        [&](const VideoFormat& a, const VideoFormat& b) { return score(a) < score(b); });
}

// ---- CameraSystem

struct CameraSystem::State {
    // Guards searching, cameras and devices; found is notified once a search has stored its
    // result.
    std::mutex mutex;
    std::condition_variable found;
    // True from discover until search publishes its result; while it is true, discover starts no
    // second search.
    bool searching = false;
    // Empty until the first search finishes; afterwards it holds the last result, which may be an
    // empty list.
    std::optional<QList<CameraDevice>> cameras;
    // Index i is the same camera as (*cameras)[i], because both lists are built in one loop and
    // published together; cameraDevice depends on that.
    QList<GstDevice*> devices; // the last search's devices, one reference each

    // Runs on the detached thread and builds both lists outside the lock, so callers waiting in
    // cameras() are not blocked by the slow probe.
    void search() {
        QList<CameraDevice> list;
        QList<GstDevice*> handles;
        // When GStreamer cannot start, the search still finishes with an empty list, so waiters
        // are released and cameras becomes a present, empty list.
        if (ensureGstreamer()) {
            GstDeviceMonitor* monitor = gst_device_monitor_new();
            gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
            // Asked without starting the monitor: the providers probe once.
            GList* probed = gst_device_monitor_get_devices(monitor);
            for (GList* item = probed; item; item = item->next) {
                auto* device = static_cast<GstDevice*>(item->data);
                CameraDevice camera;
                camera.name = takeString(gst_device_get_display_name(device));
                if (GstStructure* properties = gst_device_get_properties(device)) {
                    // The first of these property keys that is present gives the path; the path
                    // stays empty when none is.
                    for (const char* key : {"api.v4l2.path", "device.path", "object.path"}) {
                        if (const gchar* path = gst_structure_get_string(properties, key)) {
                            camera.path = QString::fromUtf8(path);
                            break;
                        }
                    }
                    gst_structure_free(properties);
                }
                GstCaps* caps = gst_device_get_caps(device);
                camera.formats = formatsOf(caps);
                if (caps)
                    gst_caps_unref(caps);
                list.append(camera);
                handles.append(device); // the list's reference is kept
            }
            // g_list_free frees only the list cells; the device references they held now belong to
            // handles.
            g_list_free(probed);
            gst_object_unref(monitor);
        }
        if (list.isEmpty())
            WriteLog(QStringLiteral("No camera found (GStreamer, Video/Source)"));
        for (const CameraDevice& camera : list)
            WriteLog(QStringLiteral("Camera found: ") + camera.name +
                     (camera.path.isEmpty()
                          ? QString()
                          : QStringLiteral(" (") + camera.path + QLatin1Char(')')) +
                     QStringLiteral(", %1 formats").arg(camera.formats.size()));
        {
            const std::lock_guard lock(mutex);
            cameras = std::move(list);
            // After the swap, handles holds the previous search's devices, which are released
            // below outside the lock.
            std::swap(devices, handles);
            searching = false;
        }
        // Wakes every caller of cameras() that is waiting on this search.
        found.notify_all();
        // The previous search's devices; a running pipeline holds its own references.
        for (GstDevice* old : handles)
            gst_object_unref(old);
    }
};

CameraSystem::CameraSystem()
    : m_state(new State) {}

// The system is created on first use and never deleted, so the State pointer captured by detached
// search threads stays valid for the whole process.
CameraSystem& CameraSystem::instance() {
    static CameraSystem* system = new CameraSystem;
    return *system;
}

void CameraSystem::discover(bool again) {
    {
        const std::lock_guard lock(m_state->mutex);
        // Without `again`, a finished search is reused; with it, a finished search is repeated; a
        // running one is never doubled.
        if (m_state->searching || (m_state->cameras && !again))
            return;
        m_state->searching = true;
    }
    // The thread captures only the State pointer, and nobody joins it.
    std::thread([state = m_state] { state->search(); }).detach();
}

// Calls discover so that the first caller starts the search. While a repeated search runs, cameras
// still holds the previous list, so the wait ends at once; a bound of zero just returns what is
// there.
std::optional<QList<CameraDevice>> CameraSystem::cameras(std::chrono::milliseconds bound) {
    discover();
    std::unique_lock lock(m_state->mutex);
    m_state->found.wait_for(lock, bound, [this] { return m_state->cameras.has_value(); });
    return m_state->cameras;
}

namespace {

// A new reference to the device of camera `index`, or nullptr.
GstDevice* cameraDevice(CameraSystem::State& state, int index) {
    // The index is checked against devices under the lock. The extra reference keeps the device
    // alive even if a later search swaps the list and unrefs it; the caller must unref it.
    const std::lock_guard lock(state.mutex);
    if (index < 0 || index >= state.devices.size())
        return nullptr;
    return static_cast<GstDevice*>(gst_object_ref(state.devices.at(index)));
}

} // namespace

// ---- GstFrameSource

// What the pipeline's threads share with the source on the UI thread.
struct GstFrameSource::Link {
    // Guards every field below; the pipeline's threads and the UI thread both take it.
    std::mutex mutex;
    QObject* receiver = nullptr; // nullptr once the source is gone
    // Run on the receiver's thread, so only while the source exists.
    std::function<void()> frameReady;
    // Called with the generation of the pipeline that sent the message, so the UI side can ignore
    // an old pipeline.
    std::function<void(int generation, const QString& reason)> ended;
    // Holds at most one frame: onSample overwrites it, takeFrame empties it.
    QImage latest;
    int latestGeneration = 0;
    // True while one frameReady call is queued and has not run yet, so a burst of frames queues
    // only one call.
    bool framePending = false;
    // Set by the bus handler and cleared at each start; start and firstFrameArrives read it as the
    // current pipeline's failure.
    QString lastError;
};

namespace {

// The pipeline run a callback belongs to.
struct Tap {
    // Each pipeline gets two Taps, one for the appsink callbacks and one for the bus handler. Each
    // holds a share of the Link, so the Link outlives the source while those callbacks may still
    // run; GStreamer frees each Tap through freeTap.
    std::shared_ptr<GstFrameSource::Link> link;
    int generation = 0;
};

void freeTap(gpointer data) {
    delete static_cast<Tap*>(data);
}

// Only plane 0 is read, which fits the RGB format fixed by the pipeline's caps. The stride is
// passed on because rows may be padded: 640 x 480 RGB with stride 1920 needs 921600 mapped bytes.
// copy() is needed because the QImage would otherwise point into memory released by
// gst_buffer_unmap.
QImage frameOf(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    // Any missing piece gives a null image, which onSample skips.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    QImage frame;
    if (width > 0 && height > 0 && stride > 0 &&
        map.size >= static_cast<gsize>(stride) * static_cast<gsize>(height))
        frame = QImage(map.data, width, height, stride, QImage::Format_RGB888).copy();
    gst_buffer_unmap(buffer, &map);
    return frame;
}

// On a streaming thread: the newest frame for the UI thread.
GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    const Tap& tap = *static_cast<Tap*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // A missing or unreadable sample is skipped, and streaming goes on with GST_FLOW_OK.
    if (!sample)
        return GST_FLOW_OK;
    const QImage frame = frameOf(sample);
    gst_sample_unref(sample);
    if (frame.isNull())
        return GST_FLOW_OK;
    GstFrameSource::Link& link = *tap.link;
    const std::lock_guard lock(link.mutex);
    // Once the destructor has cleared receiver, frames are discarded here.
    if (!link.receiver)
        return GST_FLOW_OK;
    // Only the newest frame waits for the UI thread: a busy UI skips frames, never queues them.
    link.latest = frame;
    // The generation travels with the frame, so takeFrame can drop a frame from a pipeline already
    // replaced.
    link.latestGeneration = tap.generation;
    if (!link.framePending) {
        link.framePending = true;
        // The queued call runs on the thread of m_receiver, a member of the source, that is the
        // thread that made the source.
        QMetaObject::invokeMethod(link.receiver, link.frameReady, Qt::QueuedConnection);
    }
    return GST_FLOW_OK;
}

// On whichever thread posts: an error or the end of the stream ends the picture. Every message
// is dropped here, so none piles up on a bus nobody reads.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const Tap& tap = *static_cast<Tap*>(data);
    QString reason;
    // The sync handler runs on the thread that posted the message; only the GError text is kept,
    // and the debug string is freed unused.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        reason = error ? QString::fromUtf8(error->message) : QStringLiteral("camera error");
        g_clear_error(&error);
        g_free(debug);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        reason = QStringLiteral("The camera's picture ended.");
    } else {
        return GST_BUS_DROP;
    }
    GstFrameSource::Link& link = *tap.link;
    const std::lock_guard lock(link.mutex);
    // Stored even when the receiver is gone or the generation is old; start clears it before each
    // new pipeline.
    link.lastError = reason;
    if (link.receiver)
        QMetaObject::invokeMethod(
            link.receiver,
            [ended = link.ended, generation = tap.generation, reason] {
                ended(generation, reason);
            },
            Qt::QueuedConnection);
    return GST_BUS_DROP;
}

// m_pipeline is kept as void*; this casts it back to the GstElement it holds.
GstElement* element(void* pipeline) {
    return static_cast<GstElement*>(pipeline);
}

} // namespace

GstFrameSource::GstFrameSource(GstCameraOptions options)
    : m_options(std::move(options))
    , m_format(m_options.format)
    , m_link(std::make_shared<Link>()) {
    // The Link's callbacks capture this, but they run only through calls queued to m_receiver. Qt
    // discards such calls when the context object is destroyed together with the source.
    m_link->receiver = &m_receiver;
    m_link->frameReady = [this] { takeFrame(); };
    m_link->ended = [this](int generation, const QString& reason) {
        pipelineEnded(generation, reason);
    };
}

GstFrameSource::~GstFrameSource() {
    // The pipeline is torn down first; clearing receiver under the lock then stops onSample and
    // onBusMessage from queuing anything more.
    stop();
    const std::lock_guard lock(m_link->mutex);
    m_link->receiver = nullptr;
}

// May block for up to searchBound on the first search; a search that did not answer in time counts
// as no camera.
int GstFrameSource::driverCount() const {
    if (m_options.source == CameraSource::TestPicture)
        return 1;
    const std::optional<QList<CameraDevice>> cameras =
        CameraSystem::instance().cameras(m_options.searchBound);
    return cameras ? static_cast<int>(cameras->size()) : 0;
}

QList<VideoFormat> GstFrameSource::formats() const {
    if (m_options.source == CameraSource::TestPicture)
        return m_options.testFormats.isEmpty() ? TestPictureFormats() : m_options.testFormats;
    const std::optional<QList<CameraDevice>> cameras =
        CameraSystem::instance().cameras(m_options.searchBound);
    // A search that timed out, or a device index out of range, gives an empty list.
    if (!cameras || m_options.device < 0 || m_options.device >= cameras->size())
        return {};
    return cameras->at(m_options.device).formats;
}

std::optional<VideoFormat> GstFrameSource::format() const {
    // A chosen format wins; otherwise the preferred one is worked out on each call, so it can
    // change once the search finishes.
    return m_format ? m_format : PreferredFormat(formats());
}

bool GstFrameSource::setFormat(const VideoFormat& format) {
    const QList<VideoFormat> offered = formats();
    // An empty list (the camera cannot tell, or the search is unfinished) accepts any format.
    if (!offered.isEmpty() && !offered.contains(format))
        return false;
    // A stopped picture only remembers the format for its next start; there is no trial.
    if (!isRunning()) {
        m_format = format;
        return true;
    }
    // Keeps the explicit choice, which may be none, so that a failed trial restores exactly that
    // state, including the preferred default.
    const std::optional<VideoFormat> previous = m_format;
    stop();
    m_format = format;
    if (start() && firstFrameArrives())
        return true;
    // A format the camera lists but cannot deliver must not leave the picture stopped, nor be
    // what the next window starts in.
    WriteLog(QStringLiteral("The camera gave no picture in ") + format.text() +
             QStringLiteral("; back to the format before"));
    stop();
    m_format = previous;
    // The caller only sees false, so a picture that will not restart is reported through the
    // failure handler as well.
    if (!start())
        deliverFailure(QStringLiteral("The camera did not start again in ") +
                       (previous ? previous->text() : QStringLiteral("its own format")));
    return false;
}

// Polls every 10 ms, so the default 3000 ms bound allows about 300 checks. Because start cleared
// lastError, any error seen here belongs to the trial pipeline.
bool GstFrameSource::firstFrameArrives() {
    const auto until = std::chrono::steady_clock::now() + m_options.formatTrialBound;
    for (;;) {
        {
            const std::lock_guard lock(m_link->mutex);
            if (!m_link->lastError.isEmpty())
                return false;
            // The UI thread is here, so the frame is not taken from the link before it is seen.
            if (m_link->latestGeneration == m_generation && !m_link->latest.isNull())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool GstFrameSource::start() {
    // A running picture is left as it is and counts as started.
    if (isRunning())
        return true;
    if (!ensureGstreamer())
        return false;

    GstElement* source = nullptr;
    if (m_options.source == CameraSource::TestPicture) {
        source = gst_element_factory_make("videotestsrc", "src");
        if (source) {
            gst_util_set_object_arg(G_OBJECT(source), "pattern",
                                    m_options.testPattern.toUtf8().constData());
            // is-live makes videotestsrc pace its frames like a camera; num-buffers of -1 never
            // ends the stream.
            g_object_set(source, "is-live", TRUE, "num-buffers", m_options.testFrameLimit, nullptr);
        }
    } else {
        // Also taken when the search did not answer within searchBound, because driverCount then
        // gives 0.
        if (driverCount() <= m_options.device) {
            WriteLog(QStringLiteral("No camera to start"));
            // Look again in the background: a camera plugged in now is there for the next try.
            CameraSystem::instance().discover(true);
            return false;
        }
        // cameraDevice hands over its own reference, which is dropped once the element is made.
        if (GstDevice* device = cameraDevice(*CameraSystem::instance().m_state, m_options.device)) {
            source = gst_device_create_element(device, "src");
            gst_object_unref(device);
        }
    }
    if (!source) {
        WriteLog(QStringLiteral("The camera's source element could not be made"));
        return false;
    }

    const std::optional<VideoFormat> chosen = format();
    const bool jpeg = chosen && chosen->pixelFormat == QLatin1String("MJPG");
    // With MJPG and the default rate, the tail begins "jpegdec ! videoconvert ! videorate
    // drop-only=true max-rate=15". The max with 1 keeps a zero or negative option from giving
    // max-rate=0.
    const QByteArray tail = QString::fromLatin1(kPipelineTail)
                                .arg(jpeg ? QStringLiteral("jpegdec ! ") : QString())
                                .arg(std::max(1, m_options.framesPerSecond))
                                .toUtf8();
    GError* error = nullptr;
    // TRUE ghosts the bin's unlinked pads, giving the bin a sink pad the source can be linked to.
    GstElement* rest = gst_parse_bin_from_description(tail.constData(), TRUE, &error);
    if (!rest) {
        WriteLog(QStringLiteral("The camera pipeline could not be made: ") +
                 (error ? QString::fromUtf8(error->message) : QString()));
        g_clear_error(&error);
        gst_object_unref(source);
        return false;
    }
    g_clear_error(&error);

    GstElement* pipeline = gst_pipeline_new("zelkora-camera");
    // The pipeline now owns source and rest, so later failures unref only the pipeline.
    gst_bin_add_many(GST_BIN(pipeline), source, rest, nullptr);
    GstCaps* caps = chosen ? capsFor(*chosen) : nullptr;
    // Without a chosen format the caps are null, and the link has no filter.
    const bool linked = gst_element_link_filtered(source, rest, caps);
    if (caps)
        gst_caps_unref(caps);
    if (!linked) {
        WriteLog(QStringLiteral("The camera does not offer ") +
                 (chosen ? chosen->text() : QStringLiteral("any picture")));
        gst_object_unref(pipeline);
        return false;
    }

    // The generation is raised before the callbacks are installed, so both Taps carry it; clearing
    // lastError keeps an earlier pipeline's error from passing for this one's.
    const int generation = ++m_generation;
    {
        const std::lock_guard lock(m_link->mutex);
        m_link->lastError.clear();
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(rest), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new Tap{m_link, generation},
                               &freeTap);
    gst_object_unref(sink);
    GstBus* bus = gst_element_get_bus(pipeline);
    // A sync handler deals with every message on the thread that posts it and drops it, so no main
    // loop has to run the bus.
    gst_bus_set_sync_handler(bus, &onBusMessage, new Tap{m_link, generation}, &freeTap);
    gst_object_unref(bus);

    // Set before the state change, so tearDown can release the pipeline if that change fails.
    m_pipeline = pipeline;
    GstElementFactory* factory = gst_element_get_factory(source);
    m_sourceElement = factory ? QString::fromUtf8(GST_OBJECT_NAME(factory)) : QString();

    // Opening the camera happens here; the picture itself follows on the pipeline's threads.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The bus handler may already have stored the error, so lastError gives the cause, though
        // it can be empty. A pipelineEnded call queued by that error is ignored, because tearDown
        // raises the generation.
        QString cause;
        {
            const std::lock_guard lock(m_link->mutex);
            cause = m_link->lastError;
        }
        WriteLog(QStringLiteral("The camera could not start: ") + cause);
        tearDown();
        return false;
    }
    WriteLog(QStringLiteral("Camera started through ") + m_sourceElement +
             (chosen ? QStringLiteral(", ") + chosen->text() : QString()));
    return true;
}

void GstFrameSource::tearDown() {
    // Without a pipeline there is nothing to do, which makes stop harmless on a stopped source.
    if (!m_pipeline)
        return;
    ++m_generation; // whatever the old pipeline still sends is ignored
    GstElement* pipeline = element(m_pipeline);
    m_pipeline = nullptr;
    m_sourceElement.clear();
    // Stopping makes the source element release its streaming thread and the camera.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

void GstFrameSource::stop() {
    tearDown();
}

void GstFrameSource::takeFrame() {
    QImage frame;
    int generation = 0;
    {
        // Takes the frame and clears framePending under one lock, so the next onSample queues a
        // fresh call.
        const std::lock_guard lock(m_link->mutex);
        frame = m_link->latest;
        generation = m_link->latestGeneration;
        m_link->latest = QImage();
        m_link->framePending = false;
    }
    // A frame from an old generation, a stopped source or an empty slot is dropped.
    if (generation == m_generation && isRunning() && !frame.isNull())
        deliverFrame(frame);
}

void GstFrameSource::pipelineEnded(int generation, const QString& reason) {
    // Only the running pipeline of the current generation is acted on.
    if (generation != m_generation || !isRunning())
        return;
    // Torn down before the handler runs, so the handler sees isRunning() false and may call start
    // again.
    tearDown();
    deliverFailure(reason);
}

} // namespace zelkora::capture::gst
