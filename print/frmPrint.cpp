/*
 * Shows a composed letter page in a scrollable window and sends it to the printer. A picture goes
 * through compose, which fills layout_ and page_, then showPage, which fits the controls to the
 * window and starts at a quarter size. Views are scaled afresh from page_, while divisor_ and
 * zoomPos_ record which view is up and where it stands in twips. Zooming and resizing set that
 * position and then bring the scroll bars in line; the bars in turn move the view. Closing empties
 * page_, which turns later zoom and print calls into no-ops.
 */
#include "print/frmPrint.h"

#include "base/Twips.h"
#include "common/Globals.h"
#include "common/PromptService.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "print/PagePrinter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

namespace morvane
{

namespace
{

// Set by the constructor and cleared as soon as the window closes; as a QPointer it also turns
// null if the window is destroyed another way.
QPointer<frmPrint> openPreview;

const QColor kGrey(0x80, 0x80, 0x80);

void paintGrey(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kGrey);
    w->setPalette(p);
    // A plain child widget does not paint its palette's background by itself, so the grey would
    // not show without this.
    w->setAutoFillBackground(true);
}

// Rounds to the nearest pixel: at 15 twips per pixel, 12240 twips give 816 pixels.
int toPixels(double twips)
{
    return int(std::lround(twips / twipsPerPixel()));
}

// The offset is the view's own left or top, from 0 down to a negative maximum when the view is
// larger than the viewport.
void setBarRange(OffsetScrollBar* bar, const BarRange& range, double position)
{
    // An offsetChanged emitted here would call placeZoom and move the view to the bar's value,
    // while the bar is meant to follow the view.
    const QSignalBlocker quiet(bar);
    bar->setOffsetRange(range.maximum, range.largeStep, range.smallStep);
    // The thumb shows where the view is.
    bar->setOffset(clampTo16Bits(std::lround(position)));
}

} // namespace

frmPrint* frmPrint::instance()
{
    return openPreview;
}

frmPrint* frmPrint::PrintPreview(frmImage* image)
{
    // Without an image window, a preview that is already open stays as it is.
    if (!image) return nullptr;
    const DrawingSurface& canvas = image->picImage->surface();
    return PrintPreview(canvas.picture(), canvas.size());
}

frmPrint* frmPrint::PrintPreview(const QImage& picture, const QSize& canvasPixels)
{
    frmPrint* preview = openPreview ? openPreview.data() : new frmPrint();
    if (!preview->compose(picture, canvasPixels)) {
        MsgBox("Error # 7 - Out of memory");
        // A preview that was already open closes too, because compose has by now replaced its page
        // with a null one. Closing also deletes the window.
        preview->close();
        return nullptr;
    }
    preview->showPage();
    return preview;
}

frmPrint::frmPrint()
{
    openPreview = this;
    setObjectName("frmPrint");
    // The window is created without a parent, so closing is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Print Preview");
    buildMenus();
    createControls();
    SetControlColors(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmPrint::onFocusWindowChanged);
    // The preview belongs to the main window's session: it goes when that window goes.
    if (MainWindowLink* main = MainWindowLink::current())
        connect(main->mainWidget(), &QObject::destroyed, this, &QWidget::close);
}

void frmPrint::buildMenus()
{
    mnuPrint = menuBar()->addAction("&Print", this, &frmPrint::printPic);
    mnuPrint->setObjectName("mnuPrint");
    mnuZoom = menuBar()->addMenu("&Zoom");
    mnuZoom->setObjectName("mnuZoom");
    mnu100 = mnuZoom->addAction("100%", this, [this] { zoom(1); });
    mnu100->setObjectName("mnu100");
    mnu50 = mnuZoom->addAction("50%", this, [this] { zoom(2); });
    mnu50->setObjectName("mnu50");
    mnu25 = mnuZoom->addAction("25%", this, [this] { zoom(4); });
    mnu25->setObjectName("mnu25");
    mnuClose = menuBar()->addAction("&Close", this, &QWidget::close);
    mnuClose->setObjectName("mnuClose");
}

void frmPrint::createControls()
{
    auto* inner = new QWidget(this);
    inner->setObjectName("frmPrintInner");
    paintGrey(inner);
    setCentralWidget(inner);
    // Watches the central widget, whose size is the room left below the menu bar, and lays out the
    // controls again when it changes.
    inner->installEventFilter(this);

    picHolder = new QWidget(inner);
    picHolder->setObjectName("picHolder");
    paintGrey(picHolder);
    picPrint = new QWidget(picHolder);
    picPrint->setObjectName("picPrint");
    picPrint->hide();
    picZoom = new PictureBox(picHolder);
    picZoom->setObjectName("picZoom");
    picZoom->setScaleMode(PictureBox::ScaleMode::Twips);
    picZoom->setAutoRedraw(true);
    picZoom->setAutoSize(true);
    picZoom->surface().setBackColor(0xFFFFFF);

    vbarScroller = new OffsetScrollBar(Qt::Vertical, inner);
    vbarScroller->setObjectName("vbarScroller");
    hbarScroller = new OffsetScrollBar(Qt::Horizontal, inner);
    hbarScroller->setObjectName("hbarScroller");
    // Dragging and every change both move the view.
    connect(vbarScroller, &OffsetScrollBar::offsetChanged, this, [this](int top) {
        // Only the scrolled direction takes the bar's value; the other keeps its place from
        // zoomPos_.
        placeZoom({zoomPos_.x(), double(top)});
    });
    connect(hbarScroller, &OffsetScrollBar::offsetChanged, this, [this](int left) {
        placeZoom({double(left), zoomPos_.y()});
    });
}

bool frmPrint::compose(const QImage& picture, const QSize& canvasPixels)
{
    // The layout follows the canvas size, not the picture's own; composePage stretches the picture
    // into that place.
    layout_ = layoutPicture(canvasPixels.width(), canvasPixels.height(), twipsPerPixel());
    // At the default 300 dots per inch an upright page is 2550 x 3300 pixels.
    page_ = composePage(picture, layout_);
    if (page_.isNull()) return false;
    picPrint->setFixedSize(toPixels(layout_.page.width()), toPixels(layout_.page.height()));
    return true;
}

void frmPrint::showPage()
{
    if (!isVisible()) {
        // Without a window manager a maximize request is ignored; the window still fills the
        // screen.
        if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
        showMaximized();
    } else {
        raise();
        activateWindow();
    }
    // Must run before zoom, which centres the view by the size picHolder gets here.
    Form_Resize();
    zoom(4);
}

QSizeF frmPrint::viewportTwips() const
{
    const double tpp = twipsPerPixel();
    return {picHolder->width() * tpp, picHolder->height() * tpp};
}

QRectF frmPrint::zoomRectTwips() const
{
    return {zoomPos_, zoomSize(layout_.page, divisor_)};
}

void frmPrint::zoom(int divisor)
{
    if (page_.isNull()) return;
    divisor_ = divisor;
    picZoom->hide();
    // For an upright page and divisor 4 this is 3060 x 3960 twips, or 204 x 264 pixels at 15 twips
    // per pixel.
    const QSizeF view = zoomSize(layout_.page, divisor);
    const QImage shown = zoomView(page_, QSize(toPixels(view.width()), toPixels(view.height())));
    picZoom->surface().setPicture(shown);
    placeZoom(zoomPosition(divisor, viewportTwips(), view));
    picZoom->show();
    SetScrollRanges();
}

void frmPrint::placeZoom(const QPointF& twips)
{
    // Keeps the unrounded twips, so pixel rounding does not build up over repeated moves.
    zoomPos_ = twips;
    picZoom->move(toPixels(twips.x()), toPixels(twips.y()));
}

void frmPrint::Form_Resize()
{
    const QWidget* inner = centralWidget();
    // Leaves the place and the bars untouched while there is no usable height.
    if (isMinimized() || inner->height() == 0) return;
    const int barWidth = vbarScroller->sizeHint().width();
    const int barHeight = hbarScroller->sizeHint().height();
    const int w = inner->width();
    const int h = inner->height();
    // The holder is sized first because viewportTwips on the next line reads it.
    picHolder->setGeometry(0, 0, qMax(0, w - barWidth), qMax(0, h - barHeight));
    // A view that does not fit goes back to the top left, so resizing drops the scroll position.
    placeZoom(fittedPosition(viewportTwips(), zoomSize(layout_.page, divisor_)));
    hbarScroller->setGeometry(0, h - barHeight, qMax(0, w - barWidth), barHeight);
    vbarScroller->setGeometry(w - barWidth, 0, barWidth, qMax(0, h - barHeight));
    SetScrollRanges();
}

void frmPrint::SetScrollRanges()
{
    const QSizeF viewport = viewportTwips();
    const QSizeF view = zoomSize(layout_.page, divisor_);
    // A viewport 9000 twips high with a view of 15840 gives a maximum of -6840, a large step of
    // 9000 and a small step of 1800.
    setBarRange(vbarScroller, barRange(viewport.height(), view.height()), zoomPos_.y());
    setBarRange(hbarScroller, barRange(viewport.width(), view.width()), zoomPos_.x());
}

void frmPrint::printPic()
{
    // Copies: the page must stay whole should this window close while a question is up.
    const QImage pageImage = page_;
    const bool landscape = layout_.landscape;
    if (pageImage.isNull()) return;
    const PrintOutcome outcome = printPage(pageImage, landscape);
    // No member is touched from here on, since the window may be gone once the question is
    // answered.
    if (outcome != PrintOutcome::Printed) offerPdfInstead(outcome, pageImage, landscape);
}

void frmPrint::onFocusWindowChanged(QWindow* window)
{
    QWindow* mine = windowHandle();
    QWindow* before = lastFocus_;
    // A null window, as when another program takes the focus, is not recorded. Coming back from
    // there finds this window as the last one, and the zoom stays.
    if (window) lastFocus_ = window;
    if (!mine || window != mine || !before || before == mine) return;
    // Coming back from one of its own message boxes or dialogs is not a new activation.
    if (before->transientParent() == mine) return;
    // Reached when the focus comes from another window of this program: the view returns to 25
    // percent, centred.
    zoom(4);
}

bool frmPrint::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still goes on to its normal handling.
    if (watched == centralWidget() && event->type() == QEvent::Resize) Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

void frmPrint::wheelEvent(QWheelEvent* event)
{
    if (!scrollViewByWheel(event, hbarScroller, vbarScroller)) QMainWindow::wheelEvent(event);
}

void frmPrint::keyPressEvent(QKeyEvent* event)
{
    if (!scrollViewByKey(event, vbarScroller)) QMainWindow::keyPressEvent(event);
}

void frmPrint::closeEvent(QCloseEvent* event)
{
    // A closing preview is gone for the toolbar: the next press opens a fresh one.
    if (openPreview == this) openPreview = nullptr;
    // Deletion comes later than this event, so a focus change or menu call in between meets a null
    // page and returns early.
    page_ = QImage();
    picZoom->surface().setPicture(QImage());
    QMainWindow::closeEvent(event);
}

} // namespace morvane
