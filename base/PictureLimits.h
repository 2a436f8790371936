#pragma once
// The largest picture a canvas holds, and so the largest Morvane keeps anywhere (recovery copies,
// the history): 16-bit sides, as the window system shows them, and at most 2^28 pixels, 1 GiB of
// working image.

#include <QtGlobal>

namespace morvane
{

constexpr int kMaxCanvasSide = 32767;
constexpr qint64 kMaxCanvasPixels = qint64(1) << 28;

// The one check of those limits; each caller says how small a side may be. The sides are judged
// first, so their product cannot overflow.
constexpr bool withinCanvasLimits(qint64 width, qint64 height)
{
    return width <= kMaxCanvasSide && height <= kMaxCanvasSide &&
           width * height <= kMaxCanvasPixels;
}

} // namespace morvane
