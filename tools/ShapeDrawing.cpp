/*
 * Turns drag points into rubber band rectangles and draws the boxes, ellipses and fills on a
 * surface. Coordinates that must be whole go through one rounding helper. The ellipse and the fill
 * set the surface's fill style for themselves and leave it transparent, so that later outlines are
 * not filled.
 */
#include "tools/ShapeDrawing.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"

#include <cmath>

namespace morvane
{

namespace
{

int whole(double v)
{
    // The limits come before the cast because converting a double beyond the range of int is
    // undefined.
    return int(qBound(-1e9, double(roundHalfEven(v)), 1e9));
}

} // namespace

QRect rectangleBand(QPointF start, QPointF pointer)
{
    const double left = pointer.x() > start.x() ? start.x() : pointer.x();
    const double top = pointer.y() > start.y() ? start.y() : pointer.y();
    return QRect(whole(left), whole(top), whole(std::abs(pointer.x() - start.x())),
                 whole(std::abs(pointer.y() - start.y())));
}

QRect ellipseBand(QPointF start, QPointF pointer)
{
    // Twice the distance, so a press at 50 with the pointer at 80 gives a width of 60, from 20 to
    // 80.
    const double width = std::abs(2 * pointer.x() - 2 * start.x());
    const double height = std::abs(2 * pointer.y() - 2 * start.y());
    return QRect(whole(start.x() - width / 2), whole(start.y() - height / 2), whole(width),
                 whole(height));
}

void drawBoxFigure(DrawingSurface& surface, QPointF start, QPointF end, Rgb24 color, bool filled)
{
    surface.Line(whole(start.x()), whole(start.y()), whole(end.x()), whole(end.y()), color,
                 filled ? LineMode::BoxFilled : LineMode::Box);
}

void drawEllipseFigure(DrawingSurface& surface, QPointF centre, QSize band, Rgb24 color,
                       bool filled)
{
    const double w = std::abs(band.width()), h = std::abs(band.height());
    if (w == 0 || h == 0) {
        // Height over width has no value here; an ellipse this flat is its own axis.
        surface.Line(whole(centre.x() - w / 2), whole(centre.y() - h / 2),
                     whole(centre.x() + w / 2), whole(centre.y() + h / 2), color);
    } else {
        surface.setFillStyle(filled ? FillStyle::Solid : FillStyle::Transparent);
        surface.setFillColor(color);
        // The radius belongs to the longer side: a band 40 wide and 20 high gives radius 20 and
        // aspect 0.5.
        surface.Circle(centre.x(), centre.y(), std::max(w, h) / 2, color, h / w);
    }
    surface.setFillStyle(FillStyle::Transparent);
}

int floodFillAt(DrawingSurface& surface, double x, double y, Rgb24 fill)
{
    surface.setFillStyle(FillStyle::Solid);
    surface.setFillColor(fill);
    const int px = whole(x), py = whole(y);
    const Rgb24 pressed = surface.Point(px, py);
    // kNoColor leaves no colour to match, so nothing is filled and the count is 0; the fill style
    // is reset either way.
    const int changed = pressed == kNoColor ? 0 : surface.floodFillSurface(px, py, pressed, fill);
    surface.setFillStyle(FillStyle::Transparent);
    return changed;
}

} // namespace morvane
