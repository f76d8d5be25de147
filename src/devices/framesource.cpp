#include "devices/framesource.h"

namespace zelkora::capture {

void FrameSource::deliverFrame(const QImage& frame) {
    m_current = frame;
    if (m_handler)
        m_handler(frame);
}

} // namespace zelkora::capture
