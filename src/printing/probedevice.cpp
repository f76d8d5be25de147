/*
 * Gives ProbeDevice a paint engine that accepts and discards all drawing, while the device answers
 * with metrics copied from a model device. A QPainter on the probe therefore measures and lays out
 * text as it would on the model. The constructor takes a snapshot of the model's metrics once,
 * metric() answers from that snapshot, and paintEngine() hands out the engine the device owns.
 */
#include "printing/probedevice.h"

#include <cmath>

namespace zelkora::printing {

namespace {

// Accepts every drawing and draws nothing.
class NullEngine final : public QPaintEngine {
public:
    // Declaring AllFeatures keeps QPainter from emulating any feature on the engine's behalf
    // before handing it over to be dropped.
    NullEngine()
        : QPaintEngine(AllFeatures) {}
    // Succeeding here is what lets QPainter::begin on a ProbeDevice return true.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    // User marks it as none of Qt's built-in engine types.
    Type type() const override { return User; }
};

} // namespace

// The metrics are copied at construction, so later changes to the model are not seen and the model
// need not outlive the probe.
ProbeDevice::ProbeDevice(const QPaintDevice& model)
    : m_width(model.width())
    , m_height(model.height())
    , m_widthMM(model.widthMM())
    , m_heightMM(model.heightMM())
    , m_dpiX(model.logicalDpiX())
    , m_dpiY(model.logicalDpiY())
    , m_physicalDpiX(model.physicalDpiX())
    , m_physicalDpiY(model.physicalDpiY())
    , m_depth(model.depth())
    , m_colorCount(model.colorCount())
    , m_ratio(model.devicePixelRatioF())
    , m_engine(std::make_unique<NullEngine>()) {}

ProbeDevice::~ProbeDevice() = default;

QPaintEngine* ProbeDevice::paintEngine() const {
    return m_engine.get();
}

int ProbeDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        return m_widthMM;
    case PdmHeightMM:
        return m_heightMM;
    case PdmNumColors:
        return m_colorCount;
    case PdmDepth:
        return m_depth;
    case PdmDpiX:
        return m_dpiX;
    case PdmDpiY:
        return m_dpiY;
    case PdmPhysicalDpiX:
        return m_physicalDpiX;
    case PdmPhysicalDpiY:
        return m_physicalDpiY;
    case PdmDevicePixelRatio:
        // The integer metric rounds the ratio; for example, 1.5 becomes 2.
        return static_cast<int>(std::lround(m_ratio));
    case PdmDevicePixelRatioScaled:
        // Multiplied by devicePixelRatioFScale() before rounding, so the fraction survives when Qt
        // divides the value back out for devicePixelRatioF(); 1.5 stays 1.5.
        return static_cast<int>(std::lround(m_ratio * devicePixelRatioFScale()));
    }
    // Any metric not listed above is left to the base class.
    return QPaintDevice::metric(metric);
}

} // namespace zelkora::printing
