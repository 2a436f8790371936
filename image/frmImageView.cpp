// The image window's view scale: the zoom keys and Ctrl with the wheel, keeping the picture point
// under the pointer in place, and the scale's panel in the status bar.

#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QAction>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cmath>

namespace morvane
{

namespace
{

QAction* viewAction(frmImage* owner, const char* name, QList<QKeySequence> keys)
{
    auto* a = new QAction(owner);
    a->setObjectName(name);
    a->setShortcuts(keys);
    // Each image window answers its own keys while it or its canvas has the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(a);
    return a;
}

} // namespace

void frmImage::createViewActions()
{
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | Qt::Key(key)); };
    connect(viewAction(this, "actZoomIn", {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus)}),
            &QAction::triggered, this, &frmImage::zoomIn);
    connect(viewAction(this, "actZoomOut", {ctrl(Qt::Key_Minus)}), &QAction::triggered, this,
            &frmImage::zoomOut);
    connect(viewAction(this, "actZoomFit", {ctrl(Qt::Key_0)}), &QAction::triggered, this,
            &frmImage::zoomFit);
    connect(viewAction(this, "actZoomActual", {ctrl(Qt::Key_1)}), &QAction::triggered, this,
            &frmImage::zoomActual);
    connect(viewAction(this, "actGrid", {ctrl(Qt::Key_G)}), &QAction::triggered, this,
            &frmImage::toggleGrid);
    // The keys need the focus inside this window: it takes it when its frame is activated, and
    // its canvas when clicked.
    setFocusPolicy(Qt::StrongFocus);
    picImage->setFocusPolicy(Qt::ClickFocus);
    picImage->installEventFilter(this);
    // A scale the canvas had to take down (the picture grew) lays the view out again too.
    connect(picImage, &PictureBox::viewScaleChanged, this, [this] {
        layoutViewport();
        showViewScale();
    });
}

ViewScale frmImage::viewScale() const
{
    return picImage->viewScale();
}

void frmImage::setViewScale(const ViewScale& scale)
{
    zoomAbout(scale, QPoint(picHolder->width() / 2, picHolder->height() / 2), false);
}

void frmImage::setViewScale(const ViewScale& scale, QPoint anchor)
{
    zoomAbout(scale, anchor, true);
}

void frmImage::zoomAbout(const ViewScale& scale, QPoint anchor, bool underPointer)
{
    const ViewScale before = picImage->viewScale();
    const QPoint canvasAt = picImage->pos();
    const double x = (anchor.x() - canvasAt.x()) / before.factor();
    const double y = (anchor.y() - canvasAt.y()) / before.factor();
    picImage->setViewScale(scale);
    const ViewScale now = picImage->viewScale();
    if (now == before) return;
    placeCanvas(QPoint(anchor.x() - int(std::lround(x * now.factor())),
                       anchor.y() - int(std::lround(y * now.factor()))),
                underPointer);
}

namespace
{

// The canvas's place along one side nearest to offset that keeps a canvas larger than the view
// filling it, and a smaller one wholly inside it (or in the middle); its bar takes the place as
// its offset.
int placeAlong(OffsetScrollBar* bar, int holder, int canvas, int offset, bool middle)
{
    const int at = middle && canvas < holder
                       ? (holder - canvas) / 2
                       : qBound(qMin(0, holder - canvas), offset, qMax(0, holder - canvas));
    bar->setOffset(at);
    return at;
}

} // namespace

void frmImage::placeCanvas(QPoint offset, bool underPointer)
{
    const QSize holder = picHolder->size();
    const QSize canvas = picImage->size();
    // Smaller than the view both ways, the canvas sits in the middle as the layout puts it:
    // there the bars, taken down to their new ranges after the layout, may have moved it back
    // to the start.
    if (canvas.width() < holder.width() && canvas.height() < holder.height()) {
        picImage->move(layoutPlace());
        return;
    }
    // Otherwise the anchored point stays where it was as far as the canvas can go.
    picImage->move(
        placeAlong(hbarScroller, holder.width(), canvas.width(), offset.x(), !underPointer),
        placeAlong(vbarScroller, holder.height(), canvas.height(), offset.y(), !underPointer));
}

void frmImage::zoomIn()
{
    setViewScale(viewScale().stepIn(picImage->surface().size()));
}

void frmImage::zoomOut()
{
    setViewScale(viewScale().stepOut(picImage->surface().size()));
}

void frmImage::zoomFit()
{
    setViewScale(ViewScale::fit(picImage->surface().size(), picHolder->size()));
}

void frmImage::zoomActual()
{
    setViewScale(ViewScale());
}

void frmImage::toggleGrid()
{
    picImage->setGridShown(!picImage->gridShown());
}

void frmImage::wheelEvent(QWheelEvent* event)
{
    if (scrollViewByWheel(event, hbarScroller, vbarScroller)) return;
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint anchor = picHolder->mapFrom(this, event->position().toPoint());
    const QSize picture = picImage->surface().size();
    setViewScale(delta > 0 ? viewScale().stepIn(picture) : viewScale().stepOut(picture), anchor);
    event->accept();
}

void frmImage::keyPressEvent(QKeyEvent* event)
{
    if (!scrollViewByKey(event, vbarScroller)) QWidget::keyPressEvent(event);
}

void frmImage::showViewScale()
{
    MainWindowLink* main = MainWindowLink::current();
    if (main && main->activeImage() == this) main->showViewScale(viewScale().percentText());
}

} // namespace morvane
