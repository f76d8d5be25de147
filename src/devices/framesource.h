#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace zelkora::capture {

// One video format a camera offers: picture size, frame rate and pixel format.
struct VideoFormat {
    QSize size;
    int rateNumerator = 0; // frames per second as a fraction; 0 when the camera does not say
    int rateDenominator = 1;
    QString pixelFormat; // "YUY2", "MJPG", "I420", ...

    double framesPerSecond() const {
        return rateDenominator > 0 ? static_cast<double>(rateNumerator) / rateDenominator : 0;
    }
    // "640 x 480, 30 fps, YUY2", as the video-format dialog lists it.
    QString text() const;
    bool operator==(const VideoFormat& other) const = default;
};

// A web-cam as the entry window's photo area needs it: a live picture that can be started and
// stopped, and the frame it shows now. Frames reach the handler on the UI thread.
class FrameSource {
public:
    using FrameHandler = std::function<void(const QImage& frame)>;

    virtual ~FrameSource() = default;

    // Connects to the camera and starts the live picture; false when there is no camera or it
    // cannot be started (nothing is shown to the user then).
    virtual bool start() = 0;
    // Stops the live picture and releases the camera; harmless when it is not running.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // The frame delivered last; a null image before the first one.
    QImage currentFrame() const { return m_current; }
    // Forgets the frame delivered last: a picture started again shows nothing, and offers
    // nothing to take, until a frame of its own arrives.
    void forgetFrame() { m_current = QImage(); }

    // The video formats the camera offers, for the video-format dialog; empty when it cannot
    // tell. The format in use, when known.
    virtual QList<VideoFormat> formats() const { return {}; }
    virtual std::optional<VideoFormat> format() const { return std::nullopt; }
    // Uses `format` from now on, restarting a running picture in it; false when the camera
    // does not offer it.
    virtual bool setFormat(const VideoFormat& format) {
        (void)format;
        return false;
    }

    // Receives every new frame while the source runs (an empty function removes it).
    void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }
    // Receives the end of a running picture that nobody asked for (the camera was unplugged or
    // failed); the source is stopped by then. On the UI thread.
    using FailureHandler = std::function<void(const QString& reason)>;
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

protected:
    FrameSource() = default;
    // Back ends call this on the UI thread for each new frame.
    void deliverFrame(const QImage& frame);
    // Back ends call this on the UI thread when the picture ended by itself.
    void deliverFailure(const QString& reason) const {
        if (m_failureHandler)
            m_failureHandler(reason);
    }

private:
    QImage m_current;
    FrameHandler m_handler;
    FailureHandler m_failureHandler;
};

// The product's camera until a capture back end is wired in: there is none, so it never starts.
class NoFrameSource final : public FrameSource {
public:
    bool start() override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
};

} // namespace zelkora::capture
