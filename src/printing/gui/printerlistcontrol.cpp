/*
 * Fills Qt list widgets from the printing layer's CUPS destination list; both overloads append, so
 * the returned count includes entries already present.
 */
#include "printing/gui/printerlistcontrol.h"

#include "printing/changeprinter.h"

#include <QComboBox>
#include <QListWidget>

namespace zelkora::printing {

int PrinterList(QComboBox& list, const QString& section) {
    list.addItems(PrinterList(section));
    return list.count();
}

int PrinterList(QListWidget& list, const QString& section) {
    list.addItems(PrinterList(section));
    return list.count();
}

} // namespace zelkora::printing
