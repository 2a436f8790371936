/*
 * Paints the toolbar icons, palette icons, canvas pointers, swap picture and colour palette in
 * code and hands the keyed ones out by text key. A key is looked up in a constant table that pairs
 * it with a draw function; renderIcon or renderPointer prepares a transparent image and a painter,
 * runs that function and converts the result to a pixmap. Pointers also pass through
 * outlinedWithHalo. The public functions at the end hold function-local static caches, so a
 * picture is painted on its first request and copied from the cache afterwards. The draw functions
 * keep no state of their own.
 */
#include "app/Artwork.h"

#include "app/ArtworkPaint.h"

#include <QHash>
#include <QtMath>

namespace morvane
{

using namespace art;

namespace
{

// Icons are drawn in a 24-unit square; strokes of width 1 sit on half units so the 1x and 2x
// renderings stay crisp.
using DrawFn = void (*)(QPainter&);

// ---- shared motifs ----------------------------------------------------------------------------

void drawPage(QPainter& p, qreal x, qreal y, qreal w, qreal h, bool lines)
{
    const qreal fold = 4;
    QPainterPath page =
        polygonPath({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
    fillOutlined(p, page, kPaper, kPaperLine.darker(130));
    fillOutlined(p, polygonPath({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}}),
                 kPaperShade, kPaperLine.darker(130));
    if (!lines) return;
    p.setPen(QPen(kPaperLine, 1));
    // Text lines start 3 units below the fold and stop 1.5 short of the bottom edge. The first
    // page of iconCopy, with y = 2.5 and h = 14, gets lines at 9.5, 12 and 14.5; the next, 17, is
    // past the limit of 15.
    for (qreal ly = y + fold + 3; ly < y + h - 1.5; ly += 2.5)
        p.drawLine(QPointF(x + 2.5, ly), QPointF(x + w - 2.5, ly));
}

void drawFolder(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    const QPainterPath back = polygonPath(
        {{x, y}, {x + 6, y}, {x + 8, y + 2}, {x + w, y + 2}, {x + w, y + h}, {x, y + h}});
    fillOutlined(p, back, sheen(kYellow.darker(112), y, y + h), kYellowDark);
    fillOutlined(p, rectPath(x, y + 4, w, h - 4), sheen(kYellow, y + 4, y + h), kYellowDark);
}

void drawMagnifier(QPainter& p, qreal cx, qreal cy, qreal r, qreal handle)
{
    // d is the x and y distance from the centre to the circle of radius r at 45 degrees, about
    // 2.97 for r = 4.2, so the handle leaves at the lower right. It is painted first, and the
    // metal disc then covers its inner end.
    const qreal d = r * M_SQRT1_2;
    fillOutlined(p, strokeOf(linePath({cx + d, cy + d}, {cx + d + handle, cy + d + handle}), 3.6),
                 kInk.lighter(140), kInk);
    fillOutlined(p, ellipsePath(cx, cy, r + 1.2, r + 1.2), sheen(kMetal, cy - r, cy + r),
                 kMetalDark);
    fillOutlined(p, ellipsePath(cx, cy, r - 0.6, r - 0.6), sheen(kBlueLight, cy - r, cy + r),
                 kMetalDark);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, counted anticlockwise from three o'clock, so this
    // glint runs from 100 to 170 degrees, along the upper left of the glass.
    p.drawArc(QRectF(cx - r + 2, cy - r + 2, 2 * r - 4, 2 * r - 4), 100 * 16, 70 * 16);
}

void drawFloppy(QPainter& p, qreal x, qreal y, qreal s)
{
    // The disk is laid out in seventeenths of its side, so its parts scale together: iconSave
    // passes 17 and gets u = 1, iconSaveAs passes 15 and gets about 0.88. Pen widths do not follow
    // u.
    const qreal u = s / 17.0;
    QPainterPath body = polygonPath(
        {{x, y}, {x + s - 2.5 * u, y}, {x + s, y + 2.5 * u}, {x + s, y + s}, {x, y + s}});
    fillOutlined(p, body, sheen(kBlue, y, y + s), kBlueDark);
    fillOutlined(p, rectPath(x + 4 * u, y, 9 * u, 5.5 * u), sheen(kMetal, y, y + 5.5 * u),
                 kMetalDark);
    p.fillRect(QRectF(x + 10 * u, y + 1 * u, 2 * u, 3.5 * u), kMetalDark);
    fillOutlined(p, rectPath(x + 3 * u, y + 9 * u, 11 * u, 8 * u), kPaper, kBlueDark);
    p.setPen(QPen(kPaperLine, 1));
    p.drawLine(QPointF(x + 5 * u, y + 12 * u), QPointF(x + 12 * u, y + 12 * u));
    p.drawLine(QPointF(x + 5 * u, y + 14.5 * u), QPointF(x + 12 * u, y + 14.5 * u));
}

// A pencil lying along the local y axis with its point at the origin, pointing down.
void drawPencilLocal(QPainter& p, qreal length, qreal width)
{
    // The point is at 0 and the shaft goes up, so the parts have negative y. In iconSaveAs, length
    // 14 and width 4.4 give a cone of 5.94, a metal band from -8.94 to -6.44 and a yellow body
    // from -11 to -8.94. length must exceed cone + 6, or no height is left for the body.
    const qreal w = width / 2;
    const qreal cone = width * 1.35;
    // The pink piece continues beneath the body and the band; the 3 units left uncovered at the
    // far end are the rubber.
    fillOutlined(p, rectPath(-w, -length, width, length - cone - 2.5, 0.8), kPink, kPinkDark);
    fillOutlined(p, rectPath(-w, -cone - 3, width, 2.5), kMetal, kMetalDark);
    QPainterPath body = rectPath(-w, -length + 3, width, length - cone - 6);
    fillOutlined(p, body, sheen(kYellow, 0, 1), kYellowDark);
    fillOutlined(p, polygonPath({{-w, -cone}, {w, -cone}, {0, 0}}), QColor(0xf0, 0xd2, 0xa6),
                 kWoodDark);
    fillOutlined(p, polygonPath({{-w * 0.38, -cone * 0.38}, {w * 0.38, -cone * 0.38}, {0, 0}}),
                 kInk, kInk);
}

// Marching-ants rectangle: white under black dashes, as the canvas selection shows it.
void drawAnts(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(r);
    QPen dash(kInk, 1, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths, here 1, so 2 units of ink alternate with 2 units where the
    // white line beneath shows through.
    dash.setDashPattern({2, 2});
    p.setPen(dash);
    p.drawRect(r);
}

// A thick arrow: curved shaft from `from` through the controls to the head at `tip`.
QPainterPath curvedArrow(QPointF from, QPointF c1, QPointF c2, QPointF end, QPointF tip,
                         qreal headHalf)
{
    QPainterPath shaft(from);
    shaft.cubicTo(c1, c2, end);
    // dir is the unit vector from end to tip. The two points must differ, or the length is zero
    // and there is no direction to divide out.
    const QPointF dir = (tip - end) / qSqrt(QPointF::dotProduct(tip - end, tip - end));
    const QPointF normal(-dir.y(), dir.x());
    // The head's base lies 0.5 behind the end of the shaft, so the shapes overlap and united
    // leaves one outline without a seam. In undoArrow, dir is (-1, 0) and headHalf is 5.5, which
    // puts the base corners at (10.5, 3) and (10.5, 14).
    QPainterPath head = polygonPath(
        {tip, end + normal * headHalf - dir * 0.5, end - normal * headHalf - dir * 0.5});
    return strokeOf(shaft, 3.2, Qt::FlatCap).united(head).simplified();
}

// ---- command toolbar --------------------------------------------------------------------------

void iconNew(QPainter& p)
{
    drawPage(p, 4.5, 2.5, 14, 19, false);
    fillOutlined(p, sparklePath(18, 6, 5.5), kYellow, kYellowDark);
}

void iconOpen(QPainter& p)
{
    const QPainterPath back =
        polygonPath({{2.5, 4.5}, {8.5, 4.5}, {10.5, 6.5}, {19.5, 6.5}, {19.5, 19.5}, {2.5, 19.5}});
    fillOutlined(p, back, sheen(kYellow.darker(112), 4, 20), kYellowDark);
    fillOutlined(p, rectPath(5.5, 8.5, 12, 9), kPaper, kPaperLine.darker(130));
    const QPainterPath front = polygonPath({{2.5, 19.5}, {6.5, 11.5}, {22.5, 11.5}, {18.5, 19.5}});
    fillOutlined(p, front, sheen(kYellow, 11, 20), kYellowDark);
}

void iconSave(QPainter& p)
{
    drawFloppy(p, 3.5, 3.5, 17);
}

void iconSaveAs(QPainter& p)
{
    drawFloppy(p, 1.5, 1.5, 15);
    p.save();
    p.translate(12.8, 21.2);
    p.rotate(45);
    drawPencilLocal(p, 14, 4.4);
    p.restore();
}

void iconBrowse(QPainter& p)
{
    drawFolder(p, 1.5, 3.5, 17, 14);
    drawMagnifier(p, 15, 14, 4.2, 4.2);
}

void iconPrint(QPainter& p)
{
    fillOutlined(p, rectPath(6.5, 2.5, 11, 8), kPaper, kPaperLine.darker(130));
    fillOutlined(p, rectPath(2.5, 8.5, 19, 9, 1.5), sheen(kMetal, 8, 18), kMetalDark);
    fillOutlined(p, rectPath(5.5, 11.5, 13, 1.5), kMetalDark, kMetalDark);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(18.5, 11), 1, 1);
    fillOutlined(p, rectPath(6.5, 14.5, 11, 7), kPaper, kPaperLine.darker(130));
    p.setPen(QPen(kBlue, 1));
    p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
    p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
}

QPainterPath undoArrow()
{
    return curvedArrow({19, 20}, {21, 12}, {16, 8.5}, {10, 8.5}, {2.5, 8.5}, 5.5);
}

void iconUndo(QPainter& p)
{
    fillOutlined(p, undoArrow(), sheen(kBlue, 3, 21), kBlueDark);
}

void iconRedo(QPainter& p)
{
    // The matrix maps x to 24 - x, so the tip moves from 2.5 to 21.5 and redo stays an exact
    // mirror of undo when that arrow is changed.
    const QPainterPath mirrored = QTransform(-1, 0, 0, 1, 24, 0).map(undoArrow());
    fillOutlined(p, mirrored, sheen(kGreen, 3, 21), kGreenDark);
}

void iconCut(QPainter& p)
{
    fillOutlined(p, strokeOf(linePath({9.5, 14.5}, {16, 2.5}), 2.4), sheen(kMetal, 2, 15),
                 kMetalDark);
    fillOutlined(p, strokeOf(linePath({14.5, 14.5}, {8, 2.5}), 2.4), sheen(kMetal, 2, 15),
                 kMetalDark);
    p.setPen(Qt::NoPen);
    p.setBrush(kMetalDark);
    p.drawEllipse(QPointF(12, 9.8), 1, 1);
    for (qreal cx : {7.0, 17.0}) {
        // The inner ellipse is a second subpath. Under the odd-even rule the area inside it counts
        // as outside, so the handle has a real, transparent hole.
        QPainterPath ring = ellipsePath(cx, 17.5, 4.2, 4.2);
        ring.addEllipse(QPointF(cx, 17.5), 2.2, 2.2);
        ring.setFillRule(Qt::OddEvenFill);
        fillOutlined(p, ring, sheen(kRed, 13, 22), kRedDark);
    }
}

void iconCopy(QPainter& p)
{
    drawPage(p, 3.5, 2.5, 11, 14, true);
    drawPage(p, 9.5, 7.5, 11, 14, true);
}

void iconPaste(QPainter& p)
{
    fillOutlined(p, rectPath(3.5, 4.5, 14, 17, 1.5), sheen(kWood, 4, 22), kWoodDark);
    fillOutlined(p, rectPath(7.5, 2.5, 6, 4, 1), sheen(kMetal, 2, 7), kMetalDark);
    drawPage(p, 10.5, 9.5, 10, 12, true);
}

void iconCanvas(QPainter& p)
{
    QPen dash(kMetalDark, 1, Qt::CustomDashLine, Qt::FlatCap);
    dash.setDashPattern({2, 1.5});
    p.setPen(dash);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawRect(QRectF(2.5, 2.5, 19, 19));
    // A small landscape: the picture the canvas grows around.
    p.setPen(Qt::NoPen);
    p.setBrush(sheen(kBlueLight, 2, 14));
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    p.setBrush(kGreen);
    p.drawPath(
        polygonPath({{2.5, 13.5}, {2.5, 10}, {6.5, 7}, {10, 10}, {13.5, 8.5}, {13.5, 13.5}}));
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(10.5, 5.5), 1.6, 1.6);
    p.setPen(QPen(kBlueDark, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    // The arrow leads from the picture's lower right corner to the canvas corner at (21.5, 21.5).
    // The control points lie on that same diagonal, so the curved shaft comes out straight.
    fillOutlined(
        p, curvedArrow({13.5, 13.5}, {14.5, 14.5}, {15.5, 15.5}, {16.5, 16.5}, {21.5, 21.5}, 3.4),
        kBlue, kBlueDark);
}

void iconCrop(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(sheen(kBlueLight, 6, 18));
    p.drawRect(QRectF(7, 7, 10, 10));
    QPainterPath first(QPointF(6.5, 1.5));
    first.lineTo(6.5, 17.5);
    first.lineTo(22.5, 17.5);
    QPainterPath second(QPointF(1.5, 6.5));
    second.lineTo(17.5, 6.5);
    second.lineTo(17.5, 22.5);
    // The two L shapes cross at (6.5, 6.5) and (17.5, 17.5); the dark one is painted last and lies
    // on top at both places.
    fillOutlined(p, strokeOf(second, 2.6, Qt::FlatCap), kMetal, kMetalDark);
    fillOutlined(p, strokeOf(first, 2.6, Qt::FlatCap), kInk.lighter(160), kInk);
}

void iconSelectAll(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 110));
    p.drawRect(QRectF(3, 3, 18, 18));
    drawAnts(p, QRectF(2.5, 2.5, 19, 19));
    fillOutlined(p, rectPath(7.5, 7.5, 9, 9), sheen(kBlue, 7, 17), kBlueDark);
}

void iconSelectNone(QPainter& p)
{
    drawAnts(p, QRectF(2.5, 2.5, 17, 17));
    QPainterPath cross = linePath({14, 14}, {21, 21});
    // moveTo opens a second subpath, so no line joins the two diagonals; strokeOf then merges them
    // into a single outline.
    cross.moveTo(21, 14);
    cross.lineTo(14, 21);
    fillOutlined(p, strokeOf(cross, 2.6), kRed, kRedDark);
}

// ---- tool palette -----------------------------------------------------------------------------

void iconMagnify(QPainter& p)
{
    drawMagnifier(p, 10, 10, 6.5, 7);
}

void iconBrush(QPainter& p)
{
    // The painter is left moved and turned on return. renderIcon makes a new painter for each
    // picture, so nothing inherits this, but a caller that goes on drawing afterwards needs save
    // and restore around the call.
    p.translate(13.5, 10.5);
    p.rotate(45);
    fillOutlined(p, rectPath(-1.8, -12, 3.6, 10, 1.6), sheen(kWood, -12, -2), kWoodDark);
    fillOutlined(p, rectPath(-2.4, -3, 4.8, 4.5), kMetal, kMetalDark);
    QPainterPath tip(QPointF(-2.4, 1.5));
    tip.cubicTo(-2.8, 5.5, -1.5, 8.5, 0.5, 12.5);
    tip.cubicTo(1.2, 8.5, 2.8, 5.5, 2.4, 1.5);
    tip.closeSubpath();
    fillOutlined(p, tip, sheen(kRed, 1, 12), kRedDark);
}

void iconErase(QPainter& p)
{
    p.translate(12.5, 12.5);
    p.rotate(45);
    fillOutlined(p, rectPath(-4.5, -9, 9, 9, 1.2), sheen(kBlue, -9, 0), kBlueDark);
    fillOutlined(p, rectPath(-4.5, 0, 9, 8.5, 1.2), sheen(kPink, 0, 8), kPinkDark);
}

void iconFlood(QPainter& p)
{
    // A tipped bucket, paint running from its lower lip into a drop.
    QTransform tilt;
    // These calls apply to a point in reverse: it is scaled, then turned, then moved. The
    // transform is kept in a variable because the lip is mapped with it further down.
    tilt.translate(9.5, 12.5);
    tilt.rotate(45);
    tilt.scale(0.9, 0.9);
    p.save();
    // Passing true combines tilt with the painter's current transform. Replacing it instead would
    // lose the scale set by renderIcon and the mirroring set by pointerFlood.
    p.setTransform(tilt, true);
    QPainterPath handle;
    // arcMoveTo starts the path on the arc itself; without it arcTo would first draw a line from
    // the origin.
    handle.arcMoveTo(QRectF(-7, -11.5, 14, 14), 0);
    handle.arcTo(QRectF(-7, -11.5, 14, 14), 0, 180);
    fillOutlined(p, strokeOf(handle, 1.5), kMetal, kMetalDark, 0.8);
    QPainterPath body = polygonPath({{-6.5, -4.5}, {6.5, -4.5}, {5.2, 7.5}, {-5.2, 7.5}});
    fillOutlined(p, body, sheen(kMetal, -5, 8), kMetalDark);
    fillOutlined(p, ellipsePath(0, -4.5, 6.5, 2), kBlue, kBlueDark);
    p.restore();
    // The paint falls straight down, so it is drawn after restore in untilted coordinates. The lip
    // (6.3, -4.2) maps to about (16.2, 13.8), which puts the drop's centre near (16.6, 19.0).
    const QPointF lip = tilt.map(QPointF(6.3, -4.2));
    const QPainterPath paint = strokeOf(linePath(lip, lip + QPointF(0.4, 3.5)), 2)
                                   .united(ellipsePath(lip.x() + 0.4, lip.y() + 5.2, 2.3, 2.3))
                                   .simplified();
    fillOutlined(p, paint, kBlue, kBlueDark);
}

void iconSpray(QPainter& p)
{
    fillOutlined(p, rectPath(3.5, 8.5, 10, 13, 2), sheen(kRed, 8, 22), kRedDark);
    fillOutlined(p, rectPath(3.5, 12.5, 10, 4), kPaper, kRedDark);
    fillOutlined(p, rectPath(5.5, 5.5, 6, 3), sheen(kMetal, 5, 9), kMetalDark);
    fillOutlined(p, rectPath(7.5, 2.5, 3, 3), kInk.lighter(150), kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    const QPointF dots[] = {{13, 4},     {15.5, 2.5}, {16, 5.5}, {18.5, 3.5}, {18.8, 7}, {21, 2},
                            {21.2, 5.3}, {21, 9},     {16.5, 9}, {19, 11},    {22, 12},  {14, 7}};
    for (const QPointF& d : dots)
        p.drawEllipse(d, 0.95, 0.95);
}

void iconText(QPainter& p)
{
    QPainterPath a = polygonPath({{2.5, 21.5},
                                  {9.5, 2.5},
                                  {14.5, 2.5},
                                  {21.5, 21.5},
                                  {17, 21.5},
                                  {15.5, 17},
                                  {8.5, 17},
                                  {7, 21.5}});
    a.addPolygon(QPolygonF({QPointF(9.7, 13.5), QPointF(14.3, 13.5), QPointF(12, 6.8)}));
    a.closeSubpath();
    a.setFillRule(Qt::OddEvenFill);
    fillOutlined(p, a, sheen(kInk.lighter(170), 2, 22), kInk);
}

void iconLine(QPainter& p)
{
    fillOutlined(p, strokeOf(linePath({4.5, 19.5}, {19.5, 4.5}), 2.6), kInk.lighter(150), kInk);
    fillOutlined(p, rectPath(2.5, 17.5, 4, 4), kBlue, kBlueDark);
    fillOutlined(p, rectPath(17.5, 2.5, 4, 4), kBlue, kBlueDark);
}

void iconRect(QPainter& p)
{
    fillOutlined(p, rectPath(2.5, 5.5, 19, 13), sheen(kBlue, 5, 19), kBlueDark);
}

void iconRectEmpty(QPainter& p)
{
    QPainterPath frame = rectPath(2.5, 5.5, 19, 13);
    // The inner rectangle is inset by 3 units on all four sides, which is the thickness of the
    // frame; the middle stays transparent.
    frame.addRect(QRectF(5.5, 8.5, 13, 7));
    frame.setFillRule(Qt::OddEvenFill);
    fillOutlined(p, frame, sheen(kBlue, 5, 19), kBlueDark);
}

void iconCircle(QPainter& p)
{
    fillOutlined(p, ellipsePath(12, 12, 9.5, 8), sheen(kBlue, 4, 20), kBlueDark);
}

void iconCircleEmpty(QPainter& p)
{
    QPainterPath ring = ellipsePath(12, 12, 9.5, 8);
    ring.addEllipse(QPointF(12, 12), 6.5, 5);
    ring.setFillRule(Qt::OddEvenFill);
    fillOutlined(p, ring, sheen(kBlue, 4, 20), kBlueDark);
}

// An eye dropper along the local y axis, its tip at the origin pointing down.
void drawDropperLocal(QPainter& p, qreal scale)
{
    p.save();
    p.scale(scale, scale);
    QPainterPath tube =
        polygonPath({{-1.6, -11}, {1.6, -11}, {1.6, -3}, {0.5, 0}, {-0.5, 0}, {-1.6, -3}});
    // Dividing the line width by scale cancels the painter's scaling: at 1.4, a width of about
    // 0.714 comes out as 1 unit again.
    fillOutlined(p, tube, QColor(230, 240, 250, 230), kMetalDark, 1.0 / scale);
    fillOutlined(p,
                 polygonPath({{-1.6, -6}, {1.6, -6}, {1.6, -3}, {0.5, 0}, {-0.5, 0}, {-1.6, -3}}),
                 kBlue, kBlueDark, 1.0 / scale);
    fillOutlined(p, rectPath(-3, -13, 6, 2, 0.6), kMetal, kMetalDark, 1.0 / scale);
    fillOutlined(p, rectPath(-2.2, -20, 4.4, 7.5, 2.2), sheen(kInk.lighter(170), -20, -12), kInk,
                 1.0 / scale);
    p.restore();
}

void iconDropper(QPainter& p)
{
    p.translate(3.5, 20.5);
    p.rotate(45);
    drawDropperLocal(p, 1.05);
}

void iconRetouch(QPainter& p)
{
    QPainterPath drop(QPointF(10.5, 2.5));
    drop.cubicTo(8, 7, 3.5, 11, 3.5, 15);
    drop.cubicTo(3.5, 19, 6.5, 21.5, 10.5, 21.5);
    drop.cubicTo(14.5, 21.5, 17.5, 19, 17.5, 15);
    drop.cubicTo(17.5, 11, 13, 7, 10.5, 2.5);
    fillOutlined(p, drop, sheen(kBlue, 2, 22), kBlueDark);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 11, 8, 8), 180 * 16, 70 * 16);
    fillOutlined(p, sparklePath(18.5, 5.5, 4.5), kYellow, kYellowDark);
}

void iconAnts(QPainter& p)
{
    drawAnts(p, QRectF(3.5, 4.5, 17, 15));
}

// Ties a key to its draw function. Keys are compared with case counted and the first match is
// taken, so a key should occur once in a table.
struct IconEntry {
    const char* key;
    DrawFn draw;
};

// The row order is also the order commandIconKeys returns. "pastenew" has no row because
// commandIcon replaces it before the lookup, so the key list does not contain it.
const IconEntry kCommandIcons[] = {
    {"new", iconNew},       {"open", iconOpen},           {"save", iconSave},
    {"saveas", iconSaveAs}, {"browse", iconBrowse},       {"print", iconPrint},
    {"undo", iconUndo},     {"redo", iconRedo},           {"cut", iconCut},
    {"copy", iconCopy},     {"paste", iconPaste},         {"canvas", iconCanvas},
    {"crop", iconCrop},     {"selectall", iconSelectAll}, {"selectnone", iconSelectNone},
};

const IconEntry kPaletteIcons[] = {
    {"magnify", iconMagnify},
    {"brush", iconBrush},
    {"erase", iconErase},
    {"flood", iconFlood},
    {"spray", iconSpray},
    {"text", iconText},
    {"line", iconLine},
    {"rect", iconRect},
    {"rectempty", iconRectEmpty},
    {"circle", iconCircle},
    {"circleempty", iconCircleEmpty},
    {"dropper", iconDropper},
    {"retouch", iconRetouch},
    {"ants", iconAnts},
};

QPixmap renderIcon(DrawFn draw, int scale)
{
    QImage image(24 * scale, 24 * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it has to be cleared before shapes that leave gaps
    // are painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The draw function works in 24 units at either size; scale 2 gives a 48 by 48 image in which
    // one unit covers two pixels.
    p.scale(scale, scale);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

// Tries the caller's cache, then scans the table and paints both sizes on a match. The cache is
// passed in so that commandIcon and paletteIcon keep separate ones and a key used in both tables
// could not clash. An unknown key is not stored: it yields a null icon and is searched for again
// next time.
template <std::size_t N>
QIcon cachedIcon(QHash<QString, QIcon>& cache, const IconEntry (&table)[N], const QString& key)
{
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    for (const IconEntry& entry : table) {
        if (key != QLatin1String(entry.key)) continue;
        QIcon icon;
        icon.addPixmap(renderIcon(entry.draw, 1));
        icon.addPixmap(renderIcon(entry.draw, 2));
        cache.insert(key, icon);
        return icon;
    }
    return {};
}

// Taking the table as an array reference keeps its length N, so the loop follows when rows are
// added.
template <std::size_t N> QStringList keysOf(const IconEntry (&table)[N])
{
    QStringList keys;
    for (const IconEntry& entry : table)
        keys << QString::fromLatin1(entry.key);
    return keys;
}

// ---- canvas pointers --------------------------------------------------------------------------

// Pointers are drawn in a 32-pixel square with antialiasing; a white halo is added afterwards.

void pointerText(QPainter& p)
{
    // Pixel-exact so the thin beam stays sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = Qt::black;
    // The serifs on rows 7 and 24 leave column 16 free, and the beam fills rows 8 to 23 of it, so
    // the shape forks at both ends. The crossbar on row 16 is centred on the same column, which
    // matches the hot spot (16, 16).
    for (int y : {7, 24}) {
        p.fillRect(13, y, 3, 1, ink);
        p.fillRect(17, y, 3, 1, ink);
    }
    p.fillRect(16, 8, 1, 16, ink);
    p.fillRect(14, 16, 5, 1, ink);
}

void pointerMagnify(QPainter& p)
{
    drawMagnifier(p, 12.5, 12.5, 7.5, 9);
    p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(12.5, 9), QPointF(12.5, 16));
}

void pointerDropper(QPainter& p)
{
    p.translate(3.5, 28.5);
    p.rotate(45);
    drawDropperLocal(p, 1.4);
}

void pointerFlood(QPainter& p)
{
    // The palette bucket, mirrored so the paint runs down to the left where the hot spot is.
    p.scale(-32.0 / 24, 32.0 / 24);
    // With the scale above, this maps x to (24 - x) * 4/3. The drop, centred near (16.6, 19.0)
    // with radius 2.3, lands near x = 9.9 with its bottom near y = 28.4, hence the hot spot (10,
    // 28).
    p.translate(-24, 0);
    iconFlood(p);
}

void pointerPencil(QPainter& p)
{
    // The point lands on (3, 29), the lower left corner of pixel (3, 28), which is the hot spot.
    p.translate(3, 29);
    p.rotate(45);
    drawPencilLocal(p, 34, 6.5);
}

void pointerEraser(QPainter& p)
{
    // The origin is the middle of the rubber's lower edge, so the hot spot (8, 24) lies on that
    // edge.
    p.translate(8, 24);
    p.rotate(45);
    fillOutlined(p, rectPath(-6, -22, 12, 10, 1.5), sheen(kBlue, -22, -12), kInk, 1.2);
    fillOutlined(p, rectPath(-6, -12, 12, 12, 1.5), sheen(kPink, -12, 0), kInk, 1.2);
}

void pointerSpray(QPainter& p)
{
    // The middle of the nozzle, (9, 4) in icon units, becomes (12, 5.3), close to the hot spot
    // (12, 5).
    p.scale(32.0 / 24, 32.0 / 24);
    iconSpray(p);
}

void pointerHand(QPainter& p)
{
    // Palm, fingers and thumb are united before painting, so the black outline goes round the
    // whole hand and no lines show where the parts overlap.
    QPainterPath hand = rectPath(9, 13, 15, 14, 5);
    const qreal fingers[][2] = {{10.8, 6.5}, {14.6, 4}, {18.4, 5}, {22.2, 8}};
    for (const auto& f : fingers)
        hand = hand.united(strokeOf(linePath({f[0], f[1]}, {f[0], 17}), 3.6));
    hand = hand.united(strokeOf(linePath({5.5, 14.5}, {11, 21}), 3.6)).simplified();
    fillOutlined(p, hand, Qt::white, Qt::black, 1.2);
    p.setPen(QPen(kMetalDark, 0.9, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {12.7, 16.5, 20.3})
        p.drawLine(QPointF(x, 11), QPointF(x, 15.5));
}

struct PointerEntry {
    const char* key;
    DrawFn draw;
    // Counted in pixels of the 32 by 32 picture and written by hand, so it must change together
    // with the draw function when the active point moves.
    QPoint hotSpot;
};

const PointerEntry kPointers[] = {
    {"text", pointerText, {16, 16}},      {"magnify", pointerMagnify, {12, 12}},
    {"dropper", pointerDropper, {3, 28}}, {"flood", pointerFlood, {10, 28}},
    {"pencil", pointerPencil, {3, 28}},   {"eraser", pointerEraser, {8, 24}},
    {"spray", pointerSpray, {12, 5}},     {"hand", pointerHand, {16, 17}},
};

// The result points into the constant table, so it stays valid while the program runs; null means
// an unknown key, and callers must test for it.
const PointerEntry* findPointer(const QString& key)
{
    for (const PointerEntry& entry : kPointers)
        if (key == QLatin1String(entry.key)) return &entry;
    return nullptr;
}

// A dark edge on the outermost pixels of the drawing and a white halo outside it, so every
// pointer shows on dark and light pictures alike.
QImage outlinedWithHalo(QImage body)
{
    const int w = body.width(), h = body.height();
    // Positions beyond the border count as transparent, so the halo loop may step over it. body is
    // read by reference after the recolouring below; that pass keeps the alpha values, so the
    // coverage seen here is still that of the drawing.
    const auto alphaAt = [&](int x, int y) {
        return body.rect().contains(x, y) ? qAlpha(body.pixel(x, y)) : 0;
    };
    const QImage source = body;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(source.pixel(x, y));
            if (a == 0) continue;
            const auto outside = [&](int nx, int ny) {
                return !source.rect().contains(nx, ny) || qAlpha(source.pixel(nx, ny)) < 128;
            };
            // Edge pixels are those covered less than half, and fuller ones with such a neighbour,
            // or the image border, directly left, right, above or below. Diagonal neighbours do
            // not count.
            const bool edge = a < 128 || outside(x - 1, y) || outside(x + 1, y) ||
                              outside(x, y - 1) || outside(x, y + 1);
            // setPixel stores the value as given and the format is premultiplied, so the colour is
            // multiplied by alpha here. With a = 128, kInk (38, 48, 60) is stored as (19, 24, 30,
            // 128).
            if (edge)
                body.setPixel(
                    x, y,
                    qRgba(kInk.red() * a / 255, kInk.green() * a / 255, kInk.blue() * a / 255, a));
        }
    }
    QImage halo(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The halo takes the highest alpha in the 3 by 3 block around the pixel, which widens
            // the shape by one pixel on every side. The same number for colour and alpha means
            // white in premultiplied form.
            int a = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    a = qMax(a, alphaAt(x + dx, y + dy));
            halo.setPixel(x, y, qRgba(a, a, a, a));
        }
    }
    QPainter p(&halo);
    p.drawImage(0, 0, body);
    return halo;
}

QPixmap renderPointer(const PointerEntry& entry)
{
    QImage body(32, 32, QImage::Format_ARGB32_Premultiplied);
    body.fill(Qt::transparent);
    QPainter p(&body);
    p.setRenderHint(QPainter::Antialiasing);
    entry.draw(p);
    p.end();
    return QPixmap::fromImage(outlinedWithHalo(body));
}

} // namespace

QIcon commandIcon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    // The alias is resolved before the lookup, so both keys share one cache entry.
    return cachedIcon(cache, kCommandIcons, key == QLatin1String("pastenew") ? "paste" : key);
}

QStringList commandIconKeys()
{
    return keysOf(kCommandIcons);
}

QIcon paletteIcon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    return cachedIcon(cache, kPaletteIcons, key);
}

QStringList paletteIconKeys()
{
    return keysOf(kPaletteIcons);
}

QPixmap swapColorsPicture()
{
    // Built at the first call rather than at program start, because a QPixmap needs the GUI
    // application object to exist.
    static QPixmap cached;
    if (!cached.isNull()) return cached;
    const int scale = 2;
    QImage image(25 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // The back colour square sits behind the fore colour square, an arched arrow between them.
    fillOutlined(p, rectPath(13.5, 6.5, 8, 8), Qt::white, kInk);
    fillOutlined(p, rectPath(3.5, 6.5, 8, 8), Qt::black, kInk);
    QPainterPath arc(QPointF(7.5, 5));
    arc.cubicTo(8.5, 1, 16.5, 1, 17.5, 5);
    p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The two heads point down with their tips at y = 6.5, the top edge of the squares, so the
    // arrow reads in both directions.
    p.drawPath(polygonPath({{5.2, 3.6}, {9.6, 3.4}, {7.5, 6.5}}));
    p.drawPath(polygonPath({{15.4, 3.4}, {19.8, 3.6}, {17.5, 6.5}}));
    p.end();
    cached = QPixmap::fromImage(image);
    // The image has 50 by 32 pixels; a ratio of 2 makes the pixmap count as 25 by 16 when it is
    // laid out.
    cached.setDevicePixelRatio(scale);
    return cached;
}

QImage colorPalettePicture()
{
    // The lambda runs once, on the first call. Returned copies share the pixel data until one of
    // them is modified.
    static const QImage cached = [] {
        constexpr int kWidth = 117, kHeight = 58, kColumns = 14, kRows = 2;
        // Column 0 and 1 hold the neutrals; the rest walk the hue circle in 30° steps, dark on
        // the top row and bright below, as painters expect.
        const QRgb greys[kRows][2] = {{qRgb(0, 0, 0), qRgb(128, 128, 128)},
                                      {qRgb(255, 255, 255), qRgb(192, 192, 192)}};
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(qRgb(64, 64, 64)); // the grid lines
        for (int row = 0; row < kRows; ++row) {
            // Multiplying before dividing spreads the remainder over the cells. The rows cover y 1
            // to 27 and 29 to 56, leaving grid lines at 0, 28 and 57.
            const int y0 = row * (kHeight - 1) / kRows + 1;
            const int y1 = (row + 1) * (kHeight - 1) / kRows; // exclusive: next grid line
            for (int col = 0; col < kColumns; ++col) {
                // 116 pixels do not divide evenly by 14, so cells are 7 or 8 pixels wide: column 2
                // covers x 17 to 23 and column 3 covers 25 to 32, with the grid line at 24 between
                // them.
                const int x0 = col * (kWidth - 1) / kColumns + 1;
                const int x1 = (col + 1) * (kWidth - 1) / kColumns;
                QRgb rgb;
                if (col < 2) {
                    rgb = greys[row][col];
                } else {
                    // Column 2 has hue 0 and column 13 hue 330. In column 2 this gives (128, 0, 0)
                    // above (255, 0, 0).
                    const QColor hue = QColor::fromHsv((col - 2) * 30, 255, row == 0 ? 128 : 255);
                    rgb = hue.rgb();
                }
                for (int y = y0; y < y1; ++y) {
                    // An RGB32 pixel is one 32-bit QRgb, so a run can be filled in place. x1 is
                    // exclusive, as y1 is.
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    std::fill(line + x0, line + x1, rgb);
                }
            }
        }
        return image;
    }();
    return cached;
}

QStringList pointerKeys()
{
    QStringList keys;
    for (const PointerEntry& entry : kPointers)
        keys << QString::fromLatin1(entry.key);
    return keys;
}

QPixmap pointerPixmap(const QString& key)
{
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const PointerEntry* entry = findPointer(key);
    if (!entry) return {};
    return *cache.insert(key, renderPointer(*entry));
}

QPoint pointerHotSpot(const QString& key)
{
    const PointerEntry* entry = findPointer(key);
    // QPoint() is (0, 0), which looks like a hot spot in the corner; a null pixmap from
    // pointerPixmap is the clearer sign of an unknown key.
    return entry ? entry->hotSpot : QPoint();
}

QCursor pointerCursor(const QString& key)
{
    static QHash<QString, QCursor> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const PointerEntry* entry = findPointer(key);
    if (!entry) return QCursor(Qt::ArrowCursor);
    // pointerPixmap fills its own cache on the way, so asking for the plain picture later needs no
    // repainting.
    return *cache.insert(key, QCursor(pointerPixmap(key), entry->hotSpot.x(), entry->hotSpot.y()));
}

} // namespace morvane
