#pragma once

#include <QObject>

class QWidget;

namespace zelkora {

// The key of the evacuation list: F12 in any window of the station (the home screen, an entry
// window over it, the card window), because in an emergency nobody looks for the right window.
// Installed on the application, as the card reader's filter is; the key is swallowed.
class EvacuationKeyFilter final : public QObject {
    Q_OBJECT
public:
    static constexpr int kKey = Qt::Key_F12;

    // Creates the filter, owned by `owner`, and installs it on the application.
    static EvacuationKeyFilter* install(QObject* owner);

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // F12 was pressed; handlers may open modal windows.
    void requested();

private:
    explicit EvacuationKeyFilter(QObject* owner);
};

// The evacuation list as the station takes it: saved as a PDF, printed on the report printer
// and shown in the preview over `owner`. Failures are shown; a print that fails still shows
// the list, so it can be read off the screen.
void RunEvacuationList(QWidget* owner);

} // namespace zelkora
