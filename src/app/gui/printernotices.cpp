/*
 * Puts one hidden warning label on each label type's button and keeps it in step with the printer
 * queues that a PrinterWatch polls. The watch() method builds everything: it takes each button's
 * queues and title from the settings, creates its label and starts the watch. After that, each
 * updated signal from the watch runs show(), which rewrites every label from the watch's status.
 * The label list, the title list and the watch's queue list share one index, the button's
 * position, and notice() reads the shown text back by that index.
 */
#include "app/gui/printernotices.h"

#include "foundation/log.h"
#include "settings/vraxsettings.h"

#include <QLabel>

namespace zelkora {

namespace {

// The label's band at the foot of its button: two lines of small bold text.
void placeOnButton(QLabel* label) {
    const QWidget* button = label->parentWidget();
    // Example: a button 80 px high with a 16 px line spacing gives min(40, 40) = 40, so the band
    // sits at y = 36. A 60 px button is capped at half its height, 30 px.
    const int height = std::min(button->height() / 2, label->fontMetrics().lineSpacing() * 2 + 8);
    label->setGeometry(4, button->height() - height - 4, button->width() - 8, height);
}

} // namespace

HomePrinterNotices::HomePrinterNotices(printing::HealthReader read, QObject* parent)
    : QObject(parent)
    , m_watch(std::move(read)) {
    connect(&m_watch, &printing::PrinterWatch::updated, this, &HomePrinterNotices::show);
}

void HomePrinterNotices::watch(const cVRAXSettings& settings, const QList<QWidget*>& buttons,
                               int intervalMs) {
    QList<printing::PrinterWatch::Queues> queues;
    m_titles.clear();
    // Labels are held as QPointer, so any label already destroyed along with its button is null
    // here and deleting it does nothing. This lets watch() be called again to rebuild from fresh
    // settings.
    for (QLabel* label : std::as_const(m_labels))
        delete label;
    m_labels.clear();
    for (int i = 0; i < buttons.size(); ++i) {
        const int n = i + 1;
        // Only a label type that prints and whose button is shown has a printer to watch.
        const bool prints = !settings.LabelTitle(n).trimmed().isEmpty() &&
                            settings.LabelPrintingOption(n) == QLatin1String("Print Label");
        // Every button gets a queue entry, even when it does not print, so the indexes stay
        // aligned with the labels and titles.
        queues.append({settings.LabelPrinter(n), settings.LabelFallbackPrinter(n), prints});
        m_titles.append(settings.LabelTitle(n));
        // As a child of the button, the label is drawn inside the button and destroyed with it.
        auto* label = new QLabel(buttons.at(i));
        label->setObjectName(QStringLiteral("lblPrinterNotice%1").arg(i));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        QPalette warning = label->palette();
        warning.setColor(QPalette::Window, QColor(0xfd, 0xec, 0xc8));
        warning.setColor(QPalette::WindowText, QColor(0x6b, 0x2a, 0x00));
        label->setPalette(warning);
        QFont font = label->font();
        font.setBold(true);
        // Example: 10 pt becomes 8.5 pt, while 9 pt would give 7.65 pt and is held at the 8 pt
        // floor.
        font.setPointSizeF(std::max(8.0, font.pointSizeF() * 0.85));
        label->setFont(font);
        // Clicks go to the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->hide();
        m_labels.append(label);
    }
    m_watch.setQueues(std::move(queues));
    m_watch.start(intervalMs);
}

QString HomePrinterNotices::notice(int index) const {
    const QLabel* label = m_labels.value(index);
    return label && !label->isHidden() ? label->text() : QString();
}

void HomePrinterNotices::show() {
    for (int i = 0; i < m_labels.size(); ++i) {
        QLabel* label = m_labels.at(i);
        // Null once the button, and with it the label, has been destroyed.
        if (!label)
            continue;
        // With no status the text is empty, so the label is hidden.
        const std::optional<printing::BadgeQueue> status = m_watch.status(i);
        const QString text =
            status ? printing::LabelPrinterNotice(m_titles.at(i), *status) : QString();
        // Logged only when the text changes to a new, non-empty notice, so a notice that lasts
        // across polls is written once.
        if (text != label->text() && !text.isEmpty())
            WriteLog(QStringLiteral("Printer notice: ") + text);
        label->setText(text);
        label->setToolTip(text);
        label->setAccessibleName(text);
        // Placed again on each update, so the band follows any change to the button's size.
        if (!text.isEmpty())
            placeOnButton(label);
        label->setVisible(!text.isEmpty());
    }
}

} // namespace zelkora
