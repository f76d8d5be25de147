// The home screen's texts from the settings fitted to their places: header lines as wide as
// the window, button captions shrunk or wrapped inside their buttons.

#include "app/gui/mainwindow.h"
#include "app/gui/mainwindow_parts.h"
#include "controls/vitrel/vitrel.h"
#include "windowkit/textfit.h"

#include <QLabel>
#include <algorithm>

namespace zelkora {

namespace {

// A header line may shrink to this part of its scaled size before it wraps instead.
constexpr double kHeaderFloor = 0.6;
// The part of a button's height a description may take.
constexpr double kDescriptionShare = 0.3;

void fitCaptionLine(controls::Vitrel* button, int line, double fullPoints, double maxHeight) {
    const QString text = line == 0 ? button->line1Caption() : button->line2Caption();
    QFont font = line == 0 ? button->line1Font() : button->line2Font();
    font.setPointSizeF(fullPoints);
    const double room = CaptionRoom(button->width());
    const CaptionFit fit = FitCaption(font, text, room, maxHeight);
    font.setPointSizeF(fit.points);
    button->setCaptionWrapWidth(line, fit.wrapped ? static_cast<int>(room) : 0);
    if (line == 0)
        button->setLine1Font(font);
    else
        button->setLine2Font(font);
}

// The height caption `line` of `button` takes as laid out.
double captionHeight(const controls::Vitrel* button, int line) {
    const auto* label =
        button->findChild<QLabel*>(line == 0 ? QStringLiteral("Label1") : QStringLiteral("Label2"));
    return label ? label->height() : 0;
}

} // namespace

void MainWindow::fitHomeTexts() {
    const std::array<QLabel*, 2> headers{m_header1, m_header2};
    if (!m_laidOut) {
        for (std::size_t i = 0; i < headers.size(); ++i) {
            m_fullHeaderPoints.at(i) = headers.at(i)->font().pointSizeF();
            m_headerHeights.at(i) = headers.at(i)->height();
        }
        for (std::size_t i = 0; i < m_fullCaptionPoints.size(); ++i) {
            const controls::Vitrel* button = m_buttons.at(i);
            m_fullCaptionPoints.at(i) = {button->line1Font().pointSizeF(),
                                         button->line2Font().pointSizeF()};
        }
        m_laidOut = true;
    }

    // The header lines span the window whatever width the layout file gave them, so a long
    // company name grows with the screen rather than being cut at a fixed box.
    const int inner = m_backdrop->width();
    const int margin = std::max(8, inner / 50);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        QLabel* header = headers.at(i);
        // From the height the layout gave it: a shorter text than before takes its one line again.
        header->setGeometry(margin, header->y(), std::max(1, inner - 2 * margin),
                            m_headerHeights.at(i));
        QFont full = header->font();
        full.setPointSizeF(m_fullHeaderPoints.at(i));
        FitLabelText(header, full, m_fullHeaderPoints.at(i) * kHeaderFloor);
    }

    for (std::size_t i = 0; i < m_fullCaptionPoints.size(); ++i) {
        controls::Vitrel* button = m_buttons.at(i);
        // The description first: the title takes the room above it.
        double description = 0;
        if (button->line2Visible()) {
            fitCaptionLine(button, 1, m_fullCaptionPoints.at(i).at(1),
                           button->height() * kDescriptionShare);
            description = captionHeight(button, 1);
        }
        fitCaptionLine(button, 0, m_fullCaptionPoints.at(i).at(0),
                       TitleHeight(button->height(), description));
    }
}

} // namespace zelkora
