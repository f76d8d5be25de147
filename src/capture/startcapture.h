#pragma once

#include "devices/framesource.h"

#include <QSize>
#include <QString>

namespace zelkora::capture {

// Starts the live picture and records the outcome in the program-wide web-cam availability
// flag: cleared first, set again only when the camera started. The source's last frame is
// forgotten first. True when it started.
bool StartCapture(FrameSource& source);

// A running picture that ended by itself (the camera was unplugged or failed): the web-cam
// availability flag is cleared, as after a failed start, and the cause logged.
void CaptureFailed(const QString& reason);

// The largest size the photo area shows the video at.
inline constexpr QSize kLargestCaptureSize{320, 240};
// The size the photo area takes for video of `videoSize` pixels: 320 x 240 when the video is
// wider or higher than that, the video's own size otherwise (an empty size stays empty).
QSize CaptureDisplaySize(QSize videoSize);

} // namespace zelkora::capture
