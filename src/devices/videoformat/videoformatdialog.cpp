/*
 * Builds a modal list of the camera's formats, read once at construction so list rows and
 * m_formats entries share indexes. The camera's current format is preselected when the list holds
 * it, and OK is enabled only while a row is current. On accept the chosen format is applied only
 * when it differs from the camera's, and a refused format keeps the dialog open after a message.
 */
#include "devices/videoformat/videoformatdialog.h"

#include "foundation/log.h"
#include "foundation/message.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelkora::capture {

VideoFormatDialog::VideoFormatDialog(FrameSource& camera, QWidget* owner)
    : QDialog(owner)
    , m_camera(camera)
    , m_formats(camera.formats()) {
    setObjectName(QStringLiteral("frmVideoFormat"));
    setWindowTitle(QStringLiteral("Video Format"));
    setModal(true);

    auto* caption = new QLabel(m_formats.isEmpty()
                                   ? QStringLiteral("The camera does not list its formats.")
                                   : QStringLiteral("Picture size, frame rate and pixel format:"),
                               this);
    caption->setObjectName(QStringLiteral("lblVideoFormat"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstVideoFormat"));
    m_list->setAccessibleName(QStringLiteral("Video formats"));
    caption->setBuddy(m_list);
    for (const VideoFormat& format : m_formats)
        m_list->addItem(format.text());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &VideoFormatDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &VideoFormatDialog::reject);
    // A double-click goes through accept(), so it runs the same checks as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &VideoFormatDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_ok->setEnabled(row >= 0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 320);

    // Disabled before choose(), so a current format missing from the list leaves OK off; a row set
    // by choose() fires currentRowChanged, which enables it.
    m_ok->setEnabled(false);
    if (const std::optional<VideoFormat> current = camera.format())
        choose(*current);
}

std::optional<VideoFormat> VideoFormatDialog::chosen() const {
    const int row = m_list->currentRow();
    // The row is -1 when nothing is current; the upper bound also covers a list longer than
    // m_formats.
    if (row < 0 || row >= m_formats.size())
        return std::nullopt;
    return m_formats.at(row);
}

bool VideoFormatDialog::choose(const VideoFormat& format) {
    // Uses VideoFormat's equality, and the first equal entry wins.
    const qsizetype row = m_formats.indexOf(format);
    if (row < 0)
        return false;
    m_list->setCurrentRow(static_cast<int>(row));
    return true;
}

void VideoFormatDialog::accept() {
    const std::optional<VideoFormat> format = chosen();
    // Comparing optionals: a camera with no format differs from any chosen one, so it is set; an
    // equal format closes without touching the camera, and no choice simply closes.
    if (format && m_camera.format() != format) {
        WriteLog(QStringLiteral("Video format chosen: ") + format->text());
        if (!m_camera.setFormat(*format)) {
            ShowMessage(QStringLiteral("The camera cannot use ") + format->text() +
                            QLatin1Char('.'),
                        MsgOk | MsgExclamation, QString(), true);
            // Skipping QDialog::accept keeps the dialog open for another choice.
            return;
        }
    }
    QDialog::accept();
}

void ShowVideoFormatDialog(FrameSource& camera, QWidget* owner) {
    VideoFormatDialog dialog(camera, owner);
    dialog.exec();
}

} // namespace zelkora::capture
