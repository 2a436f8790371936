#pragma once
// The freehand painting arithmetic: the spray can's soft dab and its colour mix, the soften dab
// of the retouch brush, and the line strokes of the brush and eraser. Plain functions over a
// DrawingSurface; no window needed.

#include "base/Color.h"

#include <QRect>

namespace morvane
{

class DrawingSurface;

// The three channels of a colour, split with integer division as the program's colours are
// (blue = c \ 65536, green = (c - 65536 * blue) \ 256, red = the rest).
struct Channels {
    int red, green, blue;
};
Channels splitColor(Rgb24 c);

// Position k of t between the fore colour (k = 0) and the pixel colour p (k = t), per channel,
// clamped to 0..255 and rounded half to even. t <= 0 gives p unchanged.
Rgb24 FadeToFore(Rgb24 fore, Rgb24 p, int t, int k);

// The spray radius for a draw width: w / 2 rounded half to even (1 -> 0, 3 -> 2, 5 -> 2, 7 -> 4).
int sprayRadius(double drawWidth);

struct SprayDab {
    int radius = 0;        // r
    int steps = 1;         // S, 1..100
    double pressure = 100; // P, 1..100
    Rgb24 fore = 0;
};

// One dab centred on (x, y): S rings growing to radius r, each pixel of the disc written once by
// the innermost ring that covers it, from its colour before the dab. Pixels outside the surface
// are left out. Returns the area written.
QRect SprayPaint(DrawingSurface& surface, int x, int y, const SprayDab& dab);

// One soften dab centred on (x, y) with radius r and S rings: each position of the disc, ring by
// ring from the centre outwards, sets its 2 x 2 block (the pixel, and those above, to the left and
// above-left) to the block's mean colour, so later blocks spread what earlier ones averaged.
// Pixels outside the surface read as -1 (red -1, green and blue 0) and are never written; the
// means are kept to 0..255. Returns the area written.
QRect SoftenPaint(DrawingSurface& surface, int x, int y, int r, int S);

// Brush and eraser: the press draws a zero-length segment in the given width, each move the
// segment from the last point, so consecutive segments share their end points.
void strokeStart(DrawingSurface& surface, int x, int y, int width, Rgb24 color);
void strokeSegment(DrawingSurface& surface, int x1, int y1, int x2, int y2, Rgb24 color);

} // namespace morvane
