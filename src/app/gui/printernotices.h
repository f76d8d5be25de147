#pragma once

// The printer notices of the home screen: each label type's button shows, inside its lower edge,
// what is wrong with the printer its badges go to, kept current by a PrinterWatch.

#include "printing/printerwatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace zelkora {

class cVRAXSettings;

class HomePrinterNotices final : public QObject {
    Q_OBJECT
public:
    HomePrinterNotices(printing::HealthReader read, QObject* parent = nullptr);

    // Watches the label types' queues as `settings` name them, one per button (by label index),
    // asking at once and then every `intervalMs`.
    void watch(const cVRAXSettings& settings, const QList<QWidget*>& buttons,
               int intervalMs = 30000);
    // The notice shown on label type `index`'s button; empty when there is none.
    QString notice(int index) const;

private:
    void show();

    printing::PrinterWatch m_watch;
    QList<QString> m_titles;
    QList<QPointer<QLabel>> m_labels;
};

} // namespace zelkora
