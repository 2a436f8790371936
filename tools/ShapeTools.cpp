#include "tools/ShapeTools.h"

#include "app/Variables.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/ShapeDrawing.h"

#include <QCoreApplication>
#include <QPointer>

namespace morvane
{

namespace
{

enum class Shape { Rect, RectEmpty, Circle, CircleEmpty, None };

Shape shapeInProgress()
{
    const ToolStateRecord& t = vars().ToolState;
    if (t.RectDown) return Shape::Rect;
    if (t.RectEmptyDown) return Shape::RectEmpty;
    if (t.CircleDown) return Shape::Circle;
    if (t.CircleEmptyDown) return Shape::CircleEmpty;
    return Shape::None;
}

PointerState& pointer(frmImage& window)
{
    return window.engine()->state();
}

QPointF startOf(frmImage& window)
{
    const PointerState& p = pointer(window);
    return QPointF(p.StartX, p.StartY);
}

QPoint whole(QPointF p)
{
    return QPoint(int(roundHalfEven(p.x())), int(roundHalfEven(p.y())));
}

} // namespace

int drawWidthSetting()
{
    const double w = roundHalfEven(PaintSettings::current().drawWidth);
    return int(qBound(-32768.0, w, 32767.0));
}

bool isShapeTool(const QString& tool)
{
    return tool == "rect" || tool == "rectempty" || tool == "circle" || tool == "circleempty";
}

void linePress(frmImage& window, double x, double y)
{
    PointerState& p = pointer(window);
    vars().ToolState.LineDown = true;
    p.StartX = x;
    p.StartY = y;
    window.Line1->setBorderColor(p.DrawColor);
    window.Line1->setBorderWidth(drawWidthSetting());
}

void lineMove(frmImage& window, double x, double y)
{
    window.Line1->setVisible(true);
    window.Line1->setPoints(whole(startOf(window)), whole(QPointF(x, y)));
}

void lineRelease(frmImage& window, double x, double y)
{
    vars().ToolState.LineDown = false;
    window.setDirty();
    window.Line1->setVisible(false);
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setDrawWidth(drawWidthSetting());
    const QPoint from = whole(startOf(window)), to = whole(QPointF(x, y));
    canvas.Line(from.x(), from.y(), to.x(), to.y(), pointer(window).DrawColor);
    window.UpdateUndo();
}

void shapePress(frmImage& window, const QString& tool, double x, double y)
{
    ToolStateRecord& t = vars().ToolState;
    if (tool == "rect")
        t.RectDown = true;
    else if (tool == "rectempty")
        t.RectEmptyDown = true;
    else if (tool == "circle")
        t.CircleDown = true;
    else if (tool == "circleempty")
        t.CircleEmptyDown = true;
    else
        return;
    PointerState& p = pointer(window);
    p.StartX = x;
    p.StartY = y;
    // A release before any move then draws the ellipse of an empty band: a dot at the press
    // point, not the band a previous drag left behind.
    window.Shape1->setRect(QRect(whole(QPointF(x, y)), QSize(0, 0)));
}

void shapeMove(frmImage& window, double x, double y)
{
    const Shape shape = shapeInProgress();
    if (shape == Shape::None) return;
    const QPointF start = startOf(window);
    const Rgb24 color = pointer(window).DrawColor;
    OverlayShape* band = window.Shape1;
    const bool rectangle = shape == Shape::Rect || shape == Shape::RectEmpty;
    band->setRect(rectangle ? rectangleBand(start, QPointF(x, y))
                            : ellipseBand(start, QPointF(x, y)));
    band->setKind(rectangle ? ShapeKind::Rectangle : ShapeKind::Oval);
    band->setFillStyle(shape == Shape::Rect || shape == Shape::Circle ? ShapeFill::Solid
                                                                      : ShapeFill::Transparent);
    band->setBorderWidth(drawWidthSetting());
    band->setBorderColor(color);
    band->setFillColor(color);
    band->setVisible(true);
}

void shapeRelease(frmImage& window, double x, double y)
{
    const Shape shape = shapeInProgress();
    if (shape == Shape::None) return;
    QPointer<frmImage> alive(&window);
    window.setDirty();
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setDrawWidth(drawWidthSetting());
    // Lets the rubber band's last repaint through; pointer input waits until the figure is down.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!alive) return;
    const QPointF start = startOf(window);
    const Rgb24 color = pointer(window).DrawColor;
    switch (shape) {
    case Shape::Rect:
    case Shape::RectEmpty:
        drawBoxFigure(canvas, start, QPointF(x, y), color, shape == Shape::Rect);
        break;
    case Shape::Circle:
    case Shape::CircleEmpty:
        drawEllipseFigure(canvas, start, window.Shape1->rect().size(), color,
                          shape == Shape::Circle);
        break;
    case Shape::None:
        break;
    }
    window.Shape1->setVisible(false);
    ToolStateRecord& t = vars().ToolState;
    t.RectDown = t.RectEmptyDown = t.CircleDown = t.CircleEmptyDown = false;
    window.UpdateUndo();
}

} // namespace morvane
