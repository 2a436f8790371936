#pragma once
// The print preview: a window of its own showing the page of the active picture at 100, 50 or 25
// percent, scrolled with two bars, and printing it. The page is composed once; the views are
// scaled copies of it.

#include "image/OffsetScrollBar.h"
#include "print/PrintPage.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

class QMenu;
class QWindow;

namespace morvane
{

class PictureBox;
class frmImage;

class frmPrint : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(int zoomDivisor READ zoomDivisor)
public:
    // The open preview, or nullptr.
    static frmPrint* instance();
    // Lays out the image window's picture on a page and shows the preview at 25 percent. An open
    // preview takes the new page. Returns nullptr when nothing was shown.
    static frmPrint* PrintPreview(frmImage* image);
    static frmPrint* PrintPreview(const QImage& picture, const QSize& canvasPixels);

    QWidget* picHolder = nullptr;
    QWidget* picPrint = nullptr; // hidden; the page at 100 percent
    PictureBox* picZoom = nullptr;
    OffsetScrollBar* vbarScroller = nullptr;
    OffsetScrollBar* hbarScroller = nullptr;
    QAction* mnuPrint = nullptr;
    QMenu* mnuZoom = nullptr;
    QAction* mnu100 = nullptr;
    QAction* mnu50 = nullptr;
    QAction* mnu25 = nullptr;
    QAction* mnuClose = nullptr;

    const PageLayout& pageLayout() const { return layout_; }
    // The page at printing resolution.
    const QImage& pageImage() const { return page_; }
    // 1, 2 or 4 for 100, 50 and 25 percent.
    int zoomDivisor() const { return divisor_; }
    // picZoom's place and size in twips.
    QRectF zoomRectTwips() const;
    QSizeF viewportTwips() const;

public slots:
    // Sends the page to the default printer; without one, offers a PDF file instead.
    void printPic();
    void zoom(int divisor);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The wheel scrolls the page (with Shift across), and so do PgUp and PgDn.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmPrint();
    void buildMenus();
    void createControls();
    bool compose(const QImage& picture, const QSize& canvasPixels);
    void showPage();
    void Form_Resize();
    void SetScrollRanges();
    void placeZoom(const QPointF& twips);
    void onFocusWindowChanged(QWindow* window);

    PageLayout layout_;
    QImage page_;
    int divisor_ = 4;
    QPointF zoomPos_; // twips
    QPointer<QWindow> lastFocus_;
};

} // namespace morvane
