#pragma once
// How an image window's view shows its picture: a scale kept as an exact fraction, so every
// mapping between view pixels and picture pixels is whole-number arithmetic with no drift. The
// picture, its history and every tool stay in picture pixels; only painting and the pointer cross
// this mapping, and they cross it here.
//
// A view pixel v shows the picture pixels from pictureOf(v) up to pictureOf(v + 1) (at least
// one): zoomed in, several view pixels show one picture pixel; zoomed out, one view pixel shows
// the average of a box of picture pixels.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <numeric>

namespace morvane
{

class ViewScale
{
public:
    // The largest view side a scroll bar can reach: zooming stops before a view grows past it.
    static constexpr int kMaxViewSide = 32767;

    ViewScale() = default;
    // num / den, reduced; anything not positive gives 1:1.
    constexpr ViewScale(qint64 num, qint64 den)
    {
        if (num <= 0 || den <= 0) return;
        const qint64 g = std::gcd(num, den);
        m_num = num / g;
        m_den = den / g;
    }

    qint64 num() const { return m_num; }
    qint64 den() const { return m_den; }
    double factor() const { return double(m_num) / double(m_den); }
    bool isIdentity() const { return m_num == m_den; }
    bool zoomsIn() const { return m_num > m_den; }
    bool zoomsOut() const { return m_num < m_den; }
    bool operator==(const ViewScale& o) const { return m_num == o.m_num && m_den == o.m_den; }
    bool operator!=(const ViewScale& o) const { return !(*this == o); }

    // "25 %", "12.5 %", "100 %", "1600 %".
    QString percentText() const;

    // The fixed steps of Ctrl+= and Ctrl+-: 12.5, 25, 33, 50, 67, 100, 200, 300, 400, 800, 1600 %.
    static const ViewScale* steps(int* count);
    // The next step above or below this scale that keeps a picture of this size within the view
    // limit; this scale itself when there is none.
    ViewScale stepIn(QSize picture) const;
    ViewScale stepOut(QSize picture) const;
    // The largest scale at which the picture fits in area, up to 1600 %.
    static ViewScale fit(QSize picture, QSize area);
    // This scale, or the largest step that keeps the picture's view within the limit.
    ViewScale clampedFor(QSize picture) const;
    bool fitsLimit(QSize picture) const;

    // Picture pixel shown at view pixel v (its box's first pixel when zoomed out).
    int pictureOf(int v) const;
    // Picture point under a pointer at view position pos: the pointer's view pixel is taken at its
    // middle, so zoomed out it lands inside the box that pixel shows. Unchanged at 1:1.
    QPointF toPicture(QPointF pos) const;
    // View pixel that shows picture pixel p (zoomed in: the first of its square).
    int viewOf(int p) const;
    QPoint toView(QPoint p) const { return {viewOf(p.x()), viewOf(p.y())}; }
    // The view position of the edge before picture pixel p: where p's pixels start.
    int viewEdge(int p) const;
    // A picture rect's outline in the view, at least one view pixel each way.
    QRect edgesInView(const QRect& picture) const;
    // The view size of a picture.
    QSize viewSize(QSize picture) const;
    // The view pixels that show any part of the picture rect; never empty for a non-empty rect.
    QRect coverView(const QRect& picture) const;
    // The picture pixels that any view pixel of the rect shows.
    QRect coverPicture(const QRect& view) const;

private:
    qint64 m_num = 1;
    qint64 m_den = 1;
};

// Fills the view pixels of viewRect with the average of the box of picture pixels each shows, at
// a scale that zooms out (or 1:1). target holds part of the view, its top-left pixel being view
// pixel origin; only what lies inside it is written. Both images are Format_RGB32.
void scaleDownArea(const QImage& picture, const ViewScale& scale, QImage& target,
                   const QRect& viewRect, QPoint origin = {});

// Fills target (of viewRect's size, Format_RGB32) with the picture pixels the view pixels of
// viewRect show at a scale that zooms in: each picture pixel becomes a sharp square.
void scaleUpNearest(const QImage& picture, const ViewScale& scale, QImage& target,
                    const QRect& viewRect);

} // namespace morvane
