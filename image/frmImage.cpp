#include "image/frmImage.h"

#include "base/Rounding.h"
#include "base/Twips.h"
#include "common/Artwork.h"
#include "common/Globals.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/ImageToolEnvironment.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "tools/CanvasEngine.h"
#include "tools/ToolTable.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace morvane
{

namespace
{

// Clears itself when the window is destroyed, by closeShared or by its own close, so shared() then
// builds a new one instead of returning a dangling pointer.
QPointer<frmImage> sharedWindow;

// At 96 dpi a pixel is 15 twips, so the bars are 240 / 15 = 16 pixels thick.
constexpr double kScrollBarTwips = 240;
// Canvas pixels a window always shows beside its scroll bars, however small the picture.
constexpr int kFewCanvasPixels = 8;

// Scroll-bar fields are 16-bit.
int clamp16(long long v)
{
    return int(qBound(-32768LL, v, 32767LL));
}

} // namespace

frmImage::frmImage(QWidget* parent)
    : QWidget(parent), document_(std::make_unique<PictureDocument>()), picClip(document_->clip())
{
    setObjectName("frmImage");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Image");
    setProperty("Tag", "picImage");
    createCanvas();
    connect(document_.get(), &PictureDocument::magnifiedChanged, this,
            [this](bool magnified) { picImage->setProperty("Tag", magnified ? "True" : ""); });
    // Told once, after the command that made it so has finished: when memory and disk cannot
    // keep every step, the oldest go, whichever window's recording needed the room.
    document_->history().setStepsGivenUpHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { sayStepsGivenUp(); }, Qt::QueuedConnection);
    });
    createOverlays();
    createScrollBars();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmImage::toggleOutline);
    buildMenus();
    createViewActions();
    load();
    toolEnvironment_ = std::make_unique<ImageToolEnvironment>(*this);
    engine_ = new CanvasEngine(*toolEnvironment_, this);
    connect(picImage, &PictureBox::mouseDown, engine_, &CanvasEngine::mouseDown);
    connect(picImage, &PictureBox::mouseMove, engine_, &CanvasEngine::mouseMove);
    connect(picImage, &PictureBox::mouseUp, engine_, &CanvasEngine::mouseUp);
    resize(twipsToPixels(kOuterWidthTwips), twipsToPixels(kOuterHeightTwips));
}

// The pointer engine goes first: a drag it cancels hides overlays of the canvas, which must still
// be there. The boxes that show the document's surfaces go before the document.
frmImage::~frmImage()
{
    delete engine_;
    delete picHolder;
}

frmImage* frmImage::shared()
{
    if (!sharedWindow) {
        sharedWindow = new frmImage();
        sharedWindow->setObjectName("frmImageShared");
    }
    return sharedWindow;
}

bool frmImage::sharedExists()
{
    return !sharedWindow.isNull();
}

void frmImage::closeShared()
{
    // Deletes directly instead of calling close(), so closeEvent does not run and no question
    // about unsaved changes is asked.
    if (sharedWindow) delete sharedWindow.data();
}

void frmImage::createCanvas()
{
    picHolder = new QWidget(this);
    picHolder->setObjectName("picHolder");
    picHolder->setAutoFillBackground(true);
    QPalette grey = picHolder->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    picHolder->setPalette(grey);

    picImage = new PictureBox(picHolder, &document_->canvas());
    picImage->setObjectName("picImage");
    picImage->setProperty("Tag", "picImage");
    // A canvas that changes size is placed again, as when the window changes size.
    connect(&picImage->surface(), &DrawingSurface::resized, this, [this] { layoutViewport(); });

    picOrig = new PictureBox(picHolder, &document_->original());
    picOrig->setObjectName("picOrig");
    picTemp = new PictureBox(picHolder, &document_->work());
    picTemp->setObjectName("picTemp");
    picTemp->setScaleMode(PictureBox::ScaleMode::Twips);
    picDelete = new PictureBox(picHolder);
    picDelete->setObjectName("picDelete");
    for (PictureBox* hidden : {picOrig, picTemp, picDelete})
        hidden->hide();
}

void frmImage::createOverlays()
{
    shRect = picImage->addShape("shRect", ShapeKind::Rectangle);
    shRect->setBorderStyle(BorderStyle::Dot);
    shCircle = picImage->addShape("shCircle", ShapeKind::Circle);
    shSquare = picImage->addShape("shSquare", ShapeKind::Square);
    shFr = picImage->addShape("shFr", ShapeKind::Rectangle);
    shFr->setBorderStyle(BorderStyle::Dot);
    shRed = picImage->addShape("shRed", ShapeKind::Square);
    shRed->setBorderColor(rgb24(255, 0, 0));
    shRed->setBorderStyle(BorderStyle::Dot);
    shRed->setFillStyle(ShapeFill::DownwardDiagonal);
    shRed->setFillColor(rgb24(255, 0, 0));
    Shape1 = picImage->addShape("Shape1", ShapeKind::Square);
    Line1 = picImage->addLine("Line1");
    // Shape1 and Line1 stay out of this loop: they are hidden as well, but not set to invert.
    for (OverlayShape* s : {shRect, shCircle, shSquare, shFr, shRed}) {
        s->setInvert(true);
        s->setVisible(false);
    }
    shRect->setTwoTone(true);
    shFr->setTwoTone(true);
    Shape1->setVisible(false);
    Line1->setVisible(false);
}

void frmImage::createScrollBars()
{
    vbarScroller = new OffsetScrollBar(Qt::Vertical, this);
    vbarScroller->setObjectName("vbarScroller");
    vbarScroller->setProperty("Tag", "bar");
    vbarScroller->setFixedWidth(twipsToPixels(kScrollBarTwips));
    hbarScroller = new OffsetScrollBar(Qt::Horizontal, this);
    hbarScroller->setObjectName("hbarScroller");
    hbarScroller->setProperty("Tag", "bar");
    hbarScroller->setFixedHeight(twipsToPixels(kScrollBarTwips));
    connect(vbarScroller, &OffsetScrollBar::offsetChanged, this,
            [this](int top) { picImage->move(picImage->x(), top); });
    connect(hbarScroller, &OffsetScrollBar::offsetChanged, this,
            [this](int left) { picImage->move(left, picImage->y()); });
}

void frmImage::load()
{
    SetFormColors(this);
    for (const QString& key : pointerKeys())
        cursors_.insert(key, pointerCursor(key));
    setCanvasPointer("pencil");
    document_->setFileSize(vars().FileSizeValue, vars().FileSizeUnit);
}

QMdiSubWindow* frmImage::subWindow() const
{
    // Null when the parent is not an MDI frame, as for the shared window, which is created without
    // a parent; callers have to check.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void frmImage::setCanvasPointer(const QString& key)
{
    canvasPointer_ = key;
    picImage->setCustomCursor(cursors_.value(key));
}

void frmImage::setPointer()
{
    const QString own = toolPointer(vars().ToolState.ActiveTool);
    if (canvasPointer_ != "pencil") setCanvasPointer("pencil");
    if (own != "pencil") setCanvasPointer(own);
}

bool frmImage::selectionVisible() const
{
    return shRect->isVisible();
}

void frmImage::activated()
{
    setHorzButtons();
    showViewScale();
}

void frmImage::setHorzButtons()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->updateCommandButtons();
}

void frmImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViewport();
}

void frmImage::layoutViewport()
{
    const QMdiSubWindow* sw = subWindow();
    if ((sw && sw->isMinimized()) || height() == 0) return;
    picHolder->setGeometry(0, 0, qMax(0, width() - vbarScroller->width()),
                           qMax(0, height() - hbarScroller->height()));
    const QPoint place = layoutPlace();
    picImage->move(place);
    hbarScroller->setGeometry(0, height() - hbarScroller->height(),
                              qMax(0, width() - vbarScroller->width()), hbarScroller->height());
    vbarScroller->setGeometry(width() - vbarScroller->width(), 0, vbarScroller->width(),
                              qMax(0, height() - hbarScroller->height()));
    setScrollBars();
    // A centred canvas stays in the middle, even where a bar's new range took its old offset in.
    if (place != QPoint(0, 0)) picImage->move(place);
    barsFollowCanvas();
}

void frmImage::barsFollowCanvas()
{
    // The thumbs show where the canvas was put, so that the next scroll goes on from there
    // rather than from where the bars last were.
    const QSignalBlocker quietH(hbarScroller), quietV(vbarScroller);
    hbarScroller->setOffset(picImage->x());
    vbarScroller->setOffset(picImage->y());
}

QPoint frmImage::layoutPlace() const
{
    const QSize holder = picHolder->size();
    const QSize canvas = picImage->size();
    if (canvas.width() >= holder.width() || canvas.height() >= holder.height()) return {0, 0};
    // Centred; an odd spare pixel goes to the right and bottom.
    return {int(roundHalfEven(holder.width() - canvas.width())) / 2,
            int(roundHalfEven(holder.height() - canvas.height())) / 2};
}

void frmImage::setScrollBars()
{
    const QSize holder = picHolder->size();
    const QSize canvas = picImage->size();
    vbarScroller->setOffsetRange(clamp16(holder.height() - canvas.height()),
                                 clamp16(holder.height()),
                                 clamp16(roundHalfEven(holder.height() / 5.0)));
    hbarScroller->setOffsetRange(clamp16(holder.width() - canvas.width()), clamp16(holder.width()),
                                 clamp16(roundHalfEven(holder.width() / 5.0)));
}

void frmImage::FitToImage()
{
    QMdiSubWindow* sw = subWindow();
    const MainWindowLink* main = MainWindowLink::current();
    if (!sw || !main) return;
    const double tpp = twipsPerPixel();
    // What the frame adds around this widget; the resize at the end adds it back so that the
    // client area gets the wanted size.
    const QSize frame = sw->size() - size();
    // From the document area, the area that holds the image windows: the palette's width added,
    // the toolbar, status bar and bottom panel taken off its height.
    const FrameParts parts = main->frameParts();
    const double maxWidth =
        pixelsToTwips(parts.documentArea.width()) + pixelsToTwips(parts.toolPalette.width());
    const double maxHeight =
        pixelsToTwips(parts.documentArea.height()) - pixelsToTwips(parts.commandToolbar.height()) -
        pixelsToTwips(parts.statusBarHeight) - pixelsToTwips(parts.colorPanelHeight);
    vars().MaxClientWidth = float(maxWidth);
    vars().MaxClientHeight = float(maxHeight);
    const double needWidth = (picImage->width() + vbarScroller->width()) * tpp;
    const double needHeight = (picImage->height() + hbarScroller->height()) * tpp;
    // Reaching the limit in one direction, even exactly, maximizes the window.
    if (needWidth >= maxWidth || needHeight >= maxHeight) {
        sw->showMaximized();
        return;
    }
    // A minimized or maximized window keeps its size and state.
    if (sw->isMinimized() || sw->isMaximized()) return;
    sw->resize(picImage->width() + vbarScroller->width() + frame.width(),
               picImage->height() + hbarScroller->height() + frame.height());
}

void frmImage::keepSmallestFrame(QMdiSubWindow* frame)
{
    // The frame's own hint holds the title bar's icon and buttons side by side; the client
    // keeps a few canvas pixels beside the scroll bars.
    const QMargins m = frame->contentsMargins();
    const int clientWidth = vbarScroller->width() + kFewCanvasPixels + m.left() + m.right();
    const int clientHeight = hbarScroller->height() + kFewCanvasPixels + m.top() + m.bottom();
    frame->setMinimumSize(qMax(frame->minimumSizeHint().width(), clientWidth), clientHeight);
}

void frmImage::closeEvent(QCloseEvent* event)
{
    if (isDirty()) {
        const MsgAnswer answer = MsgBox("Do you wish to save changes to: " + caption(),
                                        MsgButtons::YesNoCancel, MsgIcon::Question);
        // A window never closes with changes the user neither saved nor discarded.
        if (answer == MsgAnswer::Cancel || (answer == MsgAnswer::Yes && !saveBeforeClose())) {
            event->ignore();
            return;
        }
    }
    // The history goes only with a window that really closes.
    if (undoCount() > 0) DeleteCollections();
    giveUpSelectionFlags();
    event->accept();
}

void frmImage::mnuExit()
{
    QPointer<QMdiSubWindow> sw = subWindow();
    // A refused close ends the exit here. After a successful one this window may already be due
    // for deletion, so the next line uses none of its members.
    if (sw && !sw->close()) return;
    if (MainWindowLink* main = MainWindowLink::current()) main->mnuExit();
}

void frmImage::toggleOutline()
{
    // Swaps between two patterns on each call; a style other than Dot goes back to Dot.
    shRect->setBorderStyle(shRect->borderStyle() == BorderStyle::Dot ? BorderStyle::DashDot
                                                                     : BorderStyle::Dot);
}

} // namespace morvane
