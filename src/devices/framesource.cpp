/*
 * Formats a video mode as readable text, and keeps each delivered frame as the current one before
 * passing it to the handler, if one is set.
 */
#include "devices/framesource.h"

namespace zelkora::capture {

QString VideoFormat::text() const {
    QString text =
        QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
    // For example, "1280 x 720, 29.97 fps, MJPG"; a numerator of 0 leaves out the rate part.
    if (rateNumerator > 0)
        text += QStringLiteral(", ") + QString::number(framesPerSecond(), 'g', 4) +
                QStringLiteral(" fps");
    if (!pixelFormat.isEmpty())
        text += QStringLiteral(", ") + pixelFormat;
    return text;
}

void FrameSource::deliverFrame(const QImage& frame) {
    m_current = frame;
    if (m_handler)
        m_handler(frame);
}

} // namespace zelkora::capture
