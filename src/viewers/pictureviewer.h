#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace zelkora::viewers {

// The pictures of a folder shown inside the station "frmPictures": a strip of thumbnails and the
// chosen picture large. Arrow keys, Home, End, the Previous and Next buttons, a tap on a
// thumbnail or a finger's swipe across the large picture move between them; Escape or Close
// ends it. The folder is read as files from outside: links are not followed and a file that is
// no readable picture is left out.
class PictureViewer final : public QDialog {
    Q_OBJECT
public:
    explicit PictureViewer(const QString& heading, QWidget* parent = nullptr);

    // Lists the pictures of `folder` and its sub-folders, newest first; the thumbnails fill in
    // while the window is open. The number of pictures found.
    int open(const QString& folder);

    // The pictures in their order, and the one shown large (-1 for none).
    const QStringList& pictures() const { return m_paths; }
    int current() const { return m_current; }

public Q_SLOTS:
    void showPicture(int index);
    void next();
    void previous();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadSomeThumbnails();
    void fitLarge();

    QStringList m_paths;
    int m_current = -1;
    int m_nextThumbnail = 0;
    QImage m_large;
    QListWidget* m_strip;
    QLabel* m_picture;
    QLabel* m_caption;
    QPushButton* m_previous;
    QPushButton* m_next;
    QTimer* m_thumbnails;
    QPoint m_pressedAt;
};

// The pictures of `folder` as PictureViewer lists them: readable picture files of the folder and
// its sub-folders, links left out, newest first.
QStringList PicturesOfFolder(const QString& folder);

// Shows the pictures of `folder` modally over `owner`; false when it holds none.
bool ShowPictures(QWidget* owner, const QString& folder, const QString& heading);

} // namespace zelkora::viewers
