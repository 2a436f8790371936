#include "tools/Overlays.h"

#include "document/SurfaceRaster.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace morvane
{

Overlay::Overlay(const QString& name, Invalidate invalidate)
    : m_name(name), m_invalidate(std::move(invalidate))
{
}

void Overlay::edit(const std::function<void()>& change)
{
    const QRect before = area();
    change();
    const QRect after = area();
    if (m_invalidate && before != after) {
        m_invalidate(before);
        m_invalidate(after);
    } else if (m_invalidate) {
        m_invalidate(after); // same place, new look
    }
}

void Overlay::setVisible(bool on)
{
    if (on != m_visible) edit([&] { m_visible = on; });
}

void Overlay::setBorderColor(Rgb24 c)
{
    edit([&] { m_borderColor = c & 0xFFFFFF; });
}

void Overlay::setBorderWidth(int w)
{
    edit([&] { m_borderWidth = std::clamp(w, 1, 8192); });
}

void Overlay::setInvert(bool on)
{
    edit([&] { m_invert = on; });
}

void Overlay::beginPaint(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // XOR with white flips every colour bit and leaves alpha alone: drawn twice, it is gone.
    p.setCompositionMode(m_invert ? QPainter::RasterOp_SourceXorDestination
                                  : QPainter::CompositionMode_SourceOver);
}

QPen Overlay::linePen() const
{
    QPen pen(m_invert ? QColor(Qt::white) : toQColor(m_borderColor));
    pen.setWidth(m_borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

OverlayShape::OverlayShape(const QString& name, ShapeKind kind, Invalidate invalidate)
    : Overlay(name, std::move(invalidate)), m_kind(kind)
{
}

void OverlayShape::setKind(ShapeKind k)
{
    edit([&] { m_kind = k; });
}

void OverlayShape::setRect(const QRect& r)
{
    if (r != m_rect) edit([&] { m_rect = r; });
}

void OverlayShape::setBorderStyle(BorderStyle s)
{
    if (s != m_borderStyle) edit([&] { m_borderStyle = s; });
}

void OverlayShape::setFillStyle(ShapeFill f)
{
    edit([&] { m_fillStyle = f; });
}

void OverlayShape::setFillColor(Rgb24 c)
{
    edit([&] { m_fillColor = c & 0xFFFFFF; });
}

void OverlayShape::setTwoTone(bool on)
{
    if (on != m_twoTone) edit([&] { m_twoTone = on; });
}

QRect OverlayShape::geometry() const
{
    const QRect r = m_rect.normalized();
    if (m_kind == ShapeKind::Rectangle || m_kind == ShapeKind::Oval) return r;
    const int side = std::min(r.width(), r.height());
    return QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
}

QRect OverlayShape::extent() const
{
    const int bw = borderWidth();
    return bw > 1 ? geometry().adjusted(-bw, -bw, bw, bw) : geometry();
}

namespace
{

// Patterned borders by pixel position: each pixel of the outline is drawn once at most, which an
// inverting pen needs (a pixel drawn twice would vanish).
bool onPattern(BorderStyle style, int x, int y)
{
    const int k = (x + y) % 10;
    switch (style) {
    case BorderStyle::Dot:
        return k % 2 == 0;
    case BorderStyle::DashDot:
        return k < 5 || k == 7;
    case BorderStyle::Solid:
        break;
    }
    return true;
}

} // namespace

void OverlayShape::forEachRun(const QRect& clip, const QRect& r, int bw, const RunFn& run) const
{
    const QRect area = (bw > 1 ? r.adjusted(-bw, -bw, bw, bw) : r).intersected(clip);
    if (area.isEmpty()) return;
    // A border wider than a pixel is drawn as the surface draws a figure of that pen from the
    // rect's corner to the corner plus its size, so a rubber band shows what its release draws.
    // One pixel wide, the outline keeps inside the rect, as selection frames and markers need.
    const bool asFigure = bw > 1;
    auto sink = [&](qint64 y, qint64 x0, qint64 x1, bool inside) {
        run(int(y), int(x0), int(x1), inside);
    };
    if (m_kind == ShapeKind::Oval || m_kind == ShapeKind::Circle) {
        if (asFigure) {
            raster::ellipseRuns(r.x() + r.width() / 2.0 + 0.5, r.y() + r.height() / 2.0 + 0.5,
                                r.width() / 2.0, r.height() / 2.0, bw, area, sink);
        } else {
            raster::ellipseRuns(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0,
                                std::max(0.0, (r.width() - 1) / 2.0),
                                std::max(0.0, (r.height() - 1) / 2.0), bw, area, sink);
        }
        return;
    }
    // An even pen puts its extra pixel on the top-left side, as the surface's boxes do.
    const int before = bw / 2, after = bw - 1 - before;
    const int right = asFigure ? r.left() + r.width() : r.right();
    const int bottom = asFigure ? r.top() + r.height() : r.bottom();
    const int innerLeft = r.left() + after + 1, innerRight = right - before - 1;
    const int innerTop = r.top() + after + 1, innerBottom = bottom - before - 1;
    auto clipped = [&](int y, int x0, int x1, bool inside) {
        x0 = std::max(x0, area.left());
        x1 = std::min(x1, area.right());
        if (x0 <= x1) run(y, x0, x1, inside);
    };
    for (int y = std::max(area.top(), r.top() - before);
         y <= std::min(area.bottom(), bottom + after); ++y) {
        if (y < innerTop || y > innerBottom || innerLeft > innerRight) {
            clipped(y, r.left() - before, right + after, false);
            continue;
        }
        clipped(y, r.left() - before, innerLeft - 1, false);
        clipped(y, innerLeft, innerRight, true);
        clipped(y, innerRight + 1, right + after, false);
    }
}

namespace
{

int viewWidth(int width, const ViewScale& view)
{
    return view.isIdentity() ? width : std::max(1, int(std::lround(width * view.factor())));
}

} // namespace

void OverlayShape::paint(QPainter& p, const QRect& exposed, const ViewScale& view) const
{
    p.save();
    beginPaint(p);
    // Both tones are drawn over the picture as they are: nothing to invert.
    const bool ants = m_twoTone && borderWidth() == 1 && m_borderStyle != BorderStyle::Solid;
    if (ants) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor border = invert() ? QColor(Qt::white) : toQColor(borderColor());
    const QColor fill = invert() ? QColor(Qt::white) : toQColor(m_fillColor);
    const QBrush brush(fill, m_fillStyle == ShapeFill::Solid ? Qt::SolidPattern : Qt::FDiagPattern);
    // Patterns exist only one pixel wide; wider borders are drawn solid.
    const BorderStyle style = borderWidth() == 1 ? m_borderStyle : BorderStyle::Solid;
    QPolygon dots, gaps;
    const QRect r = view.edgesInView(geometry());
    forEachRun(exposed, r, viewWidth(borderWidth(), view), [&](int y, int x0, int x1, bool inside) {
        if (inside) {
            if (m_fillStyle != ShapeFill::Transparent)
                p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), brush);
        } else if (style == BorderStyle::Solid) {
            p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), border);
        } else {
            for (int x = x0; x <= x1; ++x)
                (onPattern(style, x, y) ? dots : gaps) << QPoint(x, y);
        }
    });
    auto drawDots = [&](const QPolygon& points, const QColor& colour) {
        if (points.isEmpty()) return;
        QPen pen(colour, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPoints(points);
    };
    drawDots(dots, ants ? QColor(Qt::black) : border);
    if (ants) drawDots(gaps, QColor(Qt::white));
    p.restore();
}

OverlayLine::OverlayLine(const QString& name, Invalidate invalidate)
    : Overlay(name, std::move(invalidate))
{
}

void OverlayLine::setPoints(const QPoint& p1, const QPoint& p2)
{
    if (p1 != m_p1 || p2 != m_p2)
        edit([&] {
            m_p1 = p1;
            m_p2 = p2;
        });
}

QRect OverlayLine::extent() const
{
    const int m = borderWidth() / 2 + 2;
    return QRect(m_p1, m_p2).normalized().adjusted(-m, -m, m, m);
}

void OverlayLine::paint(QPainter& p, const QRect&, const ViewScale& view) const
{
    p.save();
    beginPaint(p);
    QPen pen = linePen();
    if (view.isIdentity()) {
        p.setPen(pen);
        p.drawLine(m_p1, m_p2);
    } else {
        // From the middle of one end pixel's view square to the middle of the other's.
        auto middle = [&](QPoint at) {
            return QPointF((view.viewEdge(at.x()) + view.viewEdge(at.x() + 1)) / 2.0,
                           (view.viewEdge(at.y()) + view.viewEdge(at.y() + 1)) / 2.0);
        };
        pen.setWidth(viewWidth(borderWidth(), view));
        p.setPen(pen);
        p.drawLine(middle(m_p1), middle(m_p2));
    }
    p.restore();
}

} // namespace morvane
