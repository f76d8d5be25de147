/*
 * Shows a PDF file in a modal dialog: the view draws the document's pages one under the other, and
 * its page navigator tracks which page is current. Buttons, keys and finger drags all lead to the
 * same goToPage, zoom and fit slots. showPageNumber keeps the page label and the Previous and Next
 * buttons in step with the navigator after loading, after each jump and whenever the navigator
 * reports a new page. open() has to succeed before the dialog is run; ShowDocument builds, loads,
 * sizes and runs it in one call.
 */
#include "viewers/documentviewer.h"

#include "util/errorcodes.h"
#include "viewers/viewerparts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScroller>
#include <QVBoxLayout>
#include <algorithm>

namespace zelkora::viewers {

namespace {

// Each zoom step multiplies or divides the factor by 1.25, so two steps in from 1.0 give 1.5625;
// the factor is held between 0.25 and 8.
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.25;
constexpr double kZoomMax = 8.0;

} // namespace

DocumentViewer::DocumentViewer(const QString& heading, QWidget* parent)
    : QDialog(parent)
    , m_document(new QPdfDocument(this))
    , m_view(new QPdfView(this))
    , m_page(new QLabel(this)) {
    setObjectName(QStringLiteral("frmDocument"));
    setWindowTitle(heading);
    setAccessibleName(heading);
    setModal(true);

    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    // Starts at the window's width; the zoom buttons switch to a fixed factor and Fit Width
    // switches back.
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // A finger drags the pages and flicks through them.
    QScroller::grabGesture(m_view->viewport(), QScroller::LeftMouseButtonGesture);
    // The navigator also reports pages reached by scrolling or dragging, so the label follows
    // those as well as the buttons.
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &DocumentViewer::showPageNumber);

    m_page->setObjectName(QStringLiteral("lblPage"));
    m_previous = MakeViewerButton(this, "cmdPreviousPage", QStringLiteral("< Page"),
                                  QStringLiteral("Previous page"));
    m_next = MakeViewerButton(this, "cmdNextPage", QStringLiteral("Page >"),
                              QStringLiteral("Next page"));
    QPushButton* smaller =
        MakeViewerButton(this, "cmdZoomOut", QStringLiteral("-"), QStringLiteral("Smaller"));
    QPushButton* larger =
        MakeViewerButton(this, "cmdZoomIn", QStringLiteral("+"), QStringLiteral("Larger"));
    QPushButton* width = MakeViewerButton(this, "cmdFitWidth", QStringLiteral("Fit Width"));
    QPushButton* close = MakeViewerButton(this, "cmdClose", QStringLiteral("Close"));
    connect(m_previous, &QPushButton::clicked, this, &DocumentViewer::previousPage);
    connect(m_next, &QPushButton::clicked, this, &DocumentViewer::nextPage);
    connect(smaller, &QPushButton::clicked, this, &DocumentViewer::zoomOut);
    connect(larger, &QPushButton::clicked, this, &DocumentViewer::zoomIn);
    connect(width, &QPushButton::clicked, this, &DocumentViewer::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* tools = new QHBoxLayout;
    for (QPushButton* button : {m_previous, m_next})
        tools->addWidget(button);
    tools->addWidget(m_page);
    tools->addStretch(1);
    for (QPushButton* button : {smaller, larger, width, close})
        tools->addWidget(button);
    auto* window = new QVBoxLayout(this);
    window->addWidget(MakeViewerHeading(this, heading));
    window->addWidget(m_view, 1);
    window->addLayout(tools);
    m_view->setFocus();
}

DocumentViewer::~DocumentViewer() {
    // The view lets go of the document before the document goes.
    m_view->setDocument(nullptr);
}

StationError DocumentViewer::open(const QString& path) {
    // A missing path or a folder is reported as not found before the PDF loader is tried.
    if (!QFileInfo(path).isFile())
        return {kErrFileNotFound, QStringLiteral("File not found: ") + path,
                QStringLiteral("DocumentViewer.open")};
    const QPdfDocument::Error error = m_document->load(path);
    // A load that reports no error but yields no pages counts as unreadable too, so the viewer
    // never opens empty.
    if (error != QPdfDocument::Error::None || m_document->pageCount() <= 0)
        return {kErrFileAccess, QStringLiteral("The document cannot be read: ") + path,
                QStringLiteral("DocumentViewer.open")};
    showPageNumber();
    return {};
}

int DocumentViewer::pageCount() const {
    return m_document->pageCount();
}

int DocumentViewer::currentPage() const {
    return m_view->pageNavigator()->currentPage();
}

double DocumentViewer::zoomFactor() const {
    return m_view->zoomFactor();
}

void DocumentViewer::goToPage(int page) {
    // With no pages the range would be 0 to -1, which std::clamp must not be given.
    if (pageCount() <= 0)
        return;
    // Out-of-range pages are pulled to the ends: Next on page index 4 of 5 asks for 5 and stays on
    // 4. The jump goes to the top of the page at the current zoom.
    m_view->pageNavigator()->jump(std::clamp(page, 0, pageCount() - 1), QPointF(),
                                  m_view->zoomFactor());
    showPageNumber();
}

void DocumentViewer::nextPage() {
    goToPage(currentPage() + 1);
}

void DocumentViewer::previousPage() {
    goToPage(currentPage() - 1);
}

void DocumentViewer::zoomIn() {
    // The mode becomes Custom first, so the new factor stays instead of being recomputed from the
    // window's width.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    // From 7.0 one step would give 8.75, which is held at 8.
    m_view->setZoomFactor(std::min(kZoomMax, m_view->zoomFactor() * kZoomStep));
}

void DocumentViewer::zoomOut() {
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    // From 0.3 one step would give 0.24, which is held at 0.25.
    m_view->setZoomFactor(std::max(kZoomMin, m_view->zoomFactor() / kZoomStep));
}

void DocumentViewer::fitWidth() {
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void DocumentViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        goToPage(0);
        return;
    case Qt::Key_End:
        goToPage(pageCount() - 1);
        return;
    case Qt::Key_Plus:
    // Equal is taken as well, since + is typed with Shift on the = key of many keyboards.
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        // Other keys, Escape among them, go to QDialog, which closes the dialog on Escape.
        QDialog::keyPressEvent(event);
    }
}

void DocumentViewer::showPageNumber() {
    const int count = pageCount();
    const int page = currentPage();
    // Pages count from 0 in the navigator and from 1 on screen: index 0 of 12 reads "Page 1 of
    // 12".
    m_page->setText(count > 0 ? QStringLiteral("Page %1 of %2").arg(page + 1).arg(count)
                              : QString());
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < count);
}

StationError ShowDocument(QWidget* owner, const QString& path, const QString& heading) {
    DocumentViewer viewer(heading, owner);
    // A file that cannot be read is returned before exec(), so no dialog appears.
    if (const StationError error = viewer.open(path); error.isError())
        return error;
    // Large enough to read a page: most of the screen the owner is on.
    if (owner != nullptr)
        viewer.resize(owner->window()->size() * 0.9);
    // Blocks in the dialog's own event loop until Close or Escape; the result is no error however
    // it was closed.
    viewer.exec();
    return {};
}

} // namespace zelkora::viewers
