#include "tools/SimplePaints.h"

#include "image/DrawingSurface.h"
#include "image/Rounding.h"

#include <algorithm>
#include <vector>

namespace morvane
{

Channels splitColor(Rgb24 c)
{
    const int blue = c / 65536;
    const int green = (c - 65536 * blue) / 256;
    return {c - 65536 * blue - 256 * green, green, blue};
}

namespace
{

int fadeChannel(int f, int q, int t, int k)
{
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
        const int k = int(roundHalfEven(i + (10 - P / 10) * S));
        const int t = int(roundHalfEven((11 - P / 10) * S));
        for (int dx = -c; dx <= c; ++dx) {
            for (int dy = -c; dy <= c; ++dy) {
                const size_t flag = size_t(dx + r) * side + size_t(dy + r);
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

// The 2 x 2 block of a soften position inside the dab's working copy: A (the position), B above
// it, C above-left, D left; null where the block leaves the picture.
struct SoftenBlock {
    QImage& block;
    QPoint origin;
    QRgb* at(int x, int y)
    {
        x -= origin.x();
        y -= origin.y();
        if (x < 0 || y < 0 || x >= block.width() || y >= block.height()) return nullptr;
        return reinterpret_cast<QRgb*>(block.scanLine(y)) + x;
    }
    void average(int x, int y)
    {
        QRgb* quad[4] = {at(x, y), at(x, y - 1), at(x - 1, y - 1), at(x - 1, y)};
        int red = 0, green = 0, blue = 0;
        for (const QRgb* p : quad) {
            if (!p) {
                red -= 1; // the invalid colour -1 splits into red -1, green 0, blue 0
                continue;
            }
            red += qRed(*p);
            green += qGreen(*p);
            blue += qBlue(*p);
        }
        auto mean = [](int sum) {
            return int(std::clamp<long long>(roundHalfEven(sum / 4.0), 0, 255));
        };
        const QRgb c = qRgb(mean(red), mean(green), mean(blue));
        for (QRgb* p : quad)
            if (p) *p = c;
    }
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
    SoftenBlock block{copy, area.topLeft()};
    const int side = 2 * r + 1;
    std::vector<bool> visited(size_t(side) * side, false);
    for (int d = 1; d <= S; ++d) {
        const int e = int(roundHalfEven(double(r) / S * d));
        for (int dx = -e; dx <= e; ++dx) {
            for (int dy = -e; dy <= e; ++dy) {
                const size_t flag = size_t(dx + r) * side + size_t(dy + r);
                if (visited[flag] || dx * dx + dy * dy > e * e) continue;
                block.average(x + dx, y + dy);
                visited[flag] = true;
            }
        }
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
