#include "tools/SimplePaints.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"

#include <algorithm>
#include <vector>

namespace morvane
{

Channels splitColor(Rgb24 c)
{
    // 197121 gives blue 3, leaving 513, which gives green 2 and red 1.
    const int blue = c / 65536;
    const int green = (c - 65536 * blue) / 256;
    return {c - 65536 * blue - 256 * green, green, blue};
}

namespace
{

int fadeChannel(int f, int q, int t, int k)
{
    // With f 200, q 100 and t 10 the step is 10, so k 3 gives 170 and k 10 gives 100.
    const double step = f != q ? double(f - q) / t : 0.0;
    const double value = std::clamp(f - k * step, 0.0, 255.0);
    return int(roundHalfEven(value));
}

} // namespace

Rgb24 FadeToFore(Rgb24 fore, Rgb24 p, int t, int k)
{
    if (t <= 0) return p;
    const Channels f = splitColor(fore);
    const Channels q = splitColor(p);
    return rgb24(fadeChannel(f.red, q.red, t, k), fadeChannel(f.green, q.green, t, k),
                 fadeChannel(f.blue, q.blue, t, k));
}

int sprayRadius(double drawWidth)
{
    return int(roundHalfEven(drawWidth / 2));
}

QRect SprayPaint(DrawingSurface& surface, int x, int y, const SprayDab& dab)
{
    const int r = std::max(0, dab.radius);
    const int S = std::max(1, dab.steps);
    const QRect area = QRect(x - r, y - r, 2 * r + 1, 2 * r + 1).intersected(surface.rect());
    if (area.isEmpty() || surface.image().isNull()) return {};
    // Work on a copy of the dab's square only; every pixel of it is read before it is written.
    QImage block = clipPicture(surface.image(), area);
    const int side = 2 * r + 1;
    std::vector<bool> visited(size_t(side) * side, false);
    const double P = dab.pressure;
    for (int i = 1; i <= S; ++i) {
        const int c = int(roundHalfEven(double(r) / S * i));
        // At pressure 100 with 10 steps, k is i and t is 10, so the last ring leaves its pixels
        // unchanged. At pressure 50, k is i + 50 and t is 60, so even the first ring adds little
        // of the fore colour.
        const int k = int(roundHalfEven(i + (10 - P / 10) * S));
        const int t = int(roundHalfEven((11 - P / 10) * S));
        for (int dx = -c; dx <= c; ++dx) {
            for (int dy = -c; dy <= c; ++dy) {
                const size_t flag = size_t(dx + r) * side + size_t(dy + r);
                // Each disc contains the smaller ones before it; the flag keeps a pixel from being
                // faded twice.
                if (visited[flag] || dx * dx + dy * dy > c * c) continue;
                visited[flag] = true;
                const QPoint at(x + dx, y + dy);
                if (!area.contains(at)) continue; // outside the picture: nothing to read or write
                auto* row = reinterpret_cast<QRgb*>(block.scanLine(at.y() - area.y()));
                QRgb& pixel = row[at.x() - area.x()];
                pixel = toQRgb(FadeToFore(dab.fore, fromQRgb(pixel), t, k));
            }
        }
    }
    surface.bitBlt(area.x(), area.y(), area.width(), area.height(), block, 0, 0);
    return area;
}

namespace
{

// The mean of four channel values, halves to the even neighbour, kept to 0..255 (a block that
// leaves the picture counts red -1 for each pixel outside).
int meanOfFour(int sum)
{
    const int q = sum >> 2, rest = sum & 3; // floor, also for the negative sums
    const int mean = rest < 2 ? q : rest > 2 ? q + 1 : q + (q & 1);
    return std::clamp(mean, 0, 255);
}

// The 2 x 2 blocks of a soften dab inside its working copy: A (the position), B above it, C
// above-left, D left. Parts of a block outside the copy (outside the picture) read as the
// invalid colour -1 (red -1, green and blue 0) and are not written.
class SoftenBlocks
{
public:
    SoftenBlocks(QImage& copy, QPoint origin)
        : bits_(reinterpret_cast<QRgb*>(copy.bits())), stride_(copy.bytesPerLine() / 4),
          origin_(origin), width_(copy.width()), height_(copy.height())
    {
    }

    void average(int x, int y)
    {
        x -= origin_.x();
        y -= origin_.y();
        if (x >= 1 && y >= 1 && x < width_ && y < height_)
            averageInside(bits_ + qsizetype(y) * stride_ + x);
        else
            averageAtEdge(x, y);
    }

private:
    void averageInside(QRgb* a)
    {
        QRgb* b = a - stride_;
        QRgb* c = b - 1;
        QRgb* d = a - 1;
        const QRgb mean = qRgb(meanOfFour(qRed(*a) + qRed(*b) + qRed(*c) + qRed(*d)),
                               meanOfFour(qGreen(*a) + qGreen(*b) + qGreen(*c) + qGreen(*d)),
                               meanOfFour(qBlue(*a) + qBlue(*b) + qBlue(*c) + qBlue(*d)));
        *a = *b = *c = *d = mean;
    }

    QRgb* at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
        return bits_ + qsizetype(y) * stride_ + x;
    }

    void averageAtEdge(int x, int y)
    {
        QRgb* quad[4] = {at(x, y), at(x, y - 1), at(x - 1, y - 1), at(x - 1, y)};
        int red = 0, green = 0, blue = 0;
        for (const QRgb* p : quad) {
            if (!p) {
                red -= 1;
                continue;
            }
            red += qRed(*p);
            green += qGreen(*p);
            blue += qBlue(*p);
        }
        const QRgb mean = qRgb(meanOfFour(red), meanOfFour(green), meanOfFour(blue));
        for (QRgb* p : quad)
            if (p) *p = mean;
    }

    QRgb* bits_;
    qsizetype stride_;
    QPoint origin_;
    int width_, height_;
};

} // namespace

QRect SoftenPaint(DrawingSurface& surface, int x, int y, int r, int S)
{
    r = std::max(0, r);
    S = std::max(1, S);
    // The blocks reach one pixel up and left of the disc.
    const QRect area =
        QRect(x - r - 1, y - r - 1, 2 * r + 2, 2 * r + 2).intersected(surface.rect());
    if (area.isEmpty() || surface.image().isNull()) return {};
    QImage copy = clipPicture(surface.image(), area);
    SoftenBlocks blocks(copy, area.topLeft());
    // The rings grow (or stay) from one step to the next, so the positions already visited are
    // exactly the disc of the ring before: a ring only walks what lies outside that disc, and a
    // ring no larger than the one before has nothing left.
    int visited = -1; // radius of the disc visited so far; none yet
    for (int d = 1; d <= S; ++d) {
        const int e = int(roundHalfEven(double(r) / S * d));
        if (e <= visited) continue;
        const int outer = e * e, inner = visited < 0 ? -1 : visited * visited;
        for (int dx = -e; dx <= e; ++dx) {
            for (int dy = -e; dy <= e; ++dy) {
                const int q = dx * dx + dy * dy;
                if (q > outer || q <= inner) continue;
                blocks.average(x + dx, y + dy);
            }
        }
        visited = e;
    }
    surface.bitBlt(area.x(), area.y(), area.width(), area.height(), copy, 0, 0);
    return area;
}

void strokeStart(DrawingSurface& surface, int x, int y, int width, Rgb24 color)
{
    surface.setDrawWidth(width);
    surface.Line(x, y, x, y, color);
}

void strokeSegment(DrawingSurface& surface, int x1, int y1, int x2, int y2, Rgb24 color)
{
    surface.Line(x1, y1, x2, y2, color);
}

} // namespace morvane
