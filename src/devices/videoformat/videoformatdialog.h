#pragma once

#include "devices/framesource.h"

#include <QDialog>
#include <optional>

class QListWidget;
class QPushButton;

namespace zelkora::capture {

// "Video Format": the formats the camera offers (size, frame rate, pixel format), largest first,
// with the one in use chosen. OK applies the chosen format to the camera (a running picture
// restarts in it); Cancel leaves the camera as it was.
class VideoFormatDialog final : public QDialog {
    Q_OBJECT
public:
    VideoFormatDialog(FrameSource& camera, QWidget* owner);

    // The format chosen in the list, if any.
    std::optional<VideoFormat> chosen() const;
    // Chooses `format` in the list; false when the camera does not offer it.
    bool choose(const VideoFormat& format);

    void accept() override;

private:
    FrameSource& m_camera;
    QList<VideoFormat> m_formats;
    QListWidget* m_list;
    QPushButton* m_ok;
};

// The entry window's web-cam settings button: the dialog over `owner`, shown modally.
void ShowVideoFormatDialog(FrameSource& camera, QWidget* owner);

} // namespace zelkora::capture
