/*
 * Describes AutoSizeTextbox to Qt Designer through the shared plugin base, giving its summary
 * texts, header path, object name and a 160 by 40 size.
 */
#include "controls/fitfield/autosizetextboxplugin.h"

namespace zelkora::controls {

// The brace list fills the base's description in the order of its fields, so reordering these
// strings changes what each one labels.
AutoSizeTextboxPlugin::AutoSizeTextboxPlugin(QObject* parent)
    : QObject(parent)
    , DesignerWidgetPlugin<AutoSizeTextbox>(
          {QStringLiteral("Text box whose font size fits its text"),
           QStringLiteral("A single-line text box that chooses its font size so the whole "
                          "text fits, with an optional focus frame and Enter as Tab."),
           QStringLiteral("controls/fitfield/autosizetextbox.h"), QStringLiteral("autoSizeTextbox"),
           QSize(160, 40)}) {}

} // namespace zelkora::controls
