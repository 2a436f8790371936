/*
 * Does the pixel work of two brushes: a stamp that clips its square to the source and then to the
 * canvas before one blit, and a scatter that turns six random numbers into three coloured pixels.
 * The same seed gives the same numbers, so the generator is seeded before a scatter that should
 * differ.
 */
#include "tools/RetouchPixels.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"

#include <QTime>
#include <cstring>

namespace morvane
{

QRect cloneStamp(DrawingSurface& canvas, const QImage& source, const QRect& clip, QPoint at)
{
    // Nothing is read from outside the source picture's memory.
    const QRect inside = clip.intersected(source.rect());
    if (inside.isEmpty()) return {};
    // at is the place of clip's own corner, so a clip starting at x = -2 puts its first readable
    // column 2 pixels right of at.
    const QRect dest = inside.translated(at - clip.topLeft());
    const QRect written = dest.intersected(canvas.rect());
    if (written.isEmpty()) return {};
    // What the canvas edge cuts off is skipped in the source too: with inside at (10, 10) and dest
    // at (-3, 5), reading starts at (13, 10).
    const QPoint from = inside.topLeft() + (written.topLeft() - dest.topLeft());
    canvas.bitBlt(written.x(), written.y(), written.width(), written.height(), source, from.x(),
                  from.y());
    return written;
}

double GlitterRandom::timeOfDay()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void GlitterRandom::seed(double secondsSinceMidnight)
{
    // The seed takes every bit of the time, its fraction of a second included.
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof secondsSinceMidnight);
    std::memcpy(&bits, &secondsSinceMidnight, sizeof bits);
    std::seed_seq seq{quint32(bits), quint32(bits >> 32)};
    engine_.seed(seq);
}

double GlitterRandom::next()
{
    return engine_() / 4294967296.0; // 32 random bits: never 1
}

std::array<QPoint, 3> glitterPoints(int x, int y, const std::array<double, 6>& r)
{
    auto at = [](double v) { return int(roundHalfEven(v)); };
    return {QPoint(at(x + 1 + 16 * r[0]), at(y + 1 + 10 * r[1])),
            QPoint(at(x + 1 + 6 * r[2]), at(y + 1 + 7 * r[3])),
            QPoint(at(x + 1 + 5 * r[4]), at(y + 1 + 4 * r[5]))};
}

void glitterScatter(DrawingSurface& canvas, int x, int y, Rgb24 color, GlitterRandom& random)
{
    canvas.setDrawWidth(1);
    std::array<double, 6> r;
    for (double& v : r)
        v = random.next();
    for (const QPoint& p : glitterPoints(x, y, r))
        canvas.PSet(p.x(), p.y(), color);
}

} // namespace morvane
