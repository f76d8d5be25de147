/*
 * Shows the pictures of a folder tree in a modal dialog: one large picture above a horizontal
 * strip of thumbnails. open() gathers the paths, fills the strip with grey placeholders, and
 * starts a zero-interval timer that swaps in real thumbnails a few at a time so the dialog stays
 * responsive. The strip's current row, the buttons, the keys and finger swipes all lead to
 * showPicture, which keeps m_current, the strip and the caption in step and reads the large
 * picture. fitLarge scales that picture to the label whenever either is resized.
 */
#include "viewers/pictureviewer.h"

#include "viewers/viewerparts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zelkora::viewers {

namespace {

// Side in pixels of the square thumbnails; it also sets the strip's height and each item's size.
constexpr int kThumbnail = 120;
// Thumbnails read per turn of the event loop, so that a folder of thousands stays responsive.
constexpr int kThumbnailsPerTurn = 12;
// How far a finger moves across the large picture before it counts as a swipe.
constexpr int kSwipe = 60;

// Only shrinks: a picture within `bound` is read at its own size, a larger one is decoded straight
// to the scaled size with its aspect kept, so 6000x4000 into 120x120 reads as 120x80. A size the
// reader cannot tell beforehand means a full-size read.
QImage readScaled(const QString& path, QSize bound) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a turned camera picture shows upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

QStringList PicturesOfFolder(const QString& folder) {
    // QDir name filters are case-insensitive unless QDir::CaseSensitive is given, so "PHOTO.JPG"
    // matches too.
    static const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                      QStringLiteral("*.png"), QStringLiteral("*.bmp")};
    QList<QFileInfo> found;
    // Without FollowSymlinks the walk never enters a linked folder; linked files are skipped.
    QDirIterator it(folder, patterns, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !info.isFile())
            continue;
        // canRead() checks the file's content, so a file with a picture's name but other content
        // is left out.
        if (QImageReader(info.filePath()).canRead())
            found.append(info);
    }
    // Newest first; files with the same time go by file name. The folder is not compared, so two
    // equal names with equal times in different folders keep no set order.
    std::sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() > b.lastModified();
        return a.fileName() < b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& info : found)
        paths.append(info.filePath());
    return paths;
}

PictureViewer::PictureViewer(const QString& heading, QWidget* parent)
    : QDialog(parent)
    , m_strip(new QListWidget(this))
    , m_picture(new QLabel(this))
    , m_caption(new QLabel(this))
    , m_thumbnails(new QTimer(this)) {
    setObjectName(QStringLiteral("frmPictures"));
    setWindowTitle(heading);
    setAccessibleName(heading);
    setModal(true);

    m_strip->setObjectName(QStringLiteral("lstThumbnails"));
    m_strip->setViewMode(QListView::IconMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setMovement(QListView::Static);
    m_strip->setIconSize(QSize(kThumbnail, kThumbnail));
    // Leaves room under each thumbnail for its file name.
    m_strip->setFixedHeight(kThumbnail + 3 * kFingerHeight / 2);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The strip never takes focus, so the arrow keys reach keyPressEvent here instead of moving
    // the list's selection.
    m_strip->setFocusPolicy(Qt::NoFocus);
    QScroller::grabGesture(m_strip->viewport(), QScroller::LeftMouseButtonGesture);
    // Tapping a thumbnail changes the current row, which shows that picture.
    connect(m_strip, &QListWidget::currentRowChanged, this, &PictureViewer::showPicture);

    m_picture->setObjectName(QStringLiteral("imgPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(kThumbnail, kThumbnail);
    // Ignored: the pixmap's size never pushes the layout; the label takes the space the window
    // gives and the picture is scaled to it.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Presses, releases and resizes of the label come through eventFilter, for swipes and
    // refitting.
    m_picture->installEventFilter(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setTextFormat(Qt::PlainText);

    m_previous = MakeViewerButton(this, "cmdPrevious", QStringLiteral("< Previous"));
    m_next = MakeViewerButton(this, "cmdNext", QStringLiteral("Next >"));
    QPushButton* close = MakeViewerButton(this, "cmdClose", QStringLiteral("Close"));
    connect(m_previous, &QPushButton::clicked, this, &PictureViewer::previous);
    connect(m_next, &QPushButton::clicked, this, &PictureViewer::next);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* tools = new QHBoxLayout;
    tools->addWidget(m_previous);
    tools->addWidget(m_next);
    tools->addWidget(m_caption, 1);
    tools->addWidget(close);
    auto* window = new QVBoxLayout(this);
    window->addWidget(MakeViewerHeading(this, heading));
    window->addWidget(m_picture, 1);
    window->addLayout(tools);
    window->addWidget(m_strip);

    // Zero interval: a batch is read on each turn of the event loop, after waiting events are
    // handled.
    m_thumbnails->setInterval(0);
    connect(m_thumbnails, &QTimer::timeout, this, &PictureViewer::loadSomeThumbnails);
    setFocusPolicy(Qt::StrongFocus);
}

int PictureViewer::open(const QString& folder) {
    m_paths = PicturesOfFolder(folder);
    m_strip->clear();
    // One grey placeholder per picture, so the strip has its full length before any file is read.
    QPixmap blank(kThumbnail, kThumbnail);
    blank.fill(Qt::lightGray);
    for (const QString& path : m_paths) {
        auto* item = new QListWidgetItem(QIcon(blank), QFileInfo(path).fileName(), m_strip);
        item->setSizeHint(QSize(kThumbnail + 16, kThumbnail + kFingerHeight));
    }
    // Loading starts over from the first path, so a second open() restarts it.
    m_nextThumbnail = 0;
    if (!m_paths.isEmpty()) {
        m_thumbnails->start();
        m_strip->setCurrentRow(0);
    }
    // Also covers an empty folder: index -1 shows the "no pictures" text and disables both
    // buttons.
    showPicture(m_paths.isEmpty() ? -1 : 0);
    // Zero tells ShowPictures there is nothing to show.
    return static_cast<int>(m_paths.size());
}

void PictureViewer::loadSomeThumbnails() {
    // At most 12 per turn: 30 pictures take three turns, of 12, 12 and 6, and then the timer
    // stops.
    for (int n = 0; n < kThumbnailsPerTurn && m_nextThumbnail < m_paths.size(); ++n) {
        const QImage thumbnail =
            readScaled(m_paths.at(m_nextThumbnail), QSize(kThumbnail, kThumbnail));
        // A thumbnail that cannot be read keeps its grey placeholder.
        if (!thumbnail.isNull())
            m_strip->item(m_nextThumbnail)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
        ++m_nextThumbnail;
    }
    if (m_nextThumbnail >= m_paths.size())
        m_thumbnails->stop();
}

void PictureViewer::showPicture(int index) {
    // -1 means no picture; any other index outside the list is ignored.
    if (index < -1 || index >= m_paths.size())
        return;
    m_current = index;
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index >= 0 && index + 1 < m_paths.size());
    if (index < 0) {
        m_large = QImage();
        m_picture->setText(QStringLiteral("There are no pictures to show."));
        m_caption->clear();
        return;
    }
    // Keeps the strip's selection on the shown picture; when the call came from the strip, the row
    // already matches and it is not set again.
    if (m_strip->currentRow() != index)
        m_strip->setCurrentRow(index);
    const QString& path = m_paths.at(index);
    // Read at most at the screen's size: a camera's full picture can be far larger.
    m_large = readScaled(path, QSize(3840, 2160));
    // For example "cat.jpg (3 of 40)".
    m_caption->setText(QStringLiteral("%1 (%2 of %3)")
                           .arg(QFileInfo(path).fileName())
                           .arg(index + 1)
                           .arg(m_paths.size()));
    fitLarge();
}

void PictureViewer::fitLarge() {
    // A null image is either a picture that could not be read or no picture at all, whose text
    // showPicture has already set.
    if (m_large.isNull()) {
        if (m_current >= 0)
            m_picture->setText(QStringLiteral("This picture cannot be read."));
        return;
    }
    // Scaled each time from the stored image, not from the shown pixmap, so growing the window
    // again keeps full detail; expandedTo keeps the target at least 1x1 while the label has no
    // size yet.
    m_picture->setPixmap(QPixmap::fromImage(m_large.scaled(
        m_picture->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PictureViewer::next() {
    if (m_current + 1 < m_paths.size())
        showPicture(m_current + 1);
}

void PictureViewer::previous() {
    if (m_current > 0)
        showPicture(m_current - 1);
}

void PictureViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        next();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        previous();
        return;
    case Qt::Key_Home:
        if (!m_paths.isEmpty())
            showPicture(0);
        return;
    case Qt::Key_End:
        if (!m_paths.isEmpty())
            showPicture(static_cast<int>(m_paths.size()) - 1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool PictureViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Where the press began, in the label's coordinates; the release is measured from it.
            m_pressedAt = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Only the sideways distance counts: a press at x=300 released at x=200 gives -100, at
            // least 60 to the left, so the next picture shows. Less than 60 either way does
            // nothing.
            const int moved =
                static_cast<QMouseEvent*>(event)->position().toPoint().x() - m_pressedAt.x();
            // A swipe to the left brings the next picture, as on a phone.
            if (moved <= -kSwipe)
                next();
            else if (moved >= kSwipe)
                previous();
        } else if (event->type() == QEvent::Resize) {
            fitLarge();
        }
    }
    // Events are passed on, never consumed, so the label still handles them itself.
    return QDialog::eventFilter(watched, event);
}

void PictureViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Refits when the dialog is resized, besides the label's own resize seen by eventFilter.
    fitLarge();
}

bool ShowPictures(QWidget* owner, const QString& folder, const QString& heading) {
    PictureViewer viewer(heading, owner);
    // A folder with no readable pictures shows no dialog and returns false.
    if (viewer.open(folder) == 0)
        return false;
    if (owner != nullptr)
        viewer.resize(owner->window()->size() * 0.9);
    // Blocks in the dialog's own event loop until Close or Escape.
    viewer.exec();
    return true;
}

} // namespace zelkora::viewers
