#pragma once
// The pixel side of the line, rectangle, ellipse and fill tools: rubber band geometry and the
// figures drawn on release, as plain functions over a DrawingSurface.

#include "base/Color.h"

#include <QPointF>
#include <QRect>

namespace morvane
{

class DrawingSurface;

// Rubber band of the rectangle tools: the box spanned by the press point and the pointer.
QRect rectangleBand(QPointF start, QPointF pointer);
// Rubber band of the ellipse tools: centred on the press point, reaching the pointer's column
// and row on both sides (twice the distance wide and high).
QRect ellipseBand(QPointF start, QPointF pointer);

// A box with corners start and end, filled in the border colour or outlined, in the surface's
// draw width.
void drawBoxFigure(DrawingSurface& surface, QPointF start, QPointF end, Rgb24 color, bool filled);

// The ellipse of a rubber band of size band, centred on centre, in the surface's draw width;
// filled in the border colour when asked. The surface's fill style is transparent afterwards.
// A band with no width or no height gives the degenerate ellipse: a line, or a dot of the draw
// width when both are zero.
void drawEllipseFigure(DrawingSurface& surface, QPointF centre, QSize band, Rgb24 color,
                       bool filled);

// The fill tool at a point: the connected area of the pressed pixel's exact colour becomes
// fill. The point is rounded to whole pixels, halves to even. Returns the pixels changed.
int floodFillAt(DrawingSurface& surface, double x, double y, Rgb24 fill);

} // namespace morvane
