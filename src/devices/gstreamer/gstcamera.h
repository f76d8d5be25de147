#pragma once

#include "devices/framesource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace zelkora::capture::gst {

// Where the camera pipeline takes its picture from: the web-cam (the device's own source
// element, v4l2src for a V4L2 camera), or GStreamer's test picture (videotestsrc) in its place.
// The test picture is used only when asked for: by a test, or by ZELKORA_CAMERA_SOURCE=test.
enum class CameraSource { Device, TestPicture };

// CameraSource::TestPicture when the environment variable ZELKORA_CAMERA_SOURCE is "test",
// CameraSource::Device otherwise.
CameraSource CameraSourceFromEnvironment();

// One camera as GStreamer's device monitor lists it (class "Video/Source").
struct CameraDevice {
    QString name; // "Integrated Camera: Integrated C"
    QString path; // "/dev/video0", when the device says
    QList<VideoFormat> formats;
};

// The cameras of the machine, searched once (GStreamer started, then its device monitor asked)
// on a thread of its own, so that a slow search never holds up the window that wants a camera.
class CameraSystem {
public:
    static CameraSystem& instance();
    CameraSystem(const CameraSystem&) = delete;
    CameraSystem& operator=(const CameraSystem&) = delete;

    // Starts the search when it has not run yet; `again` starts a new one whose result replaces
    // the list (a camera plugged in later), unless one is running.
    void discover(bool again = false);
    // The cameras found, waiting at most `bound` for the search; nullopt when it did not answer
    // in time.
    std::optional<QList<CameraDevice>> cameras(std::chrono::milliseconds bound);

    struct State;

private:
    friend class GstFrameSource;
    CameraSystem();
    ~CameraSystem() = default;
    State* m_state; // lives as long as the process
};

// The formats the test picture offers: a fixed list, from 1280 x 720 down to 160 x 120.
QList<VideoFormat> TestPictureFormats();
// The format a camera starts in when none was chosen: 640 x 480 when offered (the fastest
// uncompressed one), else the one nearest to it; nothing for an empty list.
std::optional<VideoFormat> PreferredFormat(const QList<VideoFormat>& formats);

struct GstCameraOptions {
    CameraSource source = CameraSource::Device;
    // Which camera of the search: the capture driver number, always 0.
    int device = 0;
    // The format to start in; the preferred one when empty.
    std::optional<VideoFormat> format;
    // How long start() may wait for the camera search when it has not finished yet.
    std::chrono::milliseconds searchBound{2000};
    // The live picture's rate at most: 15 frames a second (66 ms a frame).
    int framesPerSecond = 15;
    // The test picture's pattern (videotestsrc's "pattern").
    QString testPattern = QStringLiteral("smpte");
    // The test picture ends after this many frames, as an unplugged camera would; -1 never.
    int testFrameLimit = -1;
    // The formats the test picture offers; its usual list when empty.
    QList<VideoFormat> testFormats;
    // How long a format change waits for the first frame in the new format before it goes back
    // to the format it left.
    std::chrono::milliseconds formatTrialBound{3000};
};

// The web-cam on GStreamer: camera source ! caps of the chosen format ! (jpegdec for a JPEG
// format) ! videoconvert ! videorate (at most 15 frames a second) ! RGB ! appsink. The pipeline's
// threads hand each frame (the latest only, never a queue of them) and any error or end of stream
// to the thread that made the source, the UI thread; nothing here waits on the camera. An error or
// end of stream stops the source and reaches the failure handler.
class GstFrameSource final : public FrameSource {
public:
    explicit GstFrameSource(GstCameraOptions options = {});
    ~GstFrameSource() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_pipeline != nullptr; }

    QList<VideoFormat> formats() const override;
    std::optional<VideoFormat> format() const override;
    // A running picture restarts in `format` and must deliver a frame in it within the
    // options' bound (the UI thread waits that long at most); when it cannot, the picture goes
    // back to the format it had and the answer is false.
    bool setFormat(const VideoFormat& format) override;

    // The number of cameras found: the driver count (1 for the test picture).
    int driverCount() const;
    // The source element of the running pipeline ("v4l2src", "videotestsrc"); empty when
    // stopped.
    QString sourceElement() const { return m_sourceElement; }

    struct Link;

private:
    void takeFrame();
    void pipelineEnded(int generation, const QString& reason);
    void tearDown();
    // Waits, at most the options' bound, for a frame of the running pipeline; false when it
    // ended or nothing came.
    bool firstFrameArrives();

    GstCameraOptions m_options;
    std::optional<VideoFormat> m_format;
    void* m_pipeline = nullptr; // GstElement*
    QString m_sourceElement;
    int m_generation = 0;
    std::shared_ptr<Link> m_link;
    QObject m_receiver; // lives on the UI thread; the pipeline's news is queued to it
};

} // namespace zelkora::capture::gst
