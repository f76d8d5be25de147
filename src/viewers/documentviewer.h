#pragma once

#include "util/error.h"

#include <QDialog>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

namespace zelkora::viewers {

// A help document shown inside the station "frmDocument": the pages one under the other at the
// window's width, dragged or flicked by finger, with buttons for the pages and the size, and
// Page Up, Page Down, Home, End, + and - on the keyboard; Escape or Close ends it.
class DocumentViewer final : public QDialog {
    Q_OBJECT
public:
    explicit DocumentViewer(const QString& heading, QWidget* parent = nullptr);
    ~DocumentViewer() override;

    // Opens the PDF file at `path`; a missing or unreadable file is returned and nothing shows.
    StationError open(const QString& path);

    int pageCount() const;
    int currentPage() const;
    double zoomFactor() const;

public Q_SLOTS:
    void goToPage(int page);
    void nextPage();
    void previousPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPageNumber();

    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_page;
    QPushButton* m_previous;
    QPushButton* m_next;
};

// Shows the PDF file at `path` modally over `owner` under `heading`; a file that cannot be read
// is returned unshown.
StationError ShowDocument(QWidget* owner, const QString& path, const QString& heading);

} // namespace zelkora::viewers
