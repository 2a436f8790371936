// The image window's rectangle selection: the marching frame, Select All and Select None, Cancel
// Select, the pop-up menu, and the buffer that painting inside a shown frame goes through.

#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/Overlays.h"
#include "tools/ToolStateRecord.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>

namespace morvane
{

void frmImage::showSelectionFrame(const QRect& frame)
{
    shRect->setRect(frame);
    shRect->setVisible(true);
    // Started once: restarting on every move of a drag would keep it from ever ticking.
    if (!Timer1->isActive()) Timer1->start();
}

void frmImage::hideSelectionFrame()
{
    shRect->setVisible(false);
    Timer1->stop();
}

QRect frmImage::selectionFrame() const
{
    return shRect->rect();
}

void frmImage::redrawFloating()
{
    FloatingPicture& paste = floating();
    if (shRect->isVisible() && !paste.drawn().isEmpty())
        paste.drawAt(picImage->surface(), paste.drawn().topLeft());
}

void frmImage::takeClipFromCanvas()
{
    picClip.set(picImage->surface().picture(), shRect->rect());
}

bool frmImage::floatSelection() const
{
    return mnuFloat && mnuFloat->isChecked();
}

void frmImage::FileSelectAll()
{
    const DrawingSurface& canvas = picImage->surface();
    showSelectionFrame(QRect(0, 0, canvas.width(), canvas.height()));
    takeClipFromCanvas();
    toolState().SelectionActive = true;
    setHorzButtons();
}

void frmImage::FileSelectNone()
{
    hideSelectionFrame();
    toolState().SelectionActive = false;
    // The active tool goes too, and no palette button stays pressed.
    if (MainWindowLink* main = MainWindowLink::current()) main->dropActiveTool();
    setCanvasPointer("pencil");
}

void frmImage::mnuPopCancelSelect()
{
    toolState().SelectionActive = false;
    hideSelectionFrame();
    setCanvasPointer("pencil");
    setHorzButtons();
}

// The flags describe the active window's frame; another window's frame keeps them when this one
// was not the active window.
void frmImage::giveUpSelectionFlags()
{
    if (!selectionVisible()) return;
    if (MainWindowLink* main = MainWindowLink::current(); main && main->activeImage() != this)
        for (const frmImage* other : main->imageWindows())
            if (other != this && other->selectionVisible()) return;
    ToolStateRecord& ts = toolState();
    ts.SelectionActive = false;
    ts.PasteFloating = false;
}

void frmImage::showSelectionMenu(const QPoint& globalPos)
{
    mnuPopup->exec(globalPos);
}

bool frmImage::setupSelect()
{
    const QRect frame = shRect->rect();
    // The buffer starts from what the canvas shows inside the frame: a clip area taken before
    // an undo or an effect would put back pixels the user has since changed.
    DrawingSurface& canvas = picImage->surface();
    loadSelectionBuffer(picTemp->surface(), clipPicture(canvas.image(), frame), frame.size());
    bufferOrigin_ = frame.topLeft();
    bufferFrame_ = frame;
    placeSelectionBuffer();
    picTemp->show();
    picTemp->raise();
    shFr->setVisible(true);
    // Repaints only: a release let through here would end the stroke before its press painted.
    return letEventsRun(this, LetRun::NoUserInput);
}

void frmImage::placeSelectionBuffer()
{
    const ViewScale view = picImage->viewScale();
    picTemp->setViewScale(view);
    const QPoint at(view.viewEdge(bufferOrigin_.x()), view.viewEdge(bufferOrigin_.y()));
    picTemp->move(picImage->pos() + at);
    // The outline goes round the buffer. Zoomed out, the picture pixel just past the frame is
    // often shown by the buffer's own first or last view pixel: the outline then takes the
    // picture pixels the view pixels just outside the buffer show.
    if (!view.zoomsOut()) {
        shFr->setRect(bufferFrame_.adjusted(-1, -1, 1, 1));
        return;
    }
    const QPoint end = at + QPoint(picTemp->width(), picTemp->height());
    shFr->setRect(QRect(QPoint(view.pictureOf(at.x() - 1), view.pictureOf(at.y() - 1)),
                        QPoint(view.pictureOf(end.x() + 1) - 1, view.pictureOf(end.y() + 1) - 1)));
}

// A zoom or an edge scroll during a stroke inside the frame moves and scales the canvas under
// the buffer; the buffer follows, or it would show the stroke somewhere else.
bool frmImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picImage && picTemp->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeSelectionBuffer();
    return QWidget::eventFilter(watched, event);
}

void frmImage::finishSelect()
{
    DrawingSurface& buffer = picTemp->surface();
    storeSelectionBuffer(buffer, picImage->surface(), bufferOrigin_);
    picTemp->hide();
    buffer.adoptImage(QImage()); // the selection's pixels need not stay in memory twice
    takeClipFromCanvas();
    shFr->setVisible(false);
}

} // namespace morvane
