#pragma once
// The pixel side of the retouch brushes besides the soften dab (SimplePaints): the clone stamp
// and the glitter scatter. Plain functions over a DrawingSurface; no window needed.

#include "base/Color.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <array>
#include <random>

namespace morvane
{

class DrawingSurface;

// Paints the clip rectangle of `source` onto the canvas with its top-left at `at`. Only the part
// of the square that lies on the source picture is copied, to the same place in the destination
// square, and only the part of that on the canvas is written. Returns the canvas area written.
QRect cloneStamp(DrawingSurface& canvas, const QImage& source, const QRect& clip, QPoint at);

// The random numbers of glitter, seeded again at every pointer event.
class GlitterRandom
{
public:
    // Seconds since midnight, with the fraction of a second: events within one second scatter
    // differently.
    static double timeOfDay();
    void seed(double secondsSinceMidnight);
    // The next number in [0, 1).
    double next();

private:
    std::mt19937 engine_;
};

// The three pixels one glitter event sets, from six numbers r in [0, 1) drawn in that order: all
// lie right of and below (x, y), at most 17 pixels across and 11 down.
std::array<QPoint, 3> glitterPoints(int x, int y, const std::array<double, 6>& r);

// One glitter event: the draw width goes to 1 and the three pixels take the colour.
void glitterScatter(DrawingSurface& canvas, int x, int y, Rgb24 color, GlitterRandom& random);

} // namespace morvane
