#include "capture/startcapture.h"

#include "foundation/programstate.h"

namespace zelkora::capture {

bool StartCapture(FrameSource& source) {
    // A failed start leaves the flag clear, so the next entry window hides its photo area.
    programState().webCamAvailable = false;
    if (!source.start())
        return false;
    programState().webCamAvailable = true;
    return true;
}

} // namespace zelkora::capture
