/*
 * Builds the shapes and fills that the artwork is painted with. The path helpers return plain
 * QPainterPath values, which callers combine and then pass to fillOutlined with a flat colour or a
 * sheen. Coordinates are the painter's logical units, so one shape serves any scale.
 */
#pragma once
// Drawing helpers and the colour set shared by the icon and pointer artwork (internal to Artwork).

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace morvane::art
{

// One palette for every picture, so the toolbar reads as a set.
inline const QColor kInk{0x26, 0x30, 0x3c};
inline const QColor kPaper{0xfb, 0xfc, 0xfd};
inline const QColor kPaperShade{0xd9, 0xe0, 0xe8};
inline const QColor kPaperLine{0x9a, 0xa8, 0xb8};
inline const QColor kBlue{0x3b, 0x82, 0xd6};
inline const QColor kBlueLight{0xb4, 0xd4, 0xf6};
inline const QColor kBlueDark{0x21, 0x57, 0x9c};
inline const QColor kYellow{0xf6, 0xc8, 0x4a};
inline const QColor kYellowDark{0xb8, 0x86, 0x14};
inline const QColor kRed{0xe0, 0x4a, 0x3e};
inline const QColor kRedDark{0x9c, 0x26, 0x1d};
inline const QColor kGreen{0x44, 0xa8, 0x5c};
inline const QColor kGreenDark{0x22, 0x6e, 0x36};
inline const QColor kMetal{0xb8, 0xc2, 0xcc};
inline const QColor kMetalDark{0x5d, 0x69, 0x76};
inline const QColor kWood{0xd0, 0x93, 0x55};
inline const QColor kWoodDark{0x86, 0x55, 0x24};
inline const QColor kPink{0xf4, 0xa3, 0xb6};
inline const QColor kPinkDark{0xb0, 0x4e, 0x68};

// A soft top-to-bottom sheen over a flat colour.
inline QBrush sheen(const QColor& base, qreal top, qreal bottom)
{
    // Both ends have x = 0, so the gradient is purely vertical. top and bottom are in the same
    // coordinates as the shape, not relative to it; beyond them the end colours simply continue.
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, base.lighter(118));
    g.setColorAt(1, base.darker(104));
    return g;
}

inline void fillOutlined(QPainter& p, const QPainterPath& path, const QBrush& fill,
                         const QColor& line, qreal width = 1.0)
{
    // The line is centred on the path, which is why shapes sit on half units: an edge at 2.5 with
    // width 1 fills exactly 2 to 3. The pen and brush stay set on return, so later direct drawing
    // must choose its own.
    p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

inline QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h, qreal radius = 0)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        path.addRect(QRectF(x, y, w, h));
    return path;
}

inline QPainterPath ellipsePath(qreal cx, qreal cy, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

inline QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Closing the path gives the first corner a proper join instead of two line ends.
    path.closeSubpath();
    return path;
}

// The outline of a thick stroke, so it can be filled and given its own subtle edge.
inline QPainterPath strokeOf(const QPainterPath& path, qreal width,
                             Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A raw stroke outline can overlap itself at joins and crossings; simplified merges it, so no
    // inner lines appear when the result is outlined.
    return stroker.createStroke(path).simplified();
}

inline QPainterPath linePath(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// A four-pointed sparkle.
inline QPainterPath sparklePath(qreal cx, qreal cy, qreal r)
{
    // The inner corners lie on the diagonals, 0.28 r from the centre in x and y: for r = 5.5 that
    // is 1.54, which makes the points slim.
    const qreal k = r * 0.28;
    return polygonPath({{cx, cy - r},
                        {cx + k, cy - k},
                        {cx + r, cy},
                        {cx + k, cy + k},
                        {cx, cy + r},
                        {cx - k, cy + k},
                        {cx - r, cy},
                        {cx - k, cy - k}});
}

} // namespace morvane::art
