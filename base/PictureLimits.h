#pragma once
// How large a picture may be: the largest a canvas holds, and so the largest Morvane keeps
// anywhere (recovery copies, the history), and the largest it opens from a file.

#include <QtGlobal>

namespace morvane
{

// A canvas: 16-bit sides, as the window system shows them, and at most 2^28 pixels, 1 GiB of
// working image.
constexpr int kMaxCanvasSide = 32767;
constexpr qint64 kMaxCanvasPixels = qint64(1) << 28;

// The one check of those limits; each caller says how small a side may be. The sides are judged
// first, so their product cannot overflow.
constexpr bool withinCanvasLimits(qint64 width, qint64 height)
{
    return width <= kMaxCanvasSide && height <= kMaxCanvasSide &&
           width * height <= kMaxCanvasPixels;
}

// The largest picture Morvane opens: 64 megapixels, 256 MB in the working format. Enough for a
// 50-megapixel photo; larger declared sizes are refused before anything is allocated.
constexpr qint64 kMaxPicturePixels = qint64(64) * 1024 * 1024;
// Qt's own ceiling for one decoder allocation, a little above ours so that our size check is the
// one that speaks; it still stops files whose declared size lies.
constexpr int kAllocationLimitMb = 320;

} // namespace morvane
