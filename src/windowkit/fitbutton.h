#pragma once

#include <QPushButton>

namespace zelkora {

// A push button whose caption, a text from the settings, is never cut: when it is wider than
// the button it wraps at word breaks and shrinks as FitCaption fits a caption. Its text() stays
// the whole caption, for the screen reader and the tests alike.
class FitButton final : public QPushButton {
public:
    explicit FitButton(QWidget* parent = nullptr);

    // The caption as drawn in a room `width` x `height`: the lines it takes, at `font` shrunk
    // to the size returned through `points`.
    static QString fittedLines(const QString& text, const QFont& font, double width, double height,
                               double* points);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zelkora
