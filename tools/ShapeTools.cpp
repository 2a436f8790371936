/*
 * Runs the drags of the line and shape tools: the press notes the start point, moves change only
 * an overlay, and the release paints on the canvas and then records the history step. Start point
 * and colour are kept in the shared pointer state, so move and release depend on an earlier press.
 * Lines and boxes end at the release point, but an ellipse takes its size from the overlay.
 * Cancelling just hides the overlay.
 */
#include "tools/ShapeTools.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"
#include "tools/Overlays.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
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
    // Rounding comes first, halves to even: 2.5 gives 2 and 3.5 gives 4. A width of 40000 is then
    // cut to 32767.
    const double w = roundHalfEven(settings.drawWidth);
    return int(qBound(-32768.0, w, 32767.0));
}

} // namespace

void LineTool::press(int, int x, int y)
{
    PointerState& p = ctx.pointer;
    p.StartX = x;
    p.StartY = y;
    // The band keeps this colour and width for the whole drag, while the release reads the width
    // again, so a change made in between shows only in the drawn line.
    ctx.env.Line1().setBorderColor(p.DrawColor);
    ctx.env.Line1().setBorderWidth(drawWidthOf(ctx.settings));
}

void LineTool::move(int x, int y)
{
    // Shown from the first move on; a plain click shows no band, yet its release still draws a
    // line from the point to itself.
    ctx.env.Line1().setVisible(true);
    ctx.env.Line1().setPoints(whole(startOf(ctx.pointer)), whole(QPointF(x, y)));
}

void LineTool::release(int x, int y)
{
    ToolEnvironment& env = ctx.env;
    env.setDirty();
    env.Line1().setVisible(false);
    DrawingSurface& canvas = env.canvas();
    canvas.setDrawWidth(drawWidthOf(ctx.settings));
    const QPoint from = whole(startOf(ctx.pointer)), to = whole(QPointF(x, y));
    canvas.Line(from.x(), from.y(), to.x(), to.y(), ctx.pointer.DrawColor);
    env.UpdateUndo();
}

void LineTool::cancel()
{
    ctx.env.Line1().setVisible(false);
}

void ShapeTool::press(int, int x, int y)
{
    PointerState& p = ctx.pointer;
    p.StartX = x;
    p.StartY = y;
    // A release before any move then draws the ellipse of an empty band: a dot at the press
    // point, not the band a previous drag left behind.
    ctx.env.Shape1().setRect(QRect(whole(QPointF(x, y)), QSize(0, 0)));
}

void ShapeTool::move(int x, int y)
{
    const QPointF start = startOf(ctx.pointer);
    const Rgb24 color = ctx.pointer.DrawColor;
    OverlayShape& band = ctx.env.Shape1();
    band.setRect(rectangle() ? rectangleBand(start, QPointF(x, y))
                             : ellipseBand(start, QPointF(x, y)));
    band.setKind(rectangle() ? ShapeKind::Rectangle : ShapeKind::Oval);
    band.setFillStyle(filled() ? ShapeFill::Solid : ShapeFill::Transparent);
    band.setBorderWidth(drawWidthOf(ctx.settings));
    band.setBorderColor(color);
    band.setFillColor(color);
    band.setVisible(true);
}

void ShapeTool::release(int x, int y)
{
    ToolEnvironment& env = ctx.env;
    env.setDirty();
    DrawingSurface& canvas = env.canvas();
    canvas.setDrawWidth(drawWidthOf(ctx.settings));
    // Lets the rubber band's last repaint through; pointer input waits until the figure is down.
    if (!env.letEventsRun(ToolEnvironment::Events::NoUserInput)) return;
    const QPointF start = startOf(ctx.pointer);
    const Rgb24 color = ctx.pointer.DrawColor;
    // With a press at (50, 50) and the last move to (80, 60), the band is 60 by 20 and the ellipse
    // gets that size around the press point, whatever x and y the release brings.
    if (rectangle())
        drawBoxFigure(canvas, start, QPointF(x, y), color, filled());
    else
        drawEllipseFigure(canvas, start, env.Shape1().rect().size(), color, filled());
    env.Shape1().setVisible(false);
    env.UpdateUndo();
}

void ShapeTool::cancel()
{
    ctx.env.Shape1().setVisible(false);
}

} // namespace morvane
