/*
 * Tests the document viewer and the picture viewer against files written into a temporary folder:
 * a generated PDF for paging and zoom, and solid-colour images for browsing. The helpers create
 * input by sending key and mouse events straight to a widget. The tests then read state back
 * through the viewers' accessors and through child widgets found by object name. Each step table
 * pairs an action with the place, counted from 0, expected after it. The steps run in order, so
 * each one starts where the last left the viewer.
 */
#include "viewers/documentviewer.h"
#include "viewers/pictureviewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zelkora::viewers {
namespace {

// Only a key press is sent, with no release; the steps below rely on the viewer acting on the
// press.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

// A finger drawn across `target` from `from` to `to`.
void swipe(QWidget* target, QPoint from, QPoint to) {
    // A press and a release with no moves in between, so the viewer can judge the gesture only
    // from the two positions. The global positions are mapped from the same points so both
    // coordinates agree.
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(from), target->mapToGlobal(QPointF(from)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), target->mapToGlobal(QPointF(to)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

class ViewerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes one line of text per page and starts a new page before every page but the first. The
    // painter is destroyed before the writer at the end of the function, which ends painting, so
    // the file is complete when this returns.
    void writePdf(const QString& name, int pages) {
        QPdfWriter writer(path(name));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(page + 1));
        }
    }

    // mkpath lets a name carry a subfolder, such as 2026/b.png. A solid fill means any pixel,
    // including the centre, tells which file is on screen. The ASSERT ends only this helper, not
    // the calling test.
    void writePicture(const QString& name, const QColor& colour, QSize size = {64, 48}) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path(name)));
    }

    QTemporaryDir dir;
};

TEST_F(ViewerTest, ADocumentOpensAndItsPagesAndSizeFollowKeysAndButtons) {
    writePdf(QStringLiteral("help.pdf"), 3);
    DocumentViewer viewer(QStringLiteral("Help General"));
    ASSERT_FALSE(viewer.open(path(QStringLiteral("help.pdf"))).isError());
    viewer.resize(800, 600);
    viewer.show();
    EXPECT_EQ(viewer.pageCount(), 3);
    EXPECT_EQ(viewer.findChild<QLabel*>(QStringLiteral("lblHeading"))->text(),
              QStringLiteral("Help General"));
    auto* label = viewer.findChild<QLabel*>(QStringLiteral("lblPage"));
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of 3"));
    auto* previous = viewer.findChild<QPushButton*>(QStringLiteral("cmdPreviousPage"));
    auto* next = viewer.findChild<QPushButton*>(QStringLiteral("cmdNextPage"));
    EXPECT_FALSE(previous->isEnabled());

    // Pages count from 0, while the label counts from 1. Next is disabled only on the last page,
    // and Page Down there leaves the page unchanged.
    const struct {
        const char* name;
        std::function<void()> act;
        int page;
    } steps[] = {
        {"Page Down", [&] { press(&viewer, Qt::Key_PageDown); }, 1},
        {"Next button", [&] { next->click(); }, 2},
        {"Page Down on the last page", [&] { press(&viewer, Qt::Key_PageDown); }, 2},
        {"Home", [&] { press(&viewer, Qt::Key_Home); }, 0},
        {"End", [&] { press(&viewer, Qt::Key_End); }, 2},
        {"Page Up", [&] { press(&viewer, Qt::Key_PageUp); }, 1},
        {"Previous button", [&] { previous->click(); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(viewer.currentPage(), step.page);
        EXPECT_EQ(label->text(), QStringLiteral("Page %1 of 3").arg(step.page + 1));
        EXPECT_EQ(next->isEnabled(), step.page < 2);
    }

    // Measured against the zoom the viewer starts with once it has been shown at 800 by 600.
    const double fitted = viewer.zoomFactor();
    press(&viewer, Qt::Key_Plus);
    EXPECT_GT(viewer.zoomFactor(), fitted);
    viewer.findChild<QPushButton*>(QStringLiteral("cmdZoomOut"))->click();
    viewer.findChild<QPushButton*>(QStringLiteral("cmdZoomOut"))->click();
    EXPECT_LT(viewer.zoomFactor(), fitted);
    // The 44-pixel floor holds for every push button in the viewer, the page buttons and the zoom
    // buttons alike.
    for (QPushButton* button : viewer.findChildren<QPushButton*>())
        EXPECT_GE(button->minimumHeight(), 44) << button->objectName().toStdString();
}

TEST_F(ViewerTest, AMissingOrDamagedDocumentIsRefused) {
    QFile damaged(path(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file starts like a PDF but holds nothing more, so it fails only when it is parsed.
    damaged.write("%PDF-1.4\nnot really\n");
    damaged.close();
    for (const char* name : {"missing.pdf", "damaged.pdf"}) {
        SCOPED_TRACE(name);
        DocumentViewer viewer(QStringLiteral("Help"));
        const StationError error = viewer.open(path(QLatin1String(name)));
        EXPECT_TRUE(error.isError());
        // For either failure, the error names the file.
        EXPECT_TRUE(error.description.contains(QLatin1String(name)));
    }
}

// The folder is hostile: links are not followed, files that are no pictures are left out.
TEST_F(ViewerTest, PicturesOfAFolderAreListedWithoutLinksOrStrangers) {
    // A second folder, outside the one searched, holds the files the links point at.
    QTemporaryDir outside;
    writePicture(QStringLiteral("a.jpg"), Qt::red);
    writePicture(QStringLiteral("2026/b.png"), Qt::green);
    QImage secret(8, 8, QImage::Format_RGB32);
    secret.fill(Qt::black);
    ASSERT_TRUE(secret.save(outside.filePath(QStringLiteral("secret.jpg"))));
    ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("more")));
    ASSERT_TRUE(secret.save(outside.filePath(QStringLiteral("more/hidden.jpg"))));
    // One link points at a picture file and one at a folder of pictures; neither may be followed.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.jpg")),
                            path(QStringLiteral("link.jpg"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("more")), path(QStringLiteral("dir"))));
    // A .jpg name with no image inside, so the extension alone must not get it listed.
    QFile fake(path(QStringLiteral("fake.jpg")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("no picture");
    fake.close();

    QStringList names;
    // Relative paths keep the result independent of where the temporary folder lies, and the sort
    // removes any dependence on listing order. b.png in a real subfolder is found, so the search
    // does go into folders that are not links.
    for (const QString& found : PicturesOfFolder(dir.path()))
        names << QDir(dir.path()).relativeFilePath(found);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("2026/b.png"), QStringLiteral("a.jpg")}));
}

TEST_F(ViewerTest, PicturesMoveByKeyButtonThumbnailAndSwipe) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        writePicture(QStringLiteral("p%1.png").arg(i), colours[i]);
    PictureViewer viewer(QStringLiteral("Photos"));
    // open() returns how many pictures it found.
    ASSERT_EQ(viewer.open(dir.path()), 4);
    viewer.resize(900, 700);
    viewer.show();
    // Lets the shown viewer handle its pending events before the first check.
    QApplication::processEvents();
    EXPECT_EQ(viewer.current(), 0);
    auto* large = viewer.findChild<QLabel*>(QStringLiteral("imgPicture"));
    auto* strip = viewer.findChild<QListWidget*>(QStringLiteral("lstThumbnails"));
    auto* caption = viewer.findChild<QLabel*>(QStringLiteral("lblCaption"));
    EXPECT_EQ(strip->count(), 4);

    // Swipes start at the centre of the large picture. A move of 200 pixels counts as a swipe, and
    // a move of 10 pixels counts as a tap.
    const QPoint middle = large->rect().center();
    // A swipe to the left goes forward and a swipe to the right goes back. Right on the last
    // picture and Left on the first change nothing. Setting a thumbnail row selects that picture.
    const struct {
        const char* name;
        std::function<void()> act;
        int shown;
    } steps[] = {
        {"Right", [&] { press(&viewer, Qt::Key_Right); }, 1},
        {"Next button", [&] { viewer.findChild<QPushButton*>(QStringLiteral("cmdNext"))->click(); },
         2},
        {"swipe to the left", [&] { swipe(large, middle, middle - QPoint(200, 0)); }, 3},
        {"Right on the last", [&] { press(&viewer, Qt::Key_Right); }, 3},
        {"a tap, no swipe", [&] { swipe(large, middle, middle + QPoint(10, 0)); }, 3},
        {"swipe to the right", [&] { swipe(large, middle, middle + QPoint(200, 0)); }, 2},
        {"Home", [&] { press(&viewer, Qt::Key_Home); }, 0},
        {"Left on the first", [&] { press(&viewer, Qt::Key_Left); }, 0},
        {"thumbnail", [&] { strip->setCurrentRow(2); }, 2},
        {"End", [&] { press(&viewer, Qt::Key_End); }, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(viewer.current(), step.shown);
        EXPECT_EQ(strip->currentRow(), step.shown);
        EXPECT_TRUE(caption->text().contains(QStringLiteral("(%1 of 4)").arg(step.shown + 1)));
        // The large picture is the file of that place, not a stale one.
        const QImage shown = large->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        // The viewer's order need not follow the file names, so the colour is looked up from the
        // file at that place: p2.png gives the base name p2, then 2, then colours[2].
        const int file = QFileInfo(viewer.pictures().at(step.shown)).baseName().mid(1).toInt();
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), colours[file]);
    }
}

TEST_F(ViewerTest, AnEmptyFolderShowsNoViewer) {
    // An empty folder makes ShowPictures return false without showing a viewer.
    EXPECT_FALSE(ShowPictures(nullptr, dir.path(), QStringLiteral("Photos")));
}

} // namespace
} // namespace zelkora::viewers
