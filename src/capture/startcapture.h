#pragma once

#include "devices/framesource.h"

namespace zelkora::capture {

// Starts the live picture and records the outcome in the program-wide web-cam availability
// flag: cleared first, set again only when the camera started. True when it started.
bool StartCapture(FrameSource& source);

} // namespace zelkora::capture
