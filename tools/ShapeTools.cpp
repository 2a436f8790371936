#include "tools/ShapeTools.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Variables.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "tools/ShapeDrawing.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace morvane
{

namespace
{

// Held as a child of the window so it lives and dies with it.
class ShapeDragHolder : public QObject
{
public:
    using QObject::QObject;
    ShapeDrag drag;
};

const QString kHolderName = QStringLiteral("shapeDrag");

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

} // namespace

Rgb24 pressColor(int button)
{
    const Form1* main = Form1::instance();
    if (!main) return 0;
    return button == 1 ? main->Picture1->mseFore->backColor()
                       : main->Picture1->mseBack->backColor();
}

int drawWidthSetting()
{
    const Form1* main = Form1::instance();
    if (!main) return 1;
    const double w = roundHalfEven(leadingNumber(main->Picture1->txtDrawWidth->text()));
    return int(qBound(-32768.0, w, 32767.0));
}

ShapeDrag& shapeDrag(frmImage& window)
{
    // By name and checked type: the holder has no meta-object of its own to search by.
    auto* holder = dynamic_cast<ShapeDragHolder*>(
        window.findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new ShapeDragHolder(&window);
        holder->setObjectName(kHolderName);
    }
    return holder->drag;
}

bool isShapeTool(const QString& tool)
{
    return tool == "rect" || tool == "rectempty" || tool == "circle" || tool == "circleempty";
}

void linePress(frmImage& window, int button, double x, double y)
{
    ShapeDrag& d = shapeDrag(window);
    d.drawColor = pressColor(button);
    vars().ToolState.LineDown = true;
    d.start = QPointF(x, y);
    window.Line1->setBorderColor(d.drawColor);
    window.Line1->setBorderWidth(drawWidthSetting());
}

void lineMove(frmImage& window, double x, double y)
{
    const ShapeDrag& d = shapeDrag(window);
    window.Line1->setVisible(true);
    window.Line1->setPoints(
        QPoint(int(roundHalfEven(d.start.x())), int(roundHalfEven(d.start.y()))),
        QPoint(int(roundHalfEven(x)), int(roundHalfEven(y))));
}

void lineRelease(frmImage& window, double x, double y)
{
    const ShapeDrag& d = shapeDrag(window);
    vars().ToolState.LineDown = false;
    window.setDirty();
    window.Line1->setVisible(false);
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setDrawWidth(drawWidthSetting());
    canvas.Line(int(roundHalfEven(d.start.x())), int(roundHalfEven(d.start.y())),
                int(roundHalfEven(x)), int(roundHalfEven(y)), d.drawColor);
    window.UpdateUndo();
}

void shapePress(frmImage& window, const QString& tool, int button, double x, double y)
{
    ShapeDrag& d = shapeDrag(window);
    d.drawColor = pressColor(button);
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
    d.start = QPointF(x, y);
    // A release before any move then draws the ellipse of an empty band: a dot at the press
    // point, not the band a previous drag left behind.
    window.Shape1->setRect(QRect(int(roundHalfEven(x)), int(roundHalfEven(y)), 0, 0));
}

void shapeMove(frmImage& window, double x, double y)
{
    const Shape shape = shapeInProgress();
    if (shape == Shape::None) return;
    const ShapeDrag& d = shapeDrag(window);
    OverlayShape* band = window.Shape1;
    const bool rectangle = shape == Shape::Rect || shape == Shape::RectEmpty;
    band->setRect(rectangle ? rectangleBand(d.start, QPointF(x, y))
                            : ellipseBand(d.start, QPointF(x, y)));
    band->setKind(rectangle ? ShapeKind::Rectangle : ShapeKind::Oval);
    band->setFillStyle(shape == Shape::Rect || shape == Shape::Circle ? ShapeFill::Solid
                                                                      : ShapeFill::Transparent);
    band->setBorderWidth(drawWidthSetting());
    band->setBorderColor(d.drawColor);
    band->setFillColor(d.drawColor);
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
    const ShapeDrag& d = shapeDrag(window);
    switch (shape) {
    case Shape::Rect:
    case Shape::RectEmpty:
        drawBoxFigure(canvas, d.start, QPointF(x, y), d.drawColor, shape == Shape::Rect);
        break;
    case Shape::Circle:
    case Shape::CircleEmpty:
        drawEllipseFigure(canvas, d.start, window.Shape1->rect().size(), d.drawColor,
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
