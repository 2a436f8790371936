#include "tools/ShapeTools.h"

#include "base/Rounding.h"
#include "common/WaitUntilDone.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/ShapeDrawing.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

namespace
{

QPointF startOf(const PointerState& p)
{
    return QPointF(p.StartX, p.StartY);
}

QPoint whole(QPointF p)
{
    return QPoint(int(roundHalfEven(p.x())), int(roundHalfEven(p.y())));
}

// The draw width as a whole number the figures can take.
int drawWidthOf(const PaintSettings& settings)
{
    const double w = roundHalfEven(settings.drawWidth);
    return int(qBound(-32768.0, w, 32767.0));
}

} // namespace

bool* LineTool::dragFlag(ToolStateRecord& ts) const
{
    return &ts.LineDown;
}

void LineTool::press(int, int x, int y)
{
    PointerState& p = ctx.pointer;
    p.StartX = x;
    p.StartY = y;
    ctx.window.Line1->setBorderColor(p.DrawColor);
    ctx.window.Line1->setBorderWidth(drawWidthOf(ctx.settings));
}

void LineTool::move(int x, int y)
{
    ctx.window.Line1->setVisible(true);
    ctx.window.Line1->setPoints(whole(startOf(ctx.pointer)), whole(QPointF(x, y)));
}

void LineTool::release(int x, int y)
{
    frmImage& window = ctx.window;
    window.setDirty();
    window.Line1->setVisible(false);
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setDrawWidth(drawWidthOf(ctx.settings));
    const QPoint from = whole(startOf(ctx.pointer)), to = whole(QPointF(x, y));
    canvas.Line(from.x(), from.y(), to.x(), to.y(), ctx.pointer.DrawColor);
    window.UpdateUndo();
}

void LineTool::cancel()
{
    ctx.window.Line1->setVisible(false);
}

bool* ShapeTool::dragFlag(ToolStateRecord& ts) const
{
    switch (kind_) {
    case Kind::Rect:
        return &ts.RectDown;
    case Kind::RectEmpty:
        return &ts.RectEmptyDown;
    case Kind::Circle:
        return &ts.CircleDown;
    case Kind::CircleEmpty:
        return &ts.CircleEmptyDown;
    }
    return nullptr;
}

void ShapeTool::press(int, int x, int y)
{
    PointerState& p = ctx.pointer;
    p.StartX = x;
    p.StartY = y;
    // A release before any move then draws the ellipse of an empty band: a dot at the press
    // point, not the band a previous drag left behind.
    ctx.window.Shape1->setRect(QRect(whole(QPointF(x, y)), QSize(0, 0)));
}

void ShapeTool::move(int x, int y)
{
    const QPointF start = startOf(ctx.pointer);
    const Rgb24 color = ctx.pointer.DrawColor;
    OverlayShape* band = ctx.window.Shape1;
    band->setRect(rectangle() ? rectangleBand(start, QPointF(x, y))
                              : ellipseBand(start, QPointF(x, y)));
    band->setKind(rectangle() ? ShapeKind::Rectangle : ShapeKind::Oval);
    band->setFillStyle(filled() ? ShapeFill::Solid : ShapeFill::Transparent);
    band->setBorderWidth(drawWidthOf(ctx.settings));
    band->setBorderColor(color);
    band->setFillColor(color);
    band->setVisible(true);
}

void ShapeTool::release(int x, int y)
{
    frmImage& window = ctx.window;
    window.setDirty();
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setDrawWidth(drawWidthOf(ctx.settings));
    // Lets the rubber band's last repaint through; pointer input waits until the figure is down.
    if (!letEventsRun(&window, LetRun::NoUserInput)) return;
    const QPointF start = startOf(ctx.pointer);
    const Rgb24 color = ctx.pointer.DrawColor;
    if (rectangle())
        drawBoxFigure(canvas, start, QPointF(x, y), color, filled());
    else
        drawEllipseFigure(canvas, start, window.Shape1->rect().size(), color, filled());
    window.Shape1->setVisible(false);
    window.UpdateUndo();
}

void ShapeTool::cancel()
{
    ctx.window.Shape1->setVisible(false);
}

} // namespace morvane
