#include "capture/startcapture.h"

#include "foundation/log.h"
#include "foundation/programstate.h"

namespace zelkora::capture {

bool StartCapture(FrameSource& source) {
    // A failed start leaves the flag clear, so the next entry window hides its photo area.
    programState().webCamAvailable = false;
    // A frame from before, shown or taken as if live, would be a picture of someone else.
    source.forgetFrame();
    if (!source.start()) {
        WriteLog(QStringLiteral("Web-cam capture did not start"));
        return false;
    }
    programState().webCamAvailable = true;
    return true;
}

void CaptureFailed(const QString& reason) {
    programState().webCamAvailable = false;
    WriteLog(QStringLiteral("Web-cam capture stopped: ") + reason);
}

QSize CaptureDisplaySize(QSize videoSize) {
    if (videoSize.width() > kLargestCaptureSize.width() ||
        videoSize.height() > kLargestCaptureSize.height())
        return kLargestCaptureSize;
    return videoSize;
}

} // namespace zelkora::capture
