/*
 * Registers Vitrel with Qt Designer by passing DesignerWidgetPlugin two descriptive texts, the
 * header to include, the name "tpbPictureButton" and a 100 by 100 size.
 */
#include "controls/vitrel/vitrelplugin.h"

namespace zelkora::controls {

VitrelPlugin::VitrelPlugin(QObject* parent)
    : QObject(parent)
    , DesignerWidgetPlugin<Vitrel>(
          {QStringLiteral("Transparent picture box with two caption lines"),
           QStringLiteral("A picture button: a picture, see-through where it has the mask "
                          "colour, with two centred caption lines."),
           QStringLiteral("controls/vitrel/vitrel.h"), QStringLiteral("tpbPictureButton"),
           QSize(100, 100)}) {}

} // namespace zelkora::controls
